// Text builtins: the font and alignment of text drawing, text drawn in its
// plain, wrapped, coloured and transformed forms, and text measured.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Font/Text.h"
#include "Files/Function/Function_ArgReaders.h"
#include "Files/Function/Function_GraphicsBuiltins.h"

namespace {

// Passed in place of the two layout numbers by the forms that do not take them from the script.
constexpr int32_t kNone = -1;

// The returned pointer belongs to the argument getter, so it should be used at once or copied, not
// stored.
const char* S(const RValue* args, int index)
{
    return Arg_GetString(args, index);
}

// Centre and right (bottom) stay; anything else is left (top).
int32_t Alignment(int32_t value)
{
    // 1 and 2 pass through; 0, 3 and -1 all become 0, so the text code receives no value outside 0
    // to 2.
    return value == 1 || value == 2 ? value : 0;
}

}  // namespace

// The font number is passed on unchecked. F_DrawSetFont calls this too, so both routes share one
// behaviour.
void LXL_draw_set_font(int32_t font)
{
    GR_Text_SetFont(font);
}

void F_DrawSetFont(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LXL_draw_set_font(I(args, 0));
}

void F_DrawGetFont(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, GR_Text_GetFont());
}

void F_DrawSetHalign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Normalised before it is stored, so F_DrawGetHalign may return 0 after a script has set an
    // odd value such as 5.
    GR_Text_SetHAlign(Alignment(I(args, 0)));
}

void F_DrawGetHalign(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, GR_Text_GetHAlign());
}

void F_DrawSetValign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Uses the same mapping as the horizontal setting, with 0 as top and 2 as bottom.
    GR_Text_SetVAlign(Alignment(I(args, 0)));
}

void F_DrawGetValign(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, GR_Text_GetVAlign());
}

void F_DrawText(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The same call as F_DrawTextExt, with both layout numbers absent.
    GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), kNone, kNone);
}

void F_DrawTextExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4));
}

void F_DrawTextColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Four separate colours come from arguments 3 to 6, and the alpha follows in 7.
    GR_Text_DrawColour(F(args, 0), F(args, 1), S(args, 2), kNone, kNone, C(args, 3), C(args, 4), C(args, 5),
                       C(args, 6), F(args, 7));
}

void F_DrawTextExtColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two layout numbers sit at 3 and 4, which moves the colours to 5 to 8 and the alpha to 9.
    GR_Text_DrawColour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), C(args, 5), C(args, 6),
                       C(args, 7), C(args, 8), F(args, 9));
}

void F_DrawTextTransformed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Transform values come straight after the text, at 3 to 5.
    GR_Text_DrawTransformed(F(args, 0), F(args, 1), S(args, 2), kNone, kNone, F(args, 3), F(args, 4), F(args, 5));
}

void F_DrawTextExtTransformed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With the layout numbers at 3 and 4, the transform values move to 5 to 7.
    GR_Text_DrawTransformed(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5), F(args, 6),
                            F(args, 7));
}

void F_DrawTextTransformedColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The transform stays before the colours: 3 to 5, then 6 to 9, with the alpha last at 10.
    GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), S(args, 2), kNone, kNone, F(args, 3), F(args, 4),
                                  F(args, 5), C(args, 6), C(args, 7), C(args, 8), C(args, 9), F(args, 10));
}

void F_DrawTextExtTransformedColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The longest form: layout at 3 and 4, transform at 5 to 7, colours at 8 to 11, alpha at 12.
    GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5),
                                  F(args, 6), F(args, 7), C(args, 8), C(args, 9), C(args, 10), C(args, 11),
                                  F(args, 12));
}

// The plain measures work on a private copy: the scratch text of the
// argument getter may be reused while the text is laid out.
void F_StringWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The copy lives until the function returns, which covers the whole measuring call.
    const std::string text = S(args, 0);
    RValue_SetReal(&result, GR_Text_Width(text.c_str(), kNone));
}

void F_StringHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const std::string text = S(args, 0);
    RValue_SetReal(&result, GR_Text_Height(text.c_str(), kNone, kNone));
}

void F_StringWidthExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The wrap width is argument 2. Argument 1, which the height form below does use, has no
    // effect here and is not read.
    RValue_SetReal(&result, GR_Text_Width(S(args, 0), I(args, 2)));
}

void F_StringHeightExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Height needs both layout numbers, since they decide how many lines there are and how far
    // apart.
    RValue_SetReal(&result, GR_Text_Height(S(args, 0), I(args, 1), I(args, 2)));
}
