// The buffer builtins that move whole ranges: files, digests, base64,
// surfaces and zlib streams.
#include "Files/Buffer/Buffer_Builtins.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Buffer/Buffer_SurfaceServices.h"
#include "Files/Code/Arguments.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Releases the old value before the number goes in, so a body may set its result twice: first -1
// as the answer for an early return, later the handle.
void BufferBuiltinsData_SetReal(RValue& result, double value)
{
    RValue_Free(&result);
    RValue_SetReal(&result, value);
}

// A buffer that grows from nothing: what loads and base64 decoding fill.
IBuffer* NewEmptyBuffer()
{
    auto* buffer = new Buffer_Standard();
    buffer->InitEmpty();
    return buffer;
}

// The surface argument, or false after "surface does not exist %d".
bool SurfaceArg(const RValue* args, int index, int32_t* surface)
{
    *surface = Arg_GetInt32(args, index);
    // The value is already stored in *surface here, so the message below can name it. Callers use
    // it only after true.
    if (g_BufferSurfaceServices.exists(*surface))
        return true;
    Error_Print("surface does not exist %d", *surface);
    return false;
}

// A new block from Compress or Decompress as a buffer like the source.
void ResultFromBlock(RValue& result, const IBuffer* source, uint8_t* block, int32_t blockSize)
{
    // Stays the answer when Compress or Decompress gave no block.
    BufferBuiltinsData_SetReal(result, -1);
    if (!block)
        return;
    const int32_t handle = Buffer_CreateFromMemory(block, blockSize, true, source->type, source->alignment);
    // A fast buffer copied the bytes; any other owns the block, also when it could not be placed.
    if (source->type == BUFFER_FAST)
        MemoryManager_Free(block);
    BufferBuiltinsData_SetReal(result, handle);
}

}  // namespace

void F_BufferSave(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    if (!buffer)
        return;
    // Save gets 0 and -1 where buffer_save_ext passes on the script's own two numbers.
    buffer->Save(Arg_GetString(args, 1), 0, -1);
    BufferBuiltinsData_SetReal(result, 0);
}

void F_BufferSaveExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Save(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_BufferLoad(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* name = Arg_GetString(args, 0);
    // Set before any work, so the failing return below needs no result of its own.
    BufferBuiltinsData_SetReal(result, -1);
    IBuffer* buffer = NewEmptyBuffer();
    // Load refuses a null name, an http or https address and a file that can't be read. The buffer
    // has no handle yet at this point, so it is deleted directly rather than through the table. A
    // file that is read but holds no bytes still counts as loaded and gets a handle.
    if (!buffer->Load(name, 0, -1, 0)) {
        delete buffer;
        // Passing a null pointer to %s is undefined, hence the empty text in its place.
        Console_Printf("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name ? name : "");
        return;
    }
    // From here on the buffer is reached through its handle, and this body no longer deletes it.
    BufferBuiltinsData_SetReal(result, Buffer_Adopt(buffer));
}

void F_BufferLoadExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Load takes source offset, length and destination offset, so 0 and -1 ask for the whole file
    // and argument 2 says where it lands.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Load(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // With 10, 4 and 100 as the last three arguments, the file's bytes 10 to 13 land at 100 to 103
    // of a buffer that has the room.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Load(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

void F_BufferMD5(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->MD5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferSHA1(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->SHA1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferCRC32(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->CRC32(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Encode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const char* text = Arg_GetString(args, 0);
    BufferBuiltinsData_SetReal(result, -1);
    IBuffer* buffer = NewEmptyBuffer();
    // False for null text and for text that decodes to no bytes, so such input gives -1 and not
    // the handle of an empty buffer.
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        return;
    }
    BufferBuiltinsData_SetReal(result, Buffer_Adopt(buffer));
}

void F_BufferBase64DecodeExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // All decoded bytes are offered, starting at argument 2; a buffer of fixed size keeps what
    // fits.
    if (IBuffer* buffer = Buffer_Arg(args, 0))
        buffer->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

void F_BufferGetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    int32_t surface;
    // The buffer is tested first, so an illegal one prints one message and the surface isn't
    // looked up. Past this line surface is always set.
    if (!buffer || !SurfaceArg(args, 1, &surface))
        return;
    // GetSurface has no offset parameter: the offset is handed over by moving the cursor first, so
    // the order of these two calls matters.
    buffer->Seek(BUFFER_SEEK_START, Arg_GetInt32(args, 2));
    buffer->GetSurface(surface);
}

void F_BufferSetSurface(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Arg(args, 0);
    int32_t surface;
    if (!buffer || !SurfaceArg(args, 1, &surface))
        return;
    // Unlike the read above, the offset goes in as an argument and the cursor isn't moved here.
    buffer->SetSurface(surface, Arg_GetInt32(args, 2));
}

void F_BufferCompress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Looks the handle up with Buffer_Get, not Buffer_Arg, to print a message that names the
    // builtin and to give -1 for an illegal buffer.
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) {
        BufferBuiltinsData_SetReal(result, -1);
        Error_Print("Error in buffer_compress(): Illegal Buffer Index");
        return;
    }
    int32_t compressedSize = 0;
    // The range is cut to the used bytes. When none are left the block is null and the result -1.
    uint8_t* block = buffer->Compress(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &compressedSize);
    ResultFromBlock(result, buffer, block, compressedSize);
}

void F_BufferDecompress(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) {
        BufferBuiltinsData_SetReal(result, -1);
        Error_Print("Error in buffer_decompress(): Illegal Buffer Index");
        return;
    }
    int32_t inflatedSize = 0;
    // Inflates all used bytes. Output larger than g_BufferInflateLimit, 256 MiB at the start, is
    // refused and also ends as -1.
    uint8_t* block = buffer->Decompress(&inflatedSize);
    ResultFromBlock(result, buffer, block, inflatedSize);
}
