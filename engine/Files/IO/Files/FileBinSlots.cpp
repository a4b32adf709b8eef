#include "Files/IO/Files/FileBinSlots.h"

#include "Files/IO/AsyncRequest.h"
#include "Files/IO/Files/FileStream.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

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
        if (slot.stream)
            slot.stream->writing = 0;
        FileBin_CloseSlot(slot);
    }
}

void File_EndGame()
{
    for (BinFileSlot& slot : g_BinFiles) {
        if (slot.stream)
            FileBin_CloseSlot(slot);
    }
    // Pending requests hold ds maps and buffers of the game that ends.
    Async_FreeAll();
}
