// A growable byte stream in memory with a cursor: little-endian integers,
// doubles and length-prefixed strings, hexadecimal text, zlib inflation.
#pragma once

#include <cstdint>

struct MemoryStream {
    int64_t foreign;  // non-zero: data belongs to someone else and is never freed or grown in place
    int64_t capacity;  // size of the block and end of the readable content
    int64_t position;
    uint8_t* data;
};
static_assert(sizeof(MemoryStream) == 32, "MemoryStream is a 32-byte record");

void MemoryStream_Init(MemoryStream* stream, int capacity);
void MemoryStream_Free(MemoryStream* stream);
int MemoryStream_GetSize(const MemoryStream* stream);
// Origin 0: from the start, 1: from the position, 2: from the capacity.
int MemoryStream_Seek(MemoryStream* stream, int offset, int origin);

int MemoryStream_Write(MemoryStream* stream, const void* data, int length);
void MemoryStream_WriteInt32(MemoryStream* stream, int32_t value);
void MemoryStream_WriteInt64(MemoryStream* stream, int64_t value);
void MemoryStream_WriteReal(MemoryStream* stream, double value);
void MemoryStream_WriteString(MemoryStream* stream, const char* text);

// Reads at or past the capacity give 0. An item cut short by the capacity is
// read as the bytes that remain, zero-filled, and the position stops at the capacity.
int32_t MemoryStream_ReadInt32(MemoryStream* stream);
int64_t MemoryStream_ReadInt64(MemoryStream* stream);
double MemoryStream_ReadReal(MemoryStream* stream);
// *out is a new text the caller frees, or null for an empty or negative length.
void MemoryStream_ReadString(MemoryStream* stream, char** out);
int MemoryStream_Read(MemoryStream* stream, void* out, int length);

// *out is new upper-case hexadecimal text of the bytes before the position, or null.
void MemoryStream_ToHex(MemoryStream* stream, char** out);
// Replaces the content with the bytes of the leading hexadecimal digit pairs.
void MemoryStream_FromHex(MemoryStream* stream, const char* text);

// Inflates the zlib data from the source's position on into the destination:
// 0 on success, a zlib error code otherwise.
int MemoryStream_Inflate(MemoryStream* source, MemoryStream* destination);
// Inflates the block at the source's position: a little-endian length word and
// that many bytes, or with a length word of 0 the whole source. The result is a
// new stream (MemoryStream_Free, then MemoryManager_Free), or null on failure.
MemoryStream* ZDecompressStream(MemoryStream* source);
