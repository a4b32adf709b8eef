// LoadData: on a press on the Load button, asks for a PNG, scans every pixel
// of it with collision_point and writes what it found: a text file of column
// heights in Hmp mode, a one-pixel-wide PNG of per-row balances in Dist mode.
#include <cmath>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Math/Math_Direct.h"
#include "Files/Object/Instance.h"
#include "Files/Script/Script.h"
#include "game/GameCode.h"
#include "game/GameSupport.h"
#include "game/data/Layout.h"

namespace {

// Put back on the controller after a scan, during which it shows the loaded image.
RValue g_ControllerSprite = Game_Real(zandrel::kSprController);
RValue g_LoadObject = Game_Real(zandrel::kObjLoad);
// The most image rows a Dist run reads; with the header row the output is then 4097 pixels high.
RValue g_MaxRows = Game_Real(4096.0);

RValue g_ImageFilter;
RValue g_Empty;
RValue g_OpenTitle;
RValue g_WaveMaskName;
RValue g_SaveImageTitle;
RValue g_TextFilter;
RValue g_CollisionMaskName;
RValue g_SaveFileTitle;
RValue g_WrongSizeEven;
RValue g_WrongSize;
RValue g_Open;
RValue g_Comma;
RValue g_Close;

// The controller stands at (0, 0) unscaled: room point (x, y) is pixel
// (x, y) of the loaded image.
bool Solid(VXObjectBase* self, VXObjectBase* other, const RValue* x, const RValue* y)
{
    // The first flag asks for a test against the precise mask and not just the box. The second is
    // false so that the calling controller, which carries the image, can itself be hit.
    return LXL_collision_point(self, other, Game_Float(x), Game_Float(y), zandrel::kSprPixel, true, false) != nullptr;
}

void WriteText(VXObjectBase* self, VXObjectBase* other, RValue* file, RValue* text, RValue* scratch)
{
    RValue* args[] = {file, text};
    Builtin_Call(self, other, scratch, 2, g_Fn_file_text_write_string.index, args);
}

// Sprite speed 0 and a precise mask over the whole image, then the
// controller shows it so that collision_point tests its pixels.
void PrepareSprite(VXObjectBase* self, VXObjectBase* other, RValue* sprite, RValue* scratch)
{
    // Speed 0 keeps the sprite from animating, so the whole scan tests one and the same frame.
    RValue* speedArgs[] = {sprite, &g_Zero, &g_One};
    Builtin_Call(self, other, scratch, 3, g_Fn_sprite_set_speed.index, speedArgs);
    RValue* maskArgs[] = {sprite, &g_True, &g_One, &g_Zero, &g_Zero, &g_Zero, &g_Zero, &g_Zero, &g_Zero};
    Builtin_Call(self, other, scratch, 9, g_Fn_sprite_collision_mask.index, maskArgs);
    // The image goes on the controller only once its mask is set. The caller has to restore the
    // controller's sprite before it deletes this one.
    Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, sprite);
}

// 1 x (H + 1) PNG: row 0 holds H, row r + 1 the balance of image row r.
void RunDist(CallStackScope& frame, VXObjectBase* self, VXObjectBase* other, RValue* file)
{
    // For each row, s counts solid pixels as -1 left of the middle and +1 from the middle on: 10
    // on the left and 7 on the right give -3. The size of s goes into red and green, its sign into
    // blue.
    GameTemp sprite;
    GameTemp height;
    GameTemp width;
    GameTemp out;
    GameTemp scratch;
    GameTemp rows;
    GameTemp x;
    GameTemp r;
    GameTemp s;
    GameTemp half;
    frame.SetLine(12);
    RValue* addArgs[] = {file, &g_Zero, &g_False, &g_False, &g_Zero, &g_Zero};
    Builtin_Call(self, other, &sprite, 6, g_Fn_sprite_add.index, addArgs);
    frame.SetLine(13);
    RValue* sizeArgs[] = {&sprite};
    Builtin_Call(self, other, &scratch, 1, g_Fn_sprite_get_height.index, sizeArgs);
    // Rows below the limit are neither scanned nor counted in the header.
    RValue* minArgs[] = {&scratch, &g_MaxRows};
    LXL_min(&height, 2, minArgs);
    frame.SetLine(14);
    Builtin_Call(self, other, &width, 1, g_Fn_sprite_get_width.index, sizeArgs);
    frame.SetLine(15);
    const RValue widthMod2 = Game_Real(std::fmod(RValue_GetReal(&width), 2.0));
    bool saving = false;
    // A width of 0 is even and would pass the remainder test, so both sizes are also tested for
    // being non-zero. A width of 7 leaves 1 and is refused, as it has no equal halves.
    if (!Game_Equal(&widthMod2, &g_Zero) || !RValue_GetBool(&width) || !RValue_GetBool(&height)) {
        frame.SetLine(17);
        RValue* messageArgs[] = {&g_WrongSizeEven};
        Builtin_Call(self, other, &scratch, 1, g_Fn_show_message.index, messageArgs);
    } else {
        frame.SetLine(21);
        GameTemp directory;
        Variable_BuiltIn_Get(self, g_Var_working_directory.id, ARRAY_INDEX_NO_INDEX, &directory);
        RValue* saveArgs[] = {&g_ImageFilter, &g_WaveMaskName, &directory, &g_SaveImageTitle};
        Builtin_Call(self, other, &out, 4, g_Fn_get_save_filename_ext.index, saveArgs);
        frame.SetLine(22);
        // An empty name means the dialog was cancelled; saving stays false and only the clean-up
        // at the end runs.
        saving = !Game_Equal(&out, &g_Empty);
    }
    if (saving) {
        frame.SetLine(24);
        // One row more than the image, for the header: 100 rows need a surface 101 high.
        RValue_Assign(&rows, &height);
        RValue_AddIntAssign(&rows, 1);
        RValue* surfaceArgs[] = {&g_One, &rows};
        Builtin_Call(self, other, &scratch, 2, g_Fn_surface_create.index, surfaceArgs);
        // Kept in a variable of the controller and read back from there for drawing, saving and
        // freeing. The rooted write is used because the kind of the handle is not fixed here.
        Game_WriteOwn(self, g_Var_WaveMask.id, &scratch);
        frame.SetLine(25);
        // Must precede the loops, as collision_point would otherwise test the controller's usual
        // sprite.
        PrepareSprite(self, other, &sprite, &scratch);
        frame.SetLine(29);
        LXL_surface_set_target(RValue_GetInt32(Game_ReadOwn(self, g_Var_WaveMask.id)));
        frame.SetLine(30);
        // Clears the surface to colour 0, which is also what a balanced row keeps.
        RValue* clearArgs[] = {&g_Zero};
        Builtin_Call(self, other, &scratch, 1, g_Fn_draw_clear.index, clearArgs);
        frame.SetLine(31);
        CInstance* instance = Instance_FromObject(self);
        const double rowCount = RValue_GetReal(&height);
        // The height is split into hundreds and the rest, since a colour channel holds no more
        // than 255: 1234 rows give red 34, green 12 and blue 0.
        const int64_t header = LXL_make_colour_rgb(Game_ModInt(rowCount, 100.0), Game_DivInt(rowCount, 100), 0);
        LXL_draw_sprite_ext(instance, zandrel::kSprPixel, 0, 0, 0, 1, 1, 0, uint32_t(header), 1);
        frame.SetLine(32);
        // A width of 8 gives 4: columns 0 to 3 are the left half, 4 to 7 the right.
        RValue_DivReal(&half, &width, 2.0);
        for (RValue_Assign(&r, &g_Zero); Game_Below(&r, &height); Game_Increment(&r)) {
            frame.SetLine(34);
            // Each row starts its count afresh, as a real number copied from g_Zero.
            RValue_Assign(&s, &g_Zero);
            frame.SetLine(35);
            for (RValue_Assign(&x, &g_Zero); Game_Below(&x, &width); Game_Increment(&x)) {
                frame.SetLine(37);
                const bool solid = Solid(self, other, &x, &r);
                if (RValue_Kind(&s) == VALUE_REAL && RValue_Kind(&x) == VALUE_REAL &&
                    RValue_Kind(&half) == VALUE_REAL) {
                    // Line 39 on reals cannot fail: its step is taken without a
                    // branch on the answer, which random alpha mispredicts.
                    // Subtracting +0 keeps s exactly, -0 included.
                    s.real -= double(int32_t(solid) * (Game_Below(&x, &half) ? 1 : -1));
                    // The pixel is already counted, so the by-kind path below must not see it
                    // again.
                    continue;
                }
                if (!solid)
                    continue;
                frame.SetLine(39);
                // Same signs as the step on reals above: left takes one away, right adds one.
                if (Game_Below(&x, &half))
                    Game_SubInt(&s, 1);
                else
                    Game_AddInt(&s, 1);
            }
            frame.SetLine(44);
            // Nothing is drawn for a balance of 0, so its output row stays as cleared.
            if (Game_Equal(&s, &g_Zero))
                continue;
            frame.SetLine(46);
            const double balance = LXL_abs(RValue_GetReal(&s));
            // s is not 0 here; a positive count is true and gives 1, a negative one is false and
            // gives 3. The sign must be taken from s because balance has lost it.
            const int32_t side = RValue_GetBool(&s) ? 1 : 3;
            // A count of -250 is stored as red 50, green 2, blue 3.
            const int64_t colour = LXL_make_colour_rgb(Game_ModInt(balance, 100.0), Game_DivInt(balance, 100), side);
            // Output row 0 holds the header, so image row 0 goes to row 1.
            const float row = float(RValue_GetReal(&r) + 1.0);
            LXL_draw_sprite_ext(instance, zandrel::kSprPixel, 0, 0, row, 1, 1, 0, uint32_t(colour), 1);
        }
        frame.SetLine(50);
        // Drawing must leave the surface before it is saved and freed below.
        LXL_surface_reset_target();
        frame.SetLine(51);
        GameTemp surface;
        // The copy serves both calls below through its address.
        RValue_Assign(&surface, Game_ReadOwn(self, g_Var_WaveMask.id));
        RValue* saveArgs[] = {&surface, &out};
        Builtin_Call(self, other, &scratch, 2, g_Fn_surface_save.index, saveArgs);
        frame.SetLine(52);
        RValue* freeArgs[] = {&surface};
        Builtin_Call(self, other, &scratch, 1, g_Fn_surface_free.index, freeArgs);
        frame.SetLine(53);
        // Done before the loaded sprite is deleted, so that the controller does not keep showing a
        // deleted one.
        Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, &g_ControllerSprite);
    }
    frame.SetLine(56);
    // Reached on a wrong size and a cancelled dialog as well, so the loaded sprite is released on
    // each path. sizeArgs still points at it.
    Builtin_Call(self, other, &scratch, 1, g_Fn_sprite_delete.index, sizeArgs);
    frame.SetLine(57);
    Builtin_Call(self, other, &scratch, 0, g_Fn_draw_texture_flush.index, nullptr);
}

// "[h0,h1,...]": per column, the height of its highest solid pixel above the
// bottom edge.
void RunHmp(CallStackScope& frame, VXObjectBase* self, VXObjectBase* other, RValue* file)
{
    // Each column is searched from the top down, and y stops at the first solid pixel. With a
    // height of 8, a stop at y = 3 is written as 8 - 3 = 5; a column without solid pixels runs to
    // y = 8 and is written as 0. The height is not capped here, unlike in RunDist.
    GameTemp sprite;
    GameTemp height;
    GameTemp width;
    GameTemp out;
    GameTemp scratch;
    GameTemp f;
    GameTemp x;
    GameTemp y;
    GameTemp columnHeight;
    GameTemp text;
    GameTemp lastColumn;
    frame.SetLine(62);
    RValue* addArgs[] = {file, &g_Zero, &g_False, &g_False, &g_Zero, &g_Zero};
    Builtin_Call(self, other, &sprite, 6, g_Fn_sprite_add.index, addArgs);
    frame.SetLine(63);
    RValue* sizeArgs[] = {&sprite};
    Builtin_Call(self, other, &height, 1, g_Fn_sprite_get_height.index, sizeArgs);
    frame.SetLine(64);
    Builtin_Call(self, other, &width, 1, g_Fn_sprite_get_width.index, sizeArgs);
    frame.SetLine(65);
    bool saving = false;
    // An odd width is accepted, as this mode does not split the image into halves.
    if (!RValue_GetBool(&height) || !RValue_GetBool(&width)) {
        frame.SetLine(67);
        RValue* messageArgs[] = {&g_WrongSize};
        Builtin_Call(self, other, &scratch, 1, g_Fn_show_message.index, messageArgs);
    } else {
        frame.SetLine(71);
        GameTemp directory;
        Variable_BuiltIn_Get(self, g_Var_working_directory.id, ARRAY_INDEX_NO_INDEX, &directory);
        RValue* saveArgs[] = {&g_TextFilter, &g_CollisionMaskName, &directory, &g_SaveFileTitle};
        Builtin_Call(self, other, &out, 4, g_Fn_get_save_filename_ext.index, saveArgs);
        frame.SetLine(72);
        // On a cancelled dialog no file is opened, and control goes straight to the deletion of
        // the sprite.
        saving = !Game_Equal(&out, &g_Empty);
    }
    if (saving) {
        frame.SetLine(74);
        RValue* openArgs[] = {&out};
        Builtin_Call(self, other, &f, 1, g_Fn_file_text_open_write.index, openArgs);
        frame.SetLine(75);
        WriteText(self, other, &f, &g_Open, &scratch);
        frame.SetLine(76);
        // The image must be on the controller before the first Solid test; the bracket above does
        // not depend on it.
        PrepareSprite(self, other, &sprite, &scratch);
        frame.SetLine(79);
        // The index of the last column, which must get no comma: with 4 columns, commas follow 0,
        // 1 and 2.
        RValue_SubInt(&lastColumn, &width, 1);
        for (RValue_Assign(&x, &g_Zero); Game_Below(&x, &width); Game_Increment(&x)) {
            frame.SetLine(81);
            RValue_Assign(&y, &g_Zero);
            frame.SetLine(82);
            // The bound is tested first, so no point below the image is probed and an empty column
            // ends the search.
            while (Game_Below(&y, &height) && !Solid(self, other, &x, &y)) {
                frame.SetLine(83);
                Game_AddInt(&y, 1);
            }
            frame.SetLine(85);
            // Works on a copy because the subtraction is done in place and height is needed again
            // for the next column.
            RValue_Assign(&columnHeight, &height);
            RValue_SubAssign(&columnHeight, &y);
            RValue* stringArgs[] = {&columnHeight};
            // The file call takes text, so the number is turned into a string first; text is
            // reused for each column.
            Builtin_Call(self, other, &text, 1, g_Fn_string.index, stringArgs);
            WriteText(self, other, &f, &text, &scratch);
            frame.SetLine(86);
            if (Game_Below(&x, &lastColumn)) {
                frame.SetLine(87);
                WriteText(self, other, &f, &g_Comma, &scratch);
            }
        }
        frame.SetLine(90);
        WriteText(self, other, &f, &g_Close, &scratch);
        frame.SetLine(91);
        RValue* closeArgs[] = {&f};
        // Ends the file after the closing bracket; f is not used past this point.
        Builtin_Call(self, other, &scratch, 1, g_Fn_file_text_close.index, closeArgs);
        frame.SetLine(92);
        // As in RunDist, the controller gets its own sprite back before the loaded one is deleted.
        Variable_SetOnObject(self, g_Var_sprite_index.id, ARRAY_INDEX_NO_INDEX, &g_ControllerSprite);
    }
    frame.SetLine(95);
    Builtin_Call(self, other, &scratch, 1, g_Fn_sprite_delete.index, sizeArgs);
    frame.SetLine(96);
    Builtin_Call(self, other, &scratch, 0, g_Fn_draw_texture_flush.index, nullptr);
}

}  // namespace

// Has to run before LoadData is first called: g_Empty is what the dialog answers are compared
// with, and the others are passed by address.
void Script_LoadData_InitConstants()
{
    GameConstant_Make(&g_ImageFilter, "Image File|*.png");
    GameConstant_Make(&g_Empty, "");
    GameConstant_Make(&g_OpenTitle, "Open an image");
    GameConstant_Make(&g_WaveMaskName, "wave_mask.png");
    GameConstant_Make(&g_SaveImageTitle, "Save an image here");
    GameConstant_Make(&g_TextFilter, "Text File|*.txt");
    GameConstant_Make(&g_CollisionMaskName, "CollisionMask.txt");
    GameConstant_Make(&g_SaveFileTitle, "Save a file here");
    GameConstant_Make(&g_WrongSizeEven, "Wrong image size\nIt must be a multiple of two");
    GameConstant_Make(&g_WrongSize, "Wrong image size");
    GameConstant_Make(&g_Open, "[");
    GameConstant_Make(&g_Comma, ",");
    GameConstant_Make(&g_Close, "]");
}

void Script_LoadData_FreeConstants()
{
    // Names the same constants as the initialiser; one added there must be added here too, or its
    // string is not freed. The list holds pointers, so the globals themselves are reset and not
    // copies.
    for (RValue* constant :
         {&g_ImageFilter, &g_Empty, &g_OpenTitle, &g_WaveMaskName, &g_SaveImageTitle, &g_TextFilter,
          &g_CollisionMaskName, &g_SaveFileTitle, &g_WrongSizeEven, &g_WrongSize, &g_Open, &g_Comma, &g_Close})
        GameConstant_Free(constant);
}

LXL_SCRIPT(lxl_GlobalScript_LoadData)
{
    CallStackScope frame("lxl_GlobalScript_LoadData");
    g_pCurrentSelf = self;
    // The caller may pass a result that still holds a value from an earlier call, so it is freed
    // before being overwritten.
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    frame.SetLine(1);
    GameTemp method;
    RValue_NewMethod(&method, lxl_Script_LoadData, self);
    // Makes the script callable as a variable of self. A method is a reference, hence the rooted
    // write.
    Game_WriteOwn(self, g_Var_LoadData.id, &method);
    return result;
}

// The tests run from cheap to costly, since the controller calls this every frame: without a press
// it returns at once, and the dialog opens only for a press on the Load button. The early returns
// hand back undefined, set at the start.
LXL_SCRIPT(lxl_Script_LoadData)
{
    CallStackScope frame("lxl_Script_LoadData");
    g_pCurrentSelf = self;
    RValue_Free(&result);
    RValue_SetUndefined(&result);
    Script_GetFunctionObject(g_Id_lxl_Script_LoadData.id);
    GameTemp pressed;
    GameTemp mouseX;
    GameTemp mouseY;
    GameTemp onLoad;
    GameTemp directory;
    GameTemp file;
    frame.SetLine(3);
    RValue* pressArgs[] = {&g_One};
    Builtin_Call(self, other, &pressed, 1, g_Fn_mouse_check_button_pressed.index, pressArgs);
    // Tests the press itself and not a held button, so holding it does not open the dialog again
    // on the next frame.
    if (!RValue_GetBool(&pressed))
        return result;
    frame.SetLine(4);
    Variable_BuiltIn_Get(self, g_Var_mouse_x.id, ARRAY_INDEX_NO_INDEX, &mouseX);
    Variable_BuiltIn_Get(self, g_Var_mouse_y.id, ARRAY_INDEX_NO_INDEX, &mouseY);
    RValue* pointArgs[] = {&mouseX, &mouseY, &g_LoadObject, &g_False, &g_False};
    Builtin_Call(self, other, &onLoad, 5, g_Fn_collision_point.index, pointArgs);
    // A pointer away from the button gives -4, which counts as false.
    if (!RValue_GetBool(&onLoad))
        return result;
    frame.SetLine(6);
    Variable_BuiltIn_Get(self, g_Var_working_directory.id, ARRAY_INDEX_NO_INDEX, &directory);
    RValue* openArgs[] = {&g_ImageFilter, &g_Empty, &directory, &g_OpenTitle};
    Builtin_Call(self, other, &file, 4, g_Fn_get_open_filename_ext.index, openArgs);
    frame.SetLine(7);
    // A cancelled dialog answers with an empty name, and nothing has been loaded yet that needs
    // freeing.
    if (Game_Equal(&file, &g_Empty))
        return result;
    frame.SetLine(9);
    // Mode is read from self, so the caller must be the controller. 1 leads to the text file of
    // heights, 0 to the image of balances.
    if (RValue_GetBool(Game_ReadOwn(self, g_Var_Mode.id)))
        RunHmp(frame, self, other, &file);
    else
        RunDist(frame, self, other, &file);
    return result;
}
