// The data of the two built-in fonts, generated at build time by lxfontgen.
#pragma once

#include <cstdint>

constexpr int32_t BUILTIN_FONT_GLYPHS = 96;
constexpr int32_t DEBUG_FONT_GLYPHS = 105;
constexpr int32_t DEBUG_FONT_FIRST = 32;
constexpr int32_t DEBUG_FONT_WIDTH = 256;
constexpr int32_t DEBUG_FONT_HEIGHT = 128;

// Per glyph: character, x, y, width, height, advance, offset, pair count.
extern const int16_t g_BuiltinFontGlyphs[BUILTIN_FONT_GLYPHS][8];
extern const uint32_t g_BuiltinFontPNGSize;
extern const uint8_t g_BuiltinFontPNG[];
// Per character from 32: x, y, width, height on the debug font's page.
extern const uint8_t g_DebugFontTable[DEBUG_FONT_GLYPHS][4];
// The page's coverage: white texels with this alpha.
extern const uint8_t g_DebugFontAlpha[DEBUG_FONT_WIDTH * DEBUG_FONT_HEIGHT];
