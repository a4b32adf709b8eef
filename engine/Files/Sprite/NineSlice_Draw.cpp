// Drawing a frame through its nine slices: with every region stretched the
// 54 vertices go straight into the batch; any repeated, mirrored, single or
// hidden region goes through the tiled geometry, kept for the next draw of
// the same size when it is small and made again at each draw when not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Platform/Console.h"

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

// The origin scaled to a drawn size, on the side of the size's sign.
float ScaledOrigin(float drawSize, int32_t size, int32_t origin)
{
    return std::fabs(drawSize) / float(size) * float(origin) * (drawSize < 0.0f ? -1.0f : 1.0f);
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
    const float drawOriginX = originIgnored ? 0.0f : ScaledOrigin(drawWidth, sprite->width, sprite->xoffset);
    const float drawOriginY = originIgnored ? 0.0f : ScaledOrigin(drawHeight, sprite->height, sprite->yoffset);
    const Placement placement = MakePlacement(x, y, drawOriginX, drawOriginY, angle);
    const uint32_t word = NineSlice_ColourWord(colour, alpha);
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, source.page->texture, VFORMAT_TEXTURED, 54));
    if (!out)
        return;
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

// The tiles of one axis of a region for modes 1, 2 and 3: tile k starts at
// tLow + k x size; d to f is the part of the source inside the trimmed area.
struct AxisTiles {
    int32_t mode;
    float sLow, size, tLow, tHigh, d, f;
    int64_t count;
};

// Tiles across one axis, as a real: a region far larger than its tiles has
// a count past any integer, which is only more than the limit.
double TileCount(int32_t mode, float sLow, float sHigh, float tLow, float tHigh)
{
    if (mode == NINESLICE_ONCE)
        return 1.0;
    return double(std::ceil((tHigh - tLow) / (sHigh - sLow)));
}

// False when the axis has no tile.
bool MakeAxisTiles(int32_t mode, float sLow, float sHigh, float tLow, float tHigh, float trimLow, float trimHigh,
                   AxisTiles* out)
{
    const float size = sHigh - sLow;
    if (!(size > 0.0f))
        return false;
    const float d = std::max(0.0f, trimLow - sLow);
    const float f = std::min(size, trimHigh - sLow);
    if (f <= d)
        return false;
    *out = {mode, sLow, size, tLow, tHigh, d, f, int64_t(TileCount(mode, sLow, sHigh, tLow, tHigh))};
    return true;
}

// Tile k of the axis; false when it shows nothing.
bool TileSpanAt(const AxisTiles& axis, int64_t k, TileSpan* out)
{
    const bool mirrored = axis.mode == NINESLICE_MIRROR && (k % 2) == 1;
    const float start = mirrored ? axis.size - axis.f : axis.d;
    const float end = mirrored ? axis.size - axis.d : axis.f;
    const float t0 = axis.tLow + float(k) * axis.size + start;
    const float t1 = std::min(axis.tHigh, axis.tLow + float(k) * axis.size + end);
    if (t1 <= t0)
        return false;
    const float visible = t1 - t0;
    if (mirrored)
        *out = {t0, t1, axis.sLow + axis.f, axis.sLow + axis.f - visible};
    else
        *out = {t0, t1, axis.sLow + axis.d, axis.sLow + axis.d + visible};
    return true;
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

// Everything a tiled draw of one size needs: the frame's source, the axis
// signs, the lines of the grid, and each region with the mode it is drawn in
// (a tiled region of more tiles than the limit stretches).
struct SliceLayout {
    SliceSource source;
    float signX, signY;
    bool flipped;
    SliceRegion regions[9];
    // Quads the regions make at most, and the regions past the tile limit.
    double quads;
    int32_t overLimit;
};

bool Tiled(int32_t mode)
{
    return mode == NINESLICE_REPEAT || mode == NINESLICE_MIRROR || mode == NINESLICE_ONCE;
}

// The region's tiles, as a real.
double RegionTiles(const SliceRegion& region)
{
    if (!Tiled(region.mode))
        return region.mode == NINESLICE_STRETCH ? 1.0 : 0.0;
    return TileCount(region.mode, region.sl, region.sr, region.tl, region.tr) *
        TileCount(region.mode, region.st, region.sb, region.tt, region.tb);
}

// False when the frame has nothing to draw from.
bool MakeLayout(const CNineSliceData& slices, const CSprite* sprite, int32_t frame, float drawWidth, float drawHeight,
                SliceLayout* out)
{
    if (!ResolveSource(sprite, frame, &out->source))
        return false;
    const SliceSource& source = out->source;
    out->signX = drawWidth < 0.0f ? -1.0f : 1.0f;
    out->signY = drawHeight < 0.0f ? -1.0f : 1.0f;
    out->flipped = (out->signX < 0.0f) != (out->signY < 0.0f);
    const AxisLines across = Lines(float(slices.left), float(slices.right), float(sprite->width), std::fabs(drawWidth));
    const AxisLines down = Lines(float(slices.top), float(slices.bottom), float(sprite->height), std::fabs(drawHeight));
    out->quads = 0.0;
    out->overLimit = 0;
    // Corners stretch; edges and the centre take their tile modes.
    static const int kModeIndex[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const int modeIndex = kModeIndex[row][column];
            SliceRegion& region = out->regions[row * 3 + column];
            region = {modeIndex < 0 ? NINESLICE_STRETCH : slices.tilemode[modeIndex],
                      across.source[column],
                      down.source[row],
                      across.source[column + 1],
                      down.source[row + 1],
                      across.target[column],
                      down.target[row],
                      across.target[column + 1],
                      down.target[row + 1]};
            // Empty rectangles, those of sizes that are no number and tiles of
            // no size draw nothing.
            if (region.mode == NINESLICE_HIDE || !(region.tr > region.tl) || !(region.tb > region.tt) ||
                region.sr <= source.trimLeft || region.sb <= source.trimTop ||
                (Tiled(region.mode) && (region.sr <= region.sl || region.sb <= region.st))) {
                region.mode = NINESLICE_HIDE;
                continue;
            }
            double tiles = RegionTiles(region);
            if (!(tiles <= NINESLICE_MAX_TILES)) {
                region.mode = NINESLICE_STRETCH;
                tiles = 1.0;
                ++out->overLimit;
            }
            out->quads += tiles;
        }
    }
    return true;
}

// Calls quad(tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1) for every quad of the
// layout, in the order of the regions, row by row from the top and left to
// right, and of their tiles; stops when it returns false.
template <typename Quad>
void ForEachQuad(const SliceLayout& layout, Quad&& quad)
{
    const SliceSource& source = layout.source;
    for (const SliceRegion& region : layout.regions) {
        if (region.mode == NINESLICE_STRETCH) {
            float sx0 = region.sl, sx1 = region.sr, tx0 = region.tl, tx1 = region.tr;
            float sy0 = region.st, sy1 = region.sb, ty0 = region.tt, ty1 = region.tb;
            if (CutStretched(&sx0, &sx1, &tx0, &tx1, source.trimLeft, source.trimRight) &&
                CutStretched(&sy0, &sy1, &ty0, &ty1, source.trimTop, source.trimBottom) &&
                !quad(tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1))
                return;
            continue;
        }
        if (!Tiled(region.mode))
            continue;
        AxisTiles columns, rows;
        if (!MakeAxisTiles(region.mode, region.sl, region.sr, region.tl, region.tr, source.trimLeft, source.trimRight,
                           &columns) ||
            !MakeAxisTiles(region.mode, region.st, region.sb, region.tt, region.tb, source.trimTop, source.trimBottom,
                           &rows))
            continue;
        for (int64_t j = 0; j < rows.count; ++j) {
            TileSpan r;
            if (!TileSpanAt(rows, j, &r))
                continue;
            for (int64_t k = 0; k < columns.count; ++k) {
                TileSpan c;
                if (TileSpanAt(columns, k, &c) && !quad(c.t0, r.t0, c.t1, r.t1, c.s0, r.s0, c.s1, r.s1))
                    return;
            }
        }
    }
}

// The six vertices of a quad of the layout, before placement.
void LayoutQuad(const SliceLayout& layout, float tx0, float ty0, float tx1, float ty1, float sx0, float sy0, float sx1,
                float sy1, Corner out[6])
{
    const SliceSource& source = layout.source;
    auto u = [&](float s) { return (source.pageX + s - source.trimLeft) * source.page->inverseWidth; };
    auto v = [&](float s) { return (source.pageY + s - source.trimTop) * source.page->inverseHeight; };
    const float sx = layout.signX, sy = layout.signY;
    const Corner quad[4] = {{tx0 * sx, ty0 * sy, u(sx0), v(sy0)},
                            {tx1 * sx, ty0 * sy, u(sx1), v(sy0)},
                            {tx0 * sx, ty1 * sy, u(sx0), v(sy1)},
                            {tx1 * sx, ty1 * sy, u(sx1), v(sy1)}};
    QuadOrder(quad, layout.flipped, out);
}

// Writes quads into the vertex batch a block at a time, each block no larger
// than the quads still expected; what the last block did not use is given
// back. Nothing is written once the batch has no room.
class BatchQuads {
public:
    BatchQuads(D3DTexture* texture, const Placement& placement, uint32_t colour, double expected)
        : texture_(texture), placement_(placement), colour_(colour), expected_(expected)
    { }
    ~BatchQuads()
    {
        if (room_ > 0)
            VertexBuilder_Unreserve(room_);
    }
    BatchQuads(const BatchQuads&) = delete;
    BatchQuads& operator=(const BatchQuads&) = delete;

    bool Put(const Corner corners[6])
    {
        if (room_ < 6 && !Open())
            return false;
        for (int i = 0; i < 6; ++i)
            WriteVertex(out_++, corners[i], placement_, colour_);
        room_ -= 6;
        expected_ -= 1.0;
        return true;
    }

private:
    bool Open()
    {
        const int32_t block = (VertexBuilder_GetMaxVertices() / 6) * 6;
        const int32_t count = expected_ >= double(block / 6) ? block : 6 * std::max(1, int32_t(expected_));
        out_ = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture_, VFORMAT_TEXTURED, count));
        room_ = out_ ? count : 0;
        return out_ != nullptr;
    }

    D3DTexture* texture_;
    Placement placement_;
    uint32_t colour_;
    double expected_;
    VertexTextured* out_ = nullptr;
    int32_t room_ = 0;
};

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
    streamed = false;
    dirty = false;
    SliceLayout layout;
    if (!MakeLayout(*this, sprite, frame, drawWidth, drawHeight, &layout))
        return;
    // Once for the object: a game that draws it at ever new sizes past the
    // limit is told once, not at every draw.
    if (layout.overLimit > 0 && !tileLimitReported) {
        tileLimitReported = true;
        g_pDebugConsole->Output("Nine-slice draw of %g x %g: %d of its regions have more than %.0f tiles and are "
                                "drawn stretched\n",
                                double(drawWidth), double(drawHeight), layout.overLimit, NINESLICE_MAX_TILES);
    }
    // A draw of more vertices than the cache keeps makes them again at each
    // draw, straight into the batch.
    streamed = layout.quads * 6.0 > double(NINESLICE_CACHE_VERTICES);
    if (streamed) {
        std::vector<float>().swap(positions);
        std::vector<float>().swap(uvs);
        return;
    }
    positions.reserve(size_t(layout.quads) * 12);
    uvs.reserve(size_t(layout.quads) * 12);
    ForEachQuad(layout, [&](float tx0, float ty0, float tx1, float ty1, float sx0, float sy0, float sx1, float sy1) {
        Corner corners[6];
        LayoutQuad(layout, tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1, corners);
        for (const Corner& corner : corners) {
            positions.push_back(corner.x);
            positions.push_back(corner.y);
            uvs.push_back(corner.u);
            uvs.push_back(corner.v);
        }
        vertexCount += 6;
        return true;
    });
}

void CNineSliceData::DrawGeometry(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                                  bool originIgnored)
{
    SliceSource source;
    if (!ResolveSource(sprite, cachedFrame, &source) || (!streamed && vertexCount == 0))
        return;
    // The origin is the sprite's as it is now: one set after the tiles were
    // made moves them, as it moves the sprite's other draws.
    const float originX = originIgnored ? 0.0f : ScaledOrigin(cachedWidth, sprite->width, sprite->xoffset);
    const float originY = originIgnored ? 0.0f : ScaledOrigin(cachedHeight, sprite->height, sprite->yoffset);
    const uint32_t word = NineSlice_ColourWord(colour, alpha);
    const Placement placement = MakePlacement(x, y, originX, originY, angle);
    if (streamed) {
        SliceLayout layout;
        if (!MakeLayout(*this, sprite, cachedFrame, cachedWidth, cachedHeight, &layout))
            return;
        BatchQuads out(layout.source.page->texture, placement, word, layout.quads);
        ForEachQuad(layout,
                    [&](float tx0, float ty0, float tx1, float ty1, float sx0, float sy0, float sx1, float sy1) {
                        Corner corners[6];
                        LayoutQuad(layout, tx0, ty0, tx1, ty1, sx0, sy0, sx1, sy1, corners);
                        return out.Put(corners);
                    });
        return;
    }
    const int32_t batch = (VertexBuilder_GetMaxVertices() / 3) * 3;
    for (int32_t first = 0; first < vertexCount; first += batch) {
        const int32_t count = std::min(batch, vertexCount - first);
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, source.page->texture, VFORMAT_TEXTURED, count));
        if (!out)
            return;
        for (int32_t i = first; i < first + count; ++i) {
            const Corner corner{positions[size_t(2 * i)], positions[size_t(2 * i + 1)], uvs[size_t(2 * i)],
                                uvs[size_t(2 * i + 1)]};
            WriteVertex(out++, corner, placement, word);
        }
    }
}
