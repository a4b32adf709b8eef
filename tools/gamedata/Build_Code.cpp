/*
 * Builds the list of code entries as a count, an offset table and then each entry's header
 * directly followed by its bytecode. Label positions are collected on the body along the way.
 */
#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// The new entry's bytecode follows its 20-byte header; the word at 12 counts from itself.
constexpr uint32_t kNewHeader = 20;
// In the new layout the name is at 0, the byte length at 4, the packed counts at 8, this word at
// 12 and scriptCall at 16.
constexpr uint32_t kOffsetWordAt = 12;

}  // namespace

ChunkBody BuildCode(const std::vector<CodeEntryDesc>& entries, bool newLayout)
{
    ChunkBody body;
    body.U32(uint32_t(entries.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CodeEntryDesc& entry = entries[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.Str(entry.name).U32(uint32_t(4 * entry.words.size()));
        // Locals fill the low half and argumentWord the high half, so 2 and 1 give 0x00010002. The
        // next word is 20 - 12 = 8, the distance from itself to the bytecode.
        if (newLayout)
            body.U32(uint32_t(entry.locals) | (uint32_t(entry.argumentWord) << 16))
                .U32(kNewHeader - kOffsetWordAt)
                .U32(uint32_t(entry.scriptCall));
        const uint32_t codeAt = body.Size();
        // Label indexes count words from the start of the bytecode, so index 3 lies 12 bytes after
        // codeAt.
        for (const auto& [index, label] : entry.labels)
            body.labels.emplace_back(label, codeAt + uint32_t(4 * index));
        for (uint32_t word : entry.words)
            body.U32(word);
    }
    return body;
}

}  // namespace lxdata
