// Colour builtins: packing, taking apart, HSV and blending.
#include "Files/Function/Function_GraphicsBuiltins.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Graphics/Graphics_Draw.h"

namespace {

// Goes through uint32_t so that the right shifts in the channel getters bring in zero bits. A
// script value of -1 becomes 0xFFFFFFFF and reads as 255 in each channel.
uint32_t ArgColour(const RValue* args, int index)
{
    return uint32_t(Arg_GetInt32(args, index));
}

}  // namespace

// Red sits in the low byte, green in the next and blue in the third: 255, 128, 0 gives 255 + 32768
// = 33023. The channels are added as 64-bit numbers and not clamped, so red 256 alone packs to the
// same value as green 1.
int64_t LXL_make_colour_rgb(int32_t red, int32_t green, int32_t blue)
{
    return int64_t(red) + int64_t(green) * 256 + int64_t(blue) * 65536;
}

void F_MakeColourRGB(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result,
                   double(LXL_make_colour_rgb(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2))));
}

void F_MakeColourHSV(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue = Arg_GetFloat(args, 0);
    float saturation = Arg_GetFloat(args, 1);
    float value = Arg_GetFloat(args, 2);
    // Works on the three locals through their addresses, so it has to run before the conversion
    // reads them.
    Colour_ClampHSV(&hue, &saturation, &value);
    Result_SetReal(result, Colour_HSVToRGB(hue, saturation, value));
}

void F_ColourGetRed(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ArgColour(args, 0) & 0xFF);
}

void F_ColourGetGreen(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // For 33023, which is 0x80FF, the shift leaves 0x80 and the result is 128.
    Result_SetReal(result, (ArgColour(args, 0) >> 8) & 0xFF);
}

void F_ColourGetBlue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The mask drops whatever the colour holds in its top byte, so an alpha there does not reach
    // the result.
    Result_SetReal(result, (ArgColour(args, 0) >> 16) & 0xFF);
}

void F_ColourGetHue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue, saturation, value;
    // The conversion fills all three components at once, and the three getters built on it each
    // keep one.
    Colour_RGBToHSV(ArgColour(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, hue);
}

void F_ColourGetSaturation(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue, saturation, value;
    Colour_RGBToHSV(ArgColour(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, saturation);
}

void F_ColourGetValue(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    float hue, saturation, value;
    Colour_RGBToHSV(ArgColour(args, 0), &hue, &saturation, &value);
    Result_SetReal(result, value);
}

void F_MergeColour(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Colour_Merge(ArgColour(args, 0), ArgColour(args, 1), Arg_GetReal(args, 2)));
}
