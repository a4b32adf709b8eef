// The overlay's drawing set-up and its bitmap-font text: the built-in debug
// font's glyphs on built-in image 15, codes 32 to 136; codes below 32 have none.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Font_BuiltinData.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace {

// One past the last code that has a glyph, not the number of glyphs: the codes run from 32 to 136,
// so this is 137.
constexpr int32_t kGlyphCount = DEBUG_FONT_FIRST + DEBUG_FONT_GLYPHS;
constexpr int32_t kTabStop = 64;
// Matched by index with SavedDrawState::states. The loops that save and restore them run to a
// literal 4, so one more state here needs that bound and the array raised too.
constexpr int32_t kSavedStates[] = {RS_ZENABLE, RS_CULLMODE, RS_LIGHTING, RS_FOGENABLE};
constexpr int32_t kFormatted = 2048;

// There is one slot, so draws cannot nest: a second DebugOverlay_BeginDraw before
// DebugOverlay_EndDraw would save the overlay's own states over the caller's.
struct SavedDrawState {
    uint32_t states[4];
    Matrix view;
    Matrix projection;
};
SavedDrawState g_Saved;

// Four bytes: the glyph's x, y, width and height on the font image. A code outside the font gets
// the zero entry, whose width of 0 leaves the pen where it is.
const uint8_t* Glyph(uint8_t c)
{
    static const uint8_t kNone[4] = {0, 0, 0, 0};
    return c >= DEBUG_FONT_FIRST && c < kGlyphCount ? g_DebugFontTable[c - DEBUG_FONT_FIRST] : kNone;
}

// Two triangles make the quad, so two of its corners are written twice. The scale stretches the
// quad only; the texture coordinates come from the unscaled glyph box over the sheet's size.
void EmitGlyph(float x, float y, const uint8_t* g, float xscale, float yscale, uint32_t colour)
{
    auto* v = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, g_DebugOverlay.font, VFORMAT_TEXTURED, 6));
    const float x1 = x + float(g[2]) * xscale;
    const float y1 = y + float(g[3]) * yscale;
    const float u0 = float(g[0]) / float(DEBUG_FONT_WIDTH), v0 = float(g[1]) / float(DEBUG_FONT_HEIGHT);
    const float u1 = float(g[0] + g[2]) / float(DEBUG_FONT_WIDTH);
    const float v1 = float(g[1] + g[3]) / float(DEBUG_FONT_HEIGHT);
    v[0] = {u0, v0, colour, x, y, 0.7f};
    v[1] = {u1, v0, colour, x1, y, 0.7f};
    v[2] = {u1, v1, colour, x1, y1, 0.7f};
    v[3] = {u1, v1, colour, x1, y1, 0.7f};
    v[4] = {u0, v1, colour, x, y1, 0.7f};
    v[5] = {u0, v0, colour, x, y, 0.7f};
}

}  // namespace

void DebugOverlay_BeginDraw()
{
    for (int32_t i = 0; i < 4; ++i)
        g_Saved.states[i] = g_RenderStateManager.GetRenderState(kSavedStates[i]);
    Matrix_Get(MATRIX_VIEW, &g_Saved.view);
    Matrix_Get(MATRIX_PROJECTION, &g_Saved.projection);
    const float width = float(g_D3D.backBufferWidth);
    const float height = float(g_D3D.backBufferHeight);
    Matrix view;
    Matrix projection;
    // With the eye over the back buffer's centre, one unit is one pixel and the origin is a
    // corner: at 1280 by 720 the eye is at (640, 360) and x runs from 0 to 1280. The negative
    // height below turns y to grow downwards.
    Matrix_BuildLookAt(&view, {width / 2.0f, height / 2.0f, -16000.0f}, {width / 2.0f, height / 2.0f, 0.0f},
                       {0.0f, 1.0f, 0.0f});
    Matrix_BuildOrtho(&projection, width, -height, 1.0f, 32000.0f);
    Matrix_Set(MATRIX_VIEW, view);
    Matrix_Set(MATRIX_PROJECTION, projection);
    for (int32_t state : kSavedStates)
        g_RenderStateManager.SetRenderState(state, 0);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
}

void DebugOverlay_EndDraw()
{
    // Flushed before anything is restored, so that the vertices still queued are drawn with the
    // overlay's states and matrices.
    VertexBuilder_Flush();
    for (int32_t i = 0; i < 4; ++i)
        g_RenderStateManager.SetRenderState(kSavedStates[i], g_Saved.states[i]);
    Matrix_Set(MATRIX_VIEW, g_Saved.view);
    Matrix_Set(MATRIX_PROJECTION, g_Saved.projection);
}

void DebugOverlay_DrawRect(float x, float y, float w, float h, uint32_t colour)
{
    auto* v = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLESTRIP, nullptr, VFORMAT_COLOUR, 4));
    v[0] = {x, y + h, 0.0f, colour};
    v[1] = {x, y, 0.0f, colour};
    v[2] = {x + w, y + h, 0.0f, colour};
    v[3] = {x + w, y, 0.0f, colour};
}

int32_t DebugOverlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                              int32_t maxChars)
{
    if (!text)
        return 0;
    const float startX = std::trunc(x);
    float pen = startX;
    const float top = std::trunc(y);
    for (int32_t i = 0; i < maxChars && text[i]; ++i) {
        const auto c = uint8_t(text[i]);
        if (c == '\t') {
            // Tab stops are multiples of 64 in screen x, not counted from the text's start: a pen
            // at 70 goes to 128.
            pen = std::ceil(pen / float(kTabStop)) * float(kTabStop);
            continue;
        }
        const uint8_t* g = Glyph(c);
        // Only the drawing is conditional. A space, or any glyph while the font has no texture,
        // still moves the pen, so the width returned does not depend on the font image.
        if (c != ' ' && c < kGlyphCount && g[2] > 0 && g_DebugOverlay.font)
            EmitGlyph(pen, top, g, xscale, yscale, colour);
        pen += float(g[2]) * xscale;
    }
    return int32_t(pen - startX);
}

int32_t DebugOverlay_TextWidth(const char* text, int32_t maxChars)
{
    int32_t width = 0;
    for (int32_t i = 0; text && i < maxChars && text[i]; ++i)
        width += Glyph(uint8_t(text[i]))[2];
    return width;
}

int32_t DebugOverlay_Print(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[kFormatted];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, kFormatted);
}

int32_t DebugOverlay_DrawTextCentred(float y, int32_t width, uint32_t colour, const char* format, ...)
{
    char text[kFormatted];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The added 1 rounds an odd remainder up: 101 pixels of text in 640 give (641 - 101) / 2 =
    // 270. Text wider than the space starts at a negative x.
    const int32_t x = (width + 1 - DebugOverlay_TextWidth(text, kFormatted)) / 2;
    return DebugOverlay_DrawText(float(x), y, 1.0f, 1.0f, colour, text, kFormatted);
}

int32_t DebugOverlay_DrawTextOutlined(float x, float y, uint32_t outlineColour, uint32_t colour, const char* format,
                                      ...)
{
    if (!format)
        return 0;
    char text[kFormatted];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The outline is the same text a pixel away on each diagonal, drawn first so that the text
    // proper covers it. The 2 added to the width is the outline's pixel on either side.
    DebugOverlay_DrawText(x - 1.0f, y - 1.0f, 1.0f, 1.0f, outlineColour, text, kFormatted);
    DebugOverlay_DrawText(x + 1.0f, y - 1.0f, 1.0f, 1.0f, outlineColour, text, kFormatted);
    DebugOverlay_DrawText(x - 1.0f, y + 1.0f, 1.0f, 1.0f, outlineColour, text, kFormatted);
    DebugOverlay_DrawText(x + 1.0f, y + 1.0f, 1.0f, 1.0f, outlineColour, text, kFormatted);
    return DebugOverlay_DrawText(x, y, 1.0f, 1.0f, colour, text, kFormatted) + 2;
}
