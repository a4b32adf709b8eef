// gif_open, gif_add_surface, gif_save and gif_save_buffer: surfaces recorded
// into animated GIFs.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Graphics/Image/Graphics_GifWriter.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_GifOpen(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The row is registered with BUILTIN_ANY_ARGUMENTS, so the count is checked here, before the
    // two dimensions are read.
    if (argc < 2) {
        Error_Print("gif_open: must specify dimensions for gif");
        Result_SetReal(result, -1);
        return;
    }
    // The background is optional and falls back to 0.
    const uint32_t background = argc > 2 ? Arg_GetUInt32(args, 2) : 0;
    Result_SetReal(result, Gif_Open(Arg_GetIndex(args, 0), Arg_GetIndex(args, 1), background));
}

void F_GifAddSurface(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // Each optional argument is read only when argc shows it is there. The offsets default to 0,
    // and quantising is on unless a sixth argument of 0 turns it off.
    const int32_t xoff = argc > 3 ? Arg_GetIndex(args, 3) : 0;
    const int32_t yoff = argc > 4 ? Arg_GetIndex(args, 4) : 0;
    const bool quantise = argc < 6 || Arg_GetInt32(args, 5) != 0;
    Result_SetReal(
        result,
        Gif_AddSurface(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), xoff, yoff, quantise));
}

void F_GifSave(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t gif = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    // Gif_Finish gives the id of a buffer with the finished GIF, which this function must free; a
    // negative id means there is nothing to save.
    const int32_t buffer = Gif_Finish(gif);
    if (buffer < 0) {
        Result_SetReal(result, -1);
        return;
    }
    const bool saved = Buffer_Get(buffer)->Save(name, 0, -1);
    // The buffer goes whether or not the save worked, so a failed write does not leave it behind.
    // It must stay after Save, which reads from it.
    Buffer_Free(buffer);
    if (!saved)
        LoadSave_ReportFailedSaveOf(name);
    Result_SetReal(result, saved ? 0 : -1);
}

void F_GifSaveBuffer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Here the buffer's id goes to the script and nothing frees it, unlike in gif_save; the script
    // has to delete it. A negative id is passed on as it is.
    Result_SetReal(result, Gif_Finish(Arg_GetInt32(args, 0)));
}

const BuiltinRow kMiscGifRows[] = {
    {"gif_add_surface", F_GifAddSurface, 3, 0},
    {"gif_save", F_GifSave, 2, 0},
    {"gif_save_buffer", F_GifSaveBuffer, 1, 0},
    {"gif_open", F_GifOpen, BUILTIN_ANY_ARGUMENTS, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscGifRows = kMiscGifRows;
