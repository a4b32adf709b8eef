/*
 * Collects the bytes of a chunk together with the fixups and labels that are resolved later. Calls
 * that refer to a string or place add a fixup for the current position and a zero word to hold it,
 * so sizes and positions are final before any address is known. The writers return the body
 * itself, so calls can be chained.
 */
#include "tools/gamedata/ChunkBody.h"

#include <cstring>

namespace lxdata {

ChunkBody& ChunkBody::U8(uint8_t value)
{
    bytes.push_back(value);
    return *this;
}

ChunkBody& ChunkBody::U16(uint16_t value)
{
    // Copies the value as it lies in memory, so the byte order is that of the machine.
    return Bytes(&value, 2);
}

ChunkBody& ChunkBody::U32(uint32_t value)
{
    return Bytes(&value, 4);
}

ChunkBody& ChunkBody::U64(uint64_t value)
{
    return Bytes(&value, 8);
}

ChunkBody& ChunkBody::F32(float value)
{
    return Bytes(&value, 4);
}

// The data must not lie in this body's own bytes, since the vector may move them while it grows.
ChunkBody& ChunkBody::Bytes(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
}

ChunkBody& ChunkBody::Zeros(size_t count)
{
    bytes.resize(bytes.size() + count, 0);
    return *this;
}

ChunkBody& ChunkBody::Align(uint32_t alignment)
{
    // Counts from the start of this body, not of the file. An alignment of 0 is not allowed, as it
    // would divide by zero.
    while (bytes.size() % alignment)
        bytes.push_back(0);
    return *this;
}

ChunkBody& ChunkBody::Str(const std::string& text)
{
    // The position has to be recorded before the zero word is added, or the fixup would point past
    // it.
    fixups.push_back({Fixup::Kind::StringText, {}, Size(), text, {}, 0, 0});
    return U32(0);
}

ChunkBody& ChunkBody::StrEntry(const std::string& text)
{
    fixups.push_back({Fixup::Kind::StringEntry, {}, Size(), text, {}, 0, 0});
    return U32(0);
}

ChunkBody& ChunkBody::Label(const std::string& name)
{
    labels.emplace_back(name, Size());
    return *this;
}

ChunkBody& ChunkBody::OffsetOf(const std::string& label, int64_t addend)
{
    fixups.push_back({Fixup::Kind::Label, {}, Size(), label, {}, 0, addend});
    return U32(0);
}

ChunkBody& ChunkBody::Here(uint32_t position)
{
    const uint32_t at = Size();
    U32(0);
    PatchHere(at, position);
    return *this;
}

void ChunkBody::PatchHere(uint32_t at, uint32_t position)
{
    // Shared by all bodies, because labels are global to the file and a counter for each body
    // would repeat names. The leading control character keeps them apart from ordinary labels.
    static uint64_t s_next = 0;
    const std::string label = "\x01here:" + std::to_string(s_next++);
    labels.emplace_back(label, position);
    fixups.push_back({Fixup::Kind::Label, {}, at, label, {}, 0, 0});
}

void ChunkBody::WriteDistance(const std::string& target, uint32_t at, const std::string& from, const std::string& to,
                              uint32_t mask)
{
    // The label counted to goes in the text field and the one counted from in the from field.
    // Unlike the other fixups, this one writes relative to a label, which may be in another chunk.
    fixups.push_back({Fixup::Kind::Distance, target, at, to, from, mask, 0});
}

void ChunkBody::PatchU32(uint32_t at, uint32_t value)
{
    // Takes effect at once, without a fixup; the four bytes must already have been written.
    memcpy(bytes.data() + at, &value, 4);
}

}  // namespace lxdata
