/*
 * Gives scripts numbered access to text streams, each slot usable in one direction only. The
 * openers turn a name into a path, or take text directly, and fill a free slot; the reading and
 * writing getters hand out the stream only when the slot's status matches. Closing a slot saves a
 * writing stream and makes the handle free for reuse.
 */
#include "Files/IO/Files/FileTextSlots.h"

#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/IO/Files/FileStream.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kFileTextSlots = 32;
constexpr int kFileTextPathBytes = 1024;

enum TextStatus { TEXT_CLOSED = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

struct TextFileSlot {
    int status;
    char* name;
    FileStream* stream;
};

TextFileSlot g_TextFiles[kFileTextSlots];

// A free handle with its old name freed, or -1 after the error.
int FileText_FindFreeHandle()
{
    // Finding a slot does not reserve it: it stays closed until the opener sets its status, so an
    // opener must do that before another search.
    for (int handle = 1; handle < kFileTextSlots; ++handle) {
        if (g_TextFiles[handle].status == TEXT_CLOSED) {
            MemoryManager_Free(g_TextFiles[handle].name);
            g_TextFiles[handle].name = nullptr;
            return handle;
        }
    }
    Error_Print("Cannot open another file (maximum exceeded).");
    return -1;
}

// Opens a stream on the path into a free slot; the handle, or -1.
int OpenInSlot(const char* path, const char* mode, int status)
{
    const int handle = FileText_FindFreeHandle();
    if (handle < 0)
        return -1;
    TextFileSlot& slot = g_TextFiles[handle];
    slot.name = String_Duplicate(path);
    slot.stream = FileStream_Open(path, mode);
    if (!slot.stream) {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", path);
        // The status is still closed here, so the slot stays free. Its name is left behind and
        // freed by the next search that picks this slot.
        return -1;
    }
    slot.status = status;
    return handle;
}

FileStream* StreamWithStatus(int handle, int status, const char* message)
{
    // The range is tested before the table is indexed. Callers ask for reading or writing, so a
    // closed slot never matches.
    if (handle < 1 || handle >= kFileTextSlots || g_TextFiles[handle].status != status) {
        Error_Print("%s", message);
        return nullptr;
    }
    return g_TextFiles[handle].stream;
}

// The game's own file copied to the save area's path; false when it could
// not be read or written whole.
bool CopyIntoSaveArea(const char* name, const char* path)
{
    int32_t size = 0;
    uint8_t* content = LoadSave_ReadBundleFile(name, &size);
    // A null content skips the write, so a game file that cannot be read creates no file in the
    // save area.
    const bool copied = content && LoadSave_WriteFile(path, content, size);
    MemoryManager_Free(content);
    return copied;
}

void FileText_CloseSlot(TextFileSlot& slot)
{
    MemoryManager_Free(slot.name);
    slot.name = nullptr;
    FileStream_Close(slot.stream);
    slot.stream = nullptr;
    slot.status = TEXT_CLOSED;
}

}  // namespace

int FileText_OpenRead(const char* name)
{
    char path[kFileTextPathBytes];
    if (!LoadSave_ResolveExisting(path, sizeof(path), name)) {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        return -1;
    }
    // The 't' makes the stream skip a byte order mark at the start of the file.
    return OpenInSlot(path, "rt", TEXT_READING);
}

int FileText_OpenWrite(const char* name)
{
    char path[kFileTextPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    File_CreateParentDirectory(path);
    // Without 'r' or 'a' in the mode the old content is not read, so the close replaces the whole
    // file.
    return OpenInSlot(path, "w", TEXT_WRITING);
}

int FileText_OpenAppend(const char* name)
{
    char path[kFileTextPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // The copy is made only when the save area has no file of that name, as it would otherwise
    // overwrite earlier appended text. It must come before the open, which reads the old content
    // and puts the cursor at its end.
    if (*path && !LoadSave_SaveFileExists(name) && LoadSave_FileExistsInBundle(name) && !CopyIntoSaveArea(name, path)) {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", path);
        return -1;
    }
    File_CreateParentDirectory(path);
    return OpenInSlot(path, "a+", TEXT_WRITING);
}

int FileText_OpenString(const char* text)
{
    const int handle = FileText_FindFreeHandle();
    if (handle < 0)
        return -1;
    TextFileSlot& slot = g_TextFiles[handle];
    // The length stops at the first null byte. The stream has no file name and is not writing, so
    // closing it saves nothing; the slot's name is only a label.
    slot.stream = FileStream_OpenBytes(text, int32_t(strlen(text)));
    slot.name = String_Duplicate("FileFromString");
    slot.status = TEXT_READING;
    return handle;
}

void FileText_Close(int handle)
{
    if (handle < 1 || handle >= kFileTextSlots) {
        Error_Print("Trying to close text file that has not been opened.");
        return;
    }
    // The test makes a second close of the same handle harmless.
    if (g_TextFiles[handle].status != TEXT_CLOSED)
        FileText_CloseSlot(g_TextFiles[handle]);
}

FileStream* FileText_ReadingStream(int handle)
{
    return StreamWithStatus(handle, TEXT_READING, "File is not opened for reading.");
}

FileStream* FileText_WritingStream(int handle)
{
    return StreamWithStatus(handle, TEXT_WRITING, "File not opened for writing.");
}

void FileText_CloseAll()
{
    for (TextFileSlot& slot : g_TextFiles) {
        if (slot.status != TEXT_CLOSED)
            FileText_CloseSlot(slot);
    }
}

void FileText_ResetSlots()
{
    // Streams left open by an earlier game are dropped unsaved, as they would be at exit.
    for (TextFileSlot& slot : g_TextFiles) {
        // Must come before the slot is closed, because the close saves whatever is still marked as
        // writing.
        if (slot.stream)
            slot.stream->writing = 0;
        FileText_CloseSlot(slot);
    }
}
