// The file-name dialogs: a chosen path becomes readable (open) or writable
// (save) through the file sandbox for the rest of the run.
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Dialog/Dialog.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"

namespace {

using InteractionFileDialog = bool (*)(const char*, const char*, const char*, const char*, std::string*);

// A dialog's texts are copied before the next argument read reuses the scratch area.
void RunFileDialog(RValue& result, RValue* args, bool withPlace, InteractionFileDialog dialog, FileSandboxList* allowed)
{
    const std::string filter = Arg_GetString(args, 0);
    const std::string name = Arg_GetString(args, 1);
    std::string directory;
    std::string title;
    // Only the _ext forms carry a directory and a title; for the two-argument forms, indexes 2 and
    // 3 must not be read.
    if (withPlace) {
        directory = Arg_GetString(args, 2);
        title = Arg_GetString(args, 3);
    }
    std::string path;
    // The plain forms pass null rather than an empty string, which keeps "no place given" distinct
    // from a place given as empty text.
    const bool chosen = dialog(filter.c_str(), name.c_str(), withPlace ? directory.c_str() : nullptr,
                               withPlace ? title.c_str() : nullptr, &path);
    // Cancel adds nothing, so the sandbox list stays as it was.
    if (chosen)
        FileSandbox_AddPath(allowed, path.c_str(), false);
    // The script sees a cancelled dialog as an empty string, whatever path holds by then.
    Result_SetString(result, chosen ? path.c_str() : "");
    IO_Clear();
}

// The dialog and the sandbox list must be chosen as a pair: an open dialog extends the read list.
void F_GetOpenFilename(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RunFileDialog(result, args, false, Dialog_GetOpenFileName, &g_FileSandboxRead);
}

// A path chosen for saving goes on the write list only; this call does not add it to the read
// list.
void F_GetSaveFilename(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RunFileDialog(result, args, false, Dialog_GetSaveFileName, &g_FileSandboxWrite);
}

void F_GetOpenFilenameExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RunFileDialog(result, args, true, Dialog_GetOpenFileName, &g_FileSandboxRead);
}

void F_GetSaveFilenameExt(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RunFileDialog(result, args, true, Dialog_GetSaveFileName, &g_FileSandboxWrite);
}

// The counts follow withPlace: 2 where it is false, 4 where it is true and RunFileDialog reads
// indexes 0 to 3.
const BuiltinRow kInteractionFileDialogRows[] = {
    {"get_open_filename", F_GetOpenFilename, 2, 0},
    {"get_save_filename", F_GetSaveFilename, 2, 0},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4, 0},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_InteractionFileDialogRows = kInteractionFileDialogRows;
