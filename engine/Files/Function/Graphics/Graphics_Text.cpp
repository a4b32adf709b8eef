// Text builtins: the font and alignment of text drawing, text drawn in its
// plain, wrapped, coloured and transformed forms, and text measured.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Font/Text.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Graphics/Graphics_Rows.h"

// Each builtin here unpacks its script arguments by position and passes them to the GR_Text
// functions, which keep the current font and alignment and do the drawing and measuring. The
// setters and getters work on that shared state, and nothing is stored in the builtins themselves.
// The drawing handlers differ only in which arguments they read and which they fill with
// kTextDefault. No handler looks at its argument count, so the count in its table row has to cover
// the highest index it reads. LXL_draw_set_font takes a plain integer, and the script builtin goes
// through it too.
void LXL_draw_set_font(int32_t font)
{
    GR_Text_SetFont(font);
}

namespace {

// Separation and width: the font's line height and no wrapping.
constexpr int32_t kTextDefault = -1;

// The pointer belongs to the argument getter and is not for the caller to free. Code that needs
// the text for longer has to copy it, as F_StringWidth does.
const char* S(const RValue* args, int index)
{
    return Arg_GetString(args, index);
}

// Centre and right (bottom) stay; anything else is left (top).
int32_t Alignment(int32_t value)
{
    // For example 2 stays 2, while 3 and -1 both become 0, so GR_Text receives only 0, 1 or 2 from
    // the two alignment setters.
    return value == 1 || value == 2 ? value : 0;
}

void F_DrawSetFont(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    LXL_draw_set_font(I(args, 0));
}

void F_DrawGetFont(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_Text_GetFont());
}

void F_DrawSetHalign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_SetHAlign(Alignment(I(args, 0)));
}

void F_DrawGetHalign(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_Text_GetHAlign());
}

void F_DrawSetValign(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_SetVAlign(Alignment(I(args, 0)));
}

void F_DrawGetValign(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GR_Text_GetVAlign());
}

void F_DrawText(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The two defaults stand where F_DrawTextExt passes arguments 3 and 4: separation first, then
    // width.
    GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), kTextDefault, kTextDefault);
}

void F_DrawTextExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_Draw(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4));
}

void F_DrawTextColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Without separation and width in the call, the four colours sit at 3 to 6 and the last real
    // at 7.
    GR_Text_DrawColour(F(args, 0), F(args, 1), S(args, 2), kTextDefault, kTextDefault, C(args, 3), C(args, 4),
                       C(args, 5), C(args, 6), F(args, 7));
}

void F_DrawTextExtColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Separation and width take 3 and 4, which moves the colours to 5 to 8 and the last real to 9.
    GR_Text_DrawColour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), C(args, 5), C(args, 6), C(args, 7),
                       C(args, 8), F(args, 9));
}

void F_DrawTextTransformed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_DrawTransformed(F(args, 0), F(args, 1), S(args, 2), kTextDefault, kTextDefault, F(args, 3), F(args, 4),
                            F(args, 5));
}

void F_DrawTextExtTransformed(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_DrawTransformed(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5), F(args, 6),
                            F(args, 7));
}

void F_DrawTextTransformedColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The three transform values come before the colours, so the colours start at 6 and the last
    // index read is 10.
    GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), S(args, 2), kTextDefault, kTextDefault, F(args, 3),
                                  F(args, 4), F(args, 5), C(args, 6), C(args, 7), C(args, 8), C(args, 9), F(args, 10));
}

void F_DrawTextExtTransformedColour(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    GR_Text_DrawTransformedColour(F(args, 0), F(args, 1), S(args, 2), I(args, 3), I(args, 4), F(args, 5), F(args, 6),
                                  F(args, 7), C(args, 8), C(args, 9), C(args, 10), C(args, 11), F(args, 12));
}

// The plain measures work on a private copy: the scratch text of the
// argument getter may be reused while the text is laid out.
void F_StringWidth(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const std::string text = S(args, 0);
    Result_SetReal(result, GR_Text_Width(text.c_str(), kTextDefault));
}

void F_StringHeight(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const std::string text = S(args, 0);
    Result_SetReal(result, GR_Text_Height(text.c_str(), kTextDefault, kTextDefault));
}

void F_StringWidthExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Argument 1, the separation, is not read: GR_Text_Width takes only a wrapping width, whereas
    // F_StringHeightExt needs both.
    Result_SetReal(result, GR_Text_Width(S(args, 0), I(args, 2)));
}

void F_StringHeightExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, GR_Text_Height(S(args, 0), I(args, 1), I(args, 2)));
}

}  // namespace

// The third value of a row is the number of arguments, one more than the highest index its handler
// reads: 13 for F_DrawTextExtTransformedColour, which reads up to 12. The color and colour
// spellings share one handler, so a change to it reaches both names.
const BuiltinRow kGraphicsTextRows[] = {
    {"draw_get_font", F_DrawGetFont, 0, 0},
    {"draw_set_font", F_DrawSetFont, 1, 0},
    {"draw_get_halign", F_DrawGetHalign, 0, 0},
    {"draw_set_halign", F_DrawSetHalign, 1, 0},
    {"draw_get_valign", F_DrawGetValign, 0, 0},
    {"draw_set_valign", F_DrawSetValign, 1, 0},
    {"string_width", F_StringWidth, 1, 0},
    {"string_height", F_StringHeight, 1, 0},
    {"string_width_ext", F_StringWidthExt, 3, 0},
    {"string_height_ext", F_StringHeightExt, 3, 0},
    {"draw_text", F_DrawText, 3, 0},
    {"draw_text_ext", F_DrawTextExt, 5, 0},
    {"draw_text_transformed", F_DrawTextTransformed, 6, 0},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8, 0},
    {"draw_text_color", F_DrawTextColour, 8, 0},
    {"draw_text_colour", F_DrawTextColour, 8, 0},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11, 0},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11, 0},
    {"draw_text_ext_color", F_DrawTextExtColour, 10, 0},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10, 0},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, 0},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, 0},
};
// The span takes its length from the array, so a new row needs no count changed elsewhere.
const std::span<const BuiltinRow> g_GraphicsTextRows = kGraphicsTextRows;
