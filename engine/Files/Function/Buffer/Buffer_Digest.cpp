// Digests of buffer ranges and their base64 text.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Buffer/Buffer_Args.h"
#include "Files/Function/Buffer/Buffer_Rows.h"

namespace {

// The digest rows and the encoder share one shape: read handle, offset and size, look the buffer
// up, then let the buffer write the result itself. An unknown handle prints a message and leaves
// the result untouched.
void F_BufferMD5(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    // The offset can only be narrowed once the buffer is known: 40 becomes 8 in a wrap buffer of
    // 16 bytes, but stays 40 in other buffers.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->MD5(&result, Buffer_Offset(buffer, offset), size);
}

void F_BufferSHA1(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->SHA1(&result, Buffer_Offset(buffer, offset), size);
}

void F_BufferCRC32(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    // An offset past 32 bits in a buffer that does not wrap is held at INT32_MAX or INT32_MIN, so
    // it cannot turn into a small valid one.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->CRC32(&result, Buffer_Offset(buffer, offset), size);
}

void F_BufferBase64Encode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const int64_t offset = Arg_GetOffset(args, 1);
    const int32_t size = Arg_GetIndex(args, 2);
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Base64Encode(&result, Buffer_Offset(buffer, offset), size);
}

void F_BufferBase64Decode(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Makes a buffer from the text, so there is no handle to look up and the result is whatever
    // the creation returns.
    Result_SetReal(result, Buffer_CreateFromBase64(Arg_GetString(args, 0)));
}

void F_BufferBase64DecodeExt(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t handle = Arg_GetInt32(args, 0);
    const char* text = Arg_GetString(args, 1);
    const int64_t offset = Arg_GetOffset(args, 2);
    // Decodes into a buffer that already exists, at the given offset, and sets no result. The text
    // is read before the lookup, like the other arguments.
    if (IBuffer* buffer = Buffer_Lookup(handle))
        buffer->Base64Decode(text, Buffer_Offset(buffer, offset), -1);
}

// Each count matches the arguments its function reads; the two decoders differ, 1 against 3.
const BuiltinRow kBufferDigestRows[] = {
    {"buffer_md5", F_BufferMD5, 3, 0},
    {"buffer_sha1", F_BufferSHA1, 3, 0},
    {"buffer_crc32", F_BufferCRC32, 3, 0},
    {"buffer_base64_encode", F_BufferBase64Encode, 3, 0},
    {"buffer_base64_decode", F_BufferBase64Decode, 1, 0},
    {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_BufferDigestRows = kBufferDigestRows;
