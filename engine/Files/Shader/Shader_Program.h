// One precompiled record of a game shader (a vertex or a pixel program):
// its constant-buffer, constant, sampler and input tables, and a copy of its
// bytecode. Read from the game data file, where every offset, count, name
// and size is checked against the file. The names are the texts in the file,
// which stays loaded for the run: entries that share a name share its bytes,
// so that the tables cost what their entries take in the file.
#pragma once

#include <cstdint>

struct ShaderBufferInfo {
    const char* name;
    uint32_t slot;
    uint32_t size;
};

struct ShaderConstantInfo {
    const char* name;
    uint32_t buffer;
    uint32_t offset;
    uint32_t size;
    uint32_t classCode;
    uint32_t columns;
    uint32_t rows;
    uint32_t elements;
};

struct ShaderSamplerInfo {
    const char* name;
    uint32_t slot;
};

struct ShaderInputInfo {
    const char* semantic;
    uint32_t index;
};

struct ShaderProgram {
    uint32_t kind;
    uint32_t bufferCount;
    uint32_t constantCount;
    uint32_t samplerCount;
    uint32_t inputCount;
    ShaderBufferInfo* buffers;
    ShaderConstantInfo* constants;
    ShaderSamplerInfo* samplers;
    ShaderInputInfo* inputs;
    // Followed by a NUL that is not counted.
    uint8_t* bytecode;
    uint32_t bytecodeSize;
};

// The most bytes a constant buffer holds (4096 registers of 16 bytes).
constexpr uint32_t SHADER_MAX_BUFFER_BYTES = 65536;
// The most constant buffers a stage binds (Direct3D 11's slots).
constexpr uint32_t SHADER_MAX_BUFFERS = 14;

// Reads the record at an absolute offset of the game data file. False, with
// nothing kept, when any part of it lies outside the file, a name does not
// end inside it, it has more than SHADER_MAX_BUFFERS buffers or one larger
// than SHADER_MAX_BUFFER_BYTES, or its tables cannot be allocated.
bool ShaderProgram_Parse(uint32_t offset, ShaderProgram* program);
void ShaderProgram_Free(ShaderProgram* program);
// The bytes of the file that a parsed program's header, tables and bytecode
// take.
uint64_t ShaderProgram_FileBytes(const ShaderProgram& program);
// The GLSL source of a program whose bytecode is the container "GLSL" +
// source; null for any other bytecode.
const char* ShaderProgram_GLSL(const ShaderProgram& program);

// The text at an absolute offset of the game data file; null when it does
// not end inside the file.
const char* ShaderText_At(uint32_t offset);
