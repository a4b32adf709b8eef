// The buffer an argument names, for the buffer binding files.
#pragma once

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Platform/ErrorPrint.h"

// The buffer of a handle, or null after "Illegal Buffer Index %d". A row
// reads its other arguments first (Arguments.h).
inline IBuffer* Buffer_Lookup(int32_t handle)
{
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        Error_Print("Illegal Buffer Index %d", handle);
    return buffer;
}

// An offset read whole (Arg_GetOffset) for the buffer: a wrap buffer takes
// it modulo its size, as it takes any offset past its end; in any other
// buffer one past 32 bits is held at the nearest end, out of range.
inline int32_t Buffer_Offset(const IBuffer* buffer, int64_t offset)
{
    if (buffer->type == BUFFER_WRAP && buffer->size > 0)
        return int32_t(offset % buffer->size);
    return offset > INT32_MAX ? INT32_MAX : offset < INT32_MIN ? INT32_MIN : int32_t(offset);
}

// The offset of a peek or poke: a negative one stays negative, which does
// nothing in any buffer; a wrap buffer takes no modulo of it.
inline int32_t Buffer_PeekOffset(const IBuffer* buffer, int64_t offset)
{
    return offset < 0 ? -1 : Buffer_Offset(buffer, offset);
}

// For a row whose only argument is the buffer.
inline IBuffer* Buffer_Arg(const RValue* args, int index)
{
    return Buffer_Lookup(Arg_GetInt32(args, index));
}

// How a value to be written as that data type is settled before its buffer
// is looked up: as the write will read it.
inline ArgAs Buffer_ValueAs(int32_t dataType)
{
    switch (dataType) {
    case BUFFER_STRING:
    case BUFFER_TEXT:
        return ArgAs::Text;
    case BUFFER_BOOL:
        return ArgAs::Itself;
    default:
        return dataType >= BUFFER_U8 && dataType <= BUFFER_TEXT ? ArgAs::Number : ArgAs::Itself;
    }
}
