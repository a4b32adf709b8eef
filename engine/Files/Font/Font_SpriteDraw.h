// The line routines of sprite fonts: each glyph is its sprite frame, drawn
// by the sprite; a space only advances. Sprite fonts have no kerning.
#pragma once

#include <cstdint>

class CFontLX;

void SpriteFont_DrawText(CFontLX* font, float x, float y, const uint32_t* text, uint32_t colour, float alpha,
                         float charSpacing, bool spaced);
void SpriteFont_DrawTextColour(CFontLX* font, float x, float y, const uint32_t* text, const uint32_t colours[4],
                               float alpha);
void SpriteFont_DrawTextTransformed(CFontLX* font, float x, float y, const uint32_t* text, float xscale, float yscale,
                                    float angle, uint32_t colour, float alpha);
void SpriteFont_DrawTextTransformedColour(CFontLX* font, float x, float y, const uint32_t* text, float xscale,
                                          float yscale, float angle, const uint32_t colours[4], float alpha);
// The corner colours of a glyph spanning [s, s + w] of a line `total` wide.
void Font_BlendColours(const uint32_t colours[4], float s, float w, float total, uint32_t out[4]);
// The width a coloured line blends over: each advance (times the scale) added and truncated.
float Font_BlendWidth(CFontLX* font, const uint32_t* text, float xscale);
