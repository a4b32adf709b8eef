/*
 * Builds the CPU side of a shader from its two parsed programs. ShaderTables_MakeBuffers has to
 * run before ShaderTables_Build, because each merged constant keeps a pointer into the CPU copy of
 * its buffer. Vertex entries come first in the merged tables, and a pixel constant's buffer index
 * is shifted past the vertex buffers to match. The tables can be cleared and built again over the
 * same buffers.
 */
#include "Files/Shader/Shader_Tables.h"

#include "Files/Base/Text_Compare.h"
#include "Files/Shader/Shader.h"
#include "Platform/MemoryManager.h"

namespace {

struct TablesSemanticUsage {
    const char* semantic;
    int32_t usage;
};

const TablesSemanticUsage kTablesSemanticUsages[] = {
    {"POSITION", VERTEX_USAGE_POSITION},
    {"COLOR", VERTEX_USAGE_COLOUR},
    {"NORMAL", VERTEX_USAGE_NORMAL},
    {"TEXCOORD", VERTEX_USAGE_TEXCOORD},
    {"BLENDWEIGHT", VERTEX_USAGE_BLENDWEIGHT},
    {"BLENDINDICES", VERTEX_USAGE_BLENDINDICES},
    {"PSIZE", VERTEX_USAGE_PSIZE},
    {"TANGENT", VERTEX_USAGE_TANGENT},
    {"BINORMAL", VERTEX_USAGE_BINORMAL},
    {"TESSFACTOR", VERTEX_USAGE_TESSFACTOR},
    {"POSITIONT", VERTEX_USAGE_POSITIONT},
    {"FOG", VERTEX_USAGE_FOG},
};

template <typename Entry>
Entry* TablesEntries(uint64_t count)
{
    // The spare entry keeps the request above zero bytes when a table is empty, so callers can
    // take null as a failed allocation. The count is 64-bit, so the sum of two 32-bit counts
    // cannot wrap.
    return static_cast<Entry*>(LX_ALLOC(sizeof(Entry) * (count + 1), true));
}

bool TablesAddBuffers(D3DShader* shader, const ShaderProgram& program, int32_t stage)
{
    for (uint32_t i = 0; i < program.bufferCount; ++i) {
        const ShaderBufferInfo& info = program.buffers[i];
        auto* data = static_cast<uint8_t*>(LX_ALLOC(uint64_t(info.size) + 1, true));
        if (!data)
            return false;
        // The count rises once the copy exists. After a failure halfway, ShaderTables_Free
        // therefore walks exactly the copies that were made.
        shader->buffers[shader->bufferCount++] = {info.slot, info.size, stage, data, nullptr, true};
    }
    return true;
}

void TablesAddSamplers(D3DShader* shader, const ShaderProgram& program, int32_t stage)
{
    for (uint32_t i = 0; i < program.samplerCount; ++i)
        shader->samplers[shader->samplerCount++] = {program.samplers[i].name, program.samplers[i].slot, stage};
}

// firstBuffer: the merged index of the stage's first buffer.
void TablesAddConstants(D3DShader* shader, const ShaderProgram& program, int32_t firstBuffer)
{
    for (uint32_t i = 0; i < program.constantCount; ++i) {
        const ShaderConstantInfo& info = program.constants[i];
        // The index is relative to the constant's own stage. Without this test a vertex constant
        // with too high an index would land on a pixel buffer.
        if (info.buffer >= program.bufferCount)
            continue;
        // With 2 vertex buffers, buffer 1 of the pixel program is merged buffer 3.
        const int32_t merged = firstBuffer + int32_t(info.buffer);
        ShaderConstantBuffer& buffer = shader->buffers[merged];
        // The sum is made in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits and pass the test.
        if (uint64_t(info.offset) + info.size > buffer.size)
            continue;
        // A skipped constant takes no entry, so a handle is a position among the constants kept
        // here, not in the program's own table.
        shader->constants[shader->constantCount++] = {info.name,    buffer.data + info.offset,
                                                      merged,       info.offset,
                                                      info.size,    info.classCode,
                                                      info.columns, info.rows,
                                                      info.elements};
    }
}

}  // namespace

int32_t Shader_UsageOfSemantic(const char* semantic)
{
    for (const TablesSemanticUsage& entry : kTablesSemanticUsages) {
        if (Text_CompareNoCase(entry.semantic, semantic) == 0)
            return entry.usage;
    }
    return VERTEX_USAGE_TEXCOORD;
}

bool ShaderTables_MakeBuffers(D3DShader* shader)
{
    // Set before the allocation, so that ShaderTables_Free finds no entries to walk if the array
    // itself cannot be made.
    shader->bufferCount = 0;
    shader->buffers = TablesEntries<ShaderConstantBuffer>(uint64_t(shader->vertex.bufferCount) +
                                                          shader->pixel.bufferCount);
    return shader->buffers && TablesAddBuffers(shader, shader->vertex, SHADER_STAGE_VERTEX) &&
        TablesAddBuffers(shader, shader->pixel, SHADER_STAGE_PIXEL);
}

bool ShaderTables_Build(D3DShader* shader)
{
    // Releases the tables of an earlier build and sets the counts to 0, from where the appends
    // below start. The table pointers must be null or owned by the shader on entry.
    ShaderTables_Clear(shader);
    const ShaderProgram& vertex = shader->vertex;
    const ShaderProgram& pixel = shader->pixel;
    shader->samplers = TablesEntries<ShaderSampler>(uint64_t(vertex.samplerCount) + pixel.samplerCount);
    shader->constants = TablesEntries<ShaderConstant>(uint64_t(vertex.constantCount) + pixel.constantCount);
    shader->inputs = TablesEntries<VertexInputUsage>(vertex.inputCount);
    if (!shader->samplers || !shader->constants || !shader->inputs) {
        ShaderTables_Clear(shader);
        return false;
    }
    TablesAddSamplers(shader, vertex, SHADER_STAGE_VERTEX);
    TablesAddSamplers(shader, pixel, SHADER_STAGE_PIXEL);
    TablesAddConstants(shader, vertex, 0);
    TablesAddConstants(shader, pixel, int32_t(vertex.bufferCount));
    for (uint32_t i = 0; i < vertex.inputCount; ++i)
        shader->inputs[shader->inputCount++] = {Shader_UsageOfSemantic(vertex.inputs[i].semantic),
                                                vertex.inputs[i].index};
    return true;
}

void ShaderTables_Clear(D3DShader* shader)
{
    MemoryManager_Free(shader->samplers);
    MemoryManager_Free(shader->constants);
    MemoryManager_Free(shader->inputs);
    shader->samplers = nullptr;
    shader->constants = nullptr;
    shader->inputs = nullptr;
    shader->samplerCount = 0;
    shader->constantCount = 0;
    shader->inputCount = 0;
}

void ShaderTables_Free(D3DShader* shader)
{
    // The merged constants point into the buffers' copies, so they go before the copies do.
    ShaderTables_Clear(shader);
    for (int32_t i = 0; i < shader->bufferCount; ++i)
        MemoryManager_Free(shader->buffers[i].data);
    MemoryManager_Free(shader->buffers);
    shader->buffers = nullptr;
    shader->bufferCount = 0;
    ShaderProgram_Free(&shader->vertex);
    ShaderProgram_Free(&shader->pixel);
}
