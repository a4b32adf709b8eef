// Font builtins: a font's name, face, size, style and character range, and
// fonts added from font files or sprites, replaced and deleted.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/ErrorPrint.h"

namespace {

// Gives null for an unknown font, so callers must test it and choose their own answer.
const CFontLX* FontArg(const RValue* args)
{
    return Font_Get(Arg_GetInt32(args, 0));
}

// An unknown font reads as the fallback.
template <typename Read>
void FontGet(RValue& result, const RValue* args, double fallback, Read read)
{
    // The font is looked up once and the reader runs only if it exists, so the small readers below
    // can use their reference without a test. Whatever they return becomes a double: a bold flag
    // of true reads as 1.
    const CFontLX* font = FontArg(args);
    Result_SetReal(result, font ? double(read(*font)) : fallback);
}

void F_FontExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Font_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_FontGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, Font_GetName(Arg_GetInt32(args, 0)));
}

void F_FontGetFontName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CFontLX* font = FontArg(args);
    // An unknown font and a font without a face name give the same empty text, so the script
    // always receives a string.
    Result_SetString(result, font && font->faceName ? font->faceName : "");
}

void F_FontGetSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // A size of 0 is the answer for an unknown font, as is 0, meaning no, for bold and italic.
    FontGet(result, args, 0.0, [](const CFontLX& f) { return f.size; });
}

void F_FontGetBold(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FontGet(result, args, 0.0, [](const CFontLX& f) { return f.bold; });
}

void F_FontGetItalic(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FontGet(result, args, 0.0, [](const CFontLX& f) { return f.italic; });
}

void F_FontGetFirst(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The fallback is -1 because 0 can itself be a character number; the end of the range uses the
    // same.
    FontGet(result, args, -1.0, [](const CFontLX& f) { return f.first; });
}

void F_FontGetLast(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FontGet(result, args, -1.0, [](const CFontLX& f) { return f.last; });
}

void F_FontAddEnableAA(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The switch is kept on the font side and not in this file; font_add_get_enable_aa reads it
    // back as 1 or 0.
    Font_SetAddAntialias(Arg_GetBool(args, 0));
}

void F_FontAddGetEnableAA(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, Font_GetAddAntialias() ? 1.0 : 0.0);
}

// The arguments are read last to first.
void F_FontAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t last = Arg_GetInt32(args, 5);
    const int32_t first = Arg_GetInt32(args, 4);
    const bool italic = Arg_GetBool(args, 3);
    const bool bold = Arg_GetBool(args, 2);
    const float size = Arg_GetFloat(args, 1);
    const char* name = Arg_GetString(args, 0);
    // The result is -1 until a font has been made, so a refused size returns -1.
    Result_SetReal(result, -1.0);
    // NaN, infinity and sizes above FONT_MAX_SIZE stop here, before Font_Add sees them. The limit
    // is printed from the same constant, so the message follows if it changes.
    if (!Font_SizeUsable(size)) {
        Error_Print("Trying to create font of size %g: a size is finite and at most %g points.", double(size),
                    double(FONT_MAX_SIZE));
        return;
    }
    Result_SetReal(result, Font_Add(name, size, bold, italic, first, last));
}

// Tests and reports in one step, so callers can use it directly as a condition. The message is
// passed in because adding and replacing word it differently.
bool FontSpriteExists(int32_t sprite, const char* message)
{
    if (Sprite_Exists(sprite))
        return true;
    Error_Print("%s", message);
    return false;
}

void F_FontAddSprite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t sprite = Arg_GetInt32(args, 0);
    // The characters are given by a starting number here; font_add_sprite_ext takes a string in
    // this place, and the other three arguments are the same.
    const int32_t first = Arg_GetInt32(args, 1);
    const bool proportional = Arg_GetBool(args, 2);
    const int32_t separation = Arg_GetInt32(args, 3);
    Result_SetReal(result, -1.0);
    // Font_AddSprite runs only for a sprite that exists; otherwise -1 stays as the result.
    if (FontSpriteExists(sprite, "Trying to create font from non-existing sprite."))
        Result_SetReal(result, Font_AddSprite(sprite, first, proportional, separation));
}

void F_FontAddSpriteExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t sprite = Arg_GetInt32(args, 0);
    // This is a pointer to the argument's text and not a number, and it is handed on as it is.
    const char* map = Arg_GetString(args, 1);
    const bool proportional = Arg_GetBool(args, 2);
    const int32_t separation = Arg_GetInt32(args, 3);
    Result_SetReal(result, -1.0);
    if (FontSpriteExists(sprite, "Trying to create font from non-existing sprite."))
        Result_SetReal(result, Font_AddSpriteExt(sprite, map, proportional, separation));
}

// An empty slot is reported and, while reports are suppressed, filled.
bool FontReplaceable(int32_t font, int32_t sprite)
{
    // Reports without returning, so the sprite test below alone decides the answer. When both are
    // missing, the font is reported before the sprite.
    if (!Font_Exists(font))
        Error_Print("Trying to replace non-existing font.");
    return FontSpriteExists(sprite, "Trying to replace font from non-existing sprite.");
}

void F_FontReplaceSprite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t font = Arg_GetInt32(args, 0);
    const int32_t sprite = Arg_GetInt32(args, 1);
    const int32_t first = Arg_GetInt32(args, 2);
    const bool proportional = Arg_GetBool(args, 3);
    const int32_t separation = Arg_GetInt32(args, 4);
    // Replacing answers 1 or 0, unlike adding, which gives a font number or -1: the font keeps the
    // number the caller passed.
    Result_SetReal(result, 0.0);
    // The left side must come first: it does the reporting, and the replacement is tried only if
    // the sprite exists.
    if (FontReplaceable(font, sprite) && Font_ReplaceSprite(font, sprite, first, proportional, separation))
        Result_SetReal(result, 1.0);
}

void F_FontReplaceSpriteExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t font = Arg_GetInt32(args, 0);
    const int32_t sprite = Arg_GetInt32(args, 1);
    const char* map = Arg_GetString(args, 2);
    const bool proportional = Arg_GetBool(args, 3);
    const int32_t separation = Arg_GetInt32(args, 4);
    Result_SetReal(result, 0.0);
    // The same steps as font_replace_sprite, with a string in place of the starting number.
    if (FontReplaceable(font, sprite) && Font_ReplaceSpriteExt(font, sprite, map, proportional, separation))
        Result_SetReal(result, 1.0);
}

void F_FontDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t font = Arg_GetInt32(args, 0);
    Result_SetReal(result, 0.0);
    // A missing font gets its own report. A deletion that fails later also returns 0, but without
    // a report from here.
    if (!Font_Exists(font)) {
        Error_Print("Trying to delete non-existing font.");
        return;
    }
    Result_SetReal(result, Font_Delete(font) ? 1.0 : 0.0);
}

}  // namespace

// The counts must match the highest argument each function reads: font_add reads args[5] and so
// needs 6. Rows are called by index, so their order is part of the behaviour.
const BuiltinRow kResourceFontRows[] = {
    {"font_exists", F_FontExists, 1, 0},
    {"font_get_name", F_FontGetName, 1, 0},
    {"font_get_fontname", F_FontGetFontName, 1, 0},
    {"font_get_size", F_FontGetSize, 1, 0},
    {"font_get_bold", F_FontGetBold, 1, 0},
    {"font_get_italic", F_FontGetItalic, 1, 0},
    {"font_get_first", F_FontGetFirst, 1, 0},
    {"font_get_last", F_FontGetLast, 1, 0},
    {"font_add_enable_aa", F_FontAddEnableAA, 1, 0},
    {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0, 0},
    {"font_add", F_FontAdd, 6, 0},
    {"font_add_sprite", F_FontAddSprite, 4, 0},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4, 0},
    {"font_replace_sprite", F_FontReplaceSprite, 5, 0},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 0},
    {"font_delete", F_FontDelete, 1, 0},
};
// The span only points at the table above, which lives as long as the program does.
const std::span<const BuiltinRow> g_ResourceFontRows = kResourceFontRows;
