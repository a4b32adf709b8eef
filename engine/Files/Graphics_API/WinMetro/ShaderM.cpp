/*
 * Builds the Direct3D objects of game shaders and keeps them in one global table, where a shader
 * record finds its own by index. Shader_CreateObjects parses the two programs of a record, creates
 * them on the device, builds tables and constant buffers, and looks up the engine's names. When
 * the device is rebuilt, Shader_ReleaseAllObjects must run before Shader_CreateAllObjects, which
 * stores new pointers over the old ones. Shader_ApplyConstantBuffers sends changed constants to
 * the device, and D3DShader_FreeAll empties the table.
 */
#include "Files/Graphics_API/WinMetro/ShaderM.h"

#include <cstdint>

#include "Files/Code/Value/RValue.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Tables.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Lumbrix/GameData.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

using namespace host::d3d11;

// ShaderRecord::d3dShader is an index into this table, so entries must keep their places. The
// table holds pointers, so growing it does not move the shaders themselves.
D3DShader** g_D3DShaders = nullptr;
int32_t g_D3DShaderCount = 0;

namespace {

// Both are negative so that 0 can mean success.
constexpr int32_t kObjectsVertexRefused = -1;
constexpr int32_t kObjectsPixelRefused = -2;

int32_t g_D3DShaderCapacity = 0;
// The file bytes of the programs the shaders of this load have read.
uint64_t g_D3DShaderProgramBytes = 0;

// In the order of ShaderRecord::engineConstants: the name at i fills the constant at i.
const char* const kObjectsEngineConstantNames[SHADER_ENGINE_CONSTANT_COUNT] = {
    "lx_Matrices",      "lx_Lights_Direction", "lx_Lights_PosRange",
    "lx_Lights_Colour", "lx_AmbientColour",    "lx_LightingEnabled"};

// A failed compile leaves the compiler's log on the debug console.
bool ObjectsCompiled(HRESULT result, bool fromSource)
{
    if (SUCCEEDED(result))
        return true;
    // Precompiled bytecode has no compile step here and so no log to print.
    if (fromSource)
        g_pDebugConsole->Output("%s\n", g_D3D.device->GetShaderCompileLog());
    return false;
}

// 0, or which stage the device refused.
int32_t ObjectsCreatePrograms(D3DShader* shader)
{
    // Without a device the vertex stage is named as refused, so the record gets the vertex
    // shader's error text.
    if (!GR_D3D_HasDevice())
        return kObjectsVertexRefused;
    ID3D11Device* device = g_D3D.device;
    const ShaderProgram& vertex = shader->vertex;
    const char* vertexSource = ShaderProgram_GLSL(vertex);
    // A program with GLSL text is compiled from it, otherwise its bytecode is handed over. The two
    // stages choose separately.
    const HRESULT vertexResult = vertexSource
        ? device->CreateVertexShaderFromGLSL(vertexSource, &shader->vertexShader)
        : device->CreateVertexShader(vertex.bytecode, vertex.bytecodeSize, &shader->vertexShader);
    if (!ObjectsCompiled(vertexResult, vertexSource != nullptr))
        return kObjectsVertexRefused;
    const ShaderProgram& pixel = shader->pixel;
    const char* pixelSource = ShaderProgram_GLSL(pixel);
    const HRESULT pixelResult = pixelSource
        ? device->CreatePixelShaderFromGLSL(pixelSource, &shader->pixelShader)
        : device->CreatePixelShader(pixel.bytecode, pixel.bytecodeSize, &shader->pixelShader);
    if (!ObjectsCompiled(pixelResult, pixelSource != nullptr)) {
        // A refusal leaves no half-made pair behind.
        GR_D3D_Release(shader->vertexShader);
        return kObjectsPixelRefused;
    }
    return 0;
}

// The buffers are created without contents. The dirty mark makes the next
// Shader_ApplyConstantBuffers fill them from the CPU copies.
void ObjectsCreateBuffers(D3DShader* shader)
{
    for (int32_t i = 0; i < shader->bufferCount; ++i) {
        ShaderConstantBuffer& buffer = shader->buffers[i];
        const D3D11_BUFFER_DESC desc = {buffer.size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        GR_D3D_CHECK(g_D3D.device->CreateBuffer(&desc, nullptr, &buffer.buffer), "GR_D3D_Device->CreateBuffer");
        buffer.dirty = true;
    }
}

// Lets go of what belongs to the device, but keeps the parsed programs and the CPU copies from
// which Shader_CreateAllObjects works. The cached input layouts go too, as they were made by the
// same device.
void ObjectsRelease(D3DShader* shader)
{
    GR_D3D_Release(shader->vertexShader);
    GR_D3D_Release(shader->pixelShader);
    for (int32_t i = 0; i < shader->bufferCount; ++i)
        GR_D3D_Release(shader->buffers[i].buffer);
    InputLayoutCache_Release(&shader->layouts);
    ShaderTables_Clear(shader);
}

// ObjectsRelease comes first because it still walks the shader's buffer list.
void ObjectsDestroy(D3DShader* shader)
{
    ObjectsRelease(shader);
    ShaderTables_Free(shader);
    MemoryManager_Free(shader);
}

// The shader's index in the table; -1 when the table cannot grow.
int32_t ObjectsAppend(D3DShader* shader)
{
    if (g_D3DShaderCount == g_D3DShaderCapacity) {
        const int32_t capacity = g_D3DShaderCapacity ? g_D3DShaderCapacity * 2 : 16;
        D3DShader** grown = MemoryManager_GrowArray(g_D3DShaders, uint64_t(capacity), __FILE__, __LINE__);
        // The globals change after the growth has succeeded, so a failure leaves the old table and
        // its capacity valid. Capacities run 16, 32, 64.
        if (!grown)
            return -1;
        g_D3DShaders = grown;
        g_D3DShaderCapacity = capacity;
    }
    g_D3DShaders[g_D3DShaderCount] = shader;
    return g_D3DShaderCount++;
}

// Replaces the text of an earlier failure and keeps a copy of its own, so literals can be passed
// in.
void ObjectsSetError(ShaderRecord* record, const char* text, int32_t stage)
{
    MemoryManager_Free(record->errorText);
    record->errorText = String_Duplicate(text);
    record->errorStage = stage;
}

// Each failure after the allocation destroys the shader before returning. It joins the table after
// the last step that can refuse it, so the table holds no freed shader.
bool ObjectsCreateFromPrograms(ShaderRecord* record)
{
    auto* shader = static_cast<D3DShader*>(LX_ALLOC(sizeof(D3DShader), true));
    if (!shader)
        return false;
    shader->shaderKind = record->kind;
    if (!ShaderProgram_Parse(record->programOffsets[0], &shader->vertex) ||
        !ShaderProgram_Parse(record->programOffsets[1], &shader->pixel)) {
        ObjectsDestroy(shader);
        return false;
    }
    // Shaders that name one program record would each copy and compile it:
    // together their programs read no more than the file holds.
    g_D3DShaderProgramBytes += ShaderProgram_FileBytes(shader->vertex) + ShaderProgram_FileBytes(shader->pixel);
    // Refused shaders stay in the sum until D3DShader_FreeAll resets it. With a g_WadSize of 1000,
    // programs of 600 and then 500 bytes reach 1100, and the second shader is refused.
    if (g_D3DShaderProgramBytes > g_WadSize) {
        ObjectsDestroy(shader);
        return false;
    }
    const int32_t result = ObjectsCreatePrograms(shader);
    if (result == kObjectsVertexRefused || result == kObjectsPixelRefused) {
        const bool vertex = result == kObjectsVertexRefused;
        ObjectsSetError(record,
                        vertex ? "Vertex shader not compatible with this device"
                               : "Pixel shader not compatible with this device",
                        vertex ? SHADER_STAGE_VERTEX : SHADER_STAGE_PIXEL);
        ObjectsDestroy(shader);
        return false;
    }
    // Tables that cannot be allocated leave a shader that cannot be made.
    if (!ShaderTables_MakeBuffers(shader) || !ShaderTables_Build(shader)) {
        ObjectsDestroy(shader);
        return false;
    }
    // Needs the buffer list that ShaderTables_MakeBuffers has just set up.
    ObjectsCreateBuffers(shader);
    record->d3dShader = ObjectsAppend(shader);
    // A failed append has already put -1 in the record, which is also its value for having no
    // Direct3D side.
    if (record->d3dShader < 0) {
        ObjectsDestroy(shader);
        return false;
    }
    // Looked up last, when the tables are built and the record has its index.
    record->baseTextureSlot = Shader_GetSamplerIndex(record, "lx_BaseTexture");
    for (int32_t i = 0; i < SHADER_ENGINE_CONSTANT_COUNT; ++i)
        record->engineConstants[i] = Shader_GetUniform(record, kObjectsEngineConstantNames[i]);
    return true;
}

// Only one stage word set: it is the offset of the stage's error text.
bool ObjectsKeepStageText(ShaderRecord* record, int32_t stage)
{
    // When no text is found, the record's earlier error text stays as it is.
    const char* text = ShaderText_At(record->programOffsets[stage]);
    if (text)
        ObjectsSetError(record, text, stage);
    return false;
}

}  // namespace

bool Shader_CreateObjects(ShaderRecord* record)
{
    // Set before anything can fail, so a record that gets no shader does not keep indices from an
    // earlier one.
    record->d3dShader = -1;
    record->baseTextureSlot = -1;
    for (int32_t& constant : record->engineConstants)
        constant = -1;
    // Offset 0 means that the stage is absent. Two offsets are programs, one is an error text, and
    // none gives false without a text.
    const bool vertex = record->programOffsets[SHADER_STAGE_VERTEX] != 0;
    const bool pixel = record->programOffsets[SHADER_STAGE_PIXEL] != 0;
    if (vertex && pixel)
        return ObjectsCreateFromPrograms(record);
    if (vertex)
        return ObjectsKeepStageText(record, SHADER_STAGE_VERTEX);
    if (pixel)
        return ObjectsKeepStageText(record, SHADER_STAGE_PIXEL);
    return false;
}

void Shader_CreateAllObjects()
{
    for (int32_t i = 0; i < g_D3DShaderCount; ++i) {
        D3DShader* shader = g_D3DShaders[i];
        // A refused shader keeps its place in the table without programs, so the indices held by
        // records stay right.
        if (ObjectsCreatePrograms(shader) != 0)
            continue;
        ObjectsCreateBuffers(shader);
        // Refills the merged tables that ObjectsRelease cleared.
        ShaderTables_Build(shader);
    }
}

void Shader_ReleaseAllObjects()
{
    for (int32_t i = 0; i < g_D3DShaderCount; ++i)
        ObjectsRelease(g_D3DShaders[i]);
}

void Shader_ApplyConstantBuffers(D3DShader* shader)
{
    ID3D11DeviceContext* context = g_D3D.context;
    for (int32_t i = 0; i < shader->bufferCount; ++i) {
        ShaderConstantBuffer& buffer = shader->buffers[i];
        // A null box replaces the whole constant buffer with the CPU copy.
        if (buffer.dirty && buffer.buffer)
            context->UpdateSubresource(buffer.buffer, 0, nullptr, buffer.data, 0, 0);
        buffer.dirty = false;
        // A buffer whose stage is not the vertex stage is bound for the pixel shader.
        if (buffer.stage == SHADER_STAGE_VERTEX)
            context->VSSetConstantBuffers(buffer.slot, 1, &buffer.buffer);
        else
            context->PSSetConstantBuffers(buffer.slot, 1, &buffer.buffer);
    }
}

// Records still hold their old indices afterwards, so they must not be used to reach a shader
// until Shader_CreateObjects has run for them again.
void D3DShader_FreeAll()
{
    for (int32_t i = 0; i < g_D3DShaderCount; ++i)
        ObjectsDestroy(g_D3DShaders[i]);
    MemoryManager_Free(g_D3DShaders);
    g_D3DShaders = nullptr;
    g_D3DShaderCount = 0;
    g_D3DShaderCapacity = 0;
    g_D3DShaderProgramBytes = 0;
}
