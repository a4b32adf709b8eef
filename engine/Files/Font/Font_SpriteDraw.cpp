/*
 * Draws single lines of text for fonts whose glyphs are frames of one sprite. Each routine looks
 * the sprite up from the font, returns without drawing if there is none, then walks the
 * zero-terminated code points with a pen that moves by each glyph's advance. A code point for
 * which GetGlyph gives null is skipped and does not move the pen. The coloured routines also ask
 * for the blend width of the whole line first, so that each glyph can be given its own share of
 * the four corner colours.
 */
#include "Files/Font/Font_SpriteDraw.h"

#include <cmath>

#include "Files/Font/Font.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

constexpr float kFontSpriteDrawDegreesToRadians = 0.017453292f;
// In degrees, compared before any conversion to radians. An angle of 360 is not reduced first, so
// it takes the rotated path.
constexpr float kFontSpriteDrawNoRotation = 0.001f;

bool IsSpace(const FontGlyph* glyph)
{
    return glyph->character == ' ';
}

}  // namespace

// DrawText and DrawTextSpaced: y is already the line's top for the spaced form.
void SpriteFont_DrawText(CFontLX* font, float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                         float charSpacing, bool spaced)
{
    const CSprite* sprite = Sprite_Get(font->sprite);
    if (!sprite)
        return;
    const float sx = font->xScale;
    const float sy = font->yScale;
    float px = x + float(sprite->xoffset) * sx;
    // The ascender is not subtracted here, unlike in the other three routines, because y is
    // already the line's top.
    const float py = y + float(sprite->yoffset) * sy;
    for (const uint32_t* c = text; *c; ++c) {
        const FontGlyph* glyph = font->GetGlyph(*c);
        if (!glyph)
            continue;
        // In a sprite font glyph->width carries the frame to draw, not a width in pixels; the pen
        // moves by glyph->advance instead.
        if (!IsSpace(glyph))
            sprite->Draw(float(glyph->width), px + float(glyph->offset) * sx, py, sx, sy, 0.0f, colour, alpha);
        // The extra spacing is not scaled, and it follows spaces and the last glyph too. With an
        // advance of 8, a scale of 2 and a spacing of 3 the pen moves by 19.
        px += float(glyph->advance) * sx + (spaced ? charSpacing : 0.0f);
    }
}

void SpriteFont_DrawTextColour(CFontLX* font, float x, float y, const uint32_t* text, const uint32_t colours[4],
                               float alpha)
{
    const CSprite* sprite = Sprite_Get(font->sprite);
    if (!sprite)
        return;
    const float sx = font->xScale;
    const float sy = font->yScale;
    const float total = Font_BlendWidth(font, text, sx);
    float px = x;
    const float py = y - float(font->ascenderOffset) * sy;
    // Distance into the line, kept apart from px so that the blend does not depend on where the
    // line is placed.
    float s = 0.0f;
    for (const uint32_t* c = text; *c; ++c) {
        const FontGlyph* glyph = font->GetGlyph(*c);
        if (!glyph)
            continue;
        const float advance = float(glyph->advance) * sx;
        if (!IsSpace(glyph)) {
            uint32_t blended[4];
            Font_BlendColours(colours, s, advance, total, blended);
            // The source region is the whole frame, so its size comes from the sprite and not from
            // the glyph.
            sprite->DrawGeneral(glyph->width, 0.0f, 0.0f, float(sprite->width), float(sprite->height),
                                px + float(glyph->offset) * sx, py, sx, sy, 0.0f, blended[0], blended[1], blended[2],
                                blended[3], alpha);
        }
        s += advance;
        px += advance;
    }
}

// Uses xscale and yscale as given and does not apply the font's own scale, so the caller has to
// multiply it in beforehand.
void SpriteFont_DrawTextTransformed(CFontLX* font, float x, float y, const uint32_t* text, float xscale, float yscale,
                                    float angle, uint32_t colour, float alpha)
{
    const CSprite* sprite = Sprite_Get(font->sprite);
    if (!sprite)
        return;
    const auto ox = float(sprite->xoffset);
    const auto oy = float(sprite->yoffset);
    const auto a = float(font->ascenderOffset);
    if (std::fabs(angle) < kFontSpriteDrawNoRotation) {
        float px = x + ox * xscale;
        const float py = y - a * yscale + oy * yscale;
        for (const uint32_t* c = text; *c; ++c) {
            const FontGlyph* glyph = font->GetGlyph(*c);
            if (!glyph)
                continue;
            if (!IsSpace(glyph))
                sprite->Draw(float(glyph->width), px + float(glyph->offset) * xscale, py, xscale, yscale, 0.0f, colour,
                             alpha);
            px += float(glyph->advance) * xscale;
        }
        return;
    }
    const float s = std::sin(angle * kFontSpriteDrawDegreesToRadians);
    const float c = std::cos(angle * kFontSpriteDrawDegreesToRadians);
    // With y growing downwards, one unit along the text is (c, -s) and one unit down from it is
    // (s, c). The start goes back up by the scaled ascender along that second direction. At 90
    // degrees, with a scale of 1, an ascender of 12 and a pen at (100, 50), the start is (88, 50).
    const float startX = x - s * yscale * a;
    const float startY = y - c * yscale * a;
    float px = ox * c * xscale + startX + oy * s * xscale;
    float py = startY - ox * s * xscale + oy * c * xscale;
    for (const uint32_t* ch = text; *ch; ++ch) {
        const FontGlyph* glyph = font->GetGlyph(*ch);
        if (!glyph)
            continue;
        const auto o = float(glyph->offset);
        if (!IsSpace(glyph))
            sprite->Draw(float(glyph->width), o * c * xscale + px, py - o * s * xscale, xscale, yscale, angle, colour,
                         alpha);
        // The pen follows the rotated baseline: at 90 degrees an advance of 8 leaves px in place
        // and lowers py by 8, so the text runs up the screen.
        px += float(glyph->advance) * c * xscale;
        py -= float(glyph->advance) * s * xscale;
    }
}

void SpriteFont_DrawTextTransformedColour(CFontLX* font, float x, float y, const uint32_t* text, float xscale,
                                          float yscale, float angle, const uint32_t colours[4], float alpha)
{
    const CSprite* sprite = Sprite_Get(font->sprite);
    if (!sprite)
        return;
    // Both the total and the advances below are measured with font->xScale rather than xscale.
    // They must stay in the same unit, since the blend depends on their ratio.
    const float total = Font_BlendWidth(font, text, font->xScale);
    const float s = std::sin(angle * kFontSpriteDrawDegreesToRadians);
    const float c = std::cos(angle * kFontSpriteDrawDegreesToRadians);
    const float bigS = s * xscale;
    const float bigC = c * xscale;
    const auto a = float(font->ascenderOffset);
    const auto ox = float(sprite->xoffset);
    const auto oy = float(sprite->yoffset);
    const float startX = x - s * yscale * a;
    const float startY = y - c * yscale * a;
    float py = startY - ox * bigS + oy * bigC;
    float px = ox * bigC + startX + oy * bigS;
    float drawn = 0.0f;
    for (const uint32_t* ch = text; *ch; ++ch) {
        const FontGlyph* glyph = font->GetGlyph(*ch);
        if (!glyph)
            continue;
        if (!IsSpace(glyph)) {
            const float advance = float(glyph->advance) * font->xScale;
            uint32_t blended[4];
            Font_BlendColours(colours, drawn, advance, total, blended);
            const auto o = float(glyph->offset);
            sprite->DrawGeneral(glyph->width, 0.0f, 0.0f, float(sprite->width), float(sprite->height), o * bigC + px,
                                py - o * bigS, xscale, yscale, angle, blended[0], blended[1], blended[2], blended[3],
                                alpha);
            drawn += advance;
        }
        py -= float(glyph->advance) * bigS;
        px += float(glyph->advance) * bigC;
    }
}
