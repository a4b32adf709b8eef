// The binary file builtins on the handle slots.
#include "Files/Code/Arguments.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "Files/IO/Files/FileStream.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Room for a resolved path including its terminator; the resolve calls are given this size as
// their limit.
constexpr int kPathBytes = 1024;

// Reads the handle from args[0]. Callers must test for null, and each passes the message that
// suits its own operation.
BinFileSlot* OpenSlot(const RValue* args, const char* message)
{
    return FileBin_OpenSlot(Arg_GetInt32(args, 0), message);
}

// For builtins that need only the stream. Those that also check or change the mode go through
// OpenSlot instead.
FileStream* OpenStream(const RValue* args)
{
    BinFileSlot* slot = OpenSlot(args, "File is not opened.");
    return slot ? slot->stream : nullptr;
}

}  // namespace

void F_FileBinOpen(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The failure value is set first, so each early return below reports -1 to the script.
    RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const int mode = Arg_GetInt32(args, 1);
    char path[kPathBytes];
    // A save-area copy wins over the game's own file. A name found in neither place resolves to
    // the save area, which is where a new file is created.
    if (!LoadSave_SaveFileExists(name) && LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    else
        LoadSave_ResolveWritePath(path, sizeof(path), name);
    const int handle = FileBin_FindFreeHandle();
    if (handle < 0)
        return;
    BinFileSlot& slot = g_BinFiles[handle];
    // An open that failed leaves its path in the slot, so the old name is freed before it is
    // replaced.
    MemoryManager_Free(slot.name);
    slot.name = String_Duplicate(path);
    // Only modes that may create a file need the folder to exist beforehand.
    if (mode != BIN_READ)
        File_CreateParentDirectory(path);
    slot.stream = FileStream_Open(path, mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rw");
    if (!slot.stream) {
        Console_Printf("Error opening binary file %s\n", name);
        return;
    }
    // The slot is marked open only once it has a stream, so a failed open does not use up the
    // handle.
    slot.mode = mode;
    slot.open = 1;
    RValue_SetReal(&result, handle);
}

void F_FileBinRewrite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BinFileSlot* slot = OpenSlot(args, "Trying to rewrite unopened file.");
    if (!slot)
        return;
    // The old stream is closed before the same path is opened again, since "wb+" cuts the file to
    // zero length. The path comes from slot->name, stored when the file was opened.
    FileStream_Close(slot->stream);
    slot->stream = FileStream_Open(slot->name, "wb+");
    FileStream_Seek(slot->stream, 0, 0);
    // From here on the slot counts as write-only, whatever mode it was opened with, so
    // F_FileBinReadByte refuses it.
    slot->mode = BIN_WRITE;
}

void F_FileBinClose(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (BinFileSlot* slot = OpenSlot(args, "Trying to close unopened file."))
        FileBin_CloseSlot(*slot);
}

void F_FileBinPosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = OpenStream(args))
        RValue_SetReal(&result, FileStream_Tell(stream));
}

void F_FileBinSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FileStream* stream = OpenStream(args);
    if (!stream)
        return;
    // The size is what the seek to the end returns, so the position is saved and put back. At byte
    // 3 of a 10-byte file the result is 10 and the next read still starts at 3.
    const int32_t position = FileStream_Tell(stream);
    RValue_SetReal(&result, FileStream_Seek(stream, 0, 2));
    FileStream_Seek(stream, position, 0);
}

void F_FileBinSeek(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = OpenStream(args))
        FileStream_Seek(stream, Arg_GetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BinFileSlot* slot = OpenSlot(args, "File is not opened.");
    if (!slot)
        return;
    uint8_t byte = 0;
    const bool reads = slot->mode == BIN_READ || slot->mode == BIN_READ_WRITE;
    // A wrong mode and a read past the end both give 0, the same value as a real zero byte.
    // Scripts can compare position with size to tell them apart.
    if (!reads || FileStream_Read(&byte, 1, 1, slot->stream) != 1) {
        Error_Print("Error reading byte.");
        RValue_SetReal(&result, 0);
        return;
    }
    RValue_SetReal(&result, byte);
}

void F_FileBinWriteByte(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BinFileSlot* slot = OpenSlot(args, "File is not opened.");
    if (!slot || (slot->mode != BIN_WRITE && slot->mode != BIN_READ_WRITE))
        return;
    // Only the low eight bits are kept: 256 writes 0 and -1 writes 255.
    const uint8_t byte = uint8_t(Arg_GetInt32(args, 1));
    FileStream_Write(&byte, 1, 1, slot->stream);
}
