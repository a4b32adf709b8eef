// The textured quad draws of pages and texture page entries. Entry draws
// take texture coordinates from the entry's page rectangle and geometry
// from its crop rectangle, so a trimmed transparent border costs nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_QuadCorners.h"
#include "Files/Graphics/Graphics_ViewServices.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TileCover.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Lumbrix/GameHeader.h"

namespace {

// Smallest angle in radians that is treated as a rotation. DrawGeneral uses the finer limit below,
// so an angle of 0.0005 is ignored by DrawPart but turns the quad in DrawGeneral.
constexpr float kTextureNoRotation = 0.001f;
constexpr float kNoRotationGeneral = 0.0001f;
constexpr float kNoScale = 0.0001f;

// Both orders split the quad along the diagonal from TR to BL. They differ in the corner they
// start from, which matters because colours follow the vertex number and not the corner.
constexpr int kPartOrder[6] = {TL, TR, BL, TR, BR, BL};
constexpr int kTiledOrder[6] = {BL, TL, TR, TR, BR, BL};
// The colour slot of each of the six vertices, whatever their corners.
constexpr int kColourSlots[6] = {0, 1, 2, 2, 3, 0};

// Corner positions together with one texture rectangle. Quad_Place writes only pos and the UV
// helpers write only u0 to v1, so both must have run before the quad is written out.
struct Quad {
    float pos[4][2];  // TL, TR, BR, BL
    float u0, v0, u1, v1;
};

// Corners of the local box (dx0, dy0)-(dx1, dy1) about the anchor, rotated by angle.
void Quad_Place(Quad* quad, float x, float y, float dx0, float dy0, float dx1, float dy1, float angle, float threshold)
{
    const float local[4][2] = {{dx0, dy0}, {dx1, dy0}, {dx1, dy1}, {dx0, dy1}};
    // Below the threshold the corners are plain sums, so an unrotated quad gets no rounding error
    // from sine and cosine.
    const bool rotate = std::fabs(angle) >= threshold;
    const float c = rotate ? std::cos(angle) : 1.0f;
    const float s = rotate ? std::sin(angle) : 0.0f;
    for (int i = 0; i < 4; ++i) {
        const float dx = local[i][0];
        const float dy = local[i][1];
        // With y growing downwards a positive angle turns the box counterclockwise on screen: at a
        // quarter turn the local point (10, 0) lands at (x, y - 10).
        quad->pos[i][0] = rotate ? x + dx * c + dy * s : x + dx;
        quad->pos[i][1] = rotate ? y - dx * s + dy * c : y + dy;
    }
}

// Expands four corners into the six vertices of two triangles. Position and texture coordinates
// are picked by corner through order, the colour by vertex number: with kTiledOrder, colours[0]
// lands on BL and colours[1] on TL.
void Quad_Write(VertexTextured* out, const Quad& quad, const uint32_t colours[4], const int order[6])
{
    const float u[4] = {quad.u0, quad.u1, quad.u1, quad.u0};
    const float v[4] = {quad.v0, quad.v0, quad.v1, quad.v1};
    for (int i = 0; i < 6; ++i) {
        const int corner = order[i];
        out[i] = {u[corner],           v[corner],           colours[kColourSlots[i]],
                  quad.pos[corner][0], quad.pos[corner][1], g_DrawDepth};
    }
}

// Reserves six vertices in the batch and fills them at once. The colours are read before this
// returns, so callers may pass the array of a temporary Single.
void Quad_Add(D3DTexture* texture, const Quad& quad, const uint32_t colours[4], const int order[6] = kQuadOrder)
{
    auto* out = static_cast<VertexTextured*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 6));
    Quad_Write(out, quad, colours, order);
}

uint32_t AlphaTruncated(float alpha)
{
    return Colour_AlphaToByte(alpha);
}

uint32_t AlphaRounded(float alpha)
{
    // Rounds to the nearest byte and then clamps: 0.5 gives 127.5 and so 128, while 1.5 gives 383
    // and so 255. The limits are long because lround returns long and std::clamp needs one type.
    return uint32_t(std::clamp(std::lround(alpha * 255.0f), 0L, 255L));
}

// One colour repeated for all four corners. The top byte of the given colour is dropped and
// replaced: 0x12FF8040 with alpha byte 0x80 becomes 0x80FF8040.
struct Single {
    uint32_t colours[4];
    Single(uint32_t colour, uint32_t alphaByte)
    {
        const uint32_t value = (colour & 0xFFFFFF) | (alphaByte << 24);
        std::fill(colours, colours + 4, value);
    }
};

float TextureDraw_Alpha()
{
    return GR_Draw_GetAlpha();
}

// The whole page's texture coordinates.
void Quad_PageUV(Quad* quad, const TexturePage* page)
{
    quad->u0 = 0.0f;
    quad->v0 = 0.0f;
    // The far edge is computed from the page's own inverse and not set to 1, so it follows
    // whatever scale inverseWidth holds.
    quad->u1 = float(page->width) * page->inverseWidth;
    quad->v1 = float(page->height) * page->inverseHeight;
}

// Turns the entry's rectangle in page texels into texture coordinates. With x 64, w 32 and an
// inverseWidth of 1/256, u runs from 0.25 to 0.375.
void Quad_EntryUV(Quad* quad, const TexturePageEntry* entry, const TexturePage* page)
{
    quad->u0 = float(entry->x) * page->inverseWidth;
    quad->v0 = float(entry->y) * page->inverseHeight;
    quad->u1 = float(entry->x + entry->w) * page->inverseWidth;
    quad->v1 = float(entry->y + entry->h) * page->inverseHeight;
}

// A null entry and an entry without a page both come back as null, so callers need only the one
// test before they touch the entry.
TexturePage* EntryPage(const TexturePageEntry* entry)
{
    return entry ? GR_Texture_GetPage(GR_TPE_Page(entry)) : nullptr;
}

// Writes into the entry itself, so the correction outlasts the draw. Without it a crop size of 0
// would give a quad with no area.
void FixEmptyCrop(TexturePageEntry* entry)
{
    if (entry->crop_width == 0)
        entry->crop_width = 1;
    if (entry->crop_height == 0)
        entry->crop_height = 1;
}

// The part of an entry's frame that its crop rectangle holds: the anchor
// moves by what is cut off on the left and at the top. False when nothing is left.
struct Part {
    float x, y, width, height;
    float u0, v0, u1, v1;
};

// Cuts a requested part of the untrimmed frame down to the crop rectangle, then maps it to the
// page. On return left and top have become offsets inside the crop, and the part's width and
// height are still unscaled, so the caller applies the scale.
bool Part_Clip(const TexturePageEntry* entry, const TexturePage* page, float left, float top, float width, float height,
               float x, float y, float xscale, float yscale, float angle, Part* part)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The part begins in the trimmed border. With left 0, x_offset 4, width 10, xscale 2 and no
    // rotation, 4 is cut off: width becomes 6, left becomes 0 and x moves right by 8.
    if (left < entry->x_offset) {
        const float cut = entry->x_offset - left;
        width -= cut;
        left = 0.0f;
        x += cut * c * xscale;
        y -= cut * s * yscale;
    } else {
        // The part begins inside the crop, so only the reference point changes: left 10 with
        // x_offset 4 is 6 into the crop, and the anchor stays.
        left -= entry->x_offset;
    }
    if (top < entry->y_offset) {
        const float cut = entry->y_offset - top;
        height -= cut;
        top = 0.0f;
        x += cut * s * xscale;
        y += cut * c * yscale;
    } else {
        top -= entry->y_offset;
    }
    // With left 6 and a crop of 20, at most 14 remain. Since left is not negative here, a crop
    // size of 0 leaves no width and the return below comes before the division by it.
    width = std::min(width, float(entry->crop_width) - left);
    height = std::min(height, float(entry->crop_height) - top);
    if (width <= 0.0f || height <= 0.0f)
        return false;
    // Texels per unit of the crop, since the image may be stored on the page at another size. With
    // w 16 and crop_width 32, rx is 0.5 and a left of 6 is 3 texels into the entry.
    const float rx = float(entry->w) / float(entry->crop_width);
    const float ry = float(entry->h) / float(entry->crop_height);
    *part = {x, y, width, height, 0, 0, 0, 0};
    part->u0 = (float(entry->x) + left * rx) * page->inverseWidth;
    part->u1 = part->u0 + rx * width * page->inverseWidth;
    part->v0 = (float(entry->y) + top * ry) * page->inverseHeight;
    part->v1 = part->v0 + ry * height * page->inverseHeight;
    return true;
}

// The view service is asked only when g_GameVersion2 is set; otherwise the camera counts as 2D.
bool CameraIsNot2D()
{
    return g_GameVersion2 && g_GraphicsViewServices.cameraIsNot2D();
}

// Where tiling along one axis starts and how far it spans.
void TileAxis(bool tiled, float low, float high, float step, float* start, float* span)
{
    // An untiled axis keeps its start and spans exactly one step, which TileCount turns into a
    // single tile.
    if (!tiled) {
        *span = step;
        return;
    }
    *span = (((high - low) + (step - 1.0f)) / step + 2.0f) * step;
    *start = std::fmod(*start - low, step) + low - step;
}

// Tiles along one axis, at most 2^31 - 1 so that a grid's cells have int64 numbers.
int64_t TileCount(float span, float step)
{
    const double count = double(span / step);
    // The cap is applied while the value is still a double, because converting one too large for
    // int64 is undefined. A NaN fails the comparison and gives 0 tiles.
    return count >= 1.0 ? int64_t(std::min(count, 2147483647.0)) : 0;
}

// The quads of a tiled entry, written into the batch in reservations of at
// most its capacity.
class TiledQuads {
public:
    // Keeps the three pointers without copying what they point to, so entry, page and colours must
    // outlive this object. The texture rectangle is the same for each whole tile and is worked out
    // once here.
    TiledQuads(const TexturePageEntry* entry, const TexturePage* page, const uint32_t* colours)
        : entry_(entry), page_(page), colours_(colours)
    {
        Quad_EntryUV(&tile_, entry, page);
    }
    // Vertices reserved and not written go back to the batch.
    ~TiledQuads()
    {
        if (reserved_ > 0)
            VertexBuilder_Unreserve(int32_t(reserved_));
    }
    // A copy would hold the same reservation and hand its unwritten vertices back a second time.
    TiledQuads(const TiledQuads&) = delete;
    TiledQuads& operator=(const TiledQuads&) = delete;

    // Sets how many quads may follow. It must come before the first Add or AddPixel, and no more
    // quads may be written than announced, because Write sizes its reservations from this budget.
    void Reserve(int64_t count) { budget_ = count * 6; }

    void Add(float left, float top, float width, float height)
    {
        Quad_Place(&tile_, left, top, 0.0f, 0.0f, width, height, 0.0f, kTextureNoRotation);
        Write(tile_);
    }

    // The pixel in the texel at (s, t) of the tile's quad, each from 0 to 1;
    // nothing outside it, rounding aside.
    void AddPixel(const float corners[4][2], double s, double t)
    {
        if (!WithinQuad(&s) || !WithinQuad(&t))
            return;
        // The quad covers one screen pixel and has the same coordinate at all four corners, so the
        // whole of it samples a single point.
        Quad pixel;
        for (int i = 0; i < 4; ++i) {
            pixel.pos[i][0] = corners[i][0];
            pixel.pos[i][1] = corners[i][1];
        }
        // The half moves the sample to the middle of the texel. With entry x 64, w 16 and s 0.3,
        // floor(4.8) is 4 and the sample sits at 68.5 on the page.
        pixel.u0 = pixel.u1 = (float(entry_->x) + std::floor(float(s) * float(entry_->w)) + 0.5f) * page_->inverseWidth;
        pixel.v0 = pixel.v1 = (float(entry_->y) + std::floor(float(t) * float(entry_->h)) + 0.5f) *
            page_->inverseHeight;
        Write(pixel);
    }

private:
    // A point of the cell off its tile's quad by rounding alone is on its edge.
    static bool WithinQuad(double* at)
    {
        constexpr double kRounding = 1e-3;
        // Within the tolerance a point is pulled to the edge, so -0.0005 becomes 0, while 1.002 is
        // refused. Written as a negation so that a NaN is refused too.
        if (!(*at > -kRounding && *at < 1.0 + kRounding))
            return false;
        *at = std::clamp(*at, 0.0, std::nextafter(1.0, 0.0));
        return true;
    }

    void Write(const Quad& quad)
    {
        // A new reservation is made only once the last one is used up, so the destructor has at
        // most one remainder to return.
        if (reserved_ == 0) {
            reserved_ = std::min<int64_t>(budget_, VertexBuilder_GetMaxVertices());
            // Cut to whole quads, so that no quad is split between two reservations: a capacity of
            // 1000 gives 996 vertices, which is 166 quads.
            if (reserved_ > 6)
                reserved_ -= reserved_ % 6;
            out_ = static_cast<VertexTextured*>(
                VertexBuilder_Allocate(PRIM_TRIANGLELIST, page_->texture, VFORMAT_TEXTURED, int32_t(reserved_)));
            budget_ -= reserved_;
        }
        Quad_Write(out_, quad, colours_, kTiledOrder);
        out_ += 6;
        reserved_ -= 6;
    }

    // Borrowed from the caller.
    const TexturePageEntry* entry_;
    const TexturePage* page_;
    const uint32_t* colours_;
    Quad tile_;
    // Vertices announced by Reserve but not yet reserved in the batch; reserved_ counts those
    // reserved and not yet written, and out_ is where the next one goes.
    int64_t budget_ = 0;
    int64_t reserved_ = 0;
    VertexTextured* out_ = nullptr;
};

}  // namespace

bool GR_Texture_Draw(int32_t index, float x, float y)
{
    const TexturePage* page = GR_Texture_GetPage(index);
    if (!page)
        return false;
    Quad quad;
    Quad_Place(&quad, x, y, 0.0f, 0.0f, page->width, page->height, 0.0f, kTextureNoRotation);
    Quad_PageUV(&quad, page);
    Quad_Add(page->texture, quad, GR_Draw_CornerColours(0xFFFFFF, TextureDraw_Alpha()));
    return true;
}

bool GR_Texture_DrawExt(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour, float alpha)
{
    TexturePage* page = GR_Texture_GetPage(index);
    if (!page)
        return false;
    // If either size is 0 the page itself is changed to 8 by 8, with 0.125 as the matching
    // inverse, so texture coordinates still run from 0 to 1. The change stays for later draws.
    if (page->width == 0 || page->height == 0) {
        page->width = page->height = 8;
        page->inverseWidth = page->inverseHeight = 0.125f;
    }
    // The origin is scaled with the image and (x, y) is the pivot. With xorig 16, width 32 and
    // xscale 2, the box runs from -32 to 32 and turns about its middle.
    const float dx0 = -xorig * xscale;
    const float dy0 = -yorig * yscale;
    Quad quad;
    Quad_Place(&quad, x, y, dx0, dy0, dx0 + page->width * xscale, dy0 + page->height * yscale, angle,
               kTextureNoRotation);
    Quad_PageUV(&quad, page);
    Quad_Add(page->texture, quad, Single(colour, AlphaTruncated(alpha)).colours);
    return true;
}

namespace {

// Shared by DrawPart and DrawGeneral, which differ in colours and rotation threshold. The part's
// top left corner is the pivot, and the rectangle is not clipped to the page.
bool PagePart(int32_t index, float left, float top, float width, float height, float x, float y, float xscale,
              float yscale, float angle, const uint32_t colours[4], float threshold)
{
    const TexturePage* page = GR_Texture_GetPage(index);
    if (!page)
        return false;
    Quad quad;
    Quad_Place(&quad, x, y, 0.0f, 0.0f, width * xscale, height * yscale, angle, threshold);
    quad.u0 = left * page->inverseWidth;
    quad.v0 = top * page->inverseHeight;
    quad.u1 = (left + width) * page->inverseWidth;
    quad.v1 = (top + height) * page->inverseHeight;
    Quad_Add(page->texture, quad, colours);
    return true;
}

}  // namespace

bool GR_Texture_DrawPart(int32_t index, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    return PagePart(index, left, top, width, height, x, y, xscale, yscale, angle,
                    Single(colour, AlphaTruncated(alpha)).colours, kTextureNoRotation);
}

bool GR_Texture_DrawGeneral(int32_t index, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha)
{
    // One alpha serves all four corners; the top bytes of c1 to c4 are masked away.
    const uint32_t a = AlphaRounded(alpha) << 24;
    const uint32_t colours[4] = {(c1 & 0xFFFFFF) | a, (c2 & 0xFFFFFF) | a, (c3 & 0xFFFFFF) | a, (c4 & 0xFFFFFF) | a};
    return PagePart(index, left, top, width, height, x, y, xscale, yscale, angle, colours, kNoRotationGeneral);
}

bool GR_Texture_DrawTiled(int32_t index, float xorig, float yorig, float x, float y, float xscale, float yscale,
                          bool htiled, bool vtiled, float regionX, float regionY, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha)
{
    const TexturePage* page = GR_Texture_GetPage(index);
    if (!page)
        return false;
    // The step is cut to whole pixels but the quad keeps its full size: a width of 33 at scale 1.5
    // advances by 49 and draws 49.5.
    const int32_t stepX = int32_t(page->width * xscale);
    const int32_t stepY = int32_t(page->height * yscale);
    // Zero and negative scales end here. Otherwise the modulo below would divide by zero, or the
    // loops would never reach the end of the region.
    if (stepX <= 0 || stepY <= 0)
        return false;
    // First tile position on one axis. With position 100, step 32 and region 10, the remainder 4
    // is moved back to -28 and then forward to 4, since the tile from 4 to 36 holds the region's
    // edge. An untiled axis is only rounded.
    auto start = [](bool tiled, float position, int32_t step, float region) {
        int64_t s = std::lround(position);
        if (!tiled)
            return s;
        s %= step;
        if (s > 0)
            s -= step;
        while (s + step < region)
            s += step;
        return s;
    };
    const Single single(colour, AlphaRounded(alpha));
    Quad quad;
    Quad_PageUV(&quad, page);
    const float width = page->width * xscale;
    const float height = page->height * yscale;
    for (int64_t t = start(vtiled, y, stepY, regionY); t < regionY + regionHeight; t += stepY) {
        for (int64_t s = start(htiled, x, stepX, regionX); s < regionX + regionWidth; s += stepX) {
            const float left = float(s) - xorig * xscale;
            const float top = float(t) - yorig * yscale;
            Quad_Place(&quad, left, top, 0.0f, 0.0f, width, height, 0.0f, kTextureNoRotation);
            // Each tile is its own fan of four vertices in corner order, so here colour i belongs
            // to corner i, unlike in Quad_Write.
            auto* out = static_cast<VertexTextured*>(
                VertexBuilder_Allocate(PRIM_TRIANGLEFAN, page->texture, VFORMAT_TEXTURED, 4));
            for (int i = 0; i < 4; ++i)
                out[i] = {i == TL || i == BL ? quad.u0 : quad.u1,
                          i < BR ? quad.v0 : quad.v1,
                          single.colours[i],
                          quad.pos[i][0],
                          quad.pos[i][1],
                          g_DrawDepth};
            // An untiled axis gets one pass, and even that is skipped when its position is already
            // past the region's far edge.
            if (!htiled)
                break;
        }
        if (!vtiled)
            break;
    }
    return true;
}

bool GR_TPE_Draw(TexturePageEntry* entry, float x, float y)
{
    const TexturePage* page = EntryPage(entry);
    if (!page)
        return false;
    FixEmptyCrop(entry);
    Quad quad;
    Quad_Place(&quad, x + entry->x_offset, y + entry->y_offset, 0.0f, 0.0f, entry->crop_width, entry->crop_height, 0.0f,
               kTextureNoRotation);
    Quad_EntryUV(&quad, entry, page);
    Quad_Add(page->texture, quad, GR_Draw_CornerColours(0xFFFFFF, TextureDraw_Alpha()));
    return true;
}

bool GR_TPE_DrawExt(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha)
{
    const TexturePage* page = EntryPage(entry);
    if (!page)
        return false;
    FixEmptyCrop(entry);
    // The offset puts the crop back in its place in the untrimmed frame. With x_offset 4, xorig
    // 16, xscale 2 and crop_width 20, the box runs from -24 to 16 around the pivot.
    const float dx0 = (entry->x_offset - xorig) * xscale;
    const float dy0 = (entry->y_offset - yorig) * yscale;
    Quad quad;
    Quad_Place(&quad, x, y, dx0, dy0, dx0 + entry->crop_width * xscale, dy0 + entry->crop_height * yscale, angle,
               kTextureNoRotation);
    Quad_EntryUV(&quad, entry, page);
    Quad_Add(page->texture, quad, GR_Draw_CornerColours(colour, alpha));
    return true;
}

bool GR_TPE_DrawPart(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                     float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    const TexturePage* page = EntryPage(entry);
    if (!page)
        return false;
    Part part;
    // A part that lies wholly in the trimmed border has nothing to show, which counts as success;
    // false is kept for an entry without a page.
    if (!Part_Clip(entry, page, left, top, width, height, x, y, xscale, yscale, angle, &part))
        return true;
    Quad quad;
    Quad_Place(&quad, part.x, part.y, 0.0f, 0.0f, part.width * xscale, part.height * yscale, angle, kTextureNoRotation);
    quad.u0 = part.u0;
    quad.v0 = part.v0;
    quad.u1 = part.u1;
    quad.v1 = part.v1;
    Quad_Add(page->texture, quad, GR_Draw_CornerColours(colour, alpha), kPartOrder);
    return true;
}

bool GR_TPE_DrawGeneral(TexturePageEntry* entry, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                        float alpha)
{
    const TexturePage* page = EntryPage(entry);
    if (!page)
        return false;
    Part part;
    if (!Part_Clip(entry, page, left, top, width, height, x, y, xscale, yscale, angle, &part))
        return true;
    Quad quad;
    Quad_Place(&quad, part.x, part.y, 0.0f, 0.0f, part.width * xscale, part.height * yscale, angle, kNoRotationGeneral);
    const uint32_t a = AlphaRounded(alpha) << 24;
    uint32_t colours[4] = {(c1 & 0xFFFFFF) | a, (c2 & 0xFFFFFF) | a, (c3 & 0xFFFFFF) | a, (c4 & 0xFFFFFF) | a};
    // Writes the corner's number into bits 0 and 16 of its colour: corner 1 sets bit 0, corner 2
    // sets bit 16, corner 3 sets both and corner 0 clears both. This has to follow the colour
    // setup, and changes each of the two bytes by 1 at most.
    if (g_CornerIdEnabled) {
        colours[0] &= ~0x10001u;
        colours[1] = (colours[1] & ~0x10001u) | 0x1u;
        colours[2] = (colours[2] & ~0x10001u) | 0x10000u;
        colours[3] |= 0x10001u;
    }
    GR_Texture_DrawQuad(page->texture, quad.pos, part.u0, part.v0, part.u1, part.v1, colours);
    return true;
}

bool GR_TPE_DrawPos(TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                    float y4, uint32_t colour, float alpha)
{
    const TexturePage* page = EntryPage(entry);
    if (!page)
        return false;
    // The caller places the corners in the order TL, TR, BR, BL. The entry's whole image is
    // stretched over them, and its offsets and crop size play no part.
    Quad quad = {{{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}}, 0, 0, 0, 0};
    Quad_EntryUV(&quad, entry, page);
    Quad_Add(page->texture, quad, GR_Draw_CornerColours(colour, alpha));
    return true;
}

bool GR_TPE_DrawTiled(TexturePageEntry* entry, float xorig, float yorig, float x, float y, float xscale, float yscale,
                      bool htiled, bool vtiled, uint32_t colour, float alpha)
{
    const TexturePage* page = EntryPage(entry);
    if (!page || std::fabs(xscale) < kNoScale || std::fabs(yscale) < kNoScale)
        return false;
    // The grid is laid over the visible area, which is used only with a 2D camera. In other cases,
    // and when neither axis tiles, the entry is drawn once.
    if (CameraIsNot2D() || (!htiled && !vtiled))
        return GR_TPE_DrawExt(entry, xorig, yorig, x, y, xscale, yscale, 0.0f, colour, alpha);
    // Tiles repeat at the untrimmed size, so the cut border still shows as a gap. The absolute
    // value keeps the step positive for mirrored scales, whose sign stays in width and height.
    const float stepX = entry->original_width * std::fabs(xscale);
    const float stepY = entry->original_height * std::fabs(yscale);
    if (stepX <= 0.0f || stepY <= 0.0f)
        return false;
    const GR_Area& area = g_VisibleArea;
    float spanX;
    float spanY;
    TileAxis(htiled, area.left, area.right, stepX, &x, &spanX);
    TileAxis(vtiled, area.top, area.bottom, stepY, &y, &spanY);
    const int64_t columns = TileCount(spanX, stepX);
    const int64_t rows = TileCount(spanY, stepY);
    const float width = entry->crop_width * xscale;
    const float height = entry->crop_height * yscale;
    const float left = x + entry->x_offset * std::fabs(xscale);
    const float top = y + entry->y_offset * std::fabs(yscale);
    TiledQuads quads(entry, page, GR_Draw_CornerColours(colour, alpha));
    // More tiles than pixels: only those that can cover a pixel's centre show.
    static TileCover cover;
    // A negative scale makes width or height negative, so the grid starts at the smaller of the
    // two edges.
    const TileGrid grid{std::min(left, left + width), std::min(top, top + height), stepX, stepY, columns, rows};
    if (g_TileCoverOn && double(columns) * double(rows) > double(TileCover_PixelCount()) &&
        TileCover_Select(grid, &cover)) {
        quads.Reserve(int64_t(cover.cells.size() + cover.pixels.size()));
        for (int64_t cell : cover.cells) {
            // Cells are numbered row by row: with 6 columns, cell 17 is row 2, column 5. A grid
            // with no columns does not get here, as it cannot have more tiles than pixels.
            const int64_t row = cell / columns;
            const int64_t column = cell % columns;
            quads.Add(left + float(column) * stepX, top + float(row) * stepY, width, height);
        }
        for (const TilePixel& pixel : cover.pixels) {
            // Worked out in double because, far into a very large grid, float could no longer
            // place a tile to within a fraction of a pixel.
            const double tileLeft = double(left) + double(pixel.cell % columns) * stepX;
            const double tileTop = double(top) + double(pixel.cell / columns) * stepY;
            // For a mirrored tile both the distance and the width are negative, so the quotient
            // still runs from 0 to 1.
            quads.AddPixel(pixel.corners, (pixel.x - tileLeft) / width, (pixel.y - tileTop) / height);
        }
        return true;
    }
    quads.Reserve(rows * columns);
    for (int64_t row = 0; row < rows; ++row)
        for (int64_t column = 0; column < columns; ++column)
            quads.Add(left + float(column) * stepX, top + float(row) * stepY, width, height);
    return true;
}

// Takes the texture directly, without a page lookup, so it has no failure to report. Corners are
// in the order TL, TR, BR, BL, and the texture coordinates are already scaled to the texture.
void GR_Texture_DrawQuad(D3DTexture* texture, const float corners[4][2], float u0, float v0, float u1, float v1,
                         const uint32_t colours[4])
{
    Quad quad;
    for (int i = 0; i < 4; ++i) {
        quad.pos[i][0] = corners[i][0];
        quad.pos[i][1] = corners[i][1];
    }
    quad.u0 = u0;
    quad.v0 = v0;
    quad.u1 = u1;
    quad.v1 = v1;
    Quad_Add(texture, quad, colours);
}
