// The buffer builtins on the table and the cursor, and the family's registrar.
#include "Files/Buffer/Buffer_Builtins.h"

#include <algorithm>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Platform/ErrorPrint.h"

namespace {

// Releases whatever the result held before overwriting it, so handlers may call it twice: once for
// a default and again for the real answer.
void BufferBuiltins_SetReal(RValue& result, double value)
{
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

// The buffer a value names, without a message: only numbers, strings,
// booleans and references name one.
IBuffer* QuietBuffer(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF: {
        // Declared ahead of the return so that it covers both the conversion of the value and the
        // lookup.
        ErrorSuppressScope quiet;
        return Buffer_Get(RValue_GetInt32(value));
    }
    default:
        return nullptr;
    }
}

// Makes a buffer and returns its handle. The result is set to -1 before the checks, so each early
// return leaves that behind.
void F_BufferCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t size = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t alignment = Arg_GetInt32(args, 2);
    BufferBuiltins_SetReal(result, -1);
    if (size < 0) {
        Error_Print("buffer_create: Illegal size %d", size);
        return;
    }
    // Both ends are allowed and no power of two is asked for: 1, 3 and 1024 pass, 0 and 1025 do
    // not.
    if (alignment < 1 || alignment > 1024) {
        Error_Print("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    BufferBuiltins_SetReal(result, Buffer_Create(size, type, alignment));
}

void F_BufferDelete(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return;
    // An asynchronous load holds a reference until its event is made or its request destroyed, so
    // a buffer with a load pending is refused here.
    if (buffer->refCount > 0) {
        Error_Print("Cannot delete buffer, it's in use by %d others", buffer->refCount);
        return;
    }
    Buffer_Free(handle);
}

void F_BufferWrite(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    const int32_t type = Arg_GetInt32(args, 1);
    // Does its own check instead of using Buffer_Arg, so that the result is -1 along with the
    // message.
    if (!buffer) {
        BufferBuiltins_SetReal(result, -1);
        Error_Print("Illegal Buffer Index %d", Arg_GetInt32(args, 0));
        return;
    }
    BufferBuiltins_SetReal(result, buffer->Write(type, &args[2]));
}

void F_BufferRead(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    if (!buffer)
        return;
    const int32_t type = Arg_GetInt32(args, 1);
    // Read returns 0 on success and has then put the value into result itself, so nothing more is
    // done.
    if (buffer->Read(type, &result) == 0)
        return;
    // A failed read may leave the BUFFER_OUTSIDE marker in result. It has to be looked at before
    // the next line replaces it with 0; other failures give 0 without this message.
    const bool outside = RValue_Kind(&result) == VALUE_REAL && result.real == BUFFER_OUTSIDE;
    BufferBuiltins_SetReal(result, 0);
    if (outside)
        Error_Print("Attempting to read from outside the buffer, returning 0");
}

void F_BufferPoke(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &args[3]);
}

void F_BufferPeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_Free(&result);
    // Undefined stands unless Peek stores a value, which covers a bad handle too.
    RValue_SetUndefined(&result);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferSeek(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The -1 remains when Buffer_Arg finds no buffer; otherwise the value that Seek returns
    // replaces it.
    BufferBuiltins_SetReal(result, -1);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        BufferBuiltins_SetReal(result, buffer->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_BufferTell(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BufferBuiltins_SetReal(result, -1);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        BufferBuiltins_SetReal(result, buffer->cursor);
}

void F_BufferCopy(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t sourceHandle = Arg_GetInt32(args, 0);
    const int32_t destinationHandle = Arg_GetInt32(args, 3);
    IBuffer* source = Buffer_Get(sourceHandle);
    IBuffer* destination = Buffer_Get(destinationHandle);
    // The source is checked first, so with two bad handles only the source is reported here.
    if (!source) {
        Error_Print("Illegal Source Buffer Index %d", sourceHandle);
        return;
    }
    if (!destination) {
        Error_Print("Illegal Destination Buffer Index %d", destinationHandle);
        return;
    }
    // The pointers are compared rather than the arguments, so two values that convert to the same
    // handle, such as 3 and "3", are caught as well.
    if (source == destination) {
        Error_Print("Source and Destination buffers can't be the same");
        return;
    }
    source->CopyTo(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), destination, Arg_GetInt32(args, 4));
    // Reached only after the copy was asked for; the refusals above return without setting a
    // result.
    BufferBuiltins_SetReal(result, 0);
}

// Answers false for a value that cannot name a buffer, such as undefined, and for a handle without
// one, in both cases without an error.
void F_BufferExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_Free(&result);
    Result_SetBool(result, QuietBuffer(&args[0]) != nullptr);
}

// Like the alignment query, uses the quiet lookup: a bad handle gives -1 and no message, whereas
// buffer_get_size gives -1 after reporting it.
void F_BufferGetType(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const IBuffer* buffer = QuietBuffer(&args[0]);
    BufferBuiltins_SetReal(result, buffer ? buffer->type : -1);
}

void F_BufferGetAlignment(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const IBuffer* buffer = QuietBuffer(&args[0]);
    BufferBuiltins_SetReal(result, buffer ? buffer->alignment : -1);
}

void F_BufferGetSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BufferBuiltins_SetReal(result, -1);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        BufferBuiltins_SetReal(result, buffer->size);
}

void F_BufferGetAddress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    RValue_Free(&result);
    // A null pointer is the answer for a bad handle. The second call may overwrite it without
    // freeing, as a plain pointer owns nothing.
    Result_SetPointer(result, 0);
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        Result_SetPointer(result, reinterpret_cast<intptr_t>(buffer->data));
}

void F_BufferFill(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Fill takes its arguments in another order than the script does: the script's fifth argument
    // comes second, ahead of the third. The value is handed over as it is, without conversion
    // here.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Fill(Arg_GetInt32(args, 1), Arg_GetInt32(args, 4), Arg_GetInt32(args, 2), &args[3], -1, true);
}

void F_BufferResize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Resize(Arg_GetInt32(args, 1));
}

void F_BufferSetUsedSize(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    if (!buffer)
        return;
    const int32_t size = Arg_GetInt32(args, 1);
    if (size < 0) {
        Error_Print("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // The used size only grows and stops at the buffer's size. With 10 of 64 bytes used, asking
    // for 4 leaves 10, 20 gives 20 and 100 gives 64.
    buffer->usedSize = std::min(std::max(buffer->usedSize, size), buffer->size);
}

// Takes a type rather than a buffer, so no handle is looked up.
void F_BufferSizeof(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    BufferBuiltins_SetReal(result, Buffer_TypeSize(Arg_GetInt32(args, 0)));
}

// One row of the registration table. The handlers above read args by fixed index without looking
// at the count they are passed, so argc has to cover the highest index used: F_BufferFill reads
// args[4] and is registered with 5.
struct BufferBuiltin {
    const char* name;
    BuiltinFunction function;
    int32_t argc;
};

const BufferBuiltin kBuiltins[] = {
    {"buffer_create", F_BufferCreate, 3},
    {"buffer_delete", F_BufferDelete, 1},
    {"buffer_write", F_BufferWrite, 3},
    {"buffer_read", F_BufferRead, 2},
    {"buffer_poke", F_BufferPoke, 4},
    {"buffer_peek", F_BufferPeek, 3},
    {"buffer_seek", F_BufferSeek, 3},
    {"buffer_tell", F_BufferTell, 1},
    {"buffer_save", F_BufferSave, 2},
    {"buffer_save_ext", F_BufferSaveExt, 4},
    {"buffer_load", F_BufferLoad, 1},
    {"buffer_load_ext", F_BufferLoadExt, 3},
    {"buffer_load_partial", F_BufferLoadPartial, 5},
    {"buffer_save_async", F_BufferSaveAsync, 4},
    {"buffer_load_async", F_BufferLoadAsync, 4},
    {"buffer_async_group_begin", F_BufferAsyncGroupBegin, 1},
    {"buffer_async_group_end", F_BufferAsyncGroupEnd, 0},
    {"buffer_async_group_option", F_BufferAsyncGroupOption, 2},
    {"buffer_copy", F_BufferCopy, 5},
    {"buffer_exists", F_BufferExists, 1},
    {"buffer_get_type", F_BufferGetType, 1},
    {"buffer_get_alignment", F_BufferGetAlignment, 1},
    {"buffer_get_size", F_BufferGetSize, 1},
    {"buffer_get_address", F_BufferGetAddress, 1},
    {"buffer_fill", F_BufferFill, 5},
    {"buffer_resize", F_BufferResize, 2},
    {"buffer_set_used_size", F_BufferSetUsedSize, 2},
    {"buffer_sizeof", F_BufferSizeof, 1},
    {"buffer_md5", F_BufferMD5, 3},
    {"buffer_sha1", F_BufferSHA1, 3},
    {"buffer_crc32", F_BufferCRC32, 3},
    {"buffer_base64_encode", F_BufferBase64Encode, 3},
    {"buffer_base64_decode", F_BufferBase64Decode, 1},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
    {"buffer_get_surface", F_BufferGetSurface, 3},
    {"buffer_set_surface", F_BufferSetSurface, 3},
    {"buffer_compress", F_BufferCompress, 3},
    {"buffer_decompress", F_BufferDecompress, 1},
    {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
    {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
};

}  // namespace

// The lookup for handlers that need a buffer. A bad handle is reported here, so callers only test
// for null and add no message; any default result must be set by the caller.
IBuffer* Buffer_Arg(const RValue* args, int index)
{
    const int32_t handle = Arg_GetInt32(args, index);
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        Error_Print("Illegal Buffer Index %d", handle);
    return buffer;
}

// Hands each row of kBuiltins to Function_Add, so a new buffer builtin needs a row there and no
// change here.
void Buffer_RegisterBuiltins()
{
    for (const BufferBuiltin& builtin : kBuiltins)
        Function_Add(builtin.name, builtin.function, builtin.argc, false);
}
