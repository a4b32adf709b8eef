// The text state (font and alignments) and the cores of draw_text and its
// kin, string_width and string_height: split, align, then draw line by line.
#include <algorithm>
#include <cmath>

#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Builtin.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Lumbrix/GameHeader.h"

namespace {

constexpr float kTextDrawPi = 3.1415927f;

// A font of -1 means the default font. Alignments are 0 for left or top, 1 for centre and 2 for
// right or bottom. The default font is owned here and deleted at shutdown, while active only
// borrows a font, either from the table or the default one.
struct TextState {
    int32_t font = -1;
    int32_t halign = 0;
    int32_t valign = 0;
    CFontLX* defaultFont = nullptr;
    CFontLX* active = nullptr;
};

TextState g_Text;

uint32_t DrawColour()
{
    return GR_Draw_GetColour() & 0xFFFFFF;
}

float DrawAlpha()
{
    return GR_Draw_GetAlpha();
}

// How far a line of width w starts left of the pen for the horizontal alignment.
int32_t AlignOffset(int32_t w)
{
    // The half is an integer division, so a centred line of width 15 moves left by 7.
    return g_Text.halign == 1 ? -(w / 2) : g_Text.halign == 2 ? -w : 0;
}

// The lines of a text with the active font; null when there is no font at all.
CFontLX* SplitForDrawing(const char* text, int32_t width, TStringList* lines)
{
    // The font has to be selected before the split, because GR_Text_SplitLines measures with the
    // active font.
    CFontLX* font = GR_Text_SelectFont();
    if (font)
        GR_Text_SplitLines(text, width, lines);
    return font;
}

}  // namespace

// An index without a font is stored as -1, and the default font is created at once.
void GR_Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        g_Text.font = index;
        return;
    }
    GR_Text_CreateDefaultFont();
    g_Text.font = -1;
}

int32_t GR_Text_GetFont()
{
    return g_Text.font;
}

void GR_Text_SetHAlign(int32_t align)
{
    // Values other than 1 and 2 fall back to 0, so the drawing code only meets 0, 1 and 2.
    g_Text.halign = align == 1 || align == 2 ? align : 0;
}

void GR_Text_SetVAlign(int32_t align)
{
    g_Text.valign = align == 1 || align == 2 ? align : 0;
}

int32_t GR_Text_GetHAlign()
{
    return g_Text.halign;
}

int32_t GR_Text_GetVAlign()
{
    return g_Text.valign;
}

void GR_Text_CreateDefaultFont()
{
    if (g_Text.defaultFont)
        return;
    g_Text.defaultFont = g_GameVersion2 ? Font_CreateBuiltin() : Font_CreateDebug();
}

// The index is looked up again on each call, so a font deleted since it was set gives way to the
// default one. The result is also kept as the active font, which the splitting, the box layout and
// GR_Text_DrawLines read instead of taking a font argument.
CFontLX* GR_Text_SelectFont()
{
    CFontLX* font = Font_Get(g_Text.font);
    if (!font) {
        GR_Text_CreateDefaultFont();
        font = g_Text.defaultFont;
    }
    g_Text.active = font;
    return font;
}

CFontLX* GR_Text_ActiveFont()
{
    return g_Text.active;
}

// Also sets the drawing colour to 0 and the alpha to 1. The default font is kept for later use.
void GR_Text_Reset()
{
    g_Text.font = -1;
    g_Text.halign = 0;
    g_Text.valign = 0;
    g_Text.active = nullptr;
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
}

void GR_Text_Shutdown()
{
    delete g_Text.defaultFont;
    g_Text.defaultFont = nullptr;
    Font_FreeDebugTexture();
    // The active font may be the one just deleted, so the reset has to clear that pointer.
    GR_Text_Reset();
}

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width)
{
    OverlayMarker bar(BAR_TEXT, "Text");
    TStringList lines;
    CFontLX* font = SplitForDrawing(text, width, &lines);
    if (!font)
        return;
    const int32_t m = font->GetLineHeight();
    // A separation of 0 means the line height here, while the coloured and transformed forms and
    // GR_Text_Height take only negative values that way.
    const int32_t step = separation > 0 ? separation : m;
    const int32_t n = lines.count;
    // The block is one line height plus n - 1 steps. With a height of 20, a step of 30 and 3
    // lines, centring moves y up by 10 + 30 = 40 and bottom alignment by 20 + 60 = 80. Both halves
    // are integer divisions.
    if (g_Text.valign == 1)
        y -= float(m / 2) + float((n - 1) * step / 2);
    else if (g_Text.valign == 2)
        y -= float(m) + float((n - 1) * step);
    for (TStringLine* line = lines.head; line; line = line->next, y += float(step)) {
        // An empty line draws nothing but still takes its step, since continue runs the loop's
        // increment.
        if (!line->text[0])
            continue;
        const int32_t dx = AlignOffset(font->GetTextWidth(line->text, 0.0f));
        font->DrawText(x + float(dx), y, line->text, DrawColour(), DrawAlpha());
    }
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha)
{
    TStringList lines;
    CFontLX* font = SplitForDrawing(text, width, &lines);
    if (!font)
        return;
    const int32_t step = separation < 0 ? font->GetLineHeight() : separation;
    const int32_t n = lines.count;
    // The block counts as n full steps here, whatever the line height: 3 lines with a step of 30
    // move up by 45 when centred and by 90 when aligned to the bottom.
    if (g_Text.valign == 1)
        y -= float(n * step / 2);
    else if (g_Text.valign == 2)
        y -= float(n * step);
    for (TStringLine* line = lines.head; line; line = line->next, y += float(step)) {
        if (!line->text[0])
            continue;
        const int32_t dx = AlignOffset(font->GetTextWidth(line->text, 0.0f));
        font->DrawTextColour(x + float(dx), y, line->text, c1, c2, c3, c4, alpha);
    }
}

namespace {

// The transformed cores: lines stepped along the rotated vertical, each
// aligned along the rotated horizontal.
template <typename DrawLine>
void DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale, float yscale,
                     float angle, DrawLine drawLine)
{
    TStringList lines;
    CFontLX* font = SplitForDrawing(text, width, &lines);
    if (!font)
        return;
    const int32_t step = separation < 0 ? font->GetLineHeight() : separation;
    const float s = std::sin(angle * kTextDrawPi / 180.0f);
    const float c = std::cos(angle * kTextDrawPi / 180.0f);
    // The step from one line to the next, pointing down from the rotated baseline. At 90 degrees,
    // a yscale of 1 and a step of 20 it is (20, 0), so later lines lie to the right.
    const float stepX = s * yscale * float(step);
    const float stepY = c * yscale * float(step);
    const auto n = float(lines.count);
    // Moves the start back along the line step, by half the block or all of it, so the block is
    // aligned in its own rotated frame and not on the screen's vertical.
    if (g_Text.valign == 1) {
        x -= n * stepX * 0.5f;
        y -= n * stepY * 0.5f;
    } else if (g_Text.valign == 2) {
        x -= n * stepX;
        y -= n * stepY;
    }
    for (TStringLine* line = lines.head; line; line = line->next, x += stepX, y += stepY) {
        if (!line->text[0])
            continue;
        const auto w = float(font->GetTextWidth(line->text, 0.0f));
        // A signed distance along the baseline, zero or negative: a width of 100 at an xscale of 2
        // gives -100 when centred. The cosine and sine below turn it into a screen offset.
        const float g = g_Text.halign == 1 ? -(w * xscale * 0.5f) : g_Text.halign == 2 ? -(w * xscale) : 0.0f;
        // The font's own scale is multiplied in here, so the callback gets the combined scale.
        drawLine(font, x + g * c, y - g * s, line->text, xscale * font->xScale, yscale * font->yScale);
    }
}

}  // namespace

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle)
{
    OverlayMarker bar(BAR_TEXT, "Text");
    DrawTransformed(x, y, text, separation, width, xscale, yscale, angle,
                    [&](CFontLX* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                        font->DrawTextTransformed(lx, ly, line, sx, sy, angle, DrawColour(), DrawAlpha());
                    });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha)
{
    DrawTransformed(x, y, text, separation, width, xscale, yscale, angle,
                    [&](CFontLX* font, float lx, float ly, const uint32_t* line, float sx, float sy) {
                        font->DrawTextTransformedColour(lx, ly, line, sx, sy, angle, c1, c2, c3, c4, alpha);
                    });
}

int32_t GR_Text_Width(const char* text, int32_t width)
{
    TStringList lines;
    CFontLX* font = SplitForDrawing(text, width, &lines);
    int32_t widest = 0;
    // Without a font the loop does not run and the width is 0.
    for (TStringLine* line = lines.head; font && line; line = line->next)
        widest = std::max(widest, font->GetTextWidth(line->text, 0.0f));
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width)
{
    TStringList lines;
    CFontLX* font = SplitForDrawing(text, width, &lines);
    if (!font || lines.count == 0)
        return 0;
    const int32_t m = font->GetLineHeight();
    const int32_t step = separation < 0 ? m : separation;
    // The last line counts with its full height and the others with one step each: a height of 20,
    // a separation of 30 and 3 lines give 80. Empty text has no lines and returned 0 above.
    return m + step * (lines.count - 1);
}

// Draws with the active font and does not select one, so the font that was active during
// GR_Text_LayoutBox must still be active here. Line positions are relative to x and y.
void GR_Text_DrawLines(float x, float y, TStringList* list, float charSpacing)
{
    CFontLX* font = GR_Text_ActiveFont();
    if (!font)
        return;
    for (TStringLine* line = list->head; line; line = line->next) {
        if (line->text[0])
            font->DrawTextSpaced(x + line->xOffset, y + line->y, line->text, DrawColour(), DrawAlpha(), charSpacing,
                                 line->spaceExtra);
    }
}
