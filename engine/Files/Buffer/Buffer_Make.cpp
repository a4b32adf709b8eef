// New buffers from files, base64 text, blocks and byte ranges.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// A buffer that grows from nothing: what loads and base64 decoding fill.
Buffer_Standard* NewEmptyBuffer()
{
    auto* buffer = new Buffer_Standard();
    buffer->InitEmpty();
    return buffer;
}

}  // namespace

int32_t Buffer_CreateFromFile(const char* name)
{
    // A file past the largest buffer would leave the new buffer empty: it is
    // refused before it is read.
    if (!name || LoadSave_SaveOrBundleFileSize(name) <= BUFFER_MAX_SIZE) {
        Buffer_Standard* buffer = NewEmptyBuffer();
        if (buffer->Load(name, 0, -1, 0))
            return Buffer_Adopt(buffer);
        delete buffer;
    }
    Console_Printf("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name ? name : "");
    return -1;
}

int32_t Buffer_CreateFromBase64(const char* text)
{
    Buffer_Standard* buffer = NewEmptyBuffer();
    if (!buffer->Base64Decode(text, 0, -1)) {
        delete buffer;
        return -1;
    }
    return Buffer_Adopt(buffer);
}

int32_t Buffer_CreateLike(const IBuffer* like, uint8_t* block, int32_t size)
{
    if (!block)
        return -1;
    const int32_t handle = Buffer_CreateFromMemory(block, size, true, like->type, like->alignment);
    // A fast buffer copied the bytes; any other owns the block, also when it could not be placed.
    if (like->type == BUFFER_FAST)
        MemoryManager_Free(block);
    return handle;
}

int32_t Buffer_CreateFromBytes(const uint8_t* bytes, int64_t size, int32_t type, int32_t alignment)
{
    if (size > BUFFER_MAX_SIZE)
        return -1;
    const int32_t handle = Buffer_Create(int32_t(size), type, alignment);
    IBuffer* buffer = Buffer_Get(handle);
    if (!buffer)
        return -1;
    IBuffer::CopyMemoryToBuffer(buffer, bytes, int32_t(size), 0, -1, 0, false, buffer->type == BUFFER_WRAP, false);
    return handle;
}
