// Vector sprites. Parsing: a payload of about 10 MB (1,200 meshes of 500
// triangles), in MB/s (goal: at least 200). Drawing: 1,000 instances of a
// 500-triangle shape per frame into a 1280 x 720 target offscreen, in
// triangles per second, through the engine's vector drawer and through a
// minimal hand-written GL loop drawing the same transformed triangles (goal:
// the engine within 1.5 times the loop). Both end each frame by reading one
// pixel back. The figures are printed at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_DrawOptions.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"
#include "tools/gamedata/VectorPayload.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kInstances = 1000;
constexpr int kCellsAcross = 25;
constexpr int kCellsDown = 10;
// 25 x 10 cells of two triangles make 500. With kCell at 2 pixels, the shape is 50 x 20 pixels.
constexpr int kTriangles = kCellsAcross * kCellsDown * 2;
constexpr float kCell = 2.0f;  // pixels

// A grid of cells, two triangles each, in 1/20 pixel.
lxdata::VectorMeshDesc GridMesh()
{
    lxdata::VectorMeshDesc mesh;
    mesh.fillStyle = 0;
    // Both loops include their upper bound because a row of 25 cells has 26 corners: 26 x 11 = 286
    // points, stored row by row.
    for (int y = 0; y <= kCellsDown; ++y)
        for (int x = 0; x <= kCellsAcross; ++x)
            mesh.points.push_back({float(x) * kCell * 20, float(y) * kCell * 20});
    // Turns a corner into its place in mesh.points and so must follow the push order above. Corner
    // (0, 1) is 1 * 26 + 0 = 26.
    const auto at = [](int x, int y) { return uint32_t(y * (kCellsAcross + 1) + x); };
    for (int y = 0; y < kCellsDown; ++y) {
        for (int x = 0; x < kCellsAcross; ++x) {
            // Both triangles share the diagonal from the cell's top left to its bottom right. Cell
            // (0, 0) gives {0, 1, 27} and {0, 27, 26}.
            mesh.triangles.push_back({at(x, y), at(x + 1, y), at(x + 1, y + 1)});
            mesh.triangles.push_back({at(x, y), at(x + 1, y + 1), at(x, y + 1)});
        }
    }
    return mesh;
}

lxdata::VectorPayloadDesc GridPayload(int meshes)
{
    lxdata::VectorFillDesc fill;
    fill.colour = 0xC0FF8040u;
    lxdata::VectorItemDesc item;
    // All the meshes are copies of the same grid in one subshape, so the payload grows with the
    // count while its bounds stay the same.
    item.subshapes = {{{fill}, {}, std::vector<lxdata::VectorMeshDesc>(size_t(meshes), GridMesh())}};
    lxdata::VectorPayloadDesc payload;
    payload.items = {item};
    // Bounds use the mesh's units of 1/20 pixel: 25 * 2 * 20 = 1000 across and 10 * 2 * 20 = 400
    // down.
    payload.bounds = {0, kCellsAcross * kCell * 20, 0, kCellsDown * kCell * 20};
    payload.frames = {lxdata::VectorFrameOf({0}, payload.bounds)};
    return payload;
}

struct Placement {
    float x, y, angle;
};

// Fixed arithmetic rather than random numbers, so the engine and the GL loop get identical
// placements. Instance 13 lands at x = 1261 % 1220 + 30 = 71, y = 793 % 660 + 30 = 163, turned by
// 13 degrees. Positions keep at least 30 pixels from the edges, more than the shape's half
// diagonal of about 27.
std::vector<Placement> Placements()
{
    std::vector<Placement> out;
    for (int i = 0; i < kInstances; ++i)
        out.push_back({float((i * 97) % (kWidth - 60) + 30), float((i * 61) % (kHeight - 60) + 30), float(i % 360)});
    return out;
}

FrameTimes g_engine;
FrameTimes g_raw;
double g_parseBytesPerSecond = 0;

void BM_VectorParse(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = lxdata::BuildVectorPayload(GridPayload(1200));
    const double start = Bench_Now();
    for (auto _ : state) {
        CSprite sprite;
        const char* error = nullptr;
        benchmark::DoNotOptimize(sprite.ParseVectorData(bytes.data(), bytes.size(), 0, 0, &error));
    }
    // The rate is worked out again with Bench_Now because main prints it after the benchmark state
    // is gone. If the library runs this function several times, the last run's figure stays.
    g_parseBytesPerSecond = double(bytes.size()) * double(state.iterations()) / (Bench_Now() - start);
    state.SetBytesProcessed(int64_t(bytes.size()) * int64_t(state.iterations()));
}

void BM_VectorDrawEngine(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    g_SpriteDrawOptions.vectorAntiAlias = false;
    const std::vector<uint8_t> bytes = lxdata::BuildVectorPayload(GridPayload(1));
    CSprite sprite;
    const char* error = nullptr;
    sprite.ParseVectorData(bytes.data(), bytes.size(), 0, 0, &error);
    sprite.type = SPRITE_TYPE_VECTOR;
    const std::vector<Placement> placements = Placements();
    // Building, parsing and placing are done before the clock starts, so only whole frames are
    // measured.
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        // The origin 25, 10 is the middle of the 50 x 20 shape, so each instance turns about its
        // own centre. TransformedTriangles subtracts the same origin.
        for (const Placement& p : placements)
            sprite.DrawVector(0, 25, 10, p.x, p.y, 1, 1, p.angle, 0xFFFFFF, 1);
        End_Frame(false);
        // The pixel depends on the finished frame, so reading it keeps the drawing work inside the
        // timed loop.
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engine.Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * kInstances * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    sprite.Free();
    GR_D3D_Shutdown();
}

// Twelve bytes with no padding. The size is handed to RawGLScene with the vertex layout, so a new
// field must be matched there.
struct RawVertex {
    float x, y;
    uint32_t colour;
};

// The drawer's placement of the grid, in clip space.
std::vector<RawVertex> TransformedTriangles()
{
    const lxdata::VectorMeshDesc mesh = GridMesh();
    std::vector<RawVertex> out;
    for (const Placement& p : Placements()) {
        const float c = std::cos(p.angle * 3.14159265f / 180), s = std::sin(p.angle * 3.14159265f / 180);
        for (const auto& triangle : mesh.triangles) {
            for (uint32_t index : triangle) {
                // The factor 0.05 turns 1/20 pixel into pixels, and the origin is then taken off:
                // the far corner (1000, 400) becomes (25, 10).
                const float x = mesh.points[index][0] * 0.05f - 25, y = mesh.points[index][1] * 0.05f - 10;
                // With y pointing down, a positive angle turns anticlockwise on screen: at 90
                // degrees the point (25, 0) moves to (0, -25), above the origin.
                const float px = x * c + y * s + p.x, py = -x * s + y * c + p.y;
                // Pixel x 0 to 1280 maps to -1 to 1, and y is flipped so that row 0 is at 1. The
                // colour is the fill 0xC0FF8040 with red and blue exchanged, which a little-endian
                // machine stores as the bytes FF 80 40 C0, in RGBA order.
                out.push_back({px / kWidth * 2 - 1, 1 - py / kHeight * 2, 0xC04080FFu});
            }
        }
    }
    return out;
}

const char* const kVectorRawVertexShader = R"(#version 450 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 tint;
out vec4 colour;
void main()
{
    gl_Position = vec4(position, 0.0, 1.0);
    colour = tint;
}
)";

const char* const kVectorRawPixelShader = R"(#version 450 core
in vec4 colour;
out vec4 target;
void main()
{
    target = colour;
}
)";

void BM_VectorDrawRawGL(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(
        state, kWidth, kHeight, kVectorRawVertexShader, kVectorRawPixelShader, kRawGLColouredLayout, sizeof(RawVertex));
    if (!scene)
        return;
    // The transforms are computed once, outside the timing. Each frame still uploads all 1,500,000
    // vertices, 18 MB, before the single draw.
    const std::vector<RawVertex> vertices = TransformedTriangles();
    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(RawVertex));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_raw.Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["triangles/s"] = benchmark::Counter(double(kTriangles) * kInstances * double(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}

BENCHMARK(BM_VectorParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorDrawEngine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VectorDrawRawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // Zero means that the parse benchmark did not run, for instance because a filter left it out.
    if (g_parseBytesPerSecond > 0)
        printf("parse %.1f MB/s (goal >= 200)\n", g_parseBytesPerSecond / 1e6);
    // The ratio needs both measurements, and a count of zero frames would leave no time per frame
    // to divide by.
    if (g_engine.frames && g_raw.frames) {
        const double triangles = double(kTriangles) * kInstances;
        printf("engine %.2f ms/frame (%.3g triangles/s), hand-written GL %.2f ms/frame (%.3g triangles/s): ratio %.3f "
               "(goal <= 1.5)\n",
               g_engine.PerFrame() * 1000, triangles / g_engine.PerFrame(), g_raw.PerFrame() * 1000,
               triangles / g_raw.PerFrame(), g_engine.PerFrame() / g_raw.PerFrame());
    }
    return 0;
}
