// The Direct3D side of game shaders: a shader's programs and constant
// buffers made from its precompiled records, released with the device and
// remade after a rebuild, and the buffers' uploads before a draw.
#pragma once

#include <cstdint>

struct ShaderRecord;
struct D3DShader;

// Makes the record's Direct3D side and looks up the engine's names; true
// only on success. Otherwise the record keeps the text its stage words give
// or the device's refusal ("Vertex shader not compatible with this device",
// "Pixel shader not compatible with this device"), or no text at all for a
// record that cannot be read.
bool Shader_CreateObjects(ShaderRecord* record);
// After a device rebuild: programs, GPU buffers (their CPU copies kept and
// uploaded at the next draw) and the merged tables of every Direct3D side.
void Shader_CreateAllObjects();
// Releases the programs, GPU buffers and input layouts of every Direct3D
// side and empties its merged tables; the records and CPU copies stay.
void Shader_ReleaseAllObjects();
// Uploads each dirty buffer's CPU copy and binds every buffer at its slot
// of its stage.
void Shader_ApplyConstantBuffers(D3DShader* shader);
// Releases and frees every Direct3D side.
void D3DShader_FreeAll();
