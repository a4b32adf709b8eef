// Small, valid game data files for tests, fuzz seeds and the tool.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lxdata {

// GEN8, OPTN and the string table.
std::vector<uint8_t> MinimalGame();
// Every chunk the loader reads itself, in the new code format: bytecode with
// variable and function references, scripts, global and game-end code,
// features, languages, tags, texture pages, textures and fonts.
std::vector<uint8_t> ScriptedGame();
// The old code format: old opcodes, old VARI and FUNC records, old OPTN.
std::vector<uint8_t> OldBytecodeGame();
// Objects with parents and events, and a version-2 room with views,
// placed instances and a layer of every kind.
std::vector<uint8_t> WorldGame();
// Backgrounds and tile sets: a tile set, a plain image, a first-version
// record and an empty slot, and a room whose tilemap layer uses the tile set.
std::vector<uint8_t> BackgroundsGame();
// Paths: smooth and open at precision 9, closed and straight, an empty slot
// and a path without points.
std::vector<uint8_t> PathsGame();
// Animation curves: a named smooth curve, and a nameless one with a linear
// and a bezier channel.
std::vector<uint8_t> AnimCurvesGame();
// Sequences: every track kind with tags, a link, curves, children and
// keyframes, messages, moments and event functions, an entry without a
// record, and a sprite with a sequence of its own.
std::vector<uint8_t> SequencesGame();
// The fuzz harness's seed corpus: (file name, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> FuzzSeeds();
// The vector payload fuzz harness's seed corpus: (file name, bytes).
std::vector<std::pair<std::string, std::vector<uint8_t>>> VectorFuzzSeeds();

}  // namespace lxdata
