// Copying between buffers, what a buffer is, filling it and its size.
#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// The buffer a value names, without a message: only numbers, strings,
// booleans and references name one.
IBuffer* BufferQuietArg(const RValue* value)
{
    // Other kinds, such as arrays, give null before any conversion to a number is tried.
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        // Lives until the return value has been worked out, so it covers both the conversion and
        // the lookup.
        ErrorSuppressScope quiet;
        return Buffer_Get(RValue_GetInt32(value));
    }
    default:
        return nullptr;
    }
}

void F_BufferCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t sourceHandle = Arg_GetInt32(args, 0);
    const int64_t sourceOffset = Arg_GetOffset(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    const int32_t destinationHandle = Arg_GetInt32(args, 3);
    const int64_t destinationOffset = Arg_GetOffset(args, 4);
    // Looked up directly so that each message can say which side was wrong. When both handles are
    // bad, only the source is reported.
    IBuffer* source = Buffer_Get(sourceHandle);
    IBuffer* destination = Buffer_Get(destinationHandle);
    if (!source) {
        Error_Print("Illegal Source Buffer Index %d", sourceHandle);
        return;
    }
    if (!destination) {
        Error_Print("Illegal Destination Buffer Index %d", destinationHandle);
        return;
    }
    // The buffers are compared, not the handles as passed in. A copy within one buffer is refused,
    // even when the ranges would not overlap.
    if (source == destination) {
        Error_Print("Source and Destination buffers can't be the same");
        return;
    }
    // Each offset is fitted to its own buffer: 18 becomes 2 in a wrap source of 16 bytes, and
    // stays 18 in a destination that does not wrap.
    source->CopyTo(Buffer_Offset(source, sourceOffset), size, destination,
                   Buffer_Offset(destination, destinationOffset));
    // Reached only when the copy was made; the refusals above leave the result as it came in.
    Result_SetReal(result, 0);
}

void F_BufferExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Any value may be asked about: one that cannot name a buffer gives false without an error.
    Result_SetBool(result, BufferQuietArg(&args[0]) != nullptr);
}

void F_BufferGetType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const IBuffer* buffer = BufferQuietArg(&args[0]);
    // Quiet as well, so -1 is the only sign that there is no such buffer.
    Result_SetReal(result, buffer ? buffer->type : -1);
}

void F_BufferGetAlignment(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const IBuffer* buffer = BufferQuietArg(&args[0]);
    Result_SetReal(result, buffer ? buffer->alignment : -1);
}

void F_BufferGetSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1);
    // Goes through Buffer_Arg, so unlike the type and alignment queries a bad handle is reported
    // as well as giving -1.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        Result_SetReal(result, buffer->size);
}

void F_BufferGetAddress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // An unknown handle gives a null pointer, not -1.
    Result_SetPointer(result, 0);
    // This is the address of the buffer's own bytes, not of a copy, so it is good only while the
    // buffer keeps that storage.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        Result_SetPointer(result, reinterpret_cast<intptr_t>(buffer->data));
}

void F_BufferFill(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t type = Arg_GetInt32(args, 2);
    // Must follow the type, which decides whether the value is settled as text, as a number or as
    // it is.
    const ArgSettled value(args, 3, Buffer_ValueAs(type));
    const int32_t size = Arg_GetIndex(args, 4);
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Fill(Buffer_Offset(buffer, offset), size, type, value.Value(), -1, true);
}

void F_BufferResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    // Kept in 64 bits until both limits have been checked, so a size past 32 bits is refused and
    // not cut down to an allowed one.
    const int64_t size = Arg_GetSize(args, 1);
    IBuffer* buffer = Buffer_Lookup(handle);
    if (!buffer)
        return;
    // A buffer sound's AL buffer plays straight from the buffer's bytes.
    if (buffer->refCount > 0) {
        Error_Print("Cannot resize buffer, it's in use by %d others", buffer->refCount);
        return;
    }
    // Refused sizes leave the buffer as it was.
    if (size < 0) {
        Error_Print("buffer_resize: Illegal size %lld", static_cast<long long>(size));
        return;
    }
    if (size > BUFFER_MAX_SIZE) {
        Error_Print("buffer_resize: Illegal size %lld, the largest is %d", static_cast<long long>(size),
                    BUFFER_MAX_SIZE);
        return;
    }
    // Only sizes from 0 to BUFFER_MAX_SIZE get here, so the cast loses nothing.
    buffer->Resize(int32_t(size));
}

void F_BufferSetUsedSize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t size = Arg_GetIndex(args, 1);
    IBuffer* buffer = Buffer_Lookup(handle);
    if (!buffer)
        return;
    // Refused with a message; the max below would otherwise pass over a negative size silently.
    if (size < 0) {
        Error_Print("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The used size can grow but not shrink, and stops at the buffer's size. With 10 used of 64,
    // asking for 4 keeps 10, 40 gives 40 and 100 gives 64.
    buffer->usedSize = std::min(std::max(buffer->usedSize, size), buffer->size);
}

void F_BufferSizeof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The argument is a data type, not a handle, so no buffer is looked up.
    Result_SetReal(result, Buffer_TypeSize(Arg_GetInt32(args, 0)));
}

// As in the other tables, the count must cover the highest args index its function reads:
// buffer_fill reads up to args[4], hence 5.
const BuiltinRow kBufferPropertiesRows[] = {
    {"buffer_copy", F_BufferCopy, 5, 0},
    {"buffer_exists", F_BufferExists, 1, 0},
    {"buffer_get_type", F_BufferGetType, 1, 0},
    {"buffer_get_alignment", F_BufferGetAlignment, 1, 0},
    {"buffer_get_size", F_BufferGetSize, 1, 0},
    {"buffer_get_address", F_BufferGetAddress, 1, 0},
    {"buffer_fill", F_BufferFill, 5, 0},
    {"buffer_resize", F_BufferResize, 2, 0},
    {"buffer_set_used_size", F_BufferSetUsedSize, 2, 0},
    {"buffer_sizeof", F_BufferSizeof, 1, 0},
};

}  // namespace

// The span only points at the table and copies nothing; the table has static storage, so the view
// stays good for the whole run.
const std::span<const BuiltinRow> g_BufferPropertiesRows = kBufferPropertiesRows;
