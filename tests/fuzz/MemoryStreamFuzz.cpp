// Outside bytes as a compressed block and as stream content and hexadecimal text.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/IO/Files/MemoryStream.h"
#include "Platform/MemoryManager.h"

namespace {

// From the start the bytes are a length word and a block; from the end no
// length word is left and the whole input is the block.
void Decompress(const uint8_t* data, size_t size, int origin)
{
    MemoryStream source;
    MemoryStream_Init(&source, 0);
    MemoryStream_Write(&source, data, int(size));
    MemoryStream_Seek(&source, 0, origin);
    if (MemoryStream* result = ZDecompressStream(&source)) {
        MemoryStream_Free(result);
        MemoryManager_Free(result);
    }
    MemoryStream_Free(&source);
}

// Reads strings and integers from the bytes viewed in place, so that any
// read past the end shows.
void ReadAll(const uint8_t* data, size_t size)
{
    MemoryStream view{1, int64_t(size), 0, const_cast<uint8_t*>(data)};
    while (view.position < view.capacity) {
        char* text;
        MemoryStream_ReadString(&view, &text);
        MemoryManager_Free(text);
        MemoryStream_ReadInt32(&view);
        MemoryStream_ReadInt64(&view);
    }
}

// The bytes as text: the decoded pairs must convert back to the same digits.
void HexRoundTrip(const uint8_t* data, size_t size)
{
    char* text = static_cast<char*>(LX_ALLOC(size + 1, true));
    memcpy(text, data, size);
    MemoryStream stream;
    MemoryStream_Init(&stream, 0);
    MemoryStream_FromHex(&stream, text);
    MemoryStream_Seek(&stream, 0, 2);
    char* hex;
    MemoryStream_ToHex(&stream, &hex);
    for (int64_t i = 0; hex && i < 2 * stream.capacity; ++i) {
        if (hex[i] != toupper(static_cast<unsigned char>(text[i])))
            abort();
    }
    MemoryManager_Free(hex);
    MemoryStream_Free(&stream);
    MemoryManager_Free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Decompress(data, size, 0);
    Decompress(data, size, 2);
    ReadAll(data, size);
    HexRoundTrip(data, size);
    return 0;
}
