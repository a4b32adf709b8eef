// Outside bytes as buffer content: copied in as a load copies a file, read
// back as every data type in every kind of buffer, inflated as a zlib
// stream and decoded as base64 text. Nothing may touch memory outside the
// buffers, and inflation must stay under its cap.
#include <cstdint>
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/GC/GC.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

void Setup()
{
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    g_pErrorConsole = &quiet;
    g_pOutputConsole = &quiet;
    GC_SetThreadedFreeing(false);
    g_BufferInflateLimit = 1 << 20;
}

// Reads the buffer from its start with one data type until a read fails or
// the cursor stops moving.
void ReadAll(IBuffer& buffer, int32_t type)
{
    buffer.Seek(BUFFER_SEEK_START, 0);
    for (int32_t reads = 0; reads < 4096; ++reads) {
        const int32_t before = buffer.cursor;
        RValue out;
        RValue_SetUndefined(&out);
        const int32_t result = buffer.Read(type, &out);
        RValue_Free(&out);
        if (result != BUFFER_OK || buffer.cursor == before)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 1 || size > (1u << 16))
        return 0;
    // The first byte picks where the copy lands and the alignment.
    const int32_t offset = data[0] & 15;
    const int32_t alignment = 1 << (data[0] >> 4 & 7);
    const auto* bytes = data + 1;
    const int32_t length = int32_t(size - 1);
    for (int32_t type : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST}) {
        Buffer_Standard standard(type == BUFFER_GROW ? 0 : 64, type == BUFFER_FAST ? BUFFER_FIXED : type, alignment);
        Buffer_Fast fast(64, alignment);
        IBuffer& buffer = type == BUFFER_FAST ? static_cast<IBuffer&>(fast) : standard;
        IBuffer::CopyMemoryToBuffer(&buffer, bytes, length, 0, -1, offset, type == BUFFER_GROW, type == BUFFER_WRAP,
                                    false);
        for (int32_t dataType = BUFFER_U8; dataType <= BUFFER_TEXT; ++dataType)
            ReadAll(buffer, dataType);
        int32_t inflated = 0;
        MemoryManager_Free(buffer.Decompress(&inflated));
    }
    auto* text = static_cast<char*>(LX_ALLOC(uint64_t(size) + 1, true));
    memcpy(text, data, size);
    Buffer_Standard decoded(0, BUFFER_GROW, 1);
    decoded.Base64Decode(text, 0, -1);
    MemoryManager_Free(text);
    return 0;
}
