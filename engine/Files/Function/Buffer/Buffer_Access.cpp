// Making and deleting buffers, and reading and writing them at the cursor.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The new buffer's handle, or -1 with a message when the size or alignment is refused. All three
// arguments are read before any of them is checked.
void F_BufferCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Read whole, so that a size past 32 bits (or NaN) cannot wrap into an allowed one.
    const int64_t size = Arg_GetSize(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetIndex(args, 2);
    Result_SetReal(result, -1);
    if (size < 0) {
        Error_Print("buffer_create: Illegal size %lld", static_cast<long long>(size));
        return;
    }
    // Only the range is checked here: 3 passes as well as 4.
    if (alignment < 1 || alignment > 1024) {
        Error_Print("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    // This test has to stay ahead of the cast to int32_t below, which would otherwise cut a larger
    // size down. A size of 0 passes both size checks.
    if (size > BUFFER_MAX_SIZE) {
        Error_Print("buffer_create: Illegal size %lld, the largest is %d", static_cast<long long>(size),
                    BUFFER_MAX_SIZE);
        return;
    }
    Result_SetReal(result, Buffer_Create(int32_t(size), type, alignment));
}

void F_BufferDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    // Buffer_Get and not Buffer_Lookup, so this row adds no "Illegal Buffer Index" message of its
    // own.
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return;
    // While anything still counts a reference, the buffer is kept and its handle stays good.
    if (buffer->refCount > 0) {
        Error_Print("Cannot delete buffer, it's in use by %d others", buffer->refCount);
        return;
    }
    Buffer_Free(handle);
}

void F_BufferWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    // The type decides how the value is converted, so it is read first. The conversion is finished
    // before the buffer is looked up, and no buffer pointer is held across it.
    const ArgSettled value(args, 2, Buffer_ValueAs(type));
    IBuffer* buffer = Buffer_Lookup(handle);
    Result_SetReal(result, buffer ? buffer->Write(type, value.Value()) : -1);
}

void F_BufferRead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    IBuffer* buffer = Buffer_Lookup(handle);
    // With no buffer the result is left untouched, and when Read returns 0 it stays as Read left
    // it. Any other return goes on to the check below.
    if (!buffer || buffer->Read(type, &result) == 0)
        return;
    // Read leaves BUFFER_OUTSIDE in the result as a mark, so it must be tested before the next
    // line overwrites it with 0. Other failures also give 0, but without this message.
    const bool outside = RValue_Kind(&result) == VALUE_REAL && result.real == BUFFER_OUTSIDE;
    Result_SetReal(result, 0);
    if (outside)
        Error_Print("Attempting to read from outside the buffer, returning 0");
}

void F_BufferPoke(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t type = Arg_GetInt32(args, 2);
    const ArgSettled value(args, 3, Buffer_ValueAs(type));
    // In a wrap buffer of 16 bytes, offset 20 pokes at 4, while -3 becomes -1 and is not wrapped.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Poke(Buffer_PeekOffset(buffer, offset), type, value.Value());
}

void F_BufferPeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t type = Arg_GetInt32(args, 2);
    // Set before the lookup, so an unknown handle yields undefined and not a number.
    Result_SetUndefined(result);
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Peek(Buffer_PeekOffset(buffer, offset), type, &result);
}

void F_BufferSeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t base = Arg_GetInt32(args, 1);
    const int64_t offset = Arg_GetOffset(args, 2);
    Result_SetReal(result, -1);
    // Unlike peek and poke, a negative offset keeps its value: in a wrap buffer of 16 bytes, -20
    // becomes -4, since the remainder takes the sign of the offset.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        Result_SetReal(result, buffer->Seek(base, Buffer_Offset(buffer, offset)));
}

void F_BufferTell(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        Result_SetReal(result, buffer->cursor);
}

// The number after each function is how many arguments it reads from args, so the two must change
// together.
const BuiltinRow kBufferAccessRows[] = {
    {"buffer_create", F_BufferCreate, 3, 0}, {"buffer_delete", F_BufferDelete, 1, 0},
    {"buffer_write", F_BufferWrite, 3, 0},   {"buffer_read", F_BufferRead, 2, 0},
    {"buffer_poke", F_BufferPoke, 4, 0},     {"buffer_peek", F_BufferPeek, 3, 0},
    {"buffer_seek", F_BufferSeek, 3, 0},     {"buffer_tell", F_BufferTell, 1, 0},
};

}  // namespace

// A const at namespace scope is internal unless an extern declaration comes first, so one must be
// seen before this line for other files to link to it.
const std::span<const BuiltinRow> g_BufferAccessRows = kBufferAccessRows;
