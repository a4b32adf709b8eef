// Immediate drawing of untextured shapes and the colour state behind all
// drawing. Colours are 32-bit with red in the low byte and alpha in the
// top byte; script colours carry no alpha and take the draw alpha. Every
// shape goes into the vertex batch at the current drawing depth.
#pragma once

#include <cstdint>

constexpr int32_t GR_CIRCLE_PRECISION_DEFAULT = 24;
constexpr int32_t GR_CIRCLE_PRECISION_MAX = 64;
constexpr int32_t GR_PRIMITIVE_MAX_VERTICES = 1001;
// Script texture values below this are page indexes.
constexpr int64_t GR_TEXTURE_ENTRY_MIN = 16385;

// shader_enable_corner_id: corner numbers in the lowest bits of red and blue.
extern bool g_CornerIdEnabled;

void GR_Draw_SetColour(uint32_t colour);
uint32_t GR_Draw_GetColour();
void GR_Draw_SetAlpha(float alpha);
float GR_Draw_GetAlpha();
void GR_Draw_SetCirclePrecision(int32_t precision);
int32_t GR_Draw_GetCirclePrecision();
void GR_Draw_ResetCirclePrecision();
// The four corner colours for a colour and alpha (0..1): TL, TR, BR, BL.
const uint32_t* GR_Draw_CornerColours(uint32_t colour, float alpha);
// Flushes, then clears the bound targets (colour, depth 1.0 and stencil).
void GR_Draw_Clear(uint32_t colour);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
uint32_t Colour_Merge(uint32_t a, uint32_t b, double amount);
void Colour_RGBToHSV(uint32_t colour, float* hue, float* saturation, float* value);
void Colour_ClampHSV(float* hue, float* saturation, float* value);
uint32_t Colour_HSVToRGB(float hue, float saturation, float value);
void Colour_ToBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t bytes[3]);
uint32_t Colour_FromBytes(const uint8_t bytes[3]);
// 0..1 to 0..255, truncated and clamped.
uint32_t Colour_AlphaToByte(float alpha);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// Corners top-left, top-right, bottom-right, bottom-left.
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                             bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                             bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
// direction: 0 from the left, 1 from the right, 2 from the top, 3 from the bottom.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// User primitives. The texture is a page index, -1 for none, or the address
// of a known texture page entry (GR_TPE_IsKnown); anything else is reported.
void GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();
