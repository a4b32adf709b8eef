/*
 * Keeps the high score table in memory and stores it as a small binary file. HighScore_Add inserts
 * by value, highest first, and marks the table as changed, which HighScore_Save needs before it
 * writes anything. Each entry owns a heap copy of its name. HighScore_Free saves first and then
 * releases the names.
 */
#include "Files/Run/Run_Score.h"

#include <cstring>

#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kFileName = "hiscore.dat";
constexpr uint8_t kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr uint8_t kPadding = 0xF0;
constexpr const char* kDefaultName = "<nobody>";

struct HighScoreEntry {
    char* name;
    int32_t value;
};

HighScoreEntry g_Entries[HIGHSCORE_ENTRIES];
bool g_Changed = false;

// Takes an explicit length because names decoded from the file have no terminator.
char* CopyText(const char* text, size_t length)
{
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Takes ownership of name and frees the old one, so the two must not be the same pointer.
void SetEntry(HighScoreEntry& entry, char* name, int32_t value)
{
    MemoryManager_Free(entry.name);
    entry.name = name;
    entry.value = value;
}

uint32_t ReadU32(const uint8_t* p)
{
    uint32_t value;
    memcpy(&value, p, 4);
    return value;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint32_t Padded(uint32_t length)
{
    return (length + 3) & ~3u;
}

// A name cut to the longest length the reader takes, at a character's start.
uint32_t StoredLength(const char* name)
{
    if (!name)
        return 0;
    uint32_t length = uint32_t(strlen(name));
    if (length <= HIGHSCORE_MAX_NAME)
        return length;
    length = HIGHSCORE_MAX_NAME;
    // A byte of the form 10xxxxxx continues a UTF-8 character. While the first byte to be dropped
    // is one, the cut would split a character, so it moves back.
    while (length > 0 && (uint8_t(name[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

}  // namespace

void HighScore_Init()
{
    HighScore_Clear();
}

void HighScore_Clear()
{
    for (HighScoreEntry& entry : g_Entries)
        SetEntry(entry, CopyText(kDefaultName, strlen(kDefaultName)), 0);
}

void HighScore_Add(const char* name, int32_t value)
{
    int32_t at = 0;
    // Equal values keep their place: with 50, 30, 30, 10 a new 30 goes in at index 3.
    while (at < HIGHSCORE_ENTRIES && g_Entries[at].value >= value)
        ++at;
    if (at == HIGHSCORE_ENTRIES)
        return;
    MemoryManager_Free(g_Entries[HIGHSCORE_ENTRIES - 1].name);
    // The shift moves the name pointers without copying the text. Afterwards the slot at the
    // insertion point shares its name with the next one, so it is overwritten directly: SetEntry
    // would free a name still in use.
    for (int32_t i = HIGHSCORE_ENTRIES - 1; i > at; --i)
        g_Entries[i] = g_Entries[i - 1];
    const char* text = name ? name : "";
    g_Entries[at] = {CopyText(text, strlen(text)), value};
    g_Changed = true;
}

const char* HighScore_GetName(int32_t position)
{
    if (position < 1 || position > HIGHSCORE_ENTRIES)
        return "";
    const char* name = g_Entries[position - 1].name;
    return name ? name : "";
}

int32_t HighScore_GetValue(int32_t position)
{
    if (position < 1 || position > HIGHSCORE_ENTRIES)
        return 0;
    return g_Entries[position - 1].value;
}

std::vector<uint8_t> HighScore_Encode()
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    // Holds the place of the total size, filled in once the length is known.
    PutU32(out, 0);
    for (const HighScoreEntry& entry : g_Entries) {
        const uint32_t length = StoredLength(entry.name);
        // A five-byte name makes an entry of 4 + 8 + 4 = 16 bytes.
        PutU32(out, length);
        out.insert(out.end(), entry.name, entry.name + length);
        out.insert(out.end(), Padded(length) - length, kPadding);
        PutU32(out, entry.name ? uint32_t(entry.value) : 0);
    }
    const uint32_t total = uint32_t(out.size());
    memcpy(out.data() + 4, &total, 4);
    return out;
}

void HighScore_Decode(const uint8_t* bytes, uint32_t size)
{
    if (size < 8 || memcmp(bytes, kMagic, 4) != 0 || size < ReadU32(bytes + 4))
        return;
    // 64 bits wide, so the sums in the range checks can't wrap.
    uint64_t at = 8;
    for (HighScoreEntry& entry : g_Entries) {
        if (at + 4 > size)
            return;
        const uint32_t length = ReadU32(bytes + at);
        // An entry that doesn't fit ends the reading. Those before it are already replaced, the
        // rest keep their contents.
        if (length > HIGHSCORE_MAX_NAME || at + 4 + Padded(length) + 4 > size)
            return;
        const char* name = reinterpret_cast<const char*>(bytes + at + 4);
        at += 4 + Padded(length);
        // A length of 0 is an empty name: its value is the entry's own.
        SetEntry(entry, CopyText(name, length), int32_t(ReadU32(bytes + at)));
        at += 4;
    }
}

void HighScore_Load()
{
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(kFileName, &size);
    if (bytes)
        HighScore_Decode(bytes, uint32_t(size));
    MemoryManager_Free(bytes);
    g_Changed = false;
}

void HighScore_Save()
{
    if (!g_Changed)
        return;
    const std::vector<uint8_t> bytes = HighScore_Encode();
    LoadSave_WriteFile(kFileName, bytes.data(), int32_t(bytes.size()));
    g_Changed = false;
}

void HighScore_Free()
{
    HighScore_Save();
    for (HighScoreEntry& entry : g_Entries)
        SetEntry(entry, nullptr, 0);
}
