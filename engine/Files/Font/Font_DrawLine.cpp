// Drawing one line of glyphs of a texture font: each glyph is six vertices
// of the textured format straight into the batch, one pixel (plus the
// font's texel pad) larger than its image on every side.
#include <algorithm>
#include <cmath>

#include "Files/Font/Font.h"
#include "Files/Font/Font_SpriteDraw.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_QuadCorners.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace {

// Pi divided by 180, as std::sin and std::cos take radians while the transformed routines are
// given degrees.
constexpr float kFontDrawLineDegreesToRadians = 0.017453292f;
// In degrees: it is compared with the angle before any conversion to radians.
constexpr float kNoRotation = 0.001f;

// The colour of each corner, with the corner ids in red and blue when they are on.
void CornerColours(uint32_t colour, float alpha, uint32_t out[4])
{
    // Alpha goes into the top byte above the 24-bit colour, and any bits already there in `colour`
    // are masked off first.
    const uint32_t c = (colour & 0xFFFFFF) | (Colour_AlphaToByte(alpha) << 24);
    std::fill(out, out + 4, c);
    if (!g_CornerIdEnabled)
        return;
    // The id of a corner sits in the lowest bit of red (bit 0) and of blue (bit 16): TL has
    // neither, TR red, BR blue, BL both. Both bits are cleared before they are set, so the text's
    // own colour cannot alter an id; the cost is at most one step in each of the two channels.
    out[TL] = c & ~0x10001u;
    out[TR] = (c & ~0x10001u) | 0x1u;
    out[BR] = (c & ~0x10001u) | 0x10000u;
    out[BL] = c | 0x10001u;
}

// What a line is drawn with: the page and the texture rectangle of each glyph.
struct LineTexture {
    // Null when the current index has no page; Emit and DrawGeneral test it before they touch it,
    // but UV does not and must be called after such a test.
    const TexturePage* page = nullptr;
    // Fixed for the whole line, unlike `page`. When set, glyph coordinates are relative to the
    // region of this entry instead of the page.
    const TexturePageEntry* entry = nullptr;
    int32_t pageIndex = -1;
    float pad = 0.0f;

    explicit LineTexture(const CFontLX* font)
    {
        entry = font->entry;
        // An entry takes precedence; without one, a font with a glyph cache starts on the cache's
        // first page and the others on their own page. This is only the starting point, as
        // ForEachGlyph switches pages for each glyph.
        pageIndex = entry ? GR_TPE_Page(entry) : font->cache.pages.empty() ? font->page : font->cache.page;
        page = GR_Texture_GetPage(pageIndex);
        pad = font->texelPad;
    }

    // The page of the glyph about to be drawn: a glyph cache keeps glyphs on
    // several; none for a glyph that has no image.
    void Use(int32_t index)
    {
        // Neighbouring glyphs usually share a page, so the lookup is done only when the index
        // changes.
        if (index == pageIndex)
            return;
        pageIndex = index;
        page = GR_Texture_GetPage(index);
    }

    // u0, v0, u1, v1 of a glyph's image with its one-texel border.
    void UV(const FontGlyph* glyph, float uv[4]) const
    {
        // The pad widens the rectangle only for fonts with an entry. With entry x 100, glyph x 10,
        // width 8 and pad 0.5, x is 109 and the rectangle runs from texel 108.5 to 119.5: 8 texels
        // of image, 2 of border and 1 of pad. DrawPlain makes its quad 11 pixels wide at scale 1,
        // so texels and pixels match one to one.
        const float p = entry ? pad : 0.0f;
        const float x = float((entry ? entry->x : 0) + glyph->x) - 1.0f;
        const float y = float((entry ? entry->y : 0) + glyph->y) - 1.0f;
        uv[0] = (x - p) * page->inverseWidth;
        uv[1] = (y - p) * page->inverseHeight;
        uv[2] = (x + float(glyph->width) + 2.0f + p) * page->inverseWidth;
        uv[3] = (y + float(glyph->height) + 2.0f + p) * page->inverseHeight;
    }

    // Six vertices of a glyph at the corners TL, TR, BR, BL; false when the batch is full.
    bool Emit(const FontGlyph* glyph, const float corners[4][2], const uint32_t colours[4]) const
    {
        // A glyph without an image counts as drawn, so the caller still moves on by its advance
        // and the rest of the line follows. False is kept for a failed allocation, which ends the
        // line.
        if (!page)
            return true;
        auto* out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, page->texture, VFORMAT_TEXTURED, 6));
        if (!out)
            return false;
        float uv[4];
        UV(glyph, uv);
        // Both arrays run TL, TR, BR, BL like `corners` and `colours`, so one index from
        // kQuadOrder picks matching position, texture coordinate and colour for each of the two
        // triangles.
        const float u[4] = {uv[0], uv[2], uv[2], uv[0]};
        const float v[4] = {uv[1], uv[1], uv[3], uv[3]};
        for (int i = 0; i < 6; ++i) {
            const int c = kQuadOrder[i];
            out[i] = {u[c], v[c], colours[c], corners[c][0], corners[c][1], g_DrawDepth};
        }
        return true;
    }

    // The glyph's image and border as a draw-general source rectangle.
    bool DrawGeneral(const FontGlyph* glyph, float x, float y, float xscale, float yscale, float angle,
                     const uint32_t colours[4], float alpha) const
    {
        if (!page)
            return false;
        // Unlike in UV, the entry's position is not added here: the entry itself is handed over
        // with coordinates relative to it. The border of one texel on each side is the same, but
        // the font's pad is not applied.
        const float left = float(glyph->x) - 1.0f;
        const float top = float(glyph->y) - 1.0f;
        const float width = float(glyph->width) + 2.0f;
        const float height = float(glyph->height) + 2.0f;
        if (entry)
            return GR_TPE_DrawGeneral(const_cast<TexturePageEntry*>(entry), left, top, width, height, x, y, xscale,
                                      yscale, angle, colours[TL], colours[TR], colours[BR], colours[BL], alpha);
        return GR_Texture_DrawGeneral(pageIndex, left, top, width, height, x, y, xscale, yscale, angle, colours[TL],
                                      colours[TR], colours[BR], colours[BL], alpha);
    }
};

// Walks a line glyph by glyph with the kerning between neighbours, each
// glyph's page in use; a missing glyph breaks the kerning chain.
template <typename Visit>
void ForEachGlyph(CFontLX* font, LineTexture* texture, const uint32_t* text, Visit visit)
{
    // The last glyph that was found, null at the start of the line and after a missing one, so the
    // glyph that follows gets no kerning.
    const FontGlyph* previous = nullptr;
    for (const uint32_t* c = text; *c; ++c) {
        int32_t pageIndex = -1;
        FontGlyph* glyph = font->GetGlyph(*c, &pageIndex);
        // Done before the null test, so the page in use always matches what GetGlyph reported
        // last.
        texture->Use(pageIndex);
        if (!glyph) {
            previous = nullptr;
            continue;
        }
        float kerning = 0.0f;
        // Pairs are stored with the right-hand glyph and looked up by the character before it.
        // That character is read from the previous glyph's record rather than from the text, so a
        // substitute glyph kerns as itself.
        if (previous && glyph->pairCount > 0) {
            const FontKerningPair* pair = font->GetKerning(glyph, previous->character);
            if (pair)
                kerning = float(pair->amount);
        }
        // A visitor returns false to abandon the rest of the line, as happens when the batch has
        // no room.
        if (!visit(glyph, kerning))
            return;
        previous = glyph;
    }
}

void DrawPlain(CFontLX* font, float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing,
               float spaceExtra)
{
    LineTexture texture(font);
    if (!texture.page)
        return;
    uint32_t colours[4];
    CornerColours(colour, alpha, colours);
    const float sx = font->xScale;
    const float sy = font->yScale;
    const float p = font->texelPad;
    float px = x;
    const float py = y;
    ForEachGlyph(font, &texture, text, [&](FontGlyph* glyph, float kerning) {
        // Kerning is added before the corners are worked out, so it shifts this glyph and
        // everything after it.
        px += kerning * sx;
        const float left = px + float(glyph->offset) * sx - 1.0f - p;
        const float right = px + float(glyph->offset) * sx - 1.0f + p + float(glyph->width + 2) * sx;
        const float top = py - 1.0f - p;
        const float bottom = py - 1.0f + p + float(glyph->height + 2) * sy;
        const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        if (!texture.Emit(glyph, corners, colours))
            return false;
        // The advance is scaled but `charSpacing` and `spaceExtra` are added as they are: advance
        // 10 at scale 2 with a spacing of 1 moves the pen by 21, and a space by `spaceExtra` more.
        px += float(glyph->advance) * sx + charSpacing;
        if (glyph->character == ' ')
            px += spaceExtra;
        return true;
    });
}

}  // namespace

float Font_BlendWidth(CFontLX* font, const uint32_t* text, float xscale)
{
    // The running width is truncated after every character, not once at the end: two advances of 7
    // at scale 1.5 give 10, then 20, where the plain sum is 21. Kerning is not counted.
    float width = 0.0f;
    for (const uint32_t* c = text; *c; ++c)
        width = std::trunc(width + float(font->GetAdvance(*c)) * xscale);
    return width;
}

// A line of no width blends nothing.
void Font_BlendColours(const uint32_t c[4], float s, float w, float total, uint32_t out[4])
{
    // `s` is the distance from the start of the line to the glyph, and `w` its advance. With a
    // total of 40, a glyph at 10 with advance 10 takes the blend from 0.25 to 0.5; the next one
    // starts at 0.5, so colours meet without a step. The top corners blend c[0] to c[1], the
    // bottom ones c[3] to c[2].
    const double left = total != 0.0f ? double(s / total) : 0.0;
    const double right = total != 0.0f ? double((s + w) / total) : 0.0;
    out[TL] = Colour_Merge(c[0], c[1], left);
    out[TR] = Colour_Merge(c[0], c[1], right);
    out[BR] = Colour_Merge(c[3], c[2], right);
    out[BL] = Colour_Merge(c[3], c[2], left);
}

void CFontLX::DrawText(float x, float y, const uint32_t* text, uint32_t colour, float alpha)
{
    if (sprite >= 0) {
        SpriteFont_DrawText(this, x, y - float(ascenderOffset) * yScale, text, colour, alpha, 0.0f, false);
        return;
    }
    DrawPlain(this, x, y - float(ascenderOffset) * yScale, text, colour, alpha, 0.0f, 0.0f);
}

void CFontLX::DrawTextSpaced(float x, float y, const uint32_t* text, uint32_t colour, float alpha, float charSpacing,
                             float spaceExtra)
{
    // The line is moved down by what `lineHeight` has beyond the ascender, less the ascender
    // offset: 20, 15 and 2 at scale 1 put the top 3 pixels below y. DrawText applies the ascender
    // offset alone.
    const float top = y + float(lineHeight - ascender - ascenderOffset) * yScale;
    if (sprite >= 0) {
        SpriteFont_DrawText(this, x, top, text, colour, alpha, charSpacing, true);
        return;
    }
    DrawPlain(this, x, top, text, colour, alpha, charSpacing, spaceExtra);
}

void CFontLX::DrawTextColour(float x, float y, const uint32_t* text, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             float alpha)
{
    CFontLX* font = this;
    const uint32_t colours[4] = {c1, c2, c3, c4};
    if (sprite >= 0) {
        SpriteFont_DrawTextColour(this, x, y, text, colours, alpha);
        return;
    }
    LineTexture texture(font);
    if (!texture.page)
        return;
    const float sx = font->xScale;
    const float sy = font->yScale;
    // Measured with the same scale as the advances below, since the two are divided by each other
    // in Font_BlendColours.
    const float total = Font_BlendWidth(font, text, sx);
    float px = x;
    const float py = y - float(font->ascenderOffset) * sy;
    // Distance along the gradient, kept apart from the pen `px`: kerning moves the pen but not
    // `s`, because the total has no kerning in it either.
    float s = 0.0f;
    ForEachGlyph(font, &texture, text, [&](FontGlyph* glyph, float kerning) {
        px += kerning * sx;
        const float advance = float(glyph->advance) * sx;
        uint32_t blended[4];
        Font_BlendColours(colours, s, advance, total, blended);
        texture.DrawGeneral(glyph, px + float(glyph->offset) - 1.0f, py - 1.0f, sx, sy, 0.0f, blended, alpha);
        s += advance;
        px += advance;
        return true;
    });
}

void CFontLX::DrawTextTransformed(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                  uint32_t colour, float alpha)
{
    CFontLX* font = this;
    if (sprite >= 0) {
        SpriteFont_DrawTextTransformed(this, x, y, text, xscale, yscale, angle, colour, alpha);
        return;
    }
    LineTexture texture(font);
    if (!texture.page)
        return;
    uint32_t colours[4];
    CornerColours(colour, alpha, colours);
    const float p = font->texelPad;
    const float a = float(font->ascenderOffset);
    // Text that is practically upright gets axis-aligned quads without any trigonometry. The test
    // is on the raw angle, so 360 takes the rotated path.
    if (std::fabs(angle) < kNoRotation) {
        float px = x;
        const float py = y - a * yscale;
        ForEachGlyph(font, &texture, text, [&](FontGlyph* glyph, float kerning) {
            px += kerning * xscale;
            // Here the border is scaled with the image. With offset 1, width 8, scale 2, pad 0.5
            // and the pen at 100, left is 99.5 and right 120.5: ten texels at double size plus the
            // pad on both sides. The font's own xScale must not be applied again, as the scales
            // passed in include it.
            const float left = float(glyph->offset - 1) * xscale + px - p;
            const float right = left + p + float(glyph->width + 2) * xscale + p;
            const float top = py - yscale - p;
            const float bottom = py - yscale + float(glyph->height + 2) * yscale + p;
            const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            if (!texture.Emit(glyph, corners, colours))
                return false;
            px += float(glyph->advance) * xscale;
            return true;
        });
        return;
    }
    const float s = std::sin(angle * kFontDrawLineDegreesToRadians);
    const float c = std::cos(angle * kFontDrawLineDegreesToRadians);
    // With y pointing down, a step along the line is (c, -s) and a step down the glyph is (s, c).
    // The start is moved back along the second by the scaled ascender offset, which at angle 0 is
    // the plain `y - a * yscale` of the upright branch.
    float px = x - s * yscale * a;
    float py = y - c * yscale * a;
    ForEachGlyph(font, &texture, text, [&](FontGlyph* glyph, float kerning) {
        px += kerning * c * xscale;
        py -= kerning * s * xscale;
        const float o = float(glyph->offset);
        const float x0 = o * c * xscale - 1.0f + px;
        const float y0 = py - (o * s * xscale - 1.0f);
        // (ax, ay) is the quad's edge along the line and (dx, dy) the one down the glyph, both
        // including the border. At 90 degrees the first points straight up the screen and the
        // second to the right.
        const float ax = float(glyph->width + 2) * xscale * c;
        const float ay = -float(glyph->width + 2) * xscale * s;
        const float dx = float(glyph->height + 2) * yscale * s;
        const float dy = float(glyph->height + 2) * yscale * c;
        const float corners[4][2] = {{x0 - p, y0 - p},
                                     {x0 + ax - p, y0 + ay - p},
                                     {x0 + ax + dx + p, y0 + ay + dy + p},
                                     {x0 + dx + p, y0 + dy + p}};
        if (!texture.Emit(glyph, corners, colours))
            return false;
        // The pen follows the rotated baseline: at 90 degrees an advance of 10 at scale 1 leaves
        // px as it is and takes 10 from py, so the text climbs.
        px += float(glyph->advance) * c * xscale;
        py -= float(glyph->advance) * s * xscale;
        return true;
    });
}

void CFontLX::DrawTextTransformedColour(float x, float y, const uint32_t* text, float xscale, float yscale, float angle,
                                        uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    CFontLX* font = this;
    const uint32_t colours[4] = {c1, c2, c3, c4};
    if (sprite >= 0) {
        SpriteFont_DrawTextTransformedColour(this, x, y, text, xscale, yscale, angle, colours, alpha);
        return;
    }
    LineTexture texture(font);
    if (!texture.page)
        return;
    // The gradient is measured in the font's own scale, both here and in `advance` below, while
    // `xscale` only moves the pen. The two uses must stay the same, or the blend would end before
    // or after the line does.
    const float total = Font_BlendWidth(font, text, font->xScale);
    const float s = std::sin(angle * kFontDrawLineDegreesToRadians);
    const float c = std::cos(angle * kFontDrawLineDegreesToRadians);
    const float bigS = s * xscale;
    const float bigC = c * xscale;
    const float a = float(font->ascenderOffset);
    float px = x - s * yscale * a;
    float py = y - c * yscale * a;
    float drawn = 0.0f;
    ForEachGlyph(font, &texture, text, [&](FontGlyph* glyph, float kerning) {
        px += kerning * bigC;
        py -= kerning * bigS;
        const float advance = float(glyph->advance) * font->xScale;
        uint32_t blended[4];
        Font_BlendColours(colours, drawn, advance, total, blended);
        const float m = float(glyph->offset - 1);
        texture.DrawGeneral(glyph, m * bigC + px - bigS, py - bigC - m * bigS, xscale, yscale,
                            angle * kFontDrawLineDegreesToRadians, blended, alpha);
        // `drawn` grows by the unrotated advance, so the gradient runs along the text whatever its
        // angle; the pen gets the same advance turned and scaled by `xscale`.
        drawn += advance;
        py -= float(glyph->advance) * s * xscale;
        px += float(glyph->advance) * c * xscale;
        return true;
    });
}
