// Game shaders against the built-in shaders, offscreen. 50,000 textured
// 32 x 32 quads per frame into a 1280 x 720 target through the vertex batch,
// once with the built-in textured pair and once with a game shader that does
// what that pair does (goal: within 1.1 times the pair). And the cost of one
// shader_set_uniform_f through the builtin table, with nothing to draw and
// with one quad pending, the values the same each call and a frame ending
// every 1000 calls (goal: under 300 ns). And the load of a shader whose
// vertex record has 10,000 constants all naming one 100,000-byte text (a
// file of about 421 kB): its time, and how far the peak resident memory
// rises over the process's before it (goal: within 64 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Function/Shader/Shader_Register.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Load.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/Resident.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuads = 50000;
constexpr int kQuadSize = 32;
constexpr int64_t kUniformCallsPerFrame = 1000;

// DrawFrames adds its elapsed seconds and frame count here, and main reads them after the run. A
// pair left out by the command line keeps a zero frame count, which is how main knows to print no
// ratio.
FrameTimes g_builtin;
FrameTimes g_game;
// Seconds per call, written by SetUniforms. Zero means the benchmark has not run. The benchmark
// library may call a function several times with growing iteration counts, and each run overwrites
// the value, so the last run's figure is the one printed.
double g_uniformIdle = 0;
double g_uniformPending = 0;

// The fixed seed gives both draw benchmarks the same 300,000 vertices, so their ratio compares
// shaders and not scenes. The distributions include both ends: x0 is at most 1280 - 32 = 1248,
// which puts x1 at 1280, so no quad reaches past the target's edge and every quad costs its full
// area.
std::vector<VertexTextured> MakeQuads()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> across(0, kWidth - kQuadSize);
    std::uniform_int_distribution<int> down(0, kHeight - kQuadSize);
    std::vector<VertexTextured> vertices;
    vertices.reserve(size_t(kQuads) * 6);
    for (int i = 0; i < kQuads; ++i) {
        const float x0 = float(across(random));
        const float y0 = float(down(random));
        const float x1 = x0 + kQuadSize;
        const float y1 = y0 + kQuadSize;
        // The top byte is fixed at 255, so the vertex alpha leaves the texture's alpha as it is;
        // the low 24 bits are random.
        const uint32_t colour = 0xFF000000u | uint32_t(random() & 0xFFFFFF);
        const VertexTextured a{0, 0, colour, x0, y0, 0}, b{1, 0, colour, x1, y0, 0};
        const VertexTextured c{0, 1, colour, x0, y1, 0}, d{1, 1, colour, x1, y1, 0};
        // Two triangles that share the diagonal from b to c. DrawFrames relies on each quad being
        // six consecutive vertices.
        vertices.insert(vertices.end(), {a, b, c, b, d, c});
    }
    return vertices;
}

// A gradient in the two low bytes and a checkerboard of 128 and 255 in the alpha byte. x * 8 and y
// * 8 reach 31 * 8 = 248, so neither spills into the next byte. The texel at x = 1, y = 0 becomes
// 0xFF800008.
std::vector<uint32_t> MakeTexels()
{
    std::vector<uint32_t> texels(kQuadSize * kQuadSize);
    for (int y = 0; y < kQuadSize; ++y)
        for (int x = 0; x < kQuadSize; ++x)
            texels[size_t(y) * kQuadSize + x] = uint32_t(x * 8) | uint32_t(y * 8) << 8 | 0x800000u |
                uint32_t((x + y) % 2 ? 255 : 128) << 24;
    return texels;
}

lxdata::ShaderMemberDesc BenchMember(const char* name, uint32_t columns, bool integer = false, uint32_t rows = 1,
                                     uint32_t elements = 0)
{
    lxdata::ShaderMemberDesc member;
    member.name = name;
    member.columns = columns;
    member.rows = rows;
    member.elements = elements;
    member.integer = integer;
    return member;
}

// The built-in textured pair's work: the world-view-projection transform,
// linear fog in view depth, the vertex colour times the texture, the alpha
// test and the fog colour.
lxdata::ShaderDesc TexturedCopy()
{
    lxdata::ShaderStageDesc vertex;
    // The body reads matrices 3 and 4, counted from zero, so the constant needs all five elements.
    // Matrix 4 gives the clip position and matrix 3 the depth for the fog. The names here must
    // match those in the body, since the body declares none of them itself.
    vertex.buffers = {{"lx_VSBuffer",
                       0,
                       {BenchMember("lx_Matrices", 4, false, 4, 5), BenchMember("fogenable", 1, true),
                        BenchMember("fogstart", 1), BenchMember("rcpfogrange", 1)},
                       {}}};
    vertex.inputs = {{"POSITION", 0, "vec3"}, {"COLOR", 0, "vec4"}, {"TEXCOORD", 0, "vec2"}};
    vertex.body = "out vec4 v_colour;\nout vec2 v_uv;\nout float v_fog;\nvoid main()\n{\n"
                  "    vec4 position = vec4(POSITION0, 1.0);\n"
                  "    gl_Position = lx_Matrices(4) * position;\n"
                  "    v_colour = COLOR0;\n    v_uv = TEXCOORD0;\n"
                  "    v_fog = fogenable == 0 ? 0.0\n"
                  "        : clamp(((lx_Matrices(3) * position).z - fogstart) * rcpfogrange, 0.0, 1.0);\n}\n";
    // The stage's inputs v_colour, v_uv and v_fog must keep the names and types of the vertex
    // body's outputs, or the two stages will not link.
    lxdata::ShaderStageDesc pixel;
    pixel.buffers = {{"lx_PSBuffer",
                      0,
                      {BenchMember("fogenable", 1, true), BenchMember("fogcol", 3),
                       BenchMember("alphatestenable", 1, true), BenchMember("alpharef", 1)},
                      {}}};
    pixel.samplers = {{"sampler__lx_BaseTexture", 0}};
    pixel.body = "in vec4 v_colour;\nin vec2 v_uv;\nin float v_fog;\nout vec4 target;\nvoid main()\n{\n"
                 "    vec4 colour = texture(sampler__lx_BaseTexture, v_uv) * v_colour;\n"
                 "    if (alphatestenable != 0 && !(colour.a > alpharef))\n        discard;\n"
                 "    if (fogenable != 0)\n        colour.rgb = mix(colour.rgb, fogcol, v_fog);\n"
                 "    target = colour;\n}\n";
    lxdata::ShaderDesc shader;
    shader.name = "textured";
    shader.vertex = vertex;
    shader.pixel = pixel;
    return shader;
}

// The game file with the shader, loaded while alive.
class ShaderImage {
public:
    // Builds the file, copies it into an engine allocation, makes that the game data image and
    // then loads the shader chunk from it. The image has to be set before the destructor's
    // counterpart calls make sense, and the memory manager must be running before the allocation.
    ShaderImage()
    {
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({}));
        file.Add("SHDR", lxdata::BuildShaders({TexturedCopy()}));
        const std::vector<uint8_t> bytes = file.Build();
        // The vector is gone when the constructor returns, while the image stays registered until
        // the destructor, so the bytes need an allocation of their own.
        image_ = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(image_, bytes.data(), bytes.size());
        GameData_SetImage(image_, uint32_t(bytes.size()));
        // Chunks start after the file's 8-byte header, and each has a 4-byte tag, a 4-byte size
        // and then its body. A chunk at 8 with 100 bytes of body is followed by one at 8 + 8 + 100
        // = 116. The condition keeps the tag and size inside the file.
        for (uint32_t at = 8; at + 8 <= bytes.size(); at += 8 + GameData_ReadU32(image_ + at + 4)) {
            if (memcmp(image_ + at, "SHDR", 4) == 0)
                Shader_LoadChunk(image_ + at + 8, GameData_ReadU32(image_ + at + 4), image_);
        }
    }
    // The shaders go first, while the image they were loaded from is still there; then the image
    // is unregistered, and its memory is released last.
    ~ShaderImage()
    {
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(image_);
    }
    // A copy would hold the same image_ and free it a second time.
    ShaderImage(const ShaderImage&) = delete;
    ShaderImage& operator=(const ShaderImage&) = delete;

private:
    uint8_t* image_ = nullptr;
};

// The textured shader's file with its vertex record's constant table made of
// `count` entries that all name one text of `length` bytes, placed after the
// file's other bytes.
std::vector<uint8_t> SharedNameFile(uint32_t count, uint32_t length)
{
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader({}));
    file.Add("SHDR", lxdata::BuildShaders({TexturedCopy()}));
    std::vector<uint8_t> bytes = file.Build();
    // The walk has no end check: it stops because a SHDR chunk was added just above.
    uint32_t chunk = 8;
    while (memcmp(bytes.data() + chunk, "SHDR", 4) != 0)
        chunk += 8 + GameData_ReadU32(bytes.data() + chunk + 4);
    // Two hops through file offsets: the second word of the chunk's body leads to the shader, and
    // the word 32 bytes into that leads to its vertex record. Offsets are kept instead of pointers
    // because the vector moves as it grows below.
    const uint32_t vertex = GameData_ReadU32(bytes.data() + GameData_ReadU32(bytes.data() + chunk + 12) + 32);
    const uint32_t text = uint32_t(bytes.size());
    bytes.resize(bytes.size() + length, 'n');
    // Adds one to four zero bytes, never none, so the text is ended by a zero and the table starts
    // on a multiple of 4. A size of 7 becomes 8, and a size of 8 becomes 12.
    bytes.resize((bytes.size() + 4) & ~size_t(3), 0);
    const uint32_t table = uint32_t(bytes.size());
    // The first word is the text's place counted from the vertex record, not from the file's
    // start. It is the same in each entry, which is what makes them share one name. An entry takes
    // 32 bytes, so 10,000 of them add 320,000.
    const uint32_t entry[8] = {text - vertex, 0, 0, 4, 0, 1, 1, 0};
    for (uint32_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(entry), reinterpret_cast<const uint8_t*>(entry + 8));
    // The record is patched in place to use the new table: its count at byte 8 and the table's
    // offset, again relative to the record, at byte 32. The old table stays in the file unused.
    const uint32_t relative = table - vertex;
    memcpy(bytes.data() + vertex + 8, &count, 4);
    memcpy(bytes.data() + vertex + 32, &relative, 4);
    return bytes;
}

double g_sharedNameLoad = 0;
int64_t g_sharedNamePeak = 0;
size_t g_sharedNameFileBytes = 0;

void BM_LoadConstantsSharingOneName(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, 64, 64, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<uint8_t> bytes = SharedNameFile(10000, 100000);
    g_sharedNameFileBytes = bytes.size();
    auto* image = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(image, bytes.data(), bytes.size());
    GameData_SetImage(image, uint32_t(bytes.size()));
    uint32_t chunk = 8;
    while (memcmp(image + chunk, "SHDR", 4) != 0)
        chunk += 8 + GameData_ReadU32(image + chunk + 4);
    // Cleared after the file has been built and copied, so those buffers count towards the
    // starting level and not towards the load's rise. VmHWM is the peak resident size that Linux
    // reports for a process.
    Bench_ClearPeakResident();
    const int64_t before = Bench_ResidentBytes("VmHWM:");
    const double start = Bench_Now();
    for (auto _ : state)
        Shader_LoadChunk(image + chunk + 8, GameData_ReadU32(image + chunk + 4), image);
    g_sharedNameLoad = (Bench_Now() - start) / double(state.iterations());
    g_sharedNamePeak = Bench_ResidentBytes("VmHWM:") - before;
    // A load that fails early would look fast and small, so the figures count only if shader 0
    // exists and has no error text.
    if (!Shader_Get(0) || Shader_Get(0)->errorText)
        state.SkipWithError("the shader was not made");
    Shader_FreeAll();
    GameData_SetImage(nullptr, 0);
    MemoryManager_Free(image);
    GR_D3D_Shutdown();
}

void SetFrameRate(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Both variants load the shader image and draw the same vertices; they differ in the Shader_Set
// call alone. Without it the quads go through the built-in textured pair.
void DrawFrames(benchmark::State& state, bool gameShader, FrameTimes* timing)
{
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    ShaderImage shaders;
    if (gameShader && (!Shader_Get(0) || Shader_Get(0)->errorText)) {
        state.SkipWithError("the game shader was not made");
        GR_D3D_Shutdown();
        return;
    }
    const std::vector<uint32_t> texels = MakeTexels();
    D3DTexture* texture = GR_D3D_CreateTextureFromRGBA(reinterpret_cast<const uint8_t*>(texels.data()), kQuadSize,
                                                       kQuadSize, nullptr);
    const std::vector<VertexTextured> vertices = MakeQuads();
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        if (gameShader) {
            Shader_Set(0);
        }
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        // One allocation for each quad, 50,000 a frame, so the cost of adding to the batch is part
        // of the measured frame in both variants.
        for (size_t first = 0; first < vertices.size(); first += 6) {
            void* at = VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 6);
            memcpy(at, &vertices[first], 6 * sizeof(VertexTextured));
        }
        // Undoes Shader_Set before the frame ends, so each frame starts from the built-in shaders.
        // For the built-in variant it runs too, which keeps the two loops alike.
        Shader_Reset();
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    timing->Add(Bench_Now() - start, int64_t(state.iterations()));
    SetFrameRate(state);
    GR_D3D_FreeTexture(texture);
    GR_D3D_Shutdown();
}

void BM_BuiltinPair(benchmark::State& state)
{
    DrawFrames(state, false, &g_builtin);
}

void BM_GameShader(benchmark::State& state)
{
    DrawFrames(state, true, &g_game);
}

// shader_set_uniform_f(handle, 1, 0.5, 0.25, 1) on the current shader.
void SetUniforms(benchmark::State& state, bool pending, double* perCall)
{
    // Nothing here is measured by what it draws, so a small target is enough.
    if (!GR_D3D_Init(nullptr, 64, 64, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    int32_t id = -1;
    // Both uniform benchmarks come through here, possibly several times each. The lookup fails
    // until the shader functions are registered, so they are registered once and found on later
    // runs.
    if (!Function_Find("shader_set_uniform_f", &id)) {
        InitShaderFunctions();
        Function_Find("shader_set_uniform_f", &id);
    }
    ShaderImage shaders;
    Start_Frame();
    Shader_Set(0);
    RValue values[5];
    // The builtin takes its handle as a real, like any script argument. The loop below fills the
    // four values with 1, 1/2, 1/3 and 1/4.
    RValue_SetReal(&values[0], Shader_GetUniform(Shader_Get(0), "alpharef"));
    for (int i = 1; i < 5; ++i)
        RValue_SetReal(&values[i], 1.0 / i);
    RValue* argv[5] = {&values[0], &values[1], &values[2], &values[3], &values[4]};
    RValue result;
    RValue_SetUndefined(&result);
    const double start = Bench_Now();
    int64_t calls = 0;
    for (auto _ : state) {
        // Allocating six vertices before the call means that there is a draw waiting each time the
        // uniform is set; the allocation's own time is part of the figure.
        if (pending)
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_COLOUR, 6);
        Builtin_Call(nullptr, nullptr, &result, 5, id, argv);
        // Frames end as a game's do, so that the batch's buffers are reused.
        if (++calls % kUniformCallsPerFrame == 0) {
            // Reached on calls 1000, 2000 and so on. The clock keeps running, so a thousandth of a
            // frame's end and start is included in each call's time.
            End_Frame(false);
            Start_Frame();
        }
    }
    *perCall = (Bench_Now() - start) / double(state.iterations());
    // The loop always leaves a frame open, either the one begun before it or the one begun after
    // the last End_Frame, so it is closed here.
    Shader_Reset();
    End_Frame(false);
    GR_D3D_Shutdown();
}

void BM_SetUniformF(benchmark::State& state)
{
    SetUniforms(state, false, &g_uniformIdle);
}

void BM_SetUniformFWithAPendingDraw(benchmark::State& state)
{
    SetUniforms(state, true, &g_uniformPending);
}

// Wall time is used for the drawing pairs because rendering may run on threads that the main
// thread's CPU time does not count.
BENCHMARK(BM_BuiltinPair)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GameShader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetUniformF);
BENCHMARK(BM_SetUniformFWithAPendingDraw);
BENCHMARK(BM_LoadConstantsSharingOneName)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must come before the benchmarks, which allocate their images from the memory manager.
    MemoryManager_Init();
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // Both must have run, which also keeps the division away from zero. Frames of 11 ms against 10
    // ms print a ratio of 1.100, just at the goal.
    if (g_builtin.frames && g_game.frames)
        printf("game shader %.2f ms/frame, built-in pair %.2f ms/frame: ratio %.3f (goal <= 1.1)\n",
               g_game.PerFrame() * 1000, g_builtin.PerFrame() * 1000, g_game.PerFrame() / g_builtin.PerFrame());
    if (g_uniformIdle > 0)
        printf("shader_set_uniform_f %.0f ns a call, nothing to draw (goal < 300 ns)\n", g_uniformIdle * 1e9);
    if (g_uniformPending > 0)
        printf("shader_set_uniform_f %.0f ns a call, one quad pending (goal < 300 ns)\n", g_uniformPending * 1e9);
    // The load time is kept in seconds and the peak in bytes; dividing by 1 << 20 prints units of
    // 1,048,576 bytes.
    if (g_sharedNameLoad > 0)
        printf("a %zu-byte shader of 10,000 constants naming one 100,000-byte text: loaded in %.2f ms, peak resident "
               "+%.1f MB (goal: within 64 MB)\n",
               g_sharedNameFileBytes, g_sharedNameLoad * 1e3, double(g_sharedNamePeak) / (1 << 20));
    return 0;
}
