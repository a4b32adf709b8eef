// Text files by handle: 31 slots, each closed, open for reading or open for writing.
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Arguments.h"
#include "Files/Function/Function_FileBuiltins.h"
#include "Files/IO/Files/FileStream.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Slot 0 is never handed out, which leaves handles 1 to 31.
constexpr int kFileTextSlots = 32;
constexpr int kFileTextPathBytes = 1024;

// TEXT_CLOSED must stay 0, because the zero-filled table has to start with closed slots.
enum TextStatus { TEXT_CLOSED = 0, TEXT_READING = 1, TEXT_WRITING = 2 };

// The slot owns both name and stream until FileText_CloseSlot releases them. The status decides
// which builtins accept the handle: a stream open for reading is refused by the writing ones, and
// the other way round.
struct TextFileSlot {
    int status;
    char* name;
    FileStream* stream;
};

// Static storage starts zeroed, so before first use each slot is closed with null pointers.
TextFileSlot g_TextFiles[kFileTextSlots];

// A free handle with its old name freed, or -1 after the error.
int FileText_FindFreeHandle()
{
    // Takes the lowest closed slot, so a handle number is soon used again after a close, and a
    // stale copy of it may then refer to a different file.
    for (int handle = 1; handle < kFileTextSlots; ++handle) {
        if (g_TextFiles[handle].status == TEXT_CLOSED) {
            // A closed slot can still own a name when an earlier OpenInSlot stored it and then
            // failed to open the stream.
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
    // The status is still TEXT_CLOSED here, so the slot stays free for the next open.
    if (!slot.stream) {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", path);
        return -1;
    }
    slot.status = status;
    return handle;
}

// Holds the checks shared by the reading and writing builtins: the handle must be in range and its
// slot in the wanted state. On null the message has already been printed, and callers simply
// return with their result untouched.
FileStream* StreamWithStatus(const RValue* args, int status, const char* message)
{
    const int handle = Arg_GetInt32(args, 0);
    if (handle < 1 || handle >= kFileTextSlots || g_TextFiles[handle].status != status) {
        // Printed through "%s" so that the message is not taken as a format string.
        Error_Print("%s", message);
        return nullptr;
    }
    return g_TextFiles[handle].stream;
}

FileStream* ReadingStream(const RValue* args)
{
    return StreamWithStatus(args, TEXT_READING, "File is not opened for reading.");
}

FileStream* WritingStream(const RValue* args)
{
    return StreamWithStatus(args, TEXT_WRITING, "File not opened for writing.");
}

// Clears the pointers as well as freeing them, since the slot will be reused. FileText_ResetSlots
// also calls this on slots that were never opened, so both pointers may be null.
void FileText_CloseSlot(TextFileSlot& slot)
{
    MemoryManager_Free(slot.name);
    slot.name = nullptr;
    FileStream_Close(slot.stream);
    slot.stream = nullptr;
    slot.status = TEXT_CLOSED;
}

}  // namespace

void FileText_ResetSlots()
{
    // Streams left open by an earlier game are dropped unsaved, as they would be at exit.
    for (TextFileSlot& slot : g_TextFiles) {
        // The flag is cleared before the close, while the stream still exists.
        if (slot.stream)
            slot.stream->writing = 0;
        FileText_CloseSlot(slot);
    }
}

void F_FileTextOpenRead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    char path[kFileTextPathBytes];
    // The save area is tried first, so a file the game has written hides its own original of the
    // same name.
    if (LoadSave_SaveFileExists(name))
        LoadSave_ResolveWritePath(path, sizeof(path), name);
    else if (LoadSave_FileExistsInBundle(name))
        LoadSave_ResolveReadPath(path, sizeof(path), name);
    else {
        Console_Printf("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    RValue_SetReal(&result, OpenInSlot(path, "rt", TEXT_READING));
}

void F_FileTextOpenWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    char path[kFileTextPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), Arg_GetString(args, 0));
    File_CreateParentDirectory(path);
    RValue_SetReal(&result, OpenInSlot(path, "w", TEXT_WRITING));
}

void F_FileTextOpenAppend(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    char path[kFileTextPathBytes];
    LoadSave_ResolveWritePath(path, sizeof(path), name);
    // Appending to one of the game's own files appends to a copy in the save area.
    if (*path && !LoadSave_SaveFileExists(name) && LoadSave_FileExistsInBundle(name)) {
        // The copy is made only while the save area has no such file. Without that test, a second
        // append would overwrite the text added by the first.
        int32_t size = 0;
        uint8_t* content = LoadSave_ReadBundleFile(name, &size);
        if (content)
            LoadSave_WriteFile(path, content, size);
        MemoryManager_Free(content);
    }
    File_CreateParentDirectory(path);
    // Although "a+" also allows reading, the slot is marked as writing, so the reading builtins
    // refuse this handle.
    RValue_SetReal(&result, OpenInSlot(path, "a+", TEXT_WRITING));
}

void F_FileTextOpenFromString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_SetReal(&result, -1);
    // A number is refused here and not converted to text. The check comes before a slot is looked
    // for.
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        Console_Printf("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int handle = FileText_FindFreeHandle();
    if (handle < 0)
        return;
    const char* text = Arg_GetString(args, 0);
    TextFileSlot& slot = g_TextFiles[handle];
    // The length leaves out the terminator, so reading ends with the last character of the string.
    slot.stream = FileStream_OpenBytes(text, int32_t(strlen(text)));
    slot.name = String_Duplicate("FileFromString");
    slot.status = TEXT_READING;
    RValue_SetReal(&result, handle);
}

void F_FileTextClose(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int handle = Arg_GetInt32(args, 0);
    // Only a handle outside 1 to 31 is reported. Closing a slot that is already closed does
    // nothing and prints nothing.
    if (handle < 1 || handle >= kFileTextSlots) {
        Error_Print("Trying to close text file that has not been opened.");
        return;
    }
    if (g_TextFiles[handle].status != TEXT_CLOSED)
        FileText_CloseSlot(g_TextFiles[handle]);
}

void F_FileTextReadString(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FileStream* stream = ReadingStream(args);
    if (!stream)
        return;
    std::string line;
    while (!FileStream_Eof(stream)) {
        const char c = char(FileStream_ReadChar(stream));
        if (c == '\n' || c == '\r') {
            // Steps back one byte so that the line end stays unread. With "ab\r\ncd" this returns
            // "ab", a second call returns "", and F_FileTextReadln then consumes "\r\n" and makes
            // "cd" reachable.
            FileStream_Seek(stream, -1, 1);
            break;
        }
        // A value of -1 from the read narrows to this same character, so it is kept out of the
        // text; a real 0xFF byte is dropped too.
        if (c != '\xFF')
            line += c;
    }
    RValue_SetString(&result, line.c_str());
}

void F_FileTextReadln(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FileStream* stream = ReadingStream(args);
    if (!stream)
        return;
    std::string line;
    while (!FileStream_Eof(stream)) {
        const char c = char(FileStream_ReadChar(stream));
        // Added before the test, so the line feed becomes part of the result. A last line without
        // one ends at the end of the file.
        line += c;
        if (c == '\n')
            break;
    }
    RValue_SetString(&result, line.c_str());
}

void F_FileTextReadReal(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = ReadingStream(args))
        RValue_SetReal(&result, FileStream_ReadReal(stream));
}

void F_FileTextEof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = ReadingStream(args))
        RValue_SetReal(&result, FileStream_Eof(stream) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = ReadingStream(args))
        RValue_SetReal(&result, FileStream_AtLineEnd(stream) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = WritingStream(args))
        FileStream_WriteText(stream, Arg_GetString(args, 1));
}

void F_FileTextWriteReal(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    FileStream* stream = WritingStream(args);
    if (!stream)
        return;
    char text[64];
    // %g keeps six significant digits and the trailing space separates numbers written in a row:
    // 3.14159265 becomes "3.14159 " and 1234567 becomes "1.23457e+06 ".
    snprintf(text, sizeof(text), "%g ", Arg_GetReal(args, 1));
    FileStream_WriteText(stream, text);
}

void F_FileTextWriteln(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Writing text or a number adds no line end, so a script ends each line with this call.
    if (FileStream* stream = WritingStream(args))
        FileStream_WriteText(stream, "\n");
}
