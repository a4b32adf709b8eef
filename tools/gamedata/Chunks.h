// What each chunk holds, and the builder that writes its body. A new chunk
// gets a description here and a Build function in a file of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/gamedata/ChunkBody.h"

namespace lxdata {

// GEN8, laid out by format version: fields a version does not have are not written.
struct GameHeaderDesc {
    uint8_t debug = 1;
    uint8_t formatVersion = 17;
    std::optional<std::string> configName;
    int32_t lastInstanceId = 100000;
    int32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifier{};
    std::optional<std::string> gameName = "Game";
    int32_t majorVersion = 2;
    int32_t windowWidth = 640;
    int32_t windowHeight = 480;
    uint32_t flags = 0;
    std::array<uint8_t, 28> kept72{};
    std::optional<std::string> displayName;
    uint64_t kept104 = 0;
    uint64_t featureFlags = 0;
    std::vector<int32_t> roomOrder = {0};
    float gameSpeed = 60.0f;
};
ChunkBody BuildGameHeader(const GameHeaderDesc& desc);

// OPTN. The flags are the settings by their bit in the new layout; the old
// layout writes each bit as a word of its own.
struct OptionsDesc {
    bool newLayout = true;
    int32_t layoutVersion = 2;
    uint64_t flags = 0x20057E10;
    int32_t firstValue = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    std::optional<std::string> storedString;
    uint32_t fourthValue = 255;
    std::vector<std::pair<std::string, std::string>> constants;
};
ChunkBody BuildOptions(const OptionsDesc& desc);

// Bytecode of one code entry; labels name instruction words so that VARI and
// FUNC can chain their references through them.
struct CodeEntryDesc {
    std::string name;
    std::vector<uint32_t> words;
    std::vector<std::pair<size_t, std::string>> labels;  // word index, label
};
// CODE: the old layout (bytecode at byte 8 of the entry) or the new one
// (a self-relative offset at byte 12).
ChunkBody BuildCode(const std::vector<CodeEntryDesc>& entries, bool newLayout);

// VARI: each variable's references are labels of instruction words; the
// variable word follows each one and carries the distance to the next. An
// empty name is written as offset 0, which ends the new layout's list.
struct VariableDesc {
    std::string name;
    int32_t instanceType = -1;
    int32_t number = 0;
    std::vector<std::string> references;
    std::optional<int32_t> referenceCount;  // written in place of the real count
};
struct VariablesDesc {
    bool newLayout = true;
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;
    uint32_t maxLocals = 0;
    std::vector<VariableDesc> variables;
};
ChunkBody BuildVariables(const VariablesDesc& desc);

// FUNC: each function's call sites are labels of instruction words; the
// argument word (at the label, or 4 bytes after it in the old layout)
// carries the distance to the next one.
struct FunctionDesc {
    std::string name;
    std::vector<std::string> occurrences;
    std::optional<uint32_t> firstOccurrence;  // written in place of the first label's offset
    std::optional<int32_t> occurrenceCount;
};
struct CodeLocalsDesc {
    std::string codeName;
    std::vector<std::string> locals;
};
struct FunctionsDesc {
    bool newLayout = true;
    std::vector<FunctionDesc> functions;
    std::vector<CodeLocalsDesc> codeLocals;
};
ChunkBody BuildFunctions(const FunctionsDesc& desc);

// SCPT: an empty name leaves the slot empty.
struct ScriptDesc {
    std::string name;
    int32_t codeIndex = 0;
    bool constructor = false;
};
ChunkBody BuildScripts(const std::vector<ScriptDesc>& scripts);

// GLOB and LXEN: code indexes; FEAT: names.
ChunkBody BuildCodeIndexList(const std::vector<int32_t>& indexes);
ChunkBody BuildFeatures(const std::vector<std::string>& names);

struct LanguageDesc {
    std::string name;
    std::string region;
    std::vector<std::string> texts;
};
struct LanguagesDesc {
    std::vector<std::string> keys;
    std::vector<LanguageDesc> languages;
};
ChunkBody BuildLanguages(const LanguagesDesc& desc);

struct TaggedAssetDesc {
    int32_t key;  // (asset type << 24) | index
    std::vector<std::string> tags;
};
struct TagsDesc {
    uint32_t version = 1;
    std::vector<std::string> tags;
    std::vector<TaggedAssetDesc> assets;
};
ChunkBody BuildTags(const TagsDesc& desc);

// TPAG: texture page entries, each with a label other chunks can point at.
struct TexturePageEntryDesc {
    std::string label;
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0, cropWidth = 0, cropHeight = 0;
    int16_t originalWidth = 0, originalHeight = 0;
    int16_t texture = 0;  // the texture record's number in TXTR
};
ChunkBody BuildTexturePages(const std::vector<TexturePageEntryDesc>& entries);

// TXTR: texture records with their image blobs.
struct TextureDesc {
    uint32_t flags = 0;
    uint32_t value = 0;
    std::vector<uint8_t> image;
};
ChunkBody BuildTextures(const std::vector<TextureDesc>& textures);
// A "RAW " image blob of 32-bit pixels (R, G, B, A bytes).
std::vector<uint8_t> RawImage(uint32_t width, uint32_t height, uint32_t rgba);

// The ".vxdebug" file: where each code object's debug record lies.
struct DebugFileDesc {
    std::vector<uint32_t> entryIndexes;               // per code index
    std::vector<std::vector<uint8_t>> records;        // an empty record is offset 0
    std::vector<uint8_t> scripts;                     // after the SCPT count
    uint32_t scriptCount = 0;
    std::vector<uint8_t> instances;                   // after the INST count
    uint32_t instanceCount = 0;
};
std::vector<uint8_t> BuildDebugFile(const DebugFileDesc& desc);

}  // namespace lxdata
