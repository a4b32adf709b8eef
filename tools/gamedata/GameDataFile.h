// A game data file laid out as the runner reads it: "FORM", the length, and
// the chunks in the order they were added. Strings go once into the string
// table (STRG): its entries point at a length word, every other string field
// at the text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/ChunkBody.h"

namespace lxdata {

class GameDataFile {
public:
    // Adds a chunk; its body is padded to a multiple of 4.
    GameDataFile& Add(const std::string& tag, ChunkBody body);
    // Adds a chunk of exactly these bytes (any tag, any size).
    GameDataFile& AddRaw(const std::string& tag, std::vector<uint8_t> body);
    // Places the string table here; without it, it goes after the last chunk
    // when any string is used.
    GameDataFile& AddStringTable();

    // The whole file. Throws std::runtime_error for a label that is missing
    // or defined twice.
    std::vector<uint8_t> Build() const;

private:
    struct Chunk {
        std::string tag;
        ChunkBody body;
        bool raw;
        bool strings;
    };
    std::vector<Chunk> m_chunks;
};

// Writes bytes to a file; false when it cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace lxdata
