// Nine-slice builtins: a sprite's nine-slice settings, read, set and made.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Settings.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

// The sprite's nine-slice object, or -1 when the argument count is wrong or the sprite is not
// found. The two failures report differently: a wrong count through Error_Print, an unknown sprite
// as a line on the debug console.
void F_SpriteGetNineslice(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Set before the checks, so both early returns leave -1 behind.
    Result_SetReal(result, -1.0);
    if (argc != 1) {
        Error_Print("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
        return;
    }
    CSprite* sprite = SpriteArg(args);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
        return;
    }
    Result_SetObject(result, Sprite_GetNineSlice(sprite));
}

// Takes a nine-slice object to set it, or the number -1 to remove the sprite's settings. The
// result stays -1 on every path, success included, so a script cannot use it to tell whether the
// call worked.
void F_SpriteSetNineslice(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    if (argc != 2) {
        Error_Print("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
        return;
    }
    CSprite* sprite = SpriteArg(args);
    if (!sprite) {
        g_pDebugConsole->Output("Sprite id %d not found\n", I(args, 0));
        return;
    }
    const RValue* value = &args[1];
    // The kind is tested before obj is read. An object of another class makes the cast null and
    // falls through to the message, as does a plain number other than -1.
    if (RValue_Kind(value) != VALUE_OBJECT) {
        if (Arg_GetInt32(args, 1) == -1) {
            Sprite_SetNineSlice(sprite, nullptr);
            return;
        }
    } else if (auto* data = dynamic_cast<CNineSliceData*>(value->obj)) {
        Sprite_SetNineSlice(sprite, data);
        return;
    }
    g_pDebugConsole->Output(
        "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
}

void F_SpriteNinesliceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // The new object belongs to no sprite yet; a script fills it in and hands it to
    // sprite_set_nineslice.
    Result_SetObject(result, new CNineSliceData());
}

}  // namespace

// The third value of a row is the argument count, the same number that the get and set functions
// check for themselves.
const BuiltinRow kResourceNineSliceRows[] = {
    {"sprite_get_nineslice", F_SpriteGetNineslice, 1, 0},
    {"sprite_set_nineslice", F_SpriteSetNineslice, 2, 0},
    {"sprite_nineslice_create", F_SpriteNinesliceCreate, 0, 0},
};
const std::span<const BuiltinRow> g_ResourceNineSliceRows = kResourceNineSliceRows;
