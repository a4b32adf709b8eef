/*
 * Finds constants and samplers by name and writes values into the current shader's constants. The
 * setters turn a handle into a shader through ConstantTarget, turn their count into bytes and pass
 * both to Shader_SetConstantData. That lays the bytes out in a scratch copy and, when the result
 * differs from the stored value, flushes the batch, stores it and marks the buffer dirty. A handle
 * does not say which shader it came from, so it has to be used while that shader is current.
 */
#include "Files/Shader/Shader_Uniform.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Use.h"
#include "Platform/Console.h"

namespace {

constexpr uint32_t kConstantRegisterBytes = 16;
constexpr uint32_t kConstantMatrixBytes = 64;
constexpr uint32_t kConstantTransposedKind = 1;
constexpr uint32_t kConstantTransposedClass = 5;

// name itself, or prefix followed by name.
bool ConstantNameMatches(const char* entry, const char* name, const char* prefix)
{
    if (strcmp(entry, name) == 0)
        return true;
    const size_t length = strlen(prefix);
    return strncmp(entry, prefix, length) == 0 && strcmp(entry + length, name) == 0;
}

// The current shader's Direct3D side when the handle names one of its constants.
D3DShader* ConstantTarget(int32_t handle)
{
    // Shader_GetUniform gives -1 for an unknown name, so setting such a constant ends here and
    // does nothing.
    if (handle < 0)
        return nullptr;
    D3DShader* shader = Shader_GetD3D(Shader_GetCurrent());
    return shader && handle < shader->constantCount ? shader : nullptr;
}

// Writes the bytes into target, a copy of the constant's data, as the constant lays them out.
void ConstantSetArrayElements(const ShaderConstant& constant, uint8_t* target, const uint8_t* data, uint32_t bytes)
{
    // A component takes 4 bytes. ConstantWrite comes here with columns other than 0, which the
    // division below needs.
    const uint64_t elementBytes = uint64_t(constant.columns) * 4;
    const uint64_t elements = bytes / elementBytes;
    if (elements == 0) {
        g_pDebugConsole->Output("Trying to set too little data for shader uniform %s...\n", constant.name);
        return;
    }
    // The last element needs its own bytes but not the rest of its register. Four elements of 3
    // columns need 4 * 16 + 12 - 16 = 60 bytes, so a constant of 60 bytes takes them, while a
    // fifth would need 76 and the whole write is refused.
    if (uint64_t(constant.size) < elements * kConstantRegisterBytes + elementBytes - kConstantRegisterBytes) {
        g_pDebugConsole->Output("Trying to set too much data for shader uniform %s...\n", constant.name);
        return;
    }
    for (uint64_t i = 0; i < elements; ++i)
        memcpy(target + i * kConstantRegisterBytes, data + i * elementBytes, size_t(elementBytes));
    // A part of an element can remain: 32 bytes for 3 columns make two elements of 12 and leave 8,
    // which go to offset 32.
    const uint64_t left = bytes - elements * elementBytes;
    const uint64_t at = elements * kConstantRegisterBytes;
    if (left && at < constant.size)
        memcpy(target + at, data + elements * elementBytes, size_t(std::min<uint64_t>(left, constant.size - at)));
}

void ConstantSetTransposed(const ShaderConstant& constant, uint8_t* target, const uint8_t* data, uint32_t bytes)
{
    // Rounds down to whole matrices: 100 bytes write one matrix and the other 36 are ignored.
    const uint32_t matrices = std::min(bytes, constant.size) / kConstantMatrixBytes;
    for (uint32_t m = 0; m < matrices; ++m) {
        float source[16];
        memcpy(source, data + m * kConstantMatrixBytes, kConstantMatrixBytes);
        float transposed[16];
        // Swaps rows and columns, so source[1] goes to transposed[4].
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t k = 0; k < 4; ++k)
                transposed[k * 4 + r] = source[r * 4 + k];
        memcpy(target + m * kConstantMatrixBytes, transposed, kConstantMatrixBytes);
    }
}

void ConstantWrite(const D3DShader& shader, const ShaderConstant& constant, uint8_t* target, const uint8_t* source,
                   uint32_t bytes)
{
    // An element of four columns fills its 16-byte register, so such arrays can be copied
    // straight. Narrower ones must be spread out, one to a register.
    if (constant.columns != 4 && constant.columns != 0 && constant.elements != 0 && constant.rows == 1)
        ConstantSetArrayElements(constant, target, source, bytes);
    else if (shader.shaderKind == kConstantTransposedKind && constant.columns == 4 && constant.rows == 4 &&
             constant.classCode == kConstantTransposedClass)
        ConstantSetTransposed(constant, target, source, bytes);
    else
        memcpy(target, source, std::min(bytes, constant.size));
}

}  // namespace

int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name)
{
    const D3DShader* shader = Shader_GetD3D(record);
    // Vertex samplers come first in the merged table, so the vertex stage's entry wins when both
    // stages use the name.
    for (int32_t i = 0; shader && name && i < shader->samplerCount; ++i) {
        if (ConstantNameMatches(shader->samplers[i].name, name, "sampler__"))
            return int32_t(shader->samplers[i].slot);
    }
    return -1;
}

int32_t Shader_GetUniform(const ShaderRecord* record, const char* name)
{
    const D3DShader* shader = Shader_GetD3D(record);
    for (int32_t i = 0; shader && name && i < shader->constantCount; ++i) {
        // The result is the position in the table, whereas Shader_GetSamplerIndex returns the
        // slot.
        if (ConstantNameMatches(shader->constants[i].name, name, "_"))
            return i;
    }
    return -1;
}

void Shader_SetConstantData(D3DShader* shader, int32_t handle, const void* data, uint32_t bytes)
{
    // The handle is not checked here; the setters have done so through ConstantTarget.
    const ShaderConstant& constant = shader->constants[handle];
    // The new bytes are laid out in a copy first: quads already in the batch
    // draw with the old values, so only a real change has to draw them now.
    static std::vector<uint8_t> staged;
    // Starting from the present bytes keeps those that a short write does not reach. The vector is
    // static so that its memory is reused from call to call.
    staged.assign(constant.data, constant.data + constant.size);
    ConstantWrite(*shader, constant, staged.data(), static_cast<const uint8_t*>(data), bytes);
    if (memcmp(staged.data(), constant.data, constant.size) == 0)
        return;
    VertexBuilder_Flush();
    memcpy(constant.data, staged.data(), constant.size);
    shader->buffers[constant.buffer].dirty = true;
}

bool Shader_SetUniformI(int32_t handle, int32_t count, const int32_t values[4])
{
    D3DShader* shader = ConstantTarget(handle);
    if (!shader)
        return false;
    // The array holds four values, so a larger count is cut to 4, and a negative one becomes 0
    // bytes.
    Shader_SetConstantData(shader, handle, values, uint32_t(std::clamp(count, 0, 4)) * 4);
    return true;
}

bool Shader_SetUniformFValues(int32_t handle, int32_t count, const float values[4])
{
    D3DShader* shader = ConstantTarget(handle);
    if (!shader)
        return false;
    Shader_SetConstantData(shader, handle, values, uint32_t(std::clamp(count, 0, 4)) * 4);
    return true;
}

bool Shader_SetUniformF(int32_t handle, int32_t count, const void* values)
{
    D3DShader* shader = ConstantTarget(handle);
    if (!shader || count < 0)
        return false;
    // The count has no upper limit here, so the caller's data must really hold that many values.
    Shader_SetConstantData(shader, handle, values, uint32_t(count) * 4);
    return true;
}

bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices)
{
    D3DShader* shader = ConstantTarget(handle);
    if (!shader || count < 0)
        return false;
    Shader_SetConstantData(shader, handle, matrices, uint32_t(count) * kConstantMatrixBytes);
    return true;
}
