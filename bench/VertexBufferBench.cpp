// Script vertex buffers. Filling 1M vertices of position, colour and texture
// coordinates through the builtins' rows, as the interpreter calls them, with
// the checked and the unchecked writers (goals: under 25 ns and under 8 ns an
// element). And a frozen
// buffer of 300,000 position-and-colour vertices submitted once a frame into
// a 1280 x 720 target, against a hand-written GL loop drawing the same
// vertices from one immutable buffer with shaders doing the built-in plain
// pair's work (goal: within 1.25 times the loop).
// Both blend with source alpha and read one pixel back each frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Vertex/Vertex_Register.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/VertexBuffer/VertexBuffer.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"

namespace {

constexpr int32_t kFillVertices = 1000000;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kTriangles = 100000;
constexpr float kTriangleSize = 12;

double g_checkedPerElement = 0;
double g_uncheckedPerElement = 0;
FrameTimes g_frozen;
FrameTimes g_raw;

// The builtins are registered on the first failed lookup, after which the name is looked up again.
// Later calls find their names at once. A name that is still unknown leaves the id as the second
// lookup left it, and the caller does not test it.
int32_t BuiltinId(const char* name)
{
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
        InitVertexBufferFunctions();
        InitVertexFormatFunctions();
        Function_Find(name, &id);
    }
    return id;
}

// A call of a builtin's row with up to four arguments, as the interpreter
// makes it: the row's function with the arguments in place.
struct BenchCall {
    BuiltinFunction function = nullptr;
    int32_t argc;
    // The constructor copies its arguments here without checking the count, so a call must not
    // pass more than four.
    RValue values[4];

    BenchCall(const char* name, std::initializer_list<double> args) : argc(int32_t(args.size()))
    {
        RFunction* row = nullptr;
        int32_t rowArgc = 0;
        // The row and its own argument count are fetched only because the lookup returns them. The
        // call uses the function pointer and the number of arguments actually given.
        Function_GetInfo(BuiltinId(name), &row, &function, &rowArgc);
        int32_t i = 0;
        for (double a : args)
            RValue_SetReal(&values[i++], a);
    }
    // Both object pointers are null, so only builtins that need no calling instance can be run
    // this way. The result is written in place, and callers set it to undefined before its first
    // use.
    void Run(RValue* result) { function(*result, nullptr, nullptr, argc, values); }
};

// The builtins must run in the order begin, adds, end, and the adds fix the order of the elements
// in a vertex. The last call leaves the format's id in the result as a real.
int32_t MakeFormat(std::initializer_list<const char*> adds)
{
    RValue result;
    RValue_SetUndefined(&result);
    BenchCall("vertex_format_begin", {}).Run(&result);
    for (const char* add : adds)
        BenchCall(add, {}).Run(&result);
    BenchCall("vertex_format_end", {}).Run(&result);
    return int32_t(result.real);
}

void Fill(benchmark::State& state, bool checked, double* perElement)
{
    // The switch is global. It is set before the first write and put back to checked at the end,
    // so a later benchmark does not inherit the unchecked writers.
    VertexBuffer_SetChecked(checked);
    const int32_t format = MakeFormat(
        {"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    // A vertex takes 20 bytes: 8 for two position floats, 4 for the colour and 8 for two texture
    // coordinates. The buffer is created with room for all 20,000,000 bytes.
    const int32_t buffer = VertexBuffer_Create(uint64_t(kFillVertices) * 20);
    RValue result;
    RValue_SetUndefined(&result);
    // The name lookups happen here, before the clock starts, so the loop pays only for calls
    // through the function pointers. The same arguments serve every call.
    BenchCall begin("vertex_begin", {double(buffer), double(format)});
    BenchCall end("vertex_end", {double(buffer)});
    BenchCall position("vertex_position", {double(buffer), 10.5, 20.25});
    BenchCall colour("vertex_colour", {double(buffer), 0x336699, 0.5});
    BenchCall texcoord("vertex_texcoord", {double(buffer), 0.25, 0.75});
    const double start = Bench_Now();
    for (auto _ : state) {
        // Begin and end are timed as well, but their cost is spread over 3,000,000 elements. The
        // three writers must keep the order in which the format was built.
        begin.Run(&result);
        for (int32_t i = 0; i < kFillVertices; ++i) {
            position.Run(&result);
            colour.Run(&result);
            texcoord.Run(&result);
        }
        end.Run(&result);
    }
    *perElement = (Bench_Now() - start) / double(state.iterations()) / (3.0 * kFillVertices);
    // The stored figure is in seconds and is scaled only for display: an iteration of 60 ms over
    // 3,000,000 elements is 2e-8 s, shown as 20 ns.
    state.counters["ns/element"] = *perElement * 1e9;
    benchmark::DoNotOptimize(VertexBuffer_Get(buffer)->data[100]);
    VertexBuffer_Delete(buffer);
    VertexFormat_FreeAll();
    VertexBuffer_SetChecked(true);
}

void BM_FillChecked(benchmark::State& state)
{
    Fill(state, true, &g_checkedPerElement);
}

void BM_FillUnchecked(benchmark::State& state)
{
    Fill(state, false, &g_uncheckedPerElement);
}

// Position (two floats, pixels) and colour.
struct BenchVertex {
    float x, y;
    uint32_t colour;
};

// The fixed seed makes both drawing benchmarks receive the same triangles, without which their
// ratio would mean little.
std::vector<BenchVertex> MakeTriangles()
{
    std::mt19937 random(11);
    // The range ends one triangle size short of the edge, so x + 12 stays within 1280 and y + 12
    // within 720, and no triangle is clipped.
    std::uniform_real_distribution<float> across(0, kWidth - kTriangleSize);
    std::uniform_real_distribution<float> down(0, kHeight - kTriangleSize);
    std::vector<BenchVertex> vertices;
    vertices.reserve(size_t(kTriangles) * 3);
    for (int i = 0; i < kTriangles; ++i) {
        const float x = across(random);
        const float y = down(random);
        // The alpha byte is 0x80, about one half, so blending has to mix with what is already
        // drawn. Only the lower 24 bits are random.
        const uint32_t colour = 0x80000000u | uint32_t(random() & 0xFFFFFF);
        // Each triangle covers about 12 * 12 / 2 = 72 pixels. All 100,000 together cover some 7.2
        // million, nearly eight times the target's 921,600, so filling weighs heavily in both
        // loops.
        vertices.push_back({x, y, colour});
        vertices.push_back({x + kTriangleSize, y, colour});
        vertices.push_back({x, y + kTriangleSize, colour});
    }
    return vertices;
}

void BM_FrozenSubmit(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<BenchVertex> vertices = MakeTriangles();
    const int32_t format = MakeFormat({"vertex_format_add_position", "vertex_format_add_colour"});
    const size_t bytes = vertices.size() * sizeof(BenchVertex);
    const int32_t buffer = VertexBuffer_Create(bytes);
    VertexBuffer* record = VertexBuffer_Get(buffer);
    // The vertices are copied straight into the buffer's memory instead of passing through the
    // writers. The write position in bytes, the vertex count and the format must therefore be set
    // by hand before the freeze: 300,000 vertices of 12 bytes end at 3,600,000.
    memcpy(record->data, vertices.data(), bytes);
    record->position = uint32_t(bytes);
    record->vertexCount = int32_t(vertices.size());
    record->format = format;
    RValue result;
    RValue_SetUndefined(&result);
    BenchCall freeze("vertex_freeze", {double(buffer)});
    freeze.Run(&result);
    // Zero is taken as success. Going on with an unfrozen buffer would time a different path, so
    // the benchmark stops here.
    if (result.real != 0) {
        state.SkipWithError("the buffer did not freeze");
        GR_D3D_Shutdown();
        return;
    }
    BenchCall submit("vertex_submit", {double(buffer), 4, -1});
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        submit.Run(&result);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_frozen.Add(Bench_Now() - start, int64_t(state.iterations()));
    // The buffer and the format are given up before the shutdown, while the device still exists.
    VertexBuffer_Delete(buffer);
    VertexFormat_FreeAll();
    GR_D3D_Shutdown();
}

// The built-in plain pair's work: the world-view-projection transform, fog
// in view depth, the alpha test and the fog colour, all switched off.
const char* const kRawVertexShader = R"(#version 450 core
layout(binding = 0, std140, row_major) uniform Matrices {
    mat4 worldviewmat;
    mat4 worldviewprojmat;
    uint fogenable;
    float fogstart;
    float rcpfogrange;
};
layout(location = 0) in vec2 POSITION0;
layout(location = 1) in vec4 COLOR0;
out vec4 colour;
out float fog;
void main()
{
    vec4 position = vec4(POSITION0, 0.0, 1.0);
    gl_Position = position * worldviewprojmat;
    colour = COLOR0;
    fog = fogenable == 0u ? 0.0 : clamp(((position * worldviewmat).z - fogstart) * rcpfogrange, 0.0, 1.0);
}
)";

// The two switches are tested for each pixel even though both are off, so the loop pays for the
// same branches. With the alpha test on, a pixel would pass only if its alpha is greater than the
// reference, not equal to it.
const char* const kRawPixelShader = R"(#version 450 core
layout(binding = 1, std140) uniform Material {
    uint alphatestenable;
    uint fogenable;
    float alpharef;
    float pad;
    vec4 fogcol;
};
in vec4 colour;
in float fog;
out vec4 target;
void main()
{
    vec4 c = colour;
    if (alphatestenable != 0u && !(c.a > alpharef))
        discard;
    if (fogenable != 0u)
        c.rgb = mix(c.rgb, fogcol.rgb, fog);
    target = c;
}
)";

// Pixels to clip space with y up, row vectors.
struct RawUniforms {
    // The fields follow the std140 block of the vertex shader byte for byte: the matrices at 0 and
    // 64, the fog values at 128, 132 and 136. The last pad brings the size to 144, a multiple of
    // 16.
    float worldView[16];
    float worldViewProjection[16];
    uint32_t fogEnable;
    float fogStart;
    float rcpFogRange;
    float pad;
};

// Four scalars fill the first 16 bytes, so the fog colour starts at offset 16, where std140 wants
// a vec4. Without the pad the C++ struct would place it at 12.
struct RawMaterial {
    uint32_t alphaTestEnable;
    uint32_t fogEnable;
    float alphaRef;
    float pad;
    float fogColour[4];
};

void BM_RawGL(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kWidth, kHeight, kRawVertexShader, kRawPixelShader,
                                                           kRawGLColouredLayout, sizeof(BenchVertex));
    if (!scene)
        return;
    const std::vector<BenchVertex> vertices = MakeTriangles();
    // Uploaded once before the clock starts. The loop below only clears, draws and reads back, as
    // the frozen buffer's loop does.
    scene->SetStaticVertices(vertices.data(), vertices.size() * sizeof(BenchVertex));
    // The world-view matrix is the identity. The second gives x * 2 / 1280 - 1 and 1 - y * 2 /
    // 720, with the offsets in the last row because the shader multiplies a row vector: pixel (0,
    // 0) goes to (-1, 1) and (640, 360) to (0, 0).
    const RawUniforms uniforms = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                                  {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1},
                                  0,
                                  0,
                                  1,
                                  0};
    const RawMaterial material = {0, 0, 0, 0, {0, 0, 0, 1}};
    GLuint uniformBuffers[2] = {0, 0};
    glCreateBuffers(2, uniformBuffers);
    // Storage flags of 0 make the contents fixed from here on; new values would need a new buffer.
    glNamedBufferStorage(uniformBuffers[0], sizeof(uniforms), &uniforms, 0);
    glNamedBufferStorage(uniformBuffers[1], sizeof(material), &material, 0);
    // The indices 0 and 1 must match the binding numbers written in the two shaders. One binding
    // serves all frames.
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniformBuffers[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, 1, uniformBuffers[1]);

    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_raw.Add(Bench_Now() - start, int64_t(state.iterations()));
    // The scene is destroyed only when the function returns, so its context is still there for
    // this call.
    glDeleteBuffers(2, uniformBuffers);
}

// The fill benchmarks leave the library on CPU time, while the drawing ones use real time, which
// also counts waiting for the device. The figures printed by main come from Bench_Now in both
// cases.
BENCHMARK(BM_FillChecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillUnchecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrozenSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // A figure still at zero belongs to a benchmark that was not selected, so its line is left
    // out.
    if (g_checkedPerElement > 0)
        printf("checked writers %.1f ns an element (goal < 25 ns)\n", g_checkedPerElement * 1e9);
    if (g_uncheckedPerElement > 0)
        printf("unchecked writers %.1f ns an element (goal < 8 ns)\n", g_uncheckedPerElement * 1e9);
    if (g_frozen.frames && g_raw.frames)
        printf("frozen buffer %.2f ms/frame, hand-written GL %.2f ms/frame: ratio %.3f (goal <= 1.25)\n",
               g_frozen.PerFrame() * 1000, g_raw.PerFrame() * 1000, g_frozen.PerFrame() / g_raw.PerFrame());
    return 0;
}
