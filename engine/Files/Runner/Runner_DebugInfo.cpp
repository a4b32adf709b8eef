// The debug-information file beside the game file: where each code object's
// debug record lies, and the script and instance records.
#include <cstring>
#include <string>

#include "Files/IO/Files/LoadSave.h"
#include "Files/Runner/Runner_Data.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Owns data alone. The other pointers lead into that buffer, so they are valid only as long as it
// is and are cleared together with it.
struct DebugInfo {
    uint8_t* data;
    uint32_t size;
    const uint8_t* entryIndexes;  // DBGI: entry index per code index
    uint32_t codeCount;
    const uint8_t* recordOffsets;  // DBGI: offsets of the debug records
    uint32_t recordCount;
    const uint8_t* scripts;  // SCPT: the script debug records
    const uint8_t* instances;  // INST: the instance debug records
    uint32_t instanceCount;
};

DebugInfo g_Debug;

uint32_t RunnerDebugInfo_Word(const uint8_t* p)
{
    return GameData_ReadU32(p);
}

// Keeps the tables of one chunk; false when they do not fit in it.
bool ReadChunk(const char* tag, const uint8_t* body, uint32_t size)
{
    // The DBGI body is a code count, that many indexes, a record count and that many offsets. With
    // 3 codes and 2 records it needs 7 words: the indexes start at byte 4, the record count lies
    // at byte 16 and the offsets start at byte 20.
    const uint64_t words = size / 4;
    if (strcmp(tag, "DBGI") == 0) {
        if (words < 1 || RunnerDebugInfo_Word(body) > words - 1)
            return false;
        const uint32_t codeCount = RunnerDebugInfo_Word(body);
        // The first half proves that the record count itself lies inside the chunk, so it must be
        // tested before the second half reads it.
        if (words < 2 + uint64_t(codeCount) ||
            RunnerDebugInfo_Word(body + 4 + 4 * uint64_t(codeCount)) > words - 2 - codeCount)
            return false;
        g_Debug.entryIndexes = body + 4;
        g_Debug.codeCount = codeCount;
        g_Debug.recordCount = RunnerDebugInfo_Word(body + 4 + 4 * uint64_t(codeCount));
        g_Debug.recordOffsets = body + 8 + 4 * uint64_t(codeCount);
    } else if (strcmp(tag, "SCPT") == 0) {
        if (words < 1)
            return false;
        g_Debug.scripts = body + 4;
    } else if (strcmp(tag, "INST") == 0) {
        if (words < 1)
            return false;
        g_Debug.instances = body + 4;
        g_Debug.instanceCount = RunnerDebugInfo_Word(body);
    }
    // Chunks with other tags are accepted and passed over.
    return true;
}

// Starts behind the eight bytes of container header. The position has 64 bits, so adding a chunk
// size near 4 GB cannot wrap it back into the file.
bool WalkChunks()
{
    for (uint64_t at = 8; at < g_Debug.size;) {
        if (at + 8 > g_Debug.size)
            return false;
        char tag[5] = {};
        memcpy(tag, g_Debug.data + at, 4);
        const uint32_t size = RunnerDebugInfo_Word(g_Debug.data + at + 4);
        if (at + 8 + size > g_Debug.size)
            return false;
        g_pDebugConsole->Output("Process Chunk: %s   %d\n", tag, int32_t(size));
        if (!ReadChunk(tag, g_Debug.data + at + 8, size))
            return false;
        at += 8 + uint64_t(size);
    }
    return true;
}

}  // namespace

void DebugInfo_LoadBeside(const char* gamePath)
{
    // Dropped before the search, so a game without a debug file does not keep the previous game's
    // records.
    DebugInfo_Free();
    std::string path = gamePath;
    const size_t dot = path.rfind('.');
    // The last extension is replaced: data.win gives data.vxdebug.
    path = (dot == std::string::npos ? path : path.substr(0, dot)) + ".vxdebug";
    int32_t length = 0;
    uint8_t* data = LoadSave_ReadWholeFile(path.c_str(), &length);
    if (!data)
        return;
    const auto size = uint32_t(length);
    g_Debug.data = data;
    g_Debug.size = size;
    // On a size mismatch no table is set, so DebugInfo_FindCode returns null for every index while
    // DebugInfo_Bytes still gives out the file.
    if (size < 8 || uint64_t(RunnerDebugInfo_Word(data + 4)) + 8 != size)
        return;
    if (!WalkChunks()) {
        g_pErrorConsole->Output("Ignoring the corrupt debug file %s\n", path.c_str());
        // Chunks before the bad one may already have set their tables, so everything is dropped
        // together.
        DebugInfo_Free();
    }
}

// Goes in two steps, from code index to entry index to record offset, and the offset counts from
// the start of the file. Each value is checked before it is used as an index. With no file loaded
// codeCount is 0, so the first test already gives null.
const uint8_t* DebugInfo_FindCode(int32_t codeIndex)
{
    if (codeIndex < 0 || uint32_t(codeIndex) >= g_Debug.codeCount)
        return nullptr;
    const uint32_t entry = RunnerDebugInfo_Word(g_Debug.entryIndexes + 4 * uint64_t(codeIndex));
    if (entry >= g_Debug.recordCount)
        return nullptr;
    const uint32_t offset = RunnerDebugInfo_Word(g_Debug.recordOffsets + 4 * uint64_t(entry));
    // Offset 0 stands for a code object without a record.
    if (offset == 0 || offset >= g_Debug.size)
        return nullptr;
    return g_Debug.data + offset;
}

const uint8_t* DebugInfo_Bytes(uint32_t* size)
{
    *size = g_Debug.size;
    return g_Debug.data;
}

void DebugInfo_Free()
{
    MemoryManager_Free(g_Debug.data);
    g_Debug = DebugInfo{};
}
