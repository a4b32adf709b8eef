// Particle systems of 100,000 particles: one step of particles that fall
// under gravity, fade through three colours and grow, in ns per particle
// (the particles live longer than the run, so every step moves all of
// them); and one frame of 100,000 built-in-shape particles of 16 x 16 pixels
// drawn offscreen into a 1280 x 720 target through the engine (the particle
// draw writing into the vertex batch, the batch's state flush and built-in
// shaders), beside a minimal hand-written GL loop drawing the same quads (one
// upload, one draw), as the rendering device's benchmark has it. Both blend
// with source alpha and end each frame by reading one pixel back, so the
// frame's drawing is finished inside the timing. The ratio of their frame
// times, over all runs and of the fastest runs, is printed at the end
// (goal: within 1.5 times the loop). And effect_create_above of a large
// explosion (21 particles) through the builtin table, 1,000 calls per frame,
// in µs per call (goal: under 25 µs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Particle/Particle_Register.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Particle/Effect.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Platform/MemoryManager.h"
#include "host/d3d11/gl/GL.h"
#include "host/d3d11/gl/GLContext.h"

namespace {

using namespace host::d3d11;

constexpr int32_t kParticles = 100000;

int32_t FallingSystem()
{
    MemoryManager_Init();
    Particle_DestroyAll();
    Random_SetSeed(1);
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 1000000000, 1000000000);
    ParticleType_SetSpeed(type, 1.0f, 3.0f, 0.0f, 0.5f);
    ParticleType_SetDirection(type, 0.0f, 360.0f, 0.0f, 5.0f);
    ParticleType_SetGravity(type, 0.2f, 270.0f);
    ParticleType_SetColour3(type, 0xFFFFFF, 0x00FFFF, 0x0000FF);
    ParticleType_SetSize(type, 0.5f, 1.0f, 0.01f, 0.0f);
    ParticleType_SetAlpha3(type, 1.0f, 0.5f, 0.0f);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 320.0f, 240.0f, type, kParticles);
    return system;
}

void BM_ParticleSystemUpdate(benchmark::State& state)
{
    const int32_t system = FallingSystem();
    for (auto _ : state) {
        ParticleSystem_Update(system);
        benchmark::DoNotOptimize(ParticleSystem_Get(system)->particles);
    }
    state.counters["ns_per_particle"] = benchmark::Counter(double(state.iterations()) * kParticles,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Particle_DestroyAll();
}
BENCHMARK(BM_ParticleSystemUpdate)->Unit(benchmark::kMillisecond);

constexpr int32_t kEffectCallsPerFrame = 1000;

// Each frame starts with the effect systems emptied, as a room start leaves them.
void BM_EffectCreateAbove(benchmark::State& state)
{
    MemoryManager_Init();
    Particle_DestroyAll();
    Random_SetSeed(1);
    InitParticleFunctions();
    int32_t id = -1;
    if (!Function_Find("effect_create_above", &id)) {
        state.SkipWithError("effect_create_above is not registered");
        return;
    }
    RValue values[5];
    const double arguments[5] = {0.0, 320.0, 240.0, 2.0, 0xFF8000};
    RValue* argv[5];
    for (int32_t i = 0; i < 5; ++i) {
        RValue_SetReal(&values[i], arguments[i]);
        argv[i] = &values[i];
    }
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        for (int32_t call = 0; call < kEffectCallsPerFrame; ++call)
            Builtin_Call(nullptr, nullptr, &result, 5, id, argv);
        state.PauseTiming();
        Effect_Clear();
        state.ResumeTiming();
    }
    // Seconds per call, printed with an SI prefix (u: µs).
    state.counters["per_call"] = benchmark::Counter(double(state.iterations()) * kEffectCallsPerFrame,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Particle_DestroyAll();
    Function_FreeTable();
}
BENCHMARK(BM_EffectCreateAbove)->Unit(benchmark::kMillisecond);

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr float kSize = 0.25f;  // of the 64 x 64 shape
constexpr int32_t kShape = 2;  // the square
constexpr int32_t kShapeSide = 64;

// The engine's textured vertex: u, v, colour, x, y, z.
struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Every run of a benchmark together, and its fastest run (the least
// disturbed by other load on the machine).
struct FrameTimes {
    double seconds = 0;
    int64_t frames = 0;
    double best = 0;
    double PerFrame() const { return frames ? seconds / double(frames) : 0; }
    void Add(double runSeconds, int64_t runFrames)
    {
        seconds += runSeconds;
        frames += runFrames;
        const double perFrame = runSeconds / double(runFrames);
        if (best == 0 || perFrame < best)
            best = perFrame;
    }
};
FrameTimes g_engine;
FrameTimes g_raw;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where the particles stand, whole pixels, and their colours.
struct Placed {
    float x, y;
    uint32_t colour;
};

std::vector<Placed> Places()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> across(8, kWidth - 8);
    std::uniform_int_distribution<int> down(8, kHeight - 8);
    std::vector<Placed> places(kParticles);
    for (Placed& place : places) {
        place.x = float(across(random));
        place.y = float(down(random));
        place.colour = uint32_t(random() & 0xFFFFFF);
    }
    return places;
}

int32_t DrawnSystem(const std::vector<Placed>& places)
{
    Particle_DestroyAll();
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 1000000000, 1000000000);
    ParticleType_SetShape(type, kShape);
    ParticleType_SetSize(type, kSize, kSize, 0.0f, 0.0f);
    const int32_t system = ParticleSystem_Create(-1, true);
    for (const Placed& place : places)
        ParticleSystem_CreateParticlesColour(system, place.x, place.y, type, int32_t(place.colour), 1);
    return system;
}

void BM_EngineParticles(benchmark::State& state)
{
    MemoryManager_Init();
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    ParticleShapes_CreateTextures();
    const int32_t system = DrawnSystem(Places());
    const double start = Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        ParticleSystem_DrawIt(system);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engine.Add(Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    Particle_DestroyAll();
    ParticleShapes_Free();
    GR_D3D_Shutdown();
}

// The quads the particle draw writes, in clip space.
std::vector<Vertex> ClipQuads(const std::vector<Placed>& places)
{
    const float half = 32.0f * kSize;
    std::vector<Vertex> vertices;
    vertices.reserve(places.size() * 6);
    for (const Placed& place : places) {
        const float x0 = (place.x - half) * 2.0f / kWidth - 1.0f, x1 = (place.x + half) * 2.0f / kWidth - 1.0f;
        const float y0 = 1.0f - (place.y - half) * 2.0f / kHeight, y1 = 1.0f - (place.y + half) * 2.0f / kHeight;
        const uint32_t colour = 0xFF000000u | place.colour;
        const Vertex tl{0, 0, colour, x0, y0, 0}, tr{1, 0, colour, x1, y0, 0};
        const Vertex br{1, 1, colour, x1, y1, 0}, bl{0, 1, colour, x0, y1, 0};
        vertices.insert(vertices.end(), {tl, tr, br, br, bl, tl});
    }
    return vertices;
}

// A white square with a transparent border, as the built-in square shape.
std::vector<uint32_t> ShapeTexels()
{
    std::vector<uint32_t> texels(size_t(kShapeSide) * kShapeSide);
    for (int32_t y = 0; y < kShapeSide; ++y)
        for (int32_t x = 0; x < kShapeSide; ++x) {
            const bool inside = x >= 2 && x < kShapeSide - 2 && y >= 2 && y < kShapeSide - 2;
            texels[size_t(y) * kShapeSide + size_t(x)] = inside ? 0xFFFFFFFFu : 0x00FFFFFFu;
        }
    return texels;
}

const char* const kRawVertexShader = R"(#version 450 core
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 1) in vec4 COLOR0;
layout(location = 2) in vec3 POSITION0;
out vec4 colour;
out vec2 uv;
void main()
{
    gl_Position = vec4(POSITION0, 1.0);
    colour = COLOR0;
    uv = TEXCOORD0;
}
)";

const char* const kRawPixelShader = R"(#version 450 core
layout(binding = 0) uniform sampler2D base;
in vec4 colour;
in vec2 uv;
out vec4 target;
void main()
{
    target = texture(base, uv) * colour;
}
)";

GLuint Program_Make(GLenum stage, const char* source)
{
    const GLuint program = glCreateShaderProgramv(stage, 1, &source);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

void BM_RawGLParticles(benchmark::State& state)
{
    std::unique_ptr<GLContext> glContext = GL_CreateOffscreenContext(true);
    if (!glContext) {
        state.SkipWithError("no software OpenGL 4.5 core context");
        return;
    }
    const std::vector<Vertex> vertices = ClipQuads(Places());
    const std::vector<uint32_t> texels = ShapeTexels();

    GLuint target = 0, texture = 0, framebuffer = 0, buffer = 0, array = 0, pipeline = 0, sampler = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &target);
    glTextureStorage2D(target, 1, GL_RGBA8, kWidth, kHeight);
    glCreateFramebuffers(1, &framebuffer);
    glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glCreateTextures(GL_TEXTURE_2D, 1, &texture);
    glTextureStorage2D(texture, 1, GL_RGBA8, kShapeSide, kShapeSide);
    glTextureSubImage2D(texture, 0, 0, 0, kShapeSide, kShapeSide, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTextureUnit(0, texture);
    glCreateSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindSampler(0, sampler);
    const GLuint vertexProgram = Program_Make(GL_VERTEX_SHADER, kRawVertexShader);
    const GLuint pixelProgram = Program_Make(GL_FRAGMENT_SHADER, kRawPixelShader);
    glCreateProgramPipelines(1, &pipeline);
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vertexProgram);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, pixelProgram);
    glBindProgramPipeline(pipeline);
    const GLsizeiptr bytes = GLsizeiptr(vertices.size() * sizeof(Vertex));
    glCreateBuffers(1, &buffer);
    glNamedBufferData(buffer, bytes, nullptr, GL_STREAM_DRAW);
    glCreateVertexArrays(1, &array);
    glVertexArrayVertexBuffer(array, 0, buffer, 0, sizeof(Vertex));
    const struct {
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLuint offset;
    } attributes[] = {{2, GL_FLOAT, GL_FALSE, 0}, {4, GL_UNSIGNED_BYTE, GL_TRUE, 8}, {3, GL_FLOAT, GL_FALSE, 12}};
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexArrayAttrib(array, i);
        glVertexArrayAttribFormat(array, i, attributes[i].size, attributes[i].type, attributes[i].normalized,
                                  attributes[i].offset);
        glVertexArrayAttribBinding(array, i, 0);
    }
    glBindVertexArray(array);
    glViewport(0, 0, kWidth, kHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DITHER);
    if (!vertexProgram || !pixelProgram) {
        state.SkipWithError("raw GL set-up failed");
        return;
    }

    const float black[4] = {0, 0, 0, 1};
    uint32_t pixel = 0;
    const double start = Now();
    for (auto _ : state) {
        glClearNamedFramebufferfv(framebuffer, GL_COLOR, 0, black);
        glNamedBufferData(buffer, bytes, vertices.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
        glGetTextureSubImage(target, 0, 0, 0, 0, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4, &pixel);
        benchmark::DoNotOptimize(pixel);
    }
    g_raw.Add(Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glBindProgramPipeline(0);
    glDeleteProgramPipelines(1, &pipeline);
    glDeleteProgram(vertexProgram);
    glDeleteProgram(pixelProgram);
    glDeleteVertexArrays(1, &array);
    glDeleteBuffers(1, &buffer);
    glDeleteSamplers(1, &sampler);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &target);
}

BENCHMARK(BM_EngineParticles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLParticles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_engine.frames && g_raw.frames)
        printf("particles %.2f ms/frame, hand-written GL %.2f ms/frame: ratio %.3f, fastest runs %.2f and %.2f "
               "ms/frame: ratio %.3f (goal <= 1.5)\n",
               g_engine.PerFrame() * 1000, g_raw.PerFrame() * 1000, g_engine.PerFrame() / g_raw.PerFrame(),
               g_engine.best * 1000, g_raw.best * 1000, g_engine.best / g_raw.best);
    return 0;
}
