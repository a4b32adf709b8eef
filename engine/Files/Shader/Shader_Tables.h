// The CPU side of a game shader's Direct3D record: the CPU copies of its
// constant buffers and the merged sampler, constant and input tables built
// from its two programs. Needs no device.
#pragma once

#include <cstdint>

struct D3DShader;

// The usage code of a vertex input's semantic name, compared without case;
// names the engine does not know are texture coordinates.
int32_t Shader_UsageOfSemantic(const char* semantic);
// The constant buffers of both programs, vertex stage first, with
// zero-filled CPU copies and no GPU buffers; false when they cannot be
// allocated (those made are freed with the tables).
bool ShaderTables_MakeBuffers(D3DShader* shader);
// The merged tables; constants whose buffer index is not one of their
// stage's buffers, or that do not lie inside their buffer, are left out.
// False, with the tables empty, when they cannot be allocated.
bool ShaderTables_Build(D3DShader* shader);
// Empties the merged tables; buffers and their CPU copies stay.
void ShaderTables_Clear(D3DShader* shader);
// Frees the tables, the buffers' CPU copies and the programs.
void ShaderTables_Free(D3DShader* shader);
