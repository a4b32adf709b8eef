/*
 * Lays chunks out in one byte buffer, then patches the fields whose values depend on final
 * addresses. The Add calls only queue chunks in order; Build works on a copy of that queue, so it
 * can run again after more are added. It gathers the strings, generates the table, appends each
 * chunk while turning its labels into file offsets, and resolves fixups last, because one may
 * point at a later chunk.
 */
#include "tools/gamedata/GameDataFile.h"

#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

namespace lxdata {

namespace {

using Addresses = std::map<std::string, uint32_t>;

void Define(Addresses& labels, const std::string& name, uint32_t address)
{
    // emplace keeps the existing entry and returns false for a known name, so a repeated label
    // stops the build instead of silently moving an address.
    if (!labels.emplace(name, address).second)
        throw std::runtime_error("label defined twice: " + name);
}

uint32_t Lookup(const Addresses& labels, const std::string& name)
{
    const auto found = labels.find(name);
    if (found == labels.end())
        throw std::runtime_error("missing label: " + name);
    return found->second;
}

std::string StringLabel(const std::string& text)
{
    // The leading control character keeps these generated names apart from ordinary chunk labels.
    return "\x01strg:" + text;
}

// Every string the chunks use, in order of first use.
std::vector<std::string> CollectStrings(const std::vector<const ChunkBody*>& bodies)
{
    std::vector<std::string> strings;
    std::map<std::string, bool> seen;
    for (const ChunkBody* body : bodies) {
        for (const Fixup& fixup : body->fixups) {
            const bool isString = fixup.kind == Fixup::Kind::StringText || fixup.kind == Fixup::Kind::StringEntry;
            // The test order matters: text of other fixup kinds is a label name and must not enter
            // seen.
            if (isString && seen.emplace(fixup.text, true).second)
                strings.push_back(fixup.text);
        }
    }
    return strings;
}

ChunkBody BuildStringTable(const std::vector<std::string>& strings)
{
    ChunkBody body;
    body.U32(uint32_t(strings.size()));
    for (const std::string& text : strings)
        body.OffsetOf(StringLabel(text));
    for (const std::string& text : strings) {
        // The label marks the length word, which leaves out the closing zero. "score" stores 5 and
        // takes 4 + 5 + 1 = 10 bytes, padded to 12.
        body.Label(StringLabel(text)).U32(uint32_t(text.size()));
        body.Bytes(text.data(), text.size()).U8(0).Align(4);
    }
    return body;
}

uint32_t ReadWord(const std::vector<uint8_t>& file, uint32_t at)
{
    uint32_t value;
    memcpy(&value, file.data() + at, 4);
    return value;
}

void WriteWord(std::vector<uint8_t>& file, uint32_t at, uint32_t value)
{
    // Widened to 64 bits because 0xFFFFFFFE + 4 would wrap to 2 and pass the check.
    if (uint64_t(at) + 4 > file.size())
        throw std::runtime_error("fixup outside the file");
    memcpy(file.data() + at, &value, 4);
}

}  // namespace

GameDataFile& GameDataFile::Add(const std::string& tag, ChunkBody body)
{
    body.Align(4);
    m_chunks.push_back({tag, std::move(body), false, false});
    return *this;
}

GameDataFile& GameDataFile::AddRaw(const std::string& tag, std::vector<uint8_t> bytes)
{
    ChunkBody body;
    body.bytes = std::move(bytes);
    m_chunks.push_back({tag, std::move(body), true, false});
    return *this;
}

GameDataFile& GameDataFile::AddStringTable()
{
    // The body stays empty until Build, since chunks added later may still bring strings.
    m_chunks.push_back({"STRG", {}, false, true});
    return *this;
}

std::vector<uint8_t> GameDataFile::Build() const
{
    std::vector<Chunk> chunks = m_chunks;
    std::vector<const ChunkBody*> bodies;
    bool placed = false;
    for (const Chunk& chunk : chunks) {
        bodies.push_back(&chunk.body);
        placed = placed || chunk.strings;
    }
    // Must run before the push_back below, which can reallocate chunks and leave the pointers in
    // bodies dangling.
    const std::vector<std::string> strings = CollectStrings(bodies);
    if (!placed && !strings.empty())
        chunks.push_back({"STRG", {}, false, true});
    for (Chunk& chunk : chunks) {
        if (chunk.strings)
            chunk.body = BuildStringTable(strings);
    }

    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    Addresses labels;
    std::vector<uint32_t> starts;
    for (const Chunk& chunk : chunks) {
        char tag[4] = {' ', ' ', ' ', ' '};
        // A short tag keeps its trailing spaces and a long one is cut to four characters.
        memcpy(tag, chunk.tag.data(), chunk.tag.size() < 4 ? chunk.tag.size() : 4);
        file.insert(file.end(), tag, tag + 4);
        const uint32_t size = chunk.body.Size();
        file.insert(file.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
        // Taken after the tag and size, so chunk offsets count from the first body byte.
        starts.push_back(uint32_t(file.size()));
        for (const auto& [name, at] : chunk.body.labels)
            Define(labels, name, uint32_t(file.size()) + at);
        file.insert(file.end(), chunk.body.bytes.begin(), chunk.body.bytes.end());
    }
    WriteWord(file, 4, uint32_t(file.size() - 8));

    for (size_t c = 0; c < chunks.size(); ++c) {
        for (const Fixup& fixup : chunks[c].body.fixups) {
            // An empty target means an offset within the fixup's own chunk; otherwise it counts
            // from the named label, in whichever chunk that lies.
            const uint32_t at = fixup.target.empty() ? starts[c] + fixup.at : Lookup(labels, fixup.target) + fixup.at;
            switch (fixup.kind) {
            case Fixup::Kind::StringText:
                WriteWord(file, at, Lookup(labels, StringLabel(fixup.text)) + 4);
                break;
            case Fixup::Kind::StringEntry:
                WriteWord(file, at, Lookup(labels, StringLabel(fixup.text)));
                break;
            case Fixup::Kind::Label:
                WriteWord(file, at, uint32_t(int64_t(Lookup(labels, fixup.text)) + fixup.addend));
                break;
            case Fixup::Kind::Distance: {
                // Unsigned subtraction wraps when the label lies before from: a distance of -8 is
                // 0xFFFFFFF8, and a mask of 0x00FFFFFF stores 0xFFFFF8 while the word's top byte
                // stays as it was.
                const uint32_t distance = Lookup(labels, fixup.text) - Lookup(labels, fixup.from);
                WriteWord(file, at, (ReadWord(file, at) & ~fixup.mask) | (distance & fixup.mask));
                break;
            }
            }
        }
    }
    return file;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace lxdata
