/*
 * Decodes and checks the chunk headers that Chunk_Walk steps through: each header is read and
 * bounds-checked, its tag becomes the current one, and the visitor gets a body that points into
 * the caller's buffer.
 */
#include "Files/Runner/ChunkWalk.h"

#include <cstdio>

#include "Lumbrix/GameData.h"

bool Chunk_SizeMatches(const uint8_t* data, uint32_t size)
{
    // Summed in 64 bits, so a huge length word cannot wrap round to a match; a 108-byte file must
    // hold 100 here.
    return size >= 8 && uint64_t(GameData_ReadU32(data + 4)) + 8 == size;
}

bool Chunk_IsGameHeader(const char* tag)
{
    return strcmp(tag, "GEN7") == 0 || strcmp(tag, "GEN8") == 0 || strcmp(tag, "GENL") == 0;
}

void Chunk_ReadHeader(uint8_t* data, uint32_t size, uint32_t at, ChunkHeader* chunk)
{
    if (uint64_t(at) + 8 > size)
        GameData_Fail("a chunk header at %u runs past the end of the file", at);
    memcpy(chunk->tag, data + at, 4);
    // Keeps the raw bytes, since the loop below may replace some in the text.
    chunk->tagValue = GameData_ReadU32(data + at);
    chunk->tag[4] = '\0';
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(chunk->tag[i]);
        if (c < 0x20 || c > 0x7E)
            chunk->tag[i] = '?';
    }
    chunk->size = GameData_ReadU32(data + at + 4);
    chunk->body = data + at + 8;
    if (uint64_t(at) + 8 + chunk->size > size) {
        Chunk_SetCurrent(chunk->tag);
        GameData_Fail("the chunk of %u bytes at %u runs past the end of the file", chunk->size, at);
    }
}

void Chunk_SetCurrent(const char* tag)
{
    snprintf(g_GameDataChunkTag, sizeof(g_GameDataChunkTag), "%s", tag);
}
