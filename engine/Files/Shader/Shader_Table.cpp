/*
 * Keeps the game's shader records in one growing array, where a record's position is its index.
 * Lookups by index pass through the bounds check in Shader_Get, and both a null slot and an index
 * out of range count as no shader. Shader_FreeAll returns the table to its empty starting state.
 */
#include <cstring>

#include "Files/Graphics_API/WinMetro/ShaderM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Use.h"
#include "Platform/MemoryManager.h"

ShaderRecord** g_Shaders = nullptr;
int32_t g_ShaderCount = 0;

namespace {

int32_t g_ShaderCapacity = 0;

}  // namespace

bool Shader_Exists(int32_t index)
{
    return Shader_Get(index) != nullptr;
}

int32_t Shader_Find(const char* name)
{
    // The name test sits in the loop condition, so a null name finds nothing. When two records
    // share a name, the lower index wins.
    for (int32_t i = 0; name && i < g_ShaderCount; ++i) {
        const ShaderRecord* record = g_Shaders[i];
        if (record && record->name && strcmp(record->name, name) == 0)
            return i;
    }
    return -1;
}

const char* Shader_GetName(int32_t index)
{
    const ShaderRecord* record = Shader_Get(index);
    return record ? record->name : "<undefined>";
}

ShaderRecord* Shader_Get(int32_t index)
{
    return index >= 0 && index < g_ShaderCount ? g_Shaders[index] : nullptr;
}

D3DShader* Shader_GetD3D(const ShaderRecord* record)
{
    if (!record || record->d3dShader < 0 || record->d3dShader >= g_D3DShaderCount)
        return nullptr;
    return g_D3DShaders[record->d3dShader];
}

void Shader_Append(ShaderRecord* record)
{
    if (g_ShaderCount == g_ShaderCapacity) {
        // Capacity starts at 16 and doubles, so the 17th record makes room for 32.
        g_ShaderCapacity = g_ShaderCapacity ? g_ShaderCapacity * 2 : 16;
        g_Shaders = MemoryManager_GrowArray(g_Shaders, uint64_t(g_ShaderCapacity), __FILE__, __LINE__);
    }
    record->index = g_ShaderCount;
    g_Shaders[g_ShaderCount++] = record;
}

void Shader_FreeAll()
{
    // The selection holds plain record pointers, so it is dropped before the records are freed.
    Shader_ForgetSelection();
    D3DShader_FreeAll();
    for (int32_t i = 0; i < g_ShaderCount; ++i) {
        ShaderRecord* record = g_Shaders[i];
        if (!record)
            continue;
        MemoryManager_Free(record->errorText);
        MemoryManager_Free(record->attributes);
        MemoryManager_Free(record);
    }
    MemoryManager_Free(g_Shaders);
    g_Shaders = nullptr;
    g_ShaderCount = 0;
    g_ShaderCapacity = 0;
}
