// Text as script code draws and measures it: UTF-8 in, decoded to UTF-32,
// split into lines (optionally wrapped at a width), aligned, and each line
// drawn by one of the font's line routines.
#pragma once

#include <cstdint>

class CFontLX;

// One line of a line list; its text points into the list's buffer.
struct TStringLine {
    TStringLine* next;
    uint32_t* text;
    float xOffset;
    float y;
    float spaceExtra;
    float width;
    uint8_t paragraphEnd;
    int32_t wordCount;
};

// Lines of one text, all pointing into one zero-terminated UTF-32 buffer.
struct TStringList {
    TStringLine* head = nullptr;
    TStringLine* tail = nullptr;
    int32_t count = 0;
    uint32_t* buffer = nullptr;

    TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Clear();
    TStringLine* Append(uint32_t* text);
};

// Whitespace for wrapping: U+0000, U+0009-U+000D, U+0020, U+0085, U+1680,
// U+180E, U+2000-U+2006, U+2008-U+200D, U+2028, U+2029, U+205F, U+3000.
bool Text_IsWhitespace(uint32_t c);
int32_t UTF32_Length(const uint32_t* text);
// A new zero-terminated UTF-32 copy of a UTF-8 text (the caller frees it).
uint32_t* Text_DecodeUTF8(const char* text, int32_t* length);

// Text state.
void GR_Text_SetFont(int32_t index);
int32_t GR_Text_GetFont();
void GR_Text_SetHAlign(int32_t align);
void GR_Text_SetVAlign(int32_t align);
int32_t GR_Text_GetHAlign();
int32_t GR_Text_GetVAlign();
// The font of the call in progress: the current font, else the default font.
CFontLX* GR_Text_SelectFont();
CFontLX* GR_Text_ActiveFont();
void GR_Text_CreateDefaultFont();
void GR_Text_Reset();
void GR_Text_Shutdown();

// A width below 0 does not wrap.
void GR_Text_SplitLines(const char* text, int32_t width, TStringList* list);
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha);
int32_t GR_Text_Width(const char* text, int32_t width);
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);

// Text items: the alignment word holds the horizontal alignment (0 left,
// 1 centre, 2 right, 3 justify) in its low byte and the vertical one above.
void GR_Text_LayoutBox(const char* text, TStringList* list, float boxWidth, float boxHeight, int32_t alignment,
                       bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* outWidth,
                       float* outHeight);
void GR_Text_DrawLines(float x, float y, TStringList* list, float charSpacing);
