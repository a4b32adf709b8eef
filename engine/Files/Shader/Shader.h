// Game shaders: the shader table loaded from the SHDR chunk, one record per
// shader, and the Direct3D side of each that could be made (its programs,
// constant buffers with their CPU copies, and the merged sampler, constant
// and input tables).
#pragma once

#include <cstdint>

#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "Files/Shader/Shader_Program.h"
#include "host/d3d11/D3D11.h"

constexpr int32_t SHADER_STAGE_VERTEX = 0;
constexpr int32_t SHADER_STAGE_PIXEL = 1;

// The constants the engine feeds itself, by their place in ShaderRecord::engineConstants.
enum ShaderEngineConstant : int32_t {
    SHADER_LX_MATRICES = 0,
    SHADER_LX_LIGHTS_DIRECTION = 1,
    SHADER_LX_LIGHTS_POSRANGE = 2,
    SHADER_LX_LIGHTS_COLOUR = 3,
    SHADER_LX_AMBIENT_COLOUR = 4,
    SHADER_LX_LIGHTING_ENABLED = 5,
    SHADER_ENGINE_CONSTANT_COUNT = 6,
};

struct ShaderRecord {
    int32_t index;
    const char* name;
    uint32_t kind;  // without the extension bit
    const char* sources[6];  // for other targets, kept unused
    // Words 8 and 9 as stored: the absolute offsets of the vertex and pixel
    // records or of an error text, checked when the objects are made.
    uint32_t programOffsets[2];
    // The extension words, kept unused.
    uint32_t extensionVersion;
    const uint8_t* extensionPrograms[4];
    uint32_t extensionSizes[4];
    const uint8_t* extensionMore[2];
    char* errorText;  // null when fine
    int32_t errorStage;  // SHADER_STAGE_*
    int32_t attributeCount;
    const char** attributes;
    int32_t d3dShader;  // in g_D3DShaders; -1 for none
    int32_t baseTextureSlot;  // -1 for none
    int32_t engineConstants[SHADER_ENGINE_CONSTANT_COUNT];  // -1 where absent
};

struct ShaderConstantBuffer {
    uint32_t slot;
    uint32_t size;
    int32_t stage;
    uint8_t* data;  // the CPU copy, kept while the GPU buffer is remade
    host::d3d11::ID3D11Buffer* buffer;
    bool dirty;
};

struct ShaderSampler {
    const char* name;
    uint32_t slot;
    int32_t stage;
};

struct ShaderConstant {
    const char* name;
    uint8_t* data;  // in the CPU copy of its buffer
    int32_t buffer;  // merged: pixel-stage buffers follow the vertex stage's
    uint32_t offset;
    uint32_t size;
    uint32_t classCode;
    uint32_t columns;
    uint32_t rows;
    uint32_t elements;
};

struct D3DShader {
    host::d3d11::ID3D11VertexShader* vertexShader;
    host::d3d11::ID3D11PixelShader* pixelShader;
    ShaderProgram vertex;
    ShaderProgram pixel;
    uint32_t shaderKind;  // the record's kind
    ShaderConstantBuffer* buffers;  // vertex stage then pixel stage
    int32_t bufferCount;
    ShaderSampler* samplers;
    int32_t samplerCount;
    ShaderConstant* constants;
    int32_t constantCount;
    VertexInputUsage* inputs;
    int32_t inputCount;
    InputLayoutCache layouts;
};

// The shader table: null entries are absent shaders.
extern ShaderRecord** g_Shaders;
extern int32_t g_ShaderCount;
extern D3DShader** g_D3DShaders;
extern int32_t g_D3DShaderCount;

// True when 0 <= index < count and the entry is not null.
bool Shader_Exists(int32_t index);
// The first shader whose name equals name exactly; -1 for none.
int32_t Shader_Find(const char* name);
// "<undefined>" for a missing index.
const char* Shader_GetName(int32_t index);
// Null for a missing index.
ShaderRecord* Shader_Get(int32_t index);
// The record's Direct3D side; null when it has none.
D3DShader* Shader_GetD3D(const ShaderRecord* record);
// Appends a record to the table (the table owns it).
void Shader_Append(ShaderRecord* record);
// Frees every record and every Direct3D side, and selects no shader.
void Shader_FreeAll();
