// The VARI chunk and the code-locals section of FUNC: names of the game's
// variables, their ids, and the patching of the bytecode that uses them.
#include <algorithm>
#include <cstring>

#include "Files/Code/Value/RValue.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// Owned here along with the strings and name arrays inside; Variable_FreeCodeLocals releases them
// all.
CodeLocals* g_CodeLocals = nullptr;
int32_t g_CodeLocalsCount = 0;

namespace {

constexpr uint32_t kSmallestChunk = 32;
constexpr uint32_t kOldEntrySize = 12;
constexpr uint32_t kNewHeaderSize = 12;
constexpr uint32_t kNewEntrySize = 20;
// The two masks split a variable word: the top 5 bits stay as loaded and the low 27 take the id.
constexpr uint32_t kKeptBits = 0xF8000000u;
constexpr uint32_t kIdBits = 0x07FFFFFFu;

// Reads the low bits of the value as a signed number and ignores those above. With 28 bits,
// 0x0FFFFFF8 becomes 0x07FFFFF8 after the flip of the sign bit, and subtracting 0x08000000 gives
// -8.
int32_t SignExtend(uint32_t value, int bits)
{
    const uint32_t sign = 1u << (bits - 1);
    value &= (sign << 1) - 1;
    return int32_t(value ^ sign) - int32_t(sign);
}

// Each reference is an instruction word followed by the variable word, whose
// low bits give the distance to the next reference until they become the id.
void PatchReferences(int32_t id, int32_t count, uint32_t first, int distanceBits)
{
    // A reference takes 8 bytes, so a larger count is refused before the walk starts. A zero or
    // negative count patches nothing.
    if (count > 0 && uint64_t(count) > g_WadSize / 8)
        GameData_Fail("%d references of variable %d cannot fit in the file", count, id);
    // Kept in 64 bits so that a step below zero or past the 32-bit range is caught and does not
    // wrap to a valid-looking offset.
    int64_t offset = first;
    for (int32_t i = 0; i < count; ++i) {
        if (offset < 0 || offset > UINT32_MAX)
            GameData_Fail("reference of variable %d outside the file", id);
        uint8_t* word = GameData_At(uint32_t(offset), 8, "variable reference") + 4;
        // Has to be read before the id goes in, since the id overwrites the distance. Distances
        // run between instruction words: at offset 1000 with distance 24, the word at 1004 is
        // patched and the next reference is at 1024.
        const uint32_t old = GameData_ReadU32(word);
        GameData_WriteU32(word, (old & kKeptBits) | (uint32_t(id) & kIdBits));
        offset += SignExtend(old, distanceBits);
    }
}

[[noreturn]] void FailName(const char* name)
{
    Error_Print("Error on load\nUnable to find variable %s\n", name ? name : "(null)");
    GameData_Exit();
}

void LoadOldLayout(const uint8_t* chunk, uint32_t size)
{
    // Entries of 12 bytes start at once, with no header: name offset, reference count, first
    // reference. A shorter remainder at the end is ignored.
    for (uint32_t at = 0; at + kOldEntrySize <= size; at += kOldEntrySize) {
        const uint8_t* entry = chunk + at;
        const char* name = GameData_String(GameData_ReadU32(entry), "variable name");
        const int32_t id = name ? Variable_GlobalNameToId(name) : -1;
        if (id < 0)
            FailName(name);
        PatchReferences(id, GameData_ReadS32(entry + 4), GameData_ReadU32(entry + 8), 29);
    }
}

void LoadNewLayout(const uint8_t* chunk, uint32_t size)
{
    // Rounded up, so a partial last entry counts too: a size of 60 leaves 48 bytes after the
    // header and gives 3. The subtraction relies on the minimum size that VARI_Load checks.
    const uint32_t entrySpace = (size - kNewHeaderSize + kNewEntrySize - 1) / kNewEntrySize;
    // Every variable the code names has an entry, so larger counts name
    // nothing: what they size (name tables, slots, each call's locals) is
    // bounded by the entries.
    const uint32_t globals = std::min(GameData_ReadU32(chunk), entrySpace);
    const uint32_t instances = std::min(GameData_ReadU32(chunk + 4), entrySpace);
    const uint32_t maxLocals = std::min(GameData_ReadU32(chunk + 8), entrySpace);
    // The tables are set up before the loop below turns the first name into an id.
    Variable_InitNameTables(int32_t(globals), int32_t(entrySpace), int32_t(maxLocals));
    g_VarGlobalCount = int32_t(globals);
    g_VarInstanceCount = instances ? int32_t(instances) : 2;
    g_VarMaxLocals = int32_t(maxLocals);
    for (uint32_t at = kNewHeaderSize; at + kNewEntrySize <= size; at += kNewEntrySize) {
        const uint8_t* entry = chunk + at;
        const uint32_t nameOffset = GameData_ReadU32(entry);
        // A zero name offset ends the list early, so padding behind the last entry is not taken
        // for a variable.
        if (nameOffset == 0)
            return;
        const char* name = GameData_String(nameOffset, "variable name");
        const int32_t id = Variable_InstanceNameToId(name, 0);
        if (id < 0)
            FailName(name);
        PatchReferences(id, GameData_ReadS32(entry + 12), GameData_ReadU32(entry + 16), 28);
    }
}

// Returns a copy the caller owns, or null when there is no text.
char* CopyText(uint32_t offset, const char* what)
{
    const char* text = GameData_String(offset, what);
    return text ? String_Duplicate(text) : nullptr;
}

}  // namespace

bool VARI_Load(const uint8_t* chunk, uint32_t size, uint8_t*)
{
    if (size < kSmallestChunk) {
        // Even without usable entries the name tables are set up, empty; the false result tells
        // the caller that no variables were loaded.
        Variable_InitNameTables(0, 0, 0);
        return false;
    }
    if (g_GameHeader.newCodeFormat)
        LoadNewLayout(chunk, size);
    else
        LoadOldLayout(chunk, size);
    return true;
}

void Variable_LoadCodeLocals(const uint8_t* section, const uint8_t* chunkEnd)
{
    // Drops the result of an earlier load, since the code below appends from a count of zero.
    Variable_FreeCodeLocals();
    if (section + 4 > chunkEnd)
        GameData_Fail("the code-locals count lies past the end of the chunk");
    const uint32_t count = GameData_ReadU32(section);
    // An entry is at least 8 bytes long, which bounds the count before it sizes the allocation.
    if (count > uint64_t(chunkEnd - section) / 8)
        GameData_Fail("%u code-locals entries cannot fit in the chunk", count);
    // The extra element keeps the request above zero bytes when there are no entries, and the
    // 64-bit arithmetic keeps the size from overflowing.
    g_CodeLocals = static_cast<CodeLocals*>(LX_ALLOC(sizeof(CodeLocals) * (uint64_t(count) + 1), true));
    const uint8_t* at = section + 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 8 > chunkEnd)
            GameData_Fail("code-locals entry %u past the end of the chunk", i);
        const uint32_t locals = GameData_ReadU32(at);
        // An entry is a local count and a code name offset, followed by 8 bytes per local. Two
        // locals make it 8 + 16 = 24 bytes long, and all of that has to lie within the chunk.
        if (locals > uint64_t(chunkEnd - at - 8) / 8)
            GameData_Fail("%u locals of code-locals entry %u past the end of the chunk", locals, i);
        CodeLocals& record = g_CodeLocals[g_CodeLocalsCount++];
        record.codeName = CopyText(GameData_ReadU32(at + 4), "code name");
        record.names = static_cast<char**>(LX_ALLOC(sizeof(char*) * (uint64_t(locals) + 1), true));
        at += 8;
        // Just the second half of each pair, the name offset, is used. The count grows with each
        // stored name, so it covers exactly the filled part of the array.
        for (uint32_t l = 0; l < locals; ++l, at += 8)
            record.names[record.count++] = CopyText(GameData_ReadU32(at + 4), "local name");
    }
}

// Works from the inside out: names, then each record's array and code name, then the records. The
// reset at the end makes a second call do nothing harmful, which the loader relies on when nothing
// was loaded before.
void Variable_FreeCodeLocals()
{
    for (int32_t i = 0; i < g_CodeLocalsCount; ++i) {
        CodeLocals& record = g_CodeLocals[i];
        for (int32_t l = 0; l < record.count; ++l)
            MemoryManager_Free(record.names[l]);
        MemoryManager_Free(record.names);
        MemoryManager_Free(record.codeName);
    }
    MemoryManager_Free(g_CodeLocals);
    g_CodeLocals = nullptr;
    g_CodeLocalsCount = 0;
}
