// A full-target filter over a 1280 x 720 surface, offscreen: the time the
// filter host's pass adds to a frame, against the same full-screen pass
// written out by hand with the same shader through the same draw calls
// (goal: within 1.2 times), and the surfaces a warm frame creates (goal 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/Effect_Services.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader.h"
#include "Files/Shader/Shader_Load.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Files/Shader/Shader_Use.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The defaults are the same four numbers HandPass uploads as g_Tint. Change them together, or the
// two passes no longer draw the same picture.
constexpr const char* kTintJson =
    R"({"name":"fx_tint","type":"filter","parameters":[{"name":"g_Tint","type":"float","elements":4,"defaults":[1,0.5,0.5,1]}]})";

struct Timing {
    double seconds = 0;
    int64_t frames = 0;
    double PerFrame() const { return frames ? seconds / double(frames) : 0; }
};
// Each RunFrames call overwrites its slot, so when the library repeats a benchmark to settle its
// iteration count, the last run's figures stay. Zero frames means that benchmark did not finish a
// run.
Timing g_empty;
Timing g_filter;
Timing g_hand;
// Negative until the filter benchmark has run, which is how main knows to leave the line out.
double g_surfacesPerWarmFrame = -1;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

lxdata::ShaderMemberDesc EffectMember(const char* name, uint32_t columns, uint32_t rows = 1, uint32_t elements = 0)
{
    lxdata::ShaderMemberDesc member;
    member.name = name;
    member.columns = columns;
    member.rows = rows;
    member.elements = elements;
    return member;
}

// The pixel stage samples half a texel further along both axes, so lx_pSurfaceTexelSize has to be
// set as well as g_Tint for a pass to match the host's.
lxdata::ShaderDesc TintShader()
{
    lxdata::ShaderStageDesc vertex;
    vertex.buffers = {{"lx_VSBuffer", 0, {EffectMember("lx_Matrices", 4, 4, 5)}, {}}};
    vertex.inputs = {{"POSITION", 0, "vec3"}, {"COLOR", 0, "vec4"}, {"TEXCOORD", 0, "vec2"}};
    vertex.body = "out vec2 v_uv;\nvoid main()\n{\n    gl_Position = lx_Matrices(4) * vec4(POSITION0, 1.0);\n"
                  "    v_uv = TEXCOORD0;\n}\n";
    lxdata::ShaderStageDesc pixel;
    pixel.buffers = {{"lx_PSBuffer", 0, {EffectMember("g_Tint", 4), EffectMember("lx_pSurfaceTexelSize", 2)}, {}}};
    pixel.samplers = {{"sampler__lx_BaseTexture", 0}};
    pixel.body = "in vec2 v_uv;\nout vec4 target;\nvoid main()\n{\n"
                 "    target = texture(sampler__lx_BaseTexture, v_uv + lx_pSurfaceTexelSize * 0.5) * g_Tint;\n}\n";
    lxdata::ShaderDesc shader;
    shader.name = "fx_tint_shader";
    shader.vertex = vertex;
    shader.pixel = pixel;
    return shader;
}

class ShaderImage {
public:
    ShaderImage()
    {
        lxdata::GameDataFile file;
        file.Add("GEN8", lxdata::BuildGameHeader({}));
        file.Add("SHDR", lxdata::BuildShaders({TintShader()}));
        const std::vector<uint8_t> bytes = file.Build();
        // The bytes are copied because the vector dies with the constructor, while the registered
        // image has to last until the destructor.
        image_ = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(image_, bytes.data(), bytes.size());
        GameData_SetImage(image_, uint32_t(bytes.size()));
        // Chunks start after an 8-byte outer header, each a 4-byte tag and a 4-byte length before
        // its payload. A chunk at 8 with 100 payload bytes puts the next at 116.
        for (uint32_t at = 8; at + 8 <= bytes.size(); at += 8 + GameData_ReadU32(image_ + at + 4)) {
            if (memcmp(image_ + at, "SHDR", 4) == 0)
                Shader_LoadChunk(image_ + at + 8, GameData_ReadU32(image_ + at + 4), image_);
        }
    }
    ~ShaderImage()
    {
        // Shaders go first, then the registration, and the memory last, so nothing is left
        // registered on freed bytes.
        Shader_FreeAll();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(image_);
    }
    ShaderImage(const ShaderImage&) = delete;
    ShaderImage& operator=(const ShaderImage&) = delete;

private:
    uint8_t* image_ = nullptr;
};

// Waits for the frame's drawing by reading one pixel back.
void Sync(int32_t surface)
{
    // The returned bitmap belongs to the caller, hence the delete. Without this read the timer
    // could stop at submitted commands rather than finished drawing.
    IBitmap* pixel = Surface_GetPixels(surface, 0, 0, 1, 1);
    benchmark::DoNotOptimize(pixel);
    delete pixel;
}

// With all three matrices at identity, vertex positions reach clip space unchanged, which the
// coordinates in DrawOver rely on.
void SetIdentity()
{
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix_Set(MATRIX_WORLD, identity);
    Matrix_Set(MATRIX_VIEW, identity);
    Matrix_Set(MATRIX_PROJECTION, identity);
}

void DrawOver(int32_t surface)
{
    // Covers clip space exactly: from -1, 1280 pixels at 2/1280 reach 1, and from 1, 720 pixels at
    // -2/720 reach -1. This holds only for surfaces of kWidth by kHeight.
    Surface_DrawExt(surface, -1.0f, 1.0f, 2.0f / kWidth, -2.0f / kHeight, 0.0f, 0xFFFFFF, 1.0f);
    // Submits the quad now, before the caller changes the target, shader or matrices it must be
    // drawn with.
    VertexBuilder_Flush();
}

// The same pass written out: the target through the shader into a copy,
// and the copy drawn back in its place.
void HandPass(int32_t source, int32_t copy)
{
    const float tint[4] = {1.0f, 0.5f, 0.5f, 1.0f};
    const float texel[4] = {1.0f / kWidth, 1.0f / kHeight};
    // Paired with PopState at the end, so the blend and depth settings do not carry into the next
    // frame.
    g_RenderStateManager.PushState();
    Surface_SetTarget(0, copy);
    Shader_Set(Shader_Get(0));
    Shader_Apply();
    // With blending off, each draw replaces what is beneath it instead of mixing with it.
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    SetIdentity();
    Shader_SetUniformFValues(Shader_GetUniform(Shader_Get(0), "g_Tint"), 4, tint);
    Shader_SetUniformFValues(Shader_GetUniform(Shader_Get(0), "lx_pSurfaceTexelSize"), 2, texel);
    DrawOver(source);
    Surface_ResetTarget();
    // Set again after the target switch, so the second DrawOver does not depend on what the switch
    // left in the matrices.
    SetIdentity();
    // The copy is already tinted. Drawing it back through the same shader would halve green and
    // blue again, to 0.25 of the source.
    Shader_Set(static_cast<ShaderRecord*>(nullptr));
    Shader_Apply();
    DrawOver(copy);
    g_RenderStateManager.PopState();
}

enum class Pass { None, Filter, Hand };

void RunFrames(benchmark::State& state, Pass pass, Timing* timing)
{
    // On failure the timing slot stays as it was, and main prints no ratio if its frame count is
    // still zero.
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    ShaderImage shaders;
    // Index 0 is the single shader ShaderImage loads. The check must follow device creation and
    // loading.
    if (!Shader_Get(0) || Shader_Get(0)->errorText) {
        state.SkipWithError("the filter shader was not made");
        GR_D3D_Shutdown();
        return;
    }
    g_EffectServices.inDrawEvent = [] { return true; };
    auto* info = static_cast<EffectInfo*>(LX_ALLOC(sizeof(EffectInfo), true));
    EffectInfo_FromJson(info, kTintJson);
    // The info has to be registered under this name before the instance is created from it.
    EffectsManager_AddInfo(String_Duplicate("fx_tint"), info);
    EffectInstance* instance = EffectInstance_Create("fx_tint");
    auto* host = static_cast<FilterHost*>(instance->Struct());
    const int32_t target = Surface_Create(kWidth, kHeight, -1);
    const int32_t copy = Surface_Create(kWidth, kHeight, -1);
    // All three kinds of frame share the target switch, manager step and readback, so subtracting
    // the empty frame leaves just the cost of the pass.
    auto frame = [&] {
        Surface_SetTarget(0, target);
        if (pass == Pass::Filter)
            FilterHost_LayerEnd(host, -1);
        else if (pass == Pass::Hand)
            HandPass(target, copy);
        Surface_ResetTarget();
        EffectsManager_Step(nullptr);
        Sync(target);
    };
    // One untimed frame lets first-use work happen before the surface id and the clock are read.
    frame();
    const int32_t firstWarmId = g_Surfaces.nextId;
    const double start = Now();
    for (auto _ : state)
        frame();
    *timing = {Now() - start, int64_t(state.iterations())};
    if (pass == Pass::Filter)
        g_surfacesPerWarmFrame = double(g_Surfaces.nextId - firstWarmId) / double(state.iterations());
    // Surfaces and effect data are released while the device still exists, so its shutdown comes
    // last.
    EffectsManager_FreePool();
    Surface_Free(target, false);
    Surface_Free(copy, false);
    EffectsManager_FreeInfos();
    GR_D3D_Shutdown();
}

void BM_EmptyFrame(benchmark::State& state)
{
    RunFrames(state, Pass::None, &g_empty);
}

void BM_FilterHostPass(benchmark::State& state)
{
    RunFrames(state, Pass::Filter, &g_filter);
}

void BM_HandWrittenPass(benchmark::State& state)
{
    RunFrames(state, Pass::Hand, &g_hand);
}

// Wall-clock time is used because rendering may run on threads that the main thread's CPU time
// would miss.
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FilterHostPass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HandWrittenPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    MemoryManager_Init();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave a benchmark out, and the ratio needs all three. With 2 ms
    // empty, 5 ms filter and 4.5 ms hand, it is 3 / 2.5 = 1.2.
    if (g_empty.frames && g_filter.frames && g_hand.frames) {
        const double filter = g_filter.PerFrame() - g_empty.PerFrame();
        const double hand = g_hand.PerFrame() - g_empty.PerFrame();
        printf("full-target filter adds %.2f ms/frame, hand-written pass %.2f ms/frame: ratio %.3f (goal <= 1.2)\n",
               filter * 1000, hand * 1000, filter / hand);
    }
    if (g_surfacesPerWarmFrame >= 0)
        printf("surfaces created per warm frame: %.2f (goal 0)\n", g_surfacesPerWarmFrame);
    return 0;
}
