/*
 * Gives scripts numbered access to whole-file binary streams kept in one shared table. Opening
 * resolves the name to a path, takes a free slot and marks it open only once the stream exists;
 * other code then reaches the stream through the checked handle. Closing a slot saves a writing
 * stream, while a reset drops its changes.
 */
#include "Files/IO/Files/FileBinSlots.h"

#include "Files/Code/Value/RValue.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileStream.h"
#include "Files/IO/Files/FileTextSlots.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kFileBinPathBytes = 1024;

}  // namespace

BinFileSlot g_BinFiles[BIN_FILE_SLOTS];

int FileBin_FindFreeHandle()
{
    for (int handle = 1; handle < BIN_FILE_SLOTS; ++handle) {
        if (!g_BinFiles[handle].open)
            return handle;
    }
    Error_Print("Cannot open another file (maximum exceeded).");
    return -1;
}

int FileBin_Open(const char* name, int mode)
{
    char path[kFileBinPathBytes];
    if (!LoadSave_SaveFileExists(name) && LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    else
        LoadSave_ResolveWritePath(path, sizeof(path), name);
    const int handle = FileBin_FindFreeHandle();
    if (handle < 0)
        return -1;
    BinFileSlot& slot = g_BinFiles[handle];
    // A failed open leaves its name in the slot, so it is freed here before the new one goes in.
    MemoryManager_Free(slot.name);
    slot.name = String_Duplicate(path);
    if (mode != BIN_READ)
        File_CreateParentDirectory(path);
    // "wb" starts empty, while "rw" loads the old content and keeps what is not overwritten.
    slot.stream = FileStream_Open(path, mode == BIN_READ ? "rb" : mode == BIN_WRITE ? "wb" : "rw");
    if (!slot.stream) {
        Console_Printf("Error opening binary file %s\n", name);
        return -1;
    }
    slot.mode = mode;
    slot.open = 1;
    return handle;
}

void FileBin_Rewrite(BinFileSlot& slot)
{
    FileStream_Close(slot.stream);
    // The old stream is closed first, which saves it if it was writing. The name stays in the slot
    // for this second open.
    slot.stream = FileStream_Open(slot.name, "wb+");
    FileStream_Seek(slot.stream, 0, 0);
    slot.mode = BIN_WRITE;
}

BinFileSlot* FileBin_OpenSlot(int32_t handle, const char* message)
{
    if (handle < 1 || handle >= BIN_FILE_SLOTS || !g_BinFiles[handle].open) {
        Error_Print("%s", message);
        return nullptr;
    }
    return &g_BinFiles[handle];
}

void FileBin_CloseSlot(BinFileSlot& slot)
{
    FileStream_Close(slot.stream);
    slot.stream = nullptr;
    MemoryManager_Free(slot.name);
    slot.name = nullptr;
    slot.open = 0;
}

void FileBin_ResetSlots()
{
    for (BinFileSlot& slot : g_BinFiles) {
        // With writing cleared, FileStream_Close frees the stream without saving it.
        if (slot.stream)
            slot.stream->writing = 0;
        FileBin_CloseSlot(slot);
    }
}

void File_EndGame()
{
    FileText_CloseAll();
    for (BinFileSlot& slot : g_BinFiles) {
        if (slot.stream)
            FileBin_CloseSlot(slot);
    }
    // Pending requests hold ds maps and buffers of the game that ends.
    Async_FreeAll();
}
