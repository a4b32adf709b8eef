// Walking the chunks of a container: "FORM", the length, then tagged chunks
// to the end of the file.
#pragma once

#include <cstdint>
#include <cstring>

struct ChunkHeader {
    char tag[5];  // printable: other bytes show as '?'
    uint32_t tagValue;  // the tag's four bytes as a word
    uint8_t* body;
    uint32_t size;
};

// True when the size equals the container's length word + 8.
bool Chunk_SizeMatches(const uint8_t* data, uint32_t size);
// The tags of the game header chunk: "GEN7", "GEN8" and "GENL".
bool Chunk_IsGameHeader(const char* tag);
// Calls visit(chunk) for every chunk in file order; a chunk that runs past
// the end of the file fails the load.
template <typename Visit>
void Chunk_Walk(uint8_t* data, uint32_t size, Visit visit);

void Chunk_ReadHeader(uint8_t* data, uint32_t size, uint32_t at, ChunkHeader* chunk);
// Makes the chunk's tag the one named in messages of a corrupt file.
void Chunk_SetCurrent(const char* tag);

template <typename Visit>
void Chunk_Walk(uint8_t* data, uint32_t size, Visit visit)
{
    for (uint32_t at = 8; at < size;) {
        ChunkHeader chunk;
        Chunk_ReadHeader(data, size, at, &chunk);
        Chunk_SetCurrent(chunk.tag);
        visit(chunk);
        at += 8 + chunk.size;
    }
    Chunk_SetCurrent("");
}
