/*
 * Keeps the built-in shaders and their input layouts in g_BuiltinShaders, made in two steps.
 * BuiltinShaders_Create drops the old objects and gives the device every source to compile ahead;
 * BuiltinShaders_Ensure later makes the objects themselves, once, until a release clears the
 * created flag. The lookups at the end choose a pixel shader or a custom layout for a draw, and
 * the pixel lookup has nothing to return before BuiltinShaders_Ensure has run. The source and
 * input tables are indexed by BuiltinShader, so their rows must follow the order of that enum.
 */
#include "Files/Graphics_API/WinMetro/BuiltinShadersM.h"

#include <cstring>

#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/Graphics_FunctionsM.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Shader/BuiltinShaders.h"
#include "Platform/Console.h"

using namespace host::d3d11;

BuiltinShaders g_BuiltinShaders = {};

namespace {

// The GLSL texts of one pair, with the second pixel shader that leaves out fog and alpha test.
struct ShaderSources {
    const char* vertex;
    const char* pixel;
    const char* pixelUnfinished;
};

// The two 3D pairs and the textured pair share one unfinished pixel shader; the plain pair has its
// own.
const ShaderSources kSources[BUILTIN_SHADER_COUNT] = {
    {g_BuiltinVSUnlit3D, g_BuiltinPSUnlit3D, g_BuiltinPSTexturedUnfinished},
    {g_BuiltinVSLit3D, g_BuiltinPSLit3D, g_BuiltinPSTexturedUnfinished},
    {g_BuiltinVSPlain, g_BuiltinPSPlain, g_BuiltinPSPlainUnfinished},
    {g_BuiltinVSTextured, g_BuiltinPSTextured, g_BuiltinPSTexturedUnfinished},
};

// The inputs of each vertex shader, in its order.
constexpr VertexInputUsage kInputs3D[] = {
    {VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_NORMAL, 0}, {VERTEX_USAGE_COLOUR, 0}, {VERTEX_USAGE_TEXCOORD, 0}};
constexpr VertexInputUsage kInputsPlain[] = {{VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOUR, 0}};
// This is the shader's order, not the order in memory: the fixed textured layout keeps the texture
// coordinates first and the position last.
constexpr VertexInputUsage kInputsTextured[] = {
    {VERTEX_USAGE_POSITION, 0}, {VERTEX_USAGE_COLOUR, 0}, {VERTEX_USAGE_TEXCOORD, 0}};

struct ShaderInputs {
    const VertexInputUsage* inputs;
    int32_t count;
};

// Each count must equal the length of the array beside it, as the pointer carries no length.
const ShaderInputs kShaderInputs[BUILTIN_SHADER_COUNT] = {
    {kInputs3D, 4},
    {kInputs3D, 4},
    {kInputsPlain, 2},
    {kInputsTextured, 3},
};

// A shader that does not compile leaves the compiler's log on the debug console.
void ReportCompile(HRESULT result)
{
    GR_D3D_CHECK(result, "");
    if (FAILED(result))
        g_pDebugConsole->Output("%s\n", g_D3D.device->GetShaderCompileLog());
}

// The vertex source goes along because a layout is made against the inputs of a particular shader.
// Its length leaves out the terminating zero.
void CreateLayout(const D3D11_INPUT_ELEMENT_DESC* elements, uint32_t count, const char* vertexSource,
                  ID3D11InputLayout** layout)
{
    GR_D3D_CHECK(g_D3D.device->CreateInputLayout(elements, count, vertexSource, strlen(vertexSource), layout),
                 "GR_D3D_Device->CreateInputLayout");
}

}  // namespace

void BuiltinShaders_Create()
{
    // Also clears the created flag, without which BuiltinShaders_Ensure would return early and
    // leave the pointers null.
    BuiltinShaders_Release();
    // Three stages for each of the four pairs, so count ends at 12. The flag in each entry is
    // false for a vertex shader and true for a pixel shader.
    GLSLStage stages[BUILTIN_SHADER_COUNT * 3];
    uint32_t count = 0;
    for (const ShaderSources& sources : kSources) {
        stages[count++] = {false, sources.vertex};
        stages[count++] = {true, sources.pixel};
        stages[count++] = {true, sources.pixelUnfinished};
    }
    // A failure here is not fatal, since BuiltinShaders_Ensure hands the same sources to the
    // device again.
    if (!g_D3D.device->CompileGLSLAhead(stages, count))
        g_pErrorConsole->Output("Unable to start the thread that compiles the built-in shaders; each is compiled when "
                                "first used\n");
}

void BuiltinShaders_Ensure()
{
    BuiltinShaders& shaders = g_BuiltinShaders;
    if (shaders.created)
        return;
    // Set before the work, so a shader that fails to compile is reported once and not tried again
    // at every draw.
    shaders.created = true;
    for (int32_t i = 0; i < BUILTIN_SHADER_COUNT; ++i) {
        ReportCompile(g_D3D.device->CreateVertexShaderFromGLSL(kSources[i].vertex, &shaders.vertex[i]));
        ReportCompile(g_D3D.device->CreatePixelShaderFromGLSL(kSources[i].pixel, &shaders.pixel[i]));
        ReportCompile(
            g_D3D.device->CreatePixelShaderFromGLSL(kSources[i].pixelUnfinished, &shaders.pixelUnfinished[i]));
    }
    // The offsets add up the sizes before them: 12 bytes of position, 12 of normal and 4 of colour
    // put the texture coordinates at 28, for 36 bytes in all. The unlit source serves for the lit
    // shader too, as both list the same inputs.
    const D3D11_INPUT_ELEMENT_DESC elements3D[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 28, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    CreateLayout(elements3D, 4, g_BuiltinVSUnlit3D, &shaders.layout3D);
    const D3D11_INPUT_ELEMENT_DESC elementsColour[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    CreateLayout(elementsColour, 2, g_BuiltinVSPlain, &shaders.layoutColour);
    // The texture coordinates take bytes 0 to 7, the colour 8 to 11 and the position 12 to 23.
    // Code that fills these vertices must keep that order.
    const D3D11_INPUT_ELEMENT_DESC elementsTextured[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    CreateLayout(elementsTextured, 3, g_BuiltinVSTextured, &shaders.layoutTextured);
}

void BuiltinShaders_Release()
{
    BuiltinShaders& shaders = g_BuiltinShaders;
    for (int32_t i = 0; i < BUILTIN_SHADER_COUNT; ++i) {
        GR_D3D_Release(shaders.vertex[i]);
        GR_D3D_Release(shaders.pixel[i]);
        GR_D3D_Release(shaders.pixelUnfinished[i]);
    }
    GR_D3D_Release(shaders.layout3D);
    GR_D3D_Release(shaders.layoutColour);
    GR_D3D_Release(shaders.layoutTextured);
    // The cached layouts were made against the built-in vertex shaders, so they go with them.
    for (InputLayoutCache& cache : shaders.customLayouts)
        InputLayoutCache_Release(&cache);
    shaders.created = false;
}

// The index is not checked and must be below BUILTIN_SHADER_COUNT.
ID3D11PixelShader* BuiltinShaders_Pixel(int32_t shader)
{
    const BuiltinShaders& shaders = g_BuiltinShaders;
    const D3DStateBlock& block = g_D3DStateBlock;
    const bool finishes = block.fogEnable || block.alphaTestEnable;
    // The full shader is also the fallback when the shorter one was not made, so a failed compile
    // of the latter does not lose the draw.
    if (finishes || !shaders.useUnfinished || !shaders.pixelUnfinished[shader])
        return shaders.pixel[shader];
    return shaders.pixelUnfinished[shader];
}

// The cache is picked by shader because one vertex format can need a different layout for each:
// the plain shader asks for 2 inputs, the lit one for 4.
ID3D11InputLayout* BuiltinShaders_CustomLayout(int32_t shader, uint32_t format)
{
    const char* source = kSources[shader].vertex;
    return GR_D3D_GetInputLayout(format, &g_BuiltinShaders.customLayouts[shader], kShaderInputs[shader].inputs,
                                 kShaderInputs[shader].count, source, strlen(source));
}
