// The binary file builtins on the handle slots.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/File/File_Rows.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "Files/IO/Files/FileStream.h"
#include "Platform/ErrorPrint.h"

namespace {

// Looks up the slot for the handle in argument 0. The message is the caller's, so that a failed
// lookup can be described in terms of the operation that was tried.
BinFileSlot* FileBinSlotArg(const RValue* args, const char* message)
{
    return FileBin_OpenSlot(Arg_GetInt32(args, 0), message);
}

// For builtins that need only the stream. A slot that is not open and a slot without a stream both
// come back as null, so callers have one test to make.
FileStream* FileBinStreamArg(const RValue* args)
{
    BinFileSlot* slot = FileBinSlotArg(args, "File is not opened.");
    return slot ? slot->stream : nullptr;
}

// Hands the script whatever FileBin_Open returns, unchanged. That number is the handle the other
// builtins take as argument 0.
void F_FileBinOpen(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    const int mode = Arg_GetInt32(args, 1);
    Result_SetReal(result, FileBin_Open(name, mode));
}

void F_FileBinRewrite(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (BinFileSlot* slot = FileBinSlotArg(args, "Trying to rewrite unopened file."))
        FileBin_Rewrite(*slot);
}

void F_FileBinClose(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (BinFileSlot* slot = FileBinSlotArg(args, "Trying to close unopened file."))
        FileBin_CloseSlot(*slot);
}

void F_FileBinPosition(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = FileBinStreamArg(args))
        Result_SetReal(result, FileStream_Tell(stream));
}

void F_FileBinSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (FileStream* stream = FileBinStreamArg(args))
        Result_SetReal(result, FileStream_Size(stream));
}

// Both arguments are converted before the slot is looked up. The stream is tested as well as the
// slot, since the seek needs both.
void F_FileBinSeek(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t file = Arg_GetInt32(args, 0);
    const int32_t position = Arg_GetIndex(args, 1);
    const BinFileSlot* slot = FileBin_OpenSlot(file, "File is not opened.");
    if (slot && slot->stream)
        FileStream_Seek(slot->stream, position, 0);
}

// Uses the slot and not just the stream because the mode has to be checked too. A file that is not
// open returns with no result set, while a failed read of an open one answers 0.
void F_FileBinReadByte(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BinFileSlot* slot = FileBinSlotArg(args, "File is not opened.");
    if (!slot)
        return;
    uint8_t byte = 0;
    const bool reads = slot->mode == BIN_READ || slot->mode == BIN_READ_WRITE;
    // The mode is tested first, so no read is attempted on a file opened only for writing. The end
    // of the file takes the same path, as no byte is delivered. A stored zero byte also answers 0,
    // so only the message tells the two apart.
    if (!reads || FileStream_Read(&byte, 1, 1, slot->stream) != 1) {
        Error_Print("Error reading byte.");
        Result_SetReal(result, 0);
        return;
    }
    Result_SetReal(result, byte);
}

void F_FileBinWriteByte(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t file = Arg_GetInt32(args, 0);
    // The cast keeps the low eight bits, so values outside 0 to 255 wrap: 256 is written as 0, 257
    // as 1 and -1 as 255.
    const uint8_t byte = uint8_t(Arg_GetInt32(args, 1));
    BinFileSlot* slot = FileBin_OpenSlot(file, "File is not opened.");
    // A file opened only for reading is passed over without a message, unlike the wrong mode in
    // F_FileBinReadByte, which is reported.
    if (!slot || (slot->mode != BIN_WRITE && slot->mode != BIN_READ_WRITE))
        return;
    FileStream_Write(&byte, 1, 1, slot->stream);
}

const BuiltinRow kFileBinRows[] = {
    {"file_bin_open", F_FileBinOpen, 2, 0},          {"file_bin_rewrite", F_FileBinRewrite, 1, 0},
    {"file_bin_close", F_FileBinClose, 1, 0},        {"file_bin_position", F_FileBinPosition, 1, 0},
    {"file_bin_size", F_FileBinSize, 1, 0},          {"file_bin_seek", F_FileBinSeek, 2, 0},
    {"file_bin_read_byte", F_FileBinReadByte, 1, 0}, {"file_bin_write_byte", F_FileBinWriteByte, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_FileBinRows = kFileBinRows;
