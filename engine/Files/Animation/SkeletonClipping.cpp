/*
 * Cuts textured triangles to the polygon of a clipping attachment. ClipStart places the polygon in
 * the world, has it split into convex parts and keeps those in the clipper; ClipTriangles then
 * takes each triangle through ClipToPart and Emit once per part, so one that spans several parts
 * comes out as several fans. The clipper's arrays are reused from call to call, so the output must
 * be used before the next ClipTriangles. While a clip is set another ClipStart does nothing, until
 * ClipEnd or ClipEndAll lets go of it.
 */
#include "Files/Animation/SkeletonClipping.h"

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Slot.h"

namespace {

// The indices are uint16_t, so points numbered 0 to 65535 are the most they can reach.
constexpr int32_t kMostPoints = 65536;

struct Triangle {
    float x[3];
    float y[3];
    float u[3];
    float v[3];
};

// Keeps the part of the polygon (x, y pairs in `in`) left of the edge a-b.
bool ClipToEdge(const SkeletonArray<float>& in, SkeletonArray<float>* out, float ax, float ay, float bx, float by)
{
    // The output is emptied while the input is still to be read, so the two must be different
    // arrays.
    out->count = 0;
    const int32_t n = in.count;
    for (int32_t i = 0, j = n - 2; i + 1 < n; j = i, i += 2) {
        const float px = in.items[j];
        const float py = in.items[j + 1];
        const float qx = in.items[i];
        const float qy = in.items[i + 1];
        const float sideP = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        const float sideQ = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
        // A point on the line counts as inside. The divisor below cannot be zero when the sides
        // differ: sideP 3 and sideQ -1 give t = 3 / 4, a crossing three quarters of the way from p
        // to q.
        if ((sideP >= 0) != (sideQ >= 0)) {
            const float t = sideP / (sideP - sideQ);
            if (!SkeletonArray_Push(out, px + (qx - px) * t) || !SkeletonArray_Push(out, py + (qy - py) * t))
                return false;
        }
        if (sideQ >= 0 && (!SkeletonArray_Push(out, qx) || !SkeletonArray_Push(out, qy)))
            return false;
    }
    return true;
}

// The triangle cut to one convex part, left in clipper->polygon.
bool ClipToPart(SkeletonClipping* clipper, const Triangle& triangle, int32_t start, int32_t end)
{
    SkeletonArray<float>* polygon = &clipper->polygon;
    polygon->count = 0;
    for (int32_t i = 0; i < 3; ++i) {
        if (!SkeletonArray_Push(polygon, triangle.x[i]) || !SkeletonArray_Push(polygon, triangle.y[i]))
            return false;
    }
    const float* part = clipper->parts.items;
    // Cutting by one edge after another gives the intersection because the part is convex. Fewer
    // than 6 floats is no polygon any more, so the other edges are skipped and Emit drops the
    // rest.
    for (int32_t i = start, j = end - 2; i + 1 < end && polygon->count >= 6; j = i, i += 2) {
        if (!ClipToEdge(*polygon, &clipper->scratch, part[j], part[j + 1], part[i], part[i + 1]))
            return false;
        // The result becomes the next edge's input, and the old input lends its storage to the
        // next output.
        SkeletonArray<float> swap = *polygon;
        *polygon = clipper->scratch;
        clipper->scratch = swap;
    }
    return true;
}

// Appends the clipped polygon as a fan, with uvs taken across the triangle.
bool Emit(SkeletonClipping* clipper, const Triangle& t, double area)
{
    const SkeletonArray<float>& polygon = clipper->polygon;
    const int32_t points = polygon.count / 2;
    const int32_t first = clipper->clippedVertices.count / 2;
    if (points < 3)
        return true;
    // Tested before the first push, so a polygon that doesn't fit leaves the output as it was.
    if (first + points > kMostPoints)
        return false;
    for (int32_t i = 0; i < points; ++i) {
        const double px = polygon.items[2 * i];
        const double py = polygon.items[2 * i + 1];
        // Barycentric weights of the point. Both are divided by the signed area, so either winding
        // works: at corner 0, w0 is area / area = 1 and w1 is 0.
        const double w0 = ((t.y[1] - t.y[2]) * (px - t.x[2]) + (t.x[2] - t.x[1]) * (py - t.y[2])) / area;
        const double w1 = ((t.y[2] - t.y[0]) * (px - t.x[2]) + (t.x[0] - t.x[2]) * (py - t.y[2])) / area;
        const double w2 = 1.0 - w0 - w1;
        if (!SkeletonArray_Push(&clipper->clippedVertices, float(px)) ||
            !SkeletonArray_Push(&clipper->clippedVertices, float(py)) ||
            !SkeletonArray_Push(&clipper->clippedUVs, float(w0 * t.u[0] + w1 * t.u[1] + w2 * t.u[2])) ||
            !SkeletonArray_Push(&clipper->clippedUVs, float(w0 * t.v[0] + w1 * t.v[1] + w2 * t.v[2])))
            return false;
    }
    // The polygon is convex, so a fan from its first point covers it: five points give 0 1 2, 0 2
    // 3 and 0 3 4, each shifted by `first`.
    for (int32_t i = 1; i + 1 < points; ++i) {
        if (!SkeletonArray_Push(&clipper->clippedTriangles, uint16_t(first)) ||
            !SkeletonArray_Push(&clipper->clippedTriangles, uint16_t(first + i)) ||
            !SkeletonArray_Push(&clipper->clippedTriangles, uint16_t(first + i + 1)))
            return false;
    }
    return true;
}

}  // namespace

SkeletonClipping* SkeletonClipping_Create()
{
    return SKELETON_NEW(SkeletonClipping);
}

void SkeletonClipping_Dispose(SkeletonClipping* clipper)
{
    if (!clipper)
        return;
    // The clip itself is only borrowed, so it is not freed with the arrays.
    SkeletonArray_Free(&clipper->parts);
    SkeletonArray_Free(&clipper->partEnds);
    SkeletonArray_Free(&clipper->clippedVertices);
    SkeletonArray_Free(&clipper->clippedUVs);
    SkeletonArray_Free(&clipper->clippedTriangles);
    SkeletonArray_Free(&clipper->polygon);
    SkeletonArray_Free(&clipper->scratch);
    SkeletonArray_Free(&clipper->indices);
    MemoryManager_Free(clipper);
}

int32_t SkeletonClipping_ClipStart(SkeletonClipping* clipper, const Slot* slot, ClippingAttachment* clip)
{
    if (clipper->clip || !clip)
        return 0;
    // Set before the steps that can fail. If one does, clipping is on without parts, and
    // ClipTriangles gives no triangles until the clip ends.
    clipper->clip = clip;
    clipper->parts.count = 0;
    clipper->partEnds.count = 0;
    // The polygon array is borrowed for the world vertices; the parts hold copies of the
    // coordinates, so ClipToPart may overwrite it later.
    SkeletonArray<float>& world = clipper->polygon;
    world.count = 0;
    if (!Skeleton_Reserve(&world.items, &world.capacity, clip->vertexCount))
        return 0;
    // vertexCount counts floats, not points, hence the halving below.
    world.count = clip->vertexCount;
    VertexAttachment_ComputeWorldVertices(clip, slot, world.items);
    if (!SkeletonClipping_ConvexParts(world.items, world.count / 2, &clipper->parts, &clipper->partEnds,
                                      &clipper->indices)) {
        clipper->parts.count = 0;
        clipper->partEnds.count = 0;
    }
    return clipper->partEnds.count;
}

void SkeletonClipping_ClipEnd(SkeletonClipping* clipper, const Slot* slot)
{
    // A clip without an end slot never ends here and lasts until ClipEndAll.
    if (clipper->clip && clipper->clip->endSlot && clipper->clip->endSlot == slot->data)
        SkeletonClipping_ClipEndAll(clipper);
}

void SkeletonClipping_ClipEndAll(SkeletonClipping* clipper)
{
    clipper->clip = nullptr;
    clipper->parts.count = 0;
    clipper->partEnds.count = 0;
}

bool SkeletonClipping_IsClipping(const SkeletonClipping* clipper)
{
    return clipper->clip != nullptr;
}

bool SkeletonClipping_ClipTriangles(SkeletonClipping* clipper, const float* vertices, const uint16_t* triangles,
                                    int32_t indexCount, const float* uvs)
{
    clipper->clippedVertices.count = 0;
    clipper->clippedUVs.count = 0;
    clipper->clippedTriangles.count = 0;
    for (int32_t i = 0; i + 2 < indexCount; i += 3) {
        Triangle t;
        for (int32_t k = 0; k < 3; ++k) {
            const int32_t at = 2 * triangles[i + k];
            t.x[k] = vertices[at];
            t.y[k] = vertices[at + 1];
            t.u[k] = uvs[at];
            t.v[k] = uvs[at + 1];
        }
        const double area = double(t.y[1] - t.y[2]) * (t.x[0] - t.x[2]) + double(t.x[2] - t.x[1]) * (t.y[0] - t.y[2]);
        // The area (twice the triangle's, signed) is the divisor in Emit, so a triangle without
        // any is left out.
        if (area == 0.0)
            continue;
        // Each part starts where the one before ended: ends of 8 and 14 mean floats 0 to 7 (four
        // points) and 8 to 13 (three points).
        for (int32_t p = 0, start = 0; p < clipper->partEnds.count; start = clipper->partEnds.items[p++]) {
            if (!ClipToPart(clipper, t, start, clipper->partEnds.items[p]) || !Emit(clipper, t, area))
                return false;
        }
    }
    return true;
}
