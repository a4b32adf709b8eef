// The binary files scripts open by handle: 31 slots (handle 0 is never
// given), each remembering the mode the script gave.
#pragma once

#include <cstdint>

struct FileStream;

constexpr int BIN_FILE_SLOTS = 32;

enum BinFileMode { BIN_READ = 0, BIN_WRITE = 1, BIN_READ_WRITE = 2 };

struct BinFileSlot {
    uint8_t open;
    char* name;
    int mode;
    FileStream* stream;
};

extern BinFileSlot g_BinFiles[BIN_FILE_SLOTS];

// The lowest free handle; reports and gives -1 when every slot is taken.
int FileBin_FindFreeHandle();
// Opens the name in a free slot with the script's mode: the save area's file,
// else the game's own for reading. The handle, or -1 after the message.
int FileBin_Open(const char* name, int mode);
// Empties the slot's file and opens it again for writing from the start.
void FileBin_Rewrite(BinFileSlot& slot);
// The open slot of a handle; reports the message and gives null otherwise.
BinFileSlot* FileBin_OpenSlot(int32_t handle, const char* message);
// Closes (and saves) the slot's stream and frees it.
void FileBin_CloseSlot(BinFileSlot& slot);
// Drops every slot unsaved: streams left open by an earlier game.
void FileBin_ResetSlots();
// The game's end: closes (and saves) every text and binary file still open.
void File_EndGame();
