// Colour builtins: packing, taking apart, HSV and blending.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Graphics/Graphics_Draw.h"

// Packs, splits, converts and blends colours for scripts. A colour is one integer with red in the
// low byte, green in the next and blue in the third, and the handlers return it, or a part of it,
// as a real. Packing is done by this function, which is also callable from outside the file, while
// the HSV and merge handlers leave the arithmetic to the Colour_ functions.
int64_t LXL_make_colour_rgb(int32_t red, int32_t green, int32_t blue)
{
    // Red 255, green 128 and blue 0 give 255 + 32768 = 33023. Parts are not clamped, so red 256
    // gives the same colour as green 1. Widening to 64 bits first keeps large parts from
    // overflowing.
    return int64_t(red) + int64_t(green) * 256 + int64_t(blue) * 65536;
}

namespace {

void F_MakeColourRGB(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, double(LXL_make_colour_rgb(I(args, 0), I(args, 1), I(args, 2))));
}

void F_MakeColourHSV(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue = F(args, 0);
    float saturation = F(args, 1);
    float value = F(args, 2);
    // The three parts are limited in place through their pointers, so this has to come before the
    // conversion.
    Colour_ClampHSV(&hue, &saturation, &value);
    Result_SetReal(result, Colour_HSVToRGB(hue, saturation, value));
}

void F_ColourGetRed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, C(args, 0) & 0xFF);
}

void F_ColourGetGreen(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // C reads the colour as unsigned, so the shift brings in zeros, and the mask drops blue and
    // anything above it: 33023 >> 8 is 128.
    Result_SetReal(result, (C(args, 0) >> 8) & 0xFF);
}

void F_ColourGetBlue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, (C(args, 0) >> 16) & 0xFF);
}

void F_ColourGetHue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // These start unset because the conversion fills all three, even though each of these getters
    // returns just one.
    float hue, saturation, value;
    Colour_RGBToHSV(C(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, hue);
}

void F_ColourGetSaturation(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue, saturation, value;
    Colour_RGBToHSV(C(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, saturation);
}

void F_ColourGetValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue, saturation, value;
    Colour_RGBToHSV(C(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, value);
}

void F_MergeColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The blend amount is read as a double, not through the float reader F.
    Result_SetReal(result, Colour_Merge(C(args, 0), C(args, 1), Arg_GetReal(args, 2)));
}

}  // namespace

// Each builtin has two rows, one per spelling, sharing a handler; a change to one row belongs in
// its twin too.
const BuiltinRow kGraphicsColourRows[] = {
    {"make_color_rgb", F_MakeColourRGB, 3, 0},
    {"make_colour_rgb", F_MakeColourRGB, 3, 0},
    {"make_color_hsv", F_MakeColourHSV, 3, 0},
    {"make_colour_hsv", F_MakeColourHSV, 3, 0},
    {"color_get_red", F_ColourGetRed, 1, 0},
    {"colour_get_red", F_ColourGetRed, 1, 0},
    {"color_get_green", F_ColourGetGreen, 1, 0},
    {"colour_get_green", F_ColourGetGreen, 1, 0},
    {"color_get_blue", F_ColourGetBlue, 1, 0},
    {"colour_get_blue", F_ColourGetBlue, 1, 0},
    {"color_get_hue", F_ColourGetHue, 1, 0},
    {"colour_get_hue", F_ColourGetHue, 1, 0},
    {"color_get_saturation", F_ColourGetSaturation, 1, 0},
    {"colour_get_saturation", F_ColourGetSaturation, 1, 0},
    {"color_get_value", F_ColourGetValue, 1, 0},
    {"colour_get_value", F_ColourGetValue, 1, 0},
    {"merge_color", F_MergeColour, 3, 0},
    {"merge_colour", F_MergeColour, 3, 0},
};
// The array stays private to this file, since a const at namespace scope has internal linkage;
// other files reach it through this span.
const std::span<const BuiltinRow> g_GraphicsColourRows = kGraphicsColourRows;
