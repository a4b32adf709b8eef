// The four built-in shader pairs and the three fixed input layouts.
#pragma once

#include <cstdint>

#include "Files/Graphics_API/WinMetro/InputLayoutM.h"
#include "host/d3d11/D3D11.h"

enum BuiltinShader : int32_t {
    BUILTIN_UNLIT_3D = 0,
    BUILTIN_LIT_3D = 1,
    BUILTIN_PLAIN = 2,
    BUILTIN_TEXTURED = 3,
    BUILTIN_SHADER_COUNT = 4,
};

struct BuiltinShaders {
    host::d3d11::ID3D11VertexShader* vertex[BUILTIN_SHADER_COUNT];
    host::d3d11::ID3D11PixelShader* pixel[BUILTIN_SHADER_COUNT];
    // The same colour without fog and alpha test, for draws with both off.
    host::d3d11::ID3D11PixelShader* pixelUnfinished[BUILTIN_SHADER_COUNT];
    bool useUnfinished = true;
    host::d3d11::ID3D11InputLayout* layout3D;
    host::d3d11::ID3D11InputLayout* layoutColour;
    host::d3d11::ID3D11InputLayout* layoutTextured;
    // Layouts of custom formats, one cache per vertex shader.
    InputLayoutCache customLayouts[BUILTIN_SHADER_COUNT];
    // The shaders and layouts above are made at the first draw that needs them.
    bool created;
};
extern BuiltinShaders g_BuiltinShaders;

// Releases the shaders and layouts there were and has the device compile
// the new ones ahead, while start-up goes on.
void BuiltinShaders_Create();
// Makes the eight shaders, their unfinished pixel shaders and the three
// layouts when they are not made yet.
void BuiltinShaders_Ensure();
// The pixel shader of a pair for the state block's fog and alpha test.
host::d3d11::ID3D11PixelShader* BuiltinShaders_Pixel(int32_t shader);
void BuiltinShaders_Release();
// A custom format's layout against a built-in vertex shader, from its cache.
host::d3d11::ID3D11InputLayout* BuiltinShaders_CustomLayout(int32_t shader, uint32_t format);
