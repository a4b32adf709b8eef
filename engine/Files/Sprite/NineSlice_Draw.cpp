// Drawing a frame through its nine slices: with every region stretched the
// 54 vertices go straight into the batch; any repeated, mirrored, single or
// hidden region goes through the cached tiled geometry.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"

namespace {

// Where a frame's pixels lie: its page, the entry's corner on the page and
// the trimmed area in frame pixels.
struct SliceSource {
    const TexturePage* page;
    float pageX, pageY;
    float trimLeft, trimTop, trimRight, trimBottom;
};

bool ResolveSource(const CSprite* sprite, int32_t frame, SliceSource* out)
{
    if (!sprite || sprite->type != SPRITE_TYPE_BITMAP || sprite->num_subimages < 1)
        return false;
    const int32_t f = sprite->WrapFrame(frame);
    if (sprite->HasEntries()) {
        const TexturePageEntry* entry = sprite->GetFrameEntry(f);
        out->page = entry ? GR_Texture_GetPage(GR_TPE_Page(entry)) : nullptr;
        if (!out->page)
            return false;
        *out = {out->page,
                float(entry->x),
                float(entry->y),
                float(entry->x_offset),
                float(entry->y_offset),
                float(entry->x_offset + entry->crop_width),
                float(entry->y_offset + entry->crop_height)};
        return true;
    }
    out->page = GR_Texture_GetPage(sprite->GetFramePage(f));
    if (!out->page)
        return false;
    *out = {out->page, 0.0f, 0.0f, 0.0f, 0.0f, float(sprite->width), float(sprite->height)};
    return true;
}

// The four lines of one axis in the frame (source) and in the drawing
// (target, before the axis sign), and the middle's stretch.
struct AxisLines {
    float source[4];
    float target[4];
    float k;
};

AxisLines Lines(float low, float high, float size, float extent)
{
    float lowUsed = low, highUsed = high;
    const float divisor = size - high - low;
    // Margins that cover the frame leave no middle to stretch.
    float k = divisor > 0.0f ? (extent - low - high) / divisor : 0.0f;
    if (low > extent) {
        lowUsed = extent;
        highUsed = 0.0f;
        k = 0.0f;
    } else if (extent < low + high) {
        highUsed = extent - low;
        k = 0.0f;
    }
    const float middle = size - high - low + lowUsed;
    AxisLines lines{{0.0f, lowUsed, middle, middle + highUsed}, {}, k};
    lines.target[0] = 0.0f;
    lines.target[1] = lowUsed;
    lines.target[2] = lowUsed + (middle - lowUsed) * k;
    lines.target[3] = lines.target[2] + highUsed;
    return lines;
}

struct Corner {
    float x, y, u, v;
};

// Six vertices of a quad given as top-left, top-right, bottom-left,
// bottom-right; the winding flips when exactly one axis is mirrored.
void QuadOrder(const Corner quad[4], bool flipped, Corner out[6])
{
    static const int kUpright[6] = {0, 1, 2, 2, 1, 3};
    static const int kMirrored[6] = {2, 1, 0, 3, 1, 2};
    const int* order = flipped ? kMirrored : kUpright;
    for (int i = 0; i < 6; ++i)
        out[i] = quad[order[i]];
}

// Moves a point by minus the origin, turns it by the angle and moves it to (x, y).
struct Placement {
    float x, y, originX, originY;
    Matrix rotation;
    bool rotated;
};

Placement MakePlacement(float x, float y, float originX, float originY, float angle)
{
    Placement p{x, y, originX, originY, {}, angle != 0.0f};
    if (p.rotated)
        Matrix_BuildRotationZ(&p.rotation, angle);
    return p;
}

void Place(const Placement& p, float px, float py, float* outX, float* outY)
{
    px -= p.originX;
    py -= p.originY;
    if (p.rotated) {
        const float rx = px * p.rotation.m[0][0] + py * p.rotation.m[1][0];
        const float ry = px * p.rotation.m[0][1] + py * p.rotation.m[1][1];
        px = rx;
        py = ry;
    }
    *outX = px + p.x;
    *outY = py + p.y;
}

void WriteVertex(VertexTextured* out, const Corner& corner, const Placement& placement, uint32_t colour)
{
    Place(placement, corner.x, corner.y, &out->x, &out->y);
    out->u = corner.u;
    out->v = corner.v;
    out->colour = colour;
    out->z = g_DrawDepth;
}

}  // namespace

void CNineSliceData::Draw(float x, float y, float drawWidth, float drawHeight, float angle, uint32_t colour,
                          float alpha, int32_t frame, const CSprite* sprite, bool originIgnored)
{
    if (AnyTiled()) {
        if (dirty || drawWidth != cachedWidth || drawHeight != cachedHeight || !sprite ||
            sprite->index != cachedSprite || frame != cachedFrame)
            BuildGeometry(drawWidth, drawHeight, frame, sprite);
        DrawGeometry(x, y, angle, colour, alpha, sprite, originIgnored);
        return;
    }
    SliceSource source;
    if (!ResolveSource(sprite, frame, &source))
        return;
    const float signX = drawWidth < 0.0f ? -1.0f : 1.0f;
    const float signY = drawHeight < 0.0f ? -1.0f : 1.0f;
    const float w = std::fabs(drawWidth), h = std::fabs(drawHeight);
    const float fullWidth = float(sprite->width), fullHeight = float(sprite->height);
    const AxisLines across = Lines(float(left), float(right), fullWidth, w);
    const AxisLines down = Lines(float(top), float(bottom), fullHeight, h);
    float targetX[4], targetY[4], u[4], v[4];
    float clampedX[4], clampedY[4];
    for (int i = 0; i < 4; ++i) {
        clampedX[i] = std::clamp(across.source[i], source.trimLeft, source.trimRight);
        clampedY[i] = std::clamp(down.source[i], source.trimTop, source.trimBottom);
        u[i] = (clampedX[i] - source.trimLeft + source.pageX) * source.page->inverseWidth;
        v[i] = (clampedY[i] - source.trimTop + source.pageY) * source.page->inverseHeight;
    }
    targetX[0] = clampedX[0];
    targetX[1] = clampedX[1];
    targetX[2] = targetX[1] + (clampedX[2] - clampedX[1]) * across.k;
    targetX[3] = targetX[2] + (clampedX[3] - clampedX[2]);
    targetY[0] = clampedY[0];
    targetY[1] = clampedY[1];
    targetY[2] = targetY[1] + (clampedY[2] - clampedY[1]) * down.k;
    targetY[3] = targetY[2] + (clampedY[3] - clampedY[2]);
    for (int i = 0; i < 4; ++i) {
        targetX[i] *= signX;
        targetY[i] *= signY;
    }
    const float drawOriginX = originIgnored ? 0.0f : w / fullWidth * float(sprite->xoffset) * signX;
    const float drawOriginY = originIgnored ? 0.0f : h / fullHeight * float(sprite->yoffset) * signY;
    const Placement placement = MakePlacement(x, y, drawOriginX, drawOriginY, angle);
    const uint32_t word = NineSlice_ColourWord(colour, alpha);
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, source.page->texture, VFORMAT_TEXTURED, 54));
    const bool flipped = (signX < 0.0f) != (signY < 0.0f);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Corner quad[4] = {{targetX[column], targetY[row], u[column], v[row]},
                                    {targetX[column + 1], targetY[row], u[column + 1], v[row]},
                                    {targetX[column], targetY[row + 1], u[column], v[row + 1]},
                                    {targetX[column + 1], targetY[row + 1], u[column + 1], v[row + 1]}};
            Corner ordered[6];
            QuadOrder(quad, flipped, ordered);
            for (const Corner& corner : ordered)
                WriteVertex(out++, corner, placement, word);
        }
    }
}

namespace {

// The geometry of one region: its mode, source and target rectangles.
struct SliceRegion {
    int32_t mode;
    float sl, st, sr, sb;
    float tl, tt, tr, tb;
};

// One span of a tile along an axis: target from t0 to t1, source from s0 at
// t0 towards s1 (reversed for mirrored tiles).
struct TileSpan {
    float t0, t1, s0, s1;
};

// Tiles of one axis for modes 1, 2 and 3.
std::vector<TileSpan> TileSpans(int32_t mode, float sLow, float sHigh, float tLow, float tHigh, float trimLow,
                                float trimHigh)
{
    std::vector<TileSpan> spans;
    const float size = sHigh - sLow;
    if (size <= 0.0f)
        return spans;
    const float d = std::max(0.0f, trimLow - sLow);
    const float f = std::min(size, trimHigh - sLow);
    if (f <= d)
        return spans;
    const int32_t count = mode == NINESLICE_ONCE ? 1 : int32_t(std::ceil((tHigh - tLow) / size));
    for (int32_t k = 0; k < count; ++k) {
        const bool mirrored = mode == NINESLICE_MIRROR && (k % 2) == 1;
        const float start = mirrored ? size - f : d;
        const float end = mirrored ? size - d : f;
        const float t0 = tLow + float(k) * size + start;
        const float t1 = std::min(tHigh, tLow + float(k) * size + end);
        if (t1 <= t0)
            continue;
        const float visible = t1 - t0;
        if (mirrored)
            spans.push_back({t0, t1, sLow + f, sLow + f - visible});
        else
            spans.push_back({t0, t1, sLow + d, sLow + d + visible});
    }
    return spans;
}

// Cuts a stretched span to the trimmed area; false when nothing is left.
bool CutStretched(float* s0, float* s1, float* t0, float* t1, float trimLow, float trimHigh)
{
    const float sLow = *s0, sHigh = *s1, tLow = *t0, tHigh = *t1;
    if (sHigh <= sLow || sLow >= trimHigh)
        return false;
    if (sLow < trimLow)
        *t0 = tLow + (trimLow - sLow) / (sHigh - sLow) * (tHigh - tLow);
    if (sHigh > trimHigh)
        *t1 = tLow + (trimHigh - sLow) / (sHigh - sLow) * (tHigh - tLow);
    *s0 = std::max(sLow, trimLow);
    *s1 = std::min(sHigh, trimHigh);
    return *s1 > *s0 && *t1 > *t0;
}

}  // namespace

void CNineSliceData::BuildGeometry(float drawWidth, float drawHeight, int32_t frame, const CSprite* sprite)
{
    cachedWidth = drawWidth;
    cachedHeight = drawHeight;
    cachedSprite = sprite ? sprite->index : -1;
    cachedFrame = frame;
    vertexCount = 0;
    positions.clear();
    uvs.clear();
    dirty = false;
    SliceSource source;
    if (!ResolveSource(sprite, frame, &source))
        return;
    const float signX = drawWidth < 0.0f ? -1.0f : 1.0f;
    const float signY = drawHeight < 0.0f ? -1.0f : 1.0f;
    const float w = std::fabs(drawWidth), h = std::fabs(drawHeight);
    originX = w / float(sprite->width) * float(sprite->xoffset) * signX;
    originY = h / float(sprite->height) * float(sprite->yoffset) * signY;
    const AxisLines across = Lines(float(left), float(right), float(sprite->width), w);
    const AxisLines down = Lines(float(top), float(bottom), float(sprite->height), h);
    const bool flipped = (signX < 0.0f) != (signY < 0.0f);
    auto addQuad = [&](float tx0, float ty0, float tx1, float ty1, float sx0, float sy0, float sx1, float sy1) {
        auto u = [&](float s) { return (source.pageX + s - source.trimLeft) * source.page->inverseWidth; };
        auto v = [&](float s) { return (source.pageY + s - source.trimTop) * source.page->inverseHeight; };
        const Corner quad[4] = {{tx0 * signX, ty0 * signY, u(sx0), v(sy0)},
                                {tx1 * signX, ty0 * signY, u(sx1), v(sy0)},
                                {tx0 * signX, ty1 * signY, u(sx0), v(sy1)},
                                {tx1 * signX, ty1 * signY, u(sx1), v(sy1)}};
        Corner ordered[6];
        QuadOrder(quad, flipped, ordered);
        for (const Corner& corner : ordered) {
            positions.push_back(corner.x);
            positions.push_back(corner.y);
            uvs.push_back(corner.u);
            uvs.push_back(corner.v);
        }
        vertexCount += 6;
    };
    // Corners stretch; edges and the centre take their tile modes.
    static const int kModeIndex[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int modeIndex = kModeIndex[row][column];
            const SliceRegion region{modeIndex < 0 ? NINESLICE_STRETCH : tilemode[modeIndex],
                                     across.source[column],
                                     down.source[row],
                                     across.source[column + 1],
                                     down.source[row + 1],
                                     across.target[column],
                                     down.target[row],
                                     across.target[column + 1],
                                     down.target[row + 1]};
            if (region.mode == NINESLICE_HIDE || region.tr <= region.tl || region.tb <= region.tt ||
                region.sr <= source.trimLeft || region.sb <= source.trimTop)
                continue;
            if (region.mode == NINESLICE_STRETCH) {
                float sx0 = region.sl, sx1 = region.sr, tx0 = region.tl, tx1 = region.tr;
                float sy0 = region.st, sy1 = region.sb, ty0 = region.tt, ty1 = region.tb;
                if (CutStretched(&sx0, &sx1, &tx0, &tx1, source.trimLeft, source.trimRight) &&
                    CutStretched(&sy0, &sy1, &ty0, &ty1, source.trimTop, source.trimBottom))
                    addQuad(tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1);
                continue;
            }
            if (region.mode != NINESLICE_REPEAT && region.mode != NINESLICE_MIRROR && region.mode != NINESLICE_ONCE)
                continue;
            const std::vector<TileSpan> columns = TileSpans(region.mode, region.sl, region.sr, region.tl, region.tr,
                                                            source.trimLeft, source.trimRight);
            const std::vector<TileSpan> rows = TileSpans(region.mode, region.st, region.sb, region.tt, region.tb,
                                                         source.trimTop, source.trimBottom);
            for (const TileSpan& r : rows) {
                for (const TileSpan& c : columns)
                    addQuad(c.t0, r.t0, c.t1, r.t1, c.s0, r.s0, c.s1, r.s1);
            }
        }
    }
}

void CNineSliceData::DrawGeometry(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                                  bool originIgnored)
{
    SliceSource source;
    if (vertexCount == 0 || !ResolveSource(sprite, cachedFrame, &source))
        return;
    const uint32_t word = NineSlice_ColourWord(colour, alpha);
    const Placement placement = MakePlacement(x, y, originIgnored ? 0.0f : originX, originIgnored ? 0.0f : originY,
                                              angle);
    const int32_t batch = (VertexBuilder_GetMaxVertices() / 3) * 3;
    for (int32_t first = 0; first < vertexCount; first += batch) {
        const int32_t count = std::min(batch, vertexCount - first);
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, source.page->texture, VFORMAT_TEXTURED, count));
        for (int32_t i = first; i < first + count; ++i) {
            const Corner corner{positions[size_t(2 * i)], positions[size_t(2 * i + 1)], uvs[size_t(2 * i)],
                                uvs[size_t(2 * i + 1)]};
            WriteVertex(out++, corner, placement, word);
        }
    }
}
