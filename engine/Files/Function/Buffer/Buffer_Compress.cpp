// zlib streams of buffer ranges as new buffers.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/ArgumentSize.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_BufferCompress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Stays the result when the handle names no buffer.
    Result_SetReal(result, -1);
    const int32_t handle = Arg_GetInt32(args, 0);
    const int32_t offset = Arg_GetIndex(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    // Looked up directly and not through Buffer_Lookup, so that the message can name the function.
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer) {
        Error_Print("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int32_t compressedSize = 0;
    // Kept as its own statement: inside the call below, the order of evaluating arguments is
    // unspecified, and compressedSize could be read while still 0.
    uint8_t* block = buffer->Compress(offset, size, &compressedSize);
    Result_SetReal(result, Buffer_CreateLike(buffer, block, compressedSize));
}

void F_BufferDecompress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1);
    // The whole buffer is the input, so no range is read here.
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) {
        Error_Print("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t inflatedSize = 0;
    // As in compression, this must finish before inflatedSize is passed on.
    uint8_t* block = buffer->Decompress(&inflatedSize);
    // The result goes into a further buffer with its own handle.
    Result_SetReal(result, Buffer_CreateLike(buffer, block, inflatedSize));
}

const BuiltinRow kBufferCompressRows[] = {
    {"buffer_compress", F_BufferCompress, 3, 0},
    {"buffer_decompress", F_BufferDecompress, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferCompressRows = kBufferCompressRows;
