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
    return g_pWadData && offset <= g_WadSize && length <= g_WadSize - offset;
}

uint32_t ProgramWord(uint64_t offset)
{
    return GameData_ReadU32(g_pWadData + offset);
}

// A copy of the text at an absolute offset; an offset of 0 from the record
// is an absent name, copied as "". Null when the text does not end in the file.
char* ProgramName(uint64_t record, uint32_t offset)
{
    if (offset == 0)
        return static_cast<char*>(LX_ALLOC(1, true));
    const uint64_t at = record + offset;
    if (at >= g_WadSize)
        return nullptr;
    const void* end = memchr(g_pWadData + at, 0, size_t(g_WadSize - at));
    if (!end)
        return nullptr;
    const size_t length = size_t(static_cast<const uint8_t*>(end) - (g_pWadData + at));
    auto* copy = static_cast<char*>(LX_ALLOC(length + 1, false));
    memcpy(copy, g_pWadData + at, length + 1);
    return copy;
}

// Where a table of count entries lies, from its header word; false when it
// does not lie inside the file.
bool ProgramTable(uint64_t record, uint32_t headerWord, uint32_t count, uint32_t entryBytes, uint64_t* at)
{
    if (count == 0)
        return true;
    const uint32_t offset = ProgramWord(record + 4ull * headerWord);
    *at = record + offset;
    return offset != 0 && ProgramInFile(*at, uint64_t(count) * entryBytes);
}

template <typename Entry>
Entry* ProgramEntries(uint32_t count)
{
    return static_cast<Entry*>(LX_ALLOC(sizeof(Entry) * (uint64_t(count) + 1), true));
}

bool ProgramReadBuffers(uint64_t record, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(record, 7, program->bufferCount, kProgramBufferEntryBytes, &at))
        return false;
    program->buffers = ProgramEntries<ShaderBufferInfo>(program->bufferCount);
    for (uint32_t i = 0; i < program->bufferCount; ++i, at += kProgramBufferEntryBytes) {
        ShaderBufferInfo& buffer = program->buffers[i];
        buffer.name = ProgramName(record, ProgramWord(at));
        buffer.slot = ProgramWord(at + 4);
        buffer.size = ProgramWord(at + 16);
        if (!buffer.name || buffer.size > SHADER_MAX_BUFFER_BYTES)
            return false;
    }
    return true;
}

bool ProgramReadConstants(uint64_t record, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(record, 8, program->constantCount, kProgramConstantEntryBytes, &at))
        return false;
    program->constants = ProgramEntries<ShaderConstantInfo>(program->constantCount);
    for (uint32_t i = 0; i < program->constantCount; ++i, at += kProgramConstantEntryBytes) {
        ShaderConstantInfo& constant = program->constants[i];
        constant = {ProgramName(record, ProgramWord(at)),
                    ProgramWord(at + 4),
                    ProgramWord(at + 8),
                    ProgramWord(at + 12),
                    ProgramWord(at + 16),
                    ProgramWord(at + 20),
                    ProgramWord(at + 24),
                    ProgramWord(at + 28)};
        if (!constant.name)
            return false;
    }
    return true;
}

bool ProgramReadSamplers(uint64_t record, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(record, 9, program->samplerCount, kProgramSamplerEntryBytes, &at))
        return false;
    program->samplers = ProgramEntries<ShaderSamplerInfo>(program->samplerCount);
    for (uint32_t i = 0; i < program->samplerCount; ++i, at += kProgramSamplerEntryBytes) {
        program->samplers[i] = {ProgramName(record, ProgramWord(at)), ProgramWord(at + 4)};
        if (!program->samplers[i].name)
            return false;
    }
    return true;
}

bool ProgramReadInputs(uint64_t record, ShaderProgram* program)
{
    uint64_t at = 0;
    if (!ProgramTable(record, 11, program->inputCount, kProgramInputEntryBytes, &at))
        return false;
    program->inputs = ProgramEntries<ShaderInputInfo>(program->inputCount);
    for (uint32_t i = 0; i < program->inputCount; ++i, at += kProgramInputEntryBytes) {
        program->inputs[i] = {ProgramName(record, ProgramWord(at)), ProgramWord(at + 4)};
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
    program->bytecode = static_cast<uint8_t*>(LX_ALLOC(uint64_t(program->bytecodeSize) + 1, true));
    memcpy(program->bytecode, g_pWadData + at, program->bytecodeSize);
    return true;
}

}  // namespace

bool ShaderProgram_Parse(uint32_t offset, ShaderProgram* program)
{
    *program = {};
    if (!ProgramInFile(offset, kProgramHeaderBytes))
        return false;
    program->kind = ProgramWord(offset);
    program->bufferCount = ProgramWord(offset + 4ull);
    program->constantCount = ProgramWord(offset + 8ull);
    program->samplerCount = ProgramWord(offset + 12ull);
    program->inputCount = ProgramWord(offset + 20ull);
    program->bytecodeSize = ProgramWord(offset + 24ull);
    const bool read = ProgramReadBuffers(offset, program) && ProgramReadConstants(offset, program) &&
        ProgramReadSamplers(offset, program) && ProgramReadInputs(offset, program) &&
        ProgramReadBytecode(offset, program);
    if (!read)
        ShaderProgram_Free(program);
    return read;
}

void ShaderProgram_Free(ShaderProgram* program)
{
    for (uint32_t i = 0; program->buffers && i < program->bufferCount; ++i)
        MemoryManager_Free(program->buffers[i].name);
    for (uint32_t i = 0; program->constants && i < program->constantCount; ++i)
        MemoryManager_Free(program->constants[i].name);
    for (uint32_t i = 0; program->samplers && i < program->samplerCount; ++i)
        MemoryManager_Free(program->samplers[i].name);
    for (uint32_t i = 0; program->inputs && i < program->inputCount; ++i)
        MemoryManager_Free(program->inputs[i].semantic);
    MemoryManager_Free(program->buffers);
    MemoryManager_Free(program->constants);
    MemoryManager_Free(program->samplers);
    MemoryManager_Free(program->inputs);
    MemoryManager_Free(program->bytecode);
    *program = {};
}

const char* ShaderProgram_GLSL(const ShaderProgram& program)
{
    if (program.bytecodeSize < 4 || memcmp(program.bytecode, "GLSL", 4) != 0)
        return nullptr;
    return reinterpret_cast<const char*>(program.bytecode + 4);
}

const char* ShaderText_At(uint32_t offset)
{
    if (!g_pWadData || offset >= g_WadSize || !memchr(g_pWadData + offset, 0, g_WadSize - offset))
        return nullptr;
    return reinterpret_cast<const char*>(g_pWadData + offset);
}
