/*
 * Decodes a program record of the game file into a ShaderProgram: a header of counts and offsets,
 * four tables and the bytecode. ShaderProgram_Parse reads the counts first, as each table reader
 * needs its own to check the table's range before touching it. Tables and bytecode are heap copies
 * released by ShaderProgram_Free, while names point into the loaded file and last only as long as
 * it does. Any failure undoes the whole parse, so callers get a full program or an empty one.
 */
#include "Files/Shader/Shader_Program.h"

#include <cstring>

#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kProgramHeaderBytes = 52;
constexpr uint32_t kProgramBufferEntryBytes = 20;
constexpr uint32_t kProgramConstantEntryBytes = 32;
constexpr uint32_t kProgramSamplerEntryBytes = 12;
constexpr uint32_t kProgramInputEntryBytes = 20;

bool ProgramInFile(uint64_t offset, uint64_t length)
{
    // Subtracting after the first test avoids an overflowing sum. In a file of 1000 bytes, offset
    // 990 with length 10 passes and with length 11 fails.
    return g_pWadData && offset <= g_WadSize && length <= g_WadSize - offset;
}

// Does no range check: the caller must already have passed the four bytes through ProgramInFile.
uint32_t ProgramWord(uint64_t offset)
{
    return GameData_ReadU32(g_pWadData + offset);
}

// The names of one record: texts of the file, found from their offsets. Every
// offset below `ended` has a NUL after it inside the file, so that however
// many entries name texts, each byte of the file is searched at most once.
struct ProgramNames {
    // File offset of the program's header; name offsets are relative to it.
    uint64_t record;
    uint64_t ended = 0;

    // The text at an offset from the record; an offset of 0 is an absent
    // name, read as "". Null when the text does not end inside the file.
    const char* At(uint32_t offset)
    {
        if (offset == 0)
            return "";
        const uint64_t at = record + offset;
        if (at >= g_WadSize)
            return nullptr;
        // If a text at 100 has its NUL at 103, ended becomes 104. A later name at 101, or at any
        // lower offset, is then known to end by 103 and needs no search.
        if (at >= ended) {
            const void* end = memchr(g_pWadData + at, 0, size_t(g_WadSize - at));
            if (!end)
                return nullptr;
            ended = uint64_t(static_cast<const uint8_t*>(end) - g_pWadData) + 1;
        }
        return reinterpret_cast<const char*>(g_pWadData + at);
    }
};

// Where a table of count entries lies, from its header word; false when it
// does not lie inside the file.
bool ProgramTable(uint64_t record, uint32_t headerWord, uint32_t count, uint32_t entryBytes, uint64_t* at)
{
    // An empty table is valid whatever its offset word says. The output stays untouched, which is
    // why the readers start it at 0.
    if (count == 0)
        return true;
    const uint32_t offset = ProgramWord(record + 4ull * headerWord);
    *at = record + offset;
    // An offset of 0 would place the table on the header itself, so it counts as missing.
    return offset != 0 && ProgramInFile(*at, uint64_t(count) * entryBytes);
}

// Zeroed entries, with one to spare so that a count of 0 still gives a real block. The readers can
// then treat null as failure.
template <typename Entry>
Entry* ProgramEntries(uint32_t count)
{
    return static_cast<Entry*>(LX_ALLOC(sizeof(Entry) * (uint64_t(count) + 1), true));
}

bool ProgramReadBuffers(ProgramNames& names, ShaderProgram* program)
{
    uint64_t at = 0;
    // The count is limited before it is used to find the table or to allocate.
    if (program->bufferCount > SHADER_MAX_BUFFERS ||
        !ProgramTable(names.record, 7, program->bufferCount, kProgramBufferEntryBytes, &at))
        return false;
    // The block is stored in the program before it is filled, so that a failure halfway is cleaned
    // up by ShaderProgram_Free. The other readers do the same.
    program->buffers = ProgramEntries<ShaderBufferInfo>(program->bufferCount);
    if (!program->buffers)
        return false;
    for (uint32_t i = 0; i < program->bufferCount; ++i, at += kProgramBufferEntryBytes) {
        ShaderBufferInfo& buffer = program->buffers[i];
        buffer.name = names.At(ProgramWord(at));
        buffer.slot = ProgramWord(at + 4);
        // Entries are 20 bytes: name at 0, slot at 4 and size at 16. The words at 8 and 12 are not
        // read.
        buffer.size = ProgramWord(at + 16);
        if (!buffer.name || buffer.size > SHADER_MAX_BUFFER_BYTES)
            return false;
    }
    return true;
}

bool ProgramReadConstants(ProgramNames& names, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(names.record, 8, program->constantCount, kProgramConstantEntryBytes, &at))
        return false;
    program->constants = ProgramEntries<ShaderConstantInfo>(program->constantCount);
    if (!program->constants)
        return false;
    for (uint32_t i = 0; i < program->constantCount; ++i, at += kProgramConstantEntryBytes) {
        ShaderConstantInfo& constant = program->constants[i];
        // The eight words fill the whole 32-byte entry and are assigned by position, so they must
        // follow the field order of ShaderConstantInfo.
        constant = {names.At(ProgramWord(at)), ProgramWord(at + 4),  ProgramWord(at + 8),  ProgramWord(at + 12),
                    ProgramWord(at + 16),      ProgramWord(at + 20), ProgramWord(at + 24), ProgramWord(at + 28)};
        if (!constant.name)
            return false;
    }
    return true;
}

bool ProgramReadSamplers(ProgramNames& names, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(names.record, 9, program->samplerCount, kProgramSamplerEntryBytes, &at))
        return false;
    program->samplers = ProgramEntries<ShaderSamplerInfo>(program->samplerCount);
    if (!program->samplers)
        return false;
    for (uint32_t i = 0; i < program->samplerCount; ++i, at += kProgramSamplerEntryBytes) {
        // The name and the following word are kept; the last 4 bytes of the 12-byte entry are not
        // read.
        program->samplers[i] = {names.At(ProgramWord(at)), ProgramWord(at + 4)};
        if (!program->samplers[i].name)
            return false;
    }
    return true;
}

bool ProgramReadInputs(ProgramNames& names, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(names.record, 11, program->inputCount, kProgramInputEntryBytes, &at))
        return false;
    program->inputs = ProgramEntries<ShaderInputInfo>(program->inputCount);
    if (!program->inputs)
        return false;
    for (uint32_t i = 0; i < program->inputCount; ++i, at += kProgramInputEntryBytes) {
        // Only the first two of the entry's five words are kept.
        program->inputs[i] = {names.At(ProgramWord(at)), ProgramWord(at + 4)};
        if (!program->inputs[i].semantic)
            return false;
    }
    return true;
}

bool ProgramReadBytecode(uint64_t record, ShaderProgram* program)
{
    const uint32_t offset = ProgramWord(record + 48);
    const uint64_t at = record + offset;
    if (!ProgramInFile(at, program->bytecodeSize))
        return false;
    // The extra zero byte ends the copy as a string, which ShaderProgram_GLSL relies on when the
    // bytecode is text.
    program->bytecode = static_cast<uint8_t*>(LX_ALLOC(uint64_t(program->bytecodeSize) + 1, true));
    if (!program->bytecode)
        return false;
    memcpy(program->bytecode, g_pWadData + at, program->bytecodeSize);
    return true;
}

}  // namespace

bool ShaderProgram_Parse(uint32_t offset, ShaderProgram* program)
{
    *program = {};
    if (!ProgramInFile(offset, kProgramHeaderBytes))
        return false;
    // The word at byte 16 is skipped here. The table offsets are words 7, 8, 9 and 11, read later
    // by ProgramTable, and the bytecode offset is the last word, at byte 48.
    program->kind = ProgramWord(offset);
    program->bufferCount = ProgramWord(offset + 4ull);
    program->constantCount = ProgramWord(offset + 8ull);
    program->samplerCount = ProgramWord(offset + 12ull);
    program->inputCount = ProgramWord(offset + 20ull);
    program->bytecodeSize = ProgramWord(offset + 24ull);
    ProgramNames names{offset};
    // The chain stops at the first reader that fails; tables not yet reached are still null from
    // the reset above.
    const bool read = ProgramReadBuffers(names, program) && ProgramReadConstants(names, program) &&
        ProgramReadSamplers(names, program) && ProgramReadInputs(names, program) &&
        ProgramReadBytecode(offset, program);
    if (!read)
        ShaderProgram_Free(program);
    return read;
}

// Counts the header, table entries and bytecode at their sizes in the file, without the name
// texts. An empty program gives 52.
uint64_t ShaderProgram_FileBytes(const ShaderProgram& program)
{
    return kProgramHeaderBytes + uint64_t(program.bufferCount) * kProgramBufferEntryBytes +
        uint64_t(program.constantCount) * kProgramConstantEntryBytes +
        uint64_t(program.samplerCount) * kProgramSamplerEntryBytes +
        uint64_t(program.inputCount) * kProgramInputEntryBytes + program.bytecodeSize;
}

// The program must have been parsed or zeroed before. Clearing it at the end removes the stale
// pointers and counts.
void ShaderProgram_Free(ShaderProgram* program)
{
    MemoryManager_Free(program->buffers);
    MemoryManager_Free(program->constants);
    MemoryManager_Free(program->samplers);
    MemoryManager_Free(program->inputs);
    MemoryManager_Free(program->bytecode);
    *program = {};
}

const char* ShaderProgram_GLSL(const ShaderProgram& program)
{
    // The size test comes first, so an empty program with a null bytecode pointer is not compared.
    if (program.bytecodeSize < 4 || memcmp(program.bytecode, "GLSL", 4) != 0)
        return nullptr;
    // The text starts after the 4-byte mark and belongs to the program, so it ends with
    // ShaderProgram_Free.
    return reinterpret_cast<const char*>(program.bytecode + 4);
}

// Here the offset counts from the start of the file, unlike the names inside a program record. The
// result is null unless a NUL follows within the file, and it points into the file data rather
// than to a copy.
const char* ShaderText_At(uint32_t offset)
{
    if (!g_pWadData || offset >= g_WadSize || !memchr(g_pWadData + offset, 0, g_WadSize - offset))
        return nullptr;
    return reinterpret_cast<const char*>(g_pWadData + offset);
}
