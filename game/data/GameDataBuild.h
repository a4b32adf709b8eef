// The Data Generator's game data file, written from the description in this
// folder: the objects and their events, the room, the scripts, the sprites
// drawn by the writer and font 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zandrel {

// The whole file. fontPath is the TrueType face of the labels and of font 0.
// Throws std::runtime_error when the face cannot be used.
std::vector<uint8_t> GameData_Build(const std::string& fontPath);

}  // namespace zandrel
