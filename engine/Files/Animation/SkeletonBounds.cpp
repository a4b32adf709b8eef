/*
 * Gathers the bounding boxes shown by a skeleton's slots as world polygons and tests points and
 * segments against them. SkeletonBounds_Update refills the polygons and their common box, and the
 * tests use that box to reject misses cheaply before going through the polygons. The results are a
 * snapshot, so update the bones' world transforms and then the bounds after each pose change.
 * Polygon buffers are kept between updates and reused, which is why capacity and count are
 * separate.
 */
#include "Files/Animation/SkeletonBounds.h"

#include <algorithm>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Slot.h"

namespace {

// Positive when p is to the left of a-b with y up, negative to the right, 0 in line: a (0, 0), b
// (2, 0), p (1, 1) gives 2.
double Cross(double ax, double ay, double bx, double by, double px, double py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// p lies on the segment a-b, given that the three are in line.
bool WithinBox(double ax, double ay, double bx, double by, double px, double py)
{
    return px >= std::min(ax, bx) && px <= std::max(ax, bx) && py >= std::min(ay, by) && py <= std::max(ay, by);
}

// Segments a-b and c-d meet, touching ends included.
bool SegmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double c1 = Cross(ax, ay, bx, by, cx, cy);
    const double c2 = Cross(ax, ay, bx, by, dx, dy);
    const double c3 = Cross(cx, cy, dx, dy, ax, ay);
    const double c4 = Cross(cx, cy, dx, dy, bx, by);
    // A proper crossing: each segment has its ends strictly on opposite sides of the other.
    if (((c1 > 0 && c2 < 0) || (c1 < 0 && c2 > 0)) && ((c3 > 0 && c4 < 0) || (c3 < 0 && c4 > 0)))
        return true;
    // A zero means an end is in line with the other segment, but it may lie beyond it, so the box
    // check decides. Segments in line with a gap between them do not meet.
    return (c1 == 0 && WithinBox(ax, ay, bx, by, cx, cy)) || (c2 == 0 && WithinBox(ax, ay, bx, by, dx, dy)) ||
        (c3 == 0 && WithinBox(cx, cy, dx, dy, ax, ay)) || (c4 == 0 && WithinBox(cx, cy, dx, dy, bx, by));
}

// Makes room for one more entry in both parallel arrays. Each gets its own copy of the capacity,
// and bounds->capacity moves only once both have grown, so it never claims room that one array
// lacks.
bool Grow(SkeletonBounds* bounds)
{
    const int32_t wanted = bounds->count + 1;
    if (wanted <= bounds->capacity)
        return true;
    int32_t capacity = bounds->capacity;
    int32_t attachmentCapacity = bounds->capacity;
    if (!Skeleton_Reserve(&bounds->polygons, &capacity, wanted) ||
        !Skeleton_Reserve(&bounds->attachments, &attachmentCapacity, wanted))
        return false;
    // New entries must start empty: SkeletonBounds_Update hands their vertices and capacity to
    // Skeleton_Reserve, and SkeletonBounds_Dispose frees their vertices.
    for (int32_t i = bounds->capacity; i < capacity; ++i)
        bounds->polygons[i] = {};
    bounds->capacity = std::min(capacity, attachmentCapacity);
    return true;
}

void AddToBox(SkeletonBounds* bounds, const BoundsPolygon& polygon, bool first)
{
    for (int32_t i = 0; i + 1 < polygon.count; i += 2) {
        const float x = polygon.vertices[i];
        const float y = polygon.vertices[i + 1];
        // The first point replaces the zeros set by SkeletonBounds_Update; otherwise the box would
        // stretch to the origin. A first point of (5, 7) makes both minimum and maximum (5, 7).
        const bool start = first && i == 0;
        bounds->minX = start ? x : std::min(bounds->minX, x);
        bounds->minY = start ? y : std::min(bounds->minY, y);
        bounds->maxX = start ? x : std::max(bounds->maxX, x);
        bounds->maxY = start ? y : std::max(bounds->maxY, y);
    }
}

}  // namespace

SkeletonBounds* SkeletonBounds_Create()
{
    return SKELETON_NEW(SkeletonBounds);
}

void SkeletonBounds_Dispose(SkeletonBounds* bounds)
{
    if (!bounds)
        return;
    // Runs to capacity, not count, because entries beyond the current count may still own buffers
    // from an earlier update.
    for (int32_t i = 0; i < bounds->capacity; ++i)
        MemoryManager_Free(bounds->polygons[i].vertices);
    MemoryManager_Free(bounds->polygons);
    MemoryManager_Free(bounds->attachments);
    MemoryManager_Free(bounds);
}

// Setting count to 0 forgets the polygons but keeps their buffers. A box for which memory runs
// short is skipped, and the others are still gathered.
void SkeletonBounds_Update(SkeletonBounds* bounds, const Skeleton* skeleton)
{
    bounds->count = 0;
    bounds->minX = bounds->minY = bounds->maxX = bounds->maxY = 0.0f;
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        const Slot* slot = &skeleton->slots[i];
        Attachment* attachment = slot->attachment;
        if (!attachment || attachment->type != ATTACHMENT_BOUNDING_BOX || !Grow(bounds))
            continue;
        auto* box = static_cast<BoundingBoxAttachment*>(attachment);
        BoundsPolygon& polygon = bounds->polygons[bounds->count];
        // count has not moved yet, so after a failure the next box takes this same entry.
        if (!Skeleton_Reserve(&polygon.vertices, &polygon.capacity, box->vertexCount))
            continue;
        polygon.count = box->vertexCount;
        VertexAttachment_ComputeWorldVertices(box, slot, polygon.vertices);
        AddToBox(bounds, polygon, bounds->count == 0);
        // Raised last, because AddToBox needs the old count to know the first polygon. Index i
        // must mean the same box in polygons and attachments.
        bounds->attachments[bounds->count++] = box;
    }
}

bool BoundsPolygon_ContainsPoint(const BoundsPolygon* polygon, float x, float y)
{
    const float* v = polygon->vertices;
    const int32_t n = polygon->count;
    bool inside = false;
    // j starts at the last point, so the closing edge is tested too; n counts floats, hence n - 2.
    for (int32_t i = 0, j = n - 2; i + 1 < n; j = i, i += 2) {
        const double xi = v[i];
        const double yi = v[i + 1];
        const double xj = v[j];
        const double yj = v[j + 1];
        // Counts edges crossed to the right of the point. Only edges with ends on different sides
        // of y pass the first test, so level edges never reach the division by yj - yi. In a
        // square from (0, 0) to (4, 4), point (1, 2) crosses only the edge at x = 4, so it is
        // inside.
        if ((yi > y) != (yj > y) && x < xi + (y - yi) * (xj - xi) / (yj - yi))
            inside = !inside;
    }
    return inside;
}

// Tests edges only: a segment lying wholly inside the polygon meets none and gives false.
bool BoundsPolygon_IntersectsSegment(const BoundsPolygon* polygon, float x1, float y1, float x2, float y2)
{
    const float* v = polygon->vertices;
    const int32_t n = polygon->count;
    for (int32_t i = 0, j = n - 2; i + 1 < n; j = i, i += 2) {
        if (SegmentsMeet(x1, y1, x2, y2, v[j], v[j + 1], v[i], v[i + 1]))
            return true;
    }
    return false;
}

BoundingBoxAttachment* SkeletonBounds_ContainsPoint(const SkeletonBounds* bounds, float x, float y)
{
    if (bounds->count == 0 || x < bounds->minX || x > bounds->maxX || y < bounds->minY || y > bounds->maxY)
        return nullptr;
    // Polygons are in slot index order, not draw order, so where boxes overlap the lowest slot
    // wins.
    for (int32_t i = 0; i < bounds->count; ++i) {
        if (BoundsPolygon_ContainsPoint(&bounds->polygons[i], x, y))
            return bounds->attachments[i];
    }
    return nullptr;
}

BoundingBoxAttachment* SkeletonBounds_IntersectsSegment(const SkeletonBounds* bounds, float x1, float y1, float x2,
                                                        float y2)
{
    // Rejects only a segment with both ends beyond the same side of the box. One that slants past
    // a corner gets through and is settled by the edge tests.
    if (bounds->count == 0 || (x1 < bounds->minX && x2 < bounds->minX) || (x1 > bounds->maxX && x2 > bounds->maxX) ||
        (y1 < bounds->minY && y2 < bounds->minY) || (y1 > bounds->maxY && y2 > bounds->maxY))
        return nullptr;
    for (int32_t i = 0; i < bounds->count; ++i) {
        if (BoundsPolygon_IntersectsSegment(&bounds->polygons[i], x1, y1, x2, y2))
            return bounds->attachments[i];
    }
    return nullptr;
}
