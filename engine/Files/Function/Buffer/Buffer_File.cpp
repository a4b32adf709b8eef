// Saving buffers to files and loading them from files.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Files/IO/Files/LoadSave.h"

namespace {

// Saves the range; a save that fails is reported.
bool BufferFile_Save(IBuffer* buffer, const char* name, int32_t offset, int32_t size)
{
    // Both save rows come through here, so a failed write is reported the same way for each. The
    // return value only tells the caller whether to signal failure.
    if (buffer->Save(name, offset, size))
        return true;
    LoadSave_ReportFailedSaveOf(name);
    return false;
}

// 0, or -1 when the file could not be written.
void F_BufferSave(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    // Starts at offset 0 and passes -1 in place of a size. An unknown handle is reported by the
    // lookup and leaves the result untouched, so it does not give -1.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        Result_SetReal(result, BufferFile_Save(buffer, name, 0, -1) ? 0 : -1);
}

void F_BufferSaveExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    const int32_t size = Arg_GetIndex(args, 3);
    // The outcome is dropped: a script learns of a failure only through the report, not from a
    // result.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        BufferFile_Save(buffer, name, offset, size);
}

void F_BufferLoad(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Creates the buffer itself, unlike the two loads below, which fill one that exists.
    Result_SetReal(result, Buffer_CreateFromFile(Arg_GetString(args, 0)));
}

void F_BufferLoadExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t offset = Arg_GetIndex(args, 2);
    // The script's offset goes last, as the position in the buffer. The place in the file is fixed
    // at 0, with -1 for the size.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Load(name, 0, -1, offset);
}

void F_BufferLoadPartial(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int32_t sourceOffset = Arg_GetIndex(args, 2);
    const int32_t size = Arg_GetIndex(args, 3);
    const int32_t offset = Arg_GetIndex(args, 4);
    // Here the script sets both positions: argument 2 is where to start in the file and argument 4
    // where to put the bytes in the buffer.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Load(name, sourceOffset, size, offset);
}

// The order of a function's arguments is fixed by the indexes it reads, not by this table, which
// holds only their number.
const BuiltinRow kBufferFileRows[] = {
    {"buffer_save", F_BufferSave, 2, 0},
    {"buffer_save_ext", F_BufferSaveExt, 4, 0},
    {"buffer_load", F_BufferLoad, 1, 0},
    {"buffer_load_ext", F_BufferLoadExt, 3, 0},
    {"buffer_load_partial", F_BufferLoadPartial, 5, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferFileRows = kBufferFileRows;
