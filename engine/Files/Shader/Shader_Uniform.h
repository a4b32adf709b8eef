// Game-shader constants and samplers by name, and writing constant values
// into the CPU copies of the current shader's buffers (uploaded at the next
// draw). A handle is an index in the shader's merged constant table.
#pragma once

#include <cstdint>

struct ShaderRecord;
struct D3DShader;

// The slot of the sampler named name or "sampler__" + name; -1 when none or
// when the shader has no Direct3D side.
int32_t Shader_GetSamplerIndex(const ShaderRecord* record, const char* name);
// The handle of the constant named name or "_" + name; -1 when none.
int32_t Shader_GetUniform(const ShaderRecord* record, const char* name);

// The common step of the setters. Never writes outside the constant: an
// array of fewer than four columns takes whole elements, one a 16-byte
// register, and then what is left in the next register as far as the
// constant reaches; a 4 x 4 of class code 5 in a shader of kind 1 takes
// whole matrices, transposed; anything else takes as many bytes as it holds.
// Values that change the constant first draw the quads the batch holds.
void Shader_SetConstantData(D3DShader* shader, int32_t handle, const void* data, uint32_t bytes);

// The setters act on the current shader; false, doing nothing, for a
// negative handle, no current shader, a shader without a Direct3D side or a
// handle past its constants. count: values (at most 4 for the first two),
// or matrices of 16 floats.
bool Shader_SetUniformI(int32_t handle, int32_t count, const int32_t values[4]);
bool Shader_SetUniformFValues(int32_t handle, int32_t count, const float values[4]);
bool Shader_SetUniformF(int32_t handle, int32_t count, const void* values);
bool Shader_SetUniformMatrix(int32_t handle, int32_t count, const float* matrices);
