// Sounds (SOND), their data (AUDO, in the game data file and in the audio
// group files) and the audio groups (AGRP).
#include <cstring>

#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// The chunk body follows four 4-byte words: the FORM tag and its size, then the AUDO tag and its
// size.
constexpr uint32_t kGroupFileChunkAt = 16;

// The AUDO body; with a base, the offsets are written as base + position
// instead of as absolute offsets of the game data file.
ChunkBody WriteAudio(const std::vector<AudioEntry>& entries, const std::optional<uint32_t>& base)
{
    ChunkBody body;
    body.U32(uint32_t(entries.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        // Padding has to come before the slot is filled, or the offset would point at the padding
        // instead of the entry's length word.
        body.Align(4);
        const uint32_t slot = tableAt + uint32_t(4 * i);
        // With base 16 and a single entry, the table is at 4 and the entry at 8, so the slot holds
        // 24, its position in the group file.
        if (base)
            body.PatchU32(slot, *base + body.Size());
        else
            body.PatchHere(slot, body.Size());
        body.U32(uint32_t(entries[i]->size())).Bytes(entries[i]->data(), entries[i]->size());
    }
    // The closing padding belongs to the body, so both sizes in BuildAudioGroupFile count it.
    body.Align(4);
    return body;
}

}  // namespace

// Sound records have a fixed set of fields and name their data by group and audioIndex, not by an
// offset into AUDO. A missing sound keeps a zero slot, so later sounds keep their indexes.
ChunkBody BuildSounds(const std::vector<std::optional<SoundDesc>>& sounds)
{
    ChunkBody body;
    body.U32(uint32_t(sounds.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i])
            continue;
        const SoundDesc& sound = *sounds[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.Str(sound.name).S32(sound.kind).U32(0).Str(sound.fileName).U32(0).F32(sound.volume).U32(0);
        body.S32(sound.group).U32(sound.audioIndex);
    }
    return body;
}

// Passing no base makes WriteAudio register each slot through PatchHere, as absolute offsets of
// the game data file.
ChunkBody BuildAudio(const std::vector<AudioEntry>& entries)
{
    return WriteAudio(entries, std::nullopt);
}

// Each name gets a record, even an empty one, so no slot stays zero here.
ChunkBody BuildAudioGroups(const std::vector<std::string>& names)
{
    ChunkBody body;
    body.U32(uint32_t(names.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.Str(names[i]);
    }
    return body;
}

std::vector<uint8_t> BuildAudioGroupFile(const std::vector<AudioEntry>& entries)
{
    const ChunkBody chunk = WriteAudio(entries, kGroupFileChunkAt);
    std::vector<uint8_t> file(kGroupFileChunkAt + chunk.bytes.size());
    memcpy(file.data(), "FORM", 4);
    // The FORM size leaves out its own tag and size word but counts the 8 bytes of the AUDO
    // header. A 20-byte body gives 28 here and a file of 36 bytes.
    const uint32_t formSize = chunk.Size() + 8;
    memcpy(file.data() + 4, &formSize, 4);
    memcpy(file.data() + 8, "AUDO", 4);
    const uint32_t size = chunk.Size();
    memcpy(file.data() + 12, &size, 4);
    if (!chunk.bytes.empty())
        memcpy(file.data() + kGroupFileChunkAt, chunk.bytes.data(), chunk.bytes.size());
    return file;
}

}  // namespace lxdata
