// The bytes of one chunk body with the references that can only be written
// once the whole file is laid out: absolute offsets of strings and of
// labelled places, and distances between labelled places.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lxdata {

struct Fixup {
    enum class Kind { StringText, StringEntry, Label, Distance };
    Kind kind;
    std::string target;  // the labelled place written to; empty: this body at `at`
    uint32_t at;  // offset in this body, or added to the target label
    std::string text;  // the string, or the label whose address is written
    std::string from;  // Distance: the label the distance is counted from
    uint32_t mask;  // Distance: the bits replaced in the word
    int64_t addend;  // added to a label's address
};

class ChunkBody {
public:
    uint32_t Size() const { return uint32_t(bytes.size()); }

    ChunkBody& U8(uint8_t value);
    ChunkBody& U16(uint16_t value);
    ChunkBody& U32(uint32_t value);
    ChunkBody& S32(int32_t value) { return U32(uint32_t(value)); }
    ChunkBody& U64(uint64_t value);
    ChunkBody& F32(float value);
    ChunkBody& Bytes(const void* data, size_t size);
    ChunkBody& Zeros(size_t count);
    // Pads with zeros to a multiple of the alignment.
    ChunkBody& Align(uint32_t alignment);

    // The absolute offset of the text of a string of the file's string table.
    ChunkBody& Str(const std::string& text);
    // Str for a text, 0 for none.
    ChunkBody& OptStr(const std::string* text) { return text ? Str(*text) : U32(0); }
    // The absolute offset of a string table entry (its length word).
    ChunkBody& StrEntry(const std::string& text);
    // Names the current position; labels are global to the file.
    ChunkBody& Label(const std::string& name);
    // The absolute offset of a label (plus addend).
    ChunkBody& OffsetOf(const std::string& label, int64_t addend = 0);
    // The absolute offset of a position in this body.
    ChunkBody& Here(uint32_t position);
    // Writes, at an earlier place of this body, the absolute offset of a position in it.
    void PatchHere(uint32_t at, uint32_t position);
    // Replaces the masked bits of the word at target + at with
    // address(to) - address(from).
    void WriteDistance(const std::string& target, uint32_t at, const std::string& from, const std::string& to,
                       uint32_t mask);
    void PatchU32(uint32_t at, uint32_t value);

    std::vector<uint8_t> bytes;
    std::vector<Fixup> fixups;
    std::vector<std::pair<std::string, uint32_t>> labels;
};

}  // namespace lxdata
