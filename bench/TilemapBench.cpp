// A 512 x 512 tilemap of 16 x 16 tiles scrolled across a 1280 x 720 target,
// offscreen: through the engine's tilemap draw (visible-cell culling, quads
// written into the vertex batch, the batch's state flush and built-in
// shaders); the same quads written by hand into the vertex batch (the
// renderer's share); and a hand-written GL loop that writes the same quads
// itself and draws them in one call. Both blend with source alpha and end
// each frame by reading one pixel back, so the frame's drawing is finished
// inside the timing. Visible tiles per second are counted, and the ratios of
// the frame times, over all runs and of the fastest runs, are printed at the
// end (goal: within 1.3 times the loop). Then a trimmed tile set's map, large
// and small, under a small view (below).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Background/Background.h"
#include "Files/Background/Background_Table.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Tilemap.h"
#include "Files/Layer/Tilemap_Draw.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"

namespace {

constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int32_t kCells = 512;
constexpr int32_t kTile = 16;
constexpr int32_t kImage = 256;  // 16 x 16 tiles
constexpr int32_t kImageColumns = kImage / kTile;
constexpr int32_t kTileCount = kImageColumns * kImageColumns;

struct Vertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Frame times with the visible tiles the frames drew.
struct TileTimes : FrameTimes {
    int64_t tiles = 0;
    void Add(double runSeconds, int64_t runFrames, int64_t runTiles)
    {
        FrameTimes::Add(runSeconds, runFrames);
        tiles += runTiles;
    }
};
TileTimes g_engine;
TileTimes g_quads;
TileTimes g_raw;

// Every tile a different mix of colours, half of them half transparent.
std::vector<uint32_t> MakeTexels()
{
    std::vector<uint32_t> texels(size_t(kImage) * kImage);
    for (int32_t y = 0; y < kImage; ++y)
        for (int32_t x = 0; x < kImage; ++x)
            texels[size_t(y) * kImage + size_t(x)] = uint32_t(x) | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF) << 16 |
                uint32_t((x / kTile + y / kTile) % 2 ? 255 : 128) << 24;
    return texels;
}

// Tile words 1 .. 255: no cell is empty.
uint32_t CellWord(int32_t x, int32_t y)
{
    return uint32_t(1 + (x * 31 + y * 17) % (kTileCount - 1));
}

// Where the tilemap stands in the frame: it scrolls diagonally and wraps.
void Scroll(int64_t frame, float* x, float* y)
{
    *x = -float((frame * 7) % (kCells * kTile - kWidth));
    *y = -float((frame * 3) % (kCells * kTile - kHeight));
}

// The visible cells of a tilemap at (x, y), whole pixels as the engine truncates them.
void VisibleRange(float x, float y, int32_t* firstColumn, int32_t* endColumn, int32_t* firstRow, int32_t* endRow)
{
    const int32_t ox = int32_t(x), oy = int32_t(y);
    *firstColumn = -ox / kTile;
    *endColumn = std::min(kCells, (kWidth - ox + kTile) / kTile);
    *firstRow = -oy / kTile;
    *endRow = std::min(kCells, (kHeight - oy + kTile) / kTile);
}

int64_t VisibleTiles(float x, float y)
{
    int32_t firstColumn, endColumn, firstRow, endRow;
    VisibleRange(x, y, &firstColumn, &endColumn, &firstRow, &endRow);
    return int64_t(endColumn - firstColumn) * (endRow - firstRow);
}

// Where quads are written: pixels for the engine, clip space for GL.
struct QuadSpace {
    float scaleX, offsetX, scaleY, offsetY;
};
constexpr QuadSpace kPixels = {1.0f, 0.0f, 1.0f, 0.0f};
constexpr QuadSpace kClip = {2.0f / kWidth, -1.0f, -2.0f / kHeight, 1.0f};

// The visible cells' quads, row by row, as the tilemap draw writes them; the count of vertices written.
size_t WriteQuads(const std::vector<uint32_t>& cells, float x, float y, const QuadSpace& space, Vertex* out)
{
    int32_t firstColumn, endColumn, firstRow, endRow;
    VisibleRange(x, y, &firstColumn, &endColumn, &firstRow, &endRow);
    const float ox = float(int32_t(x)), oy = float(int32_t(y));
    const float toU = 1.0f / kImage, sizeX = kTile * space.scaleX, sizeY = kTile * space.scaleY;
    Vertex* at = out;
    for (int32_t row = firstRow; row < endRow; ++row) {
        const float y0 = (oy + float(row * kTile)) * space.scaleY + space.offsetY;
        for (int32_t column = firstColumn; column < endColumn; ++column) {
            const uint32_t t = cells[size_t(row) * kCells + size_t(column)];
            const float u0 = float(t % kImageColumns * kTile) * toU, v0 = float(t / kImageColumns * kTile) * toU;
            const float u1 = u0 + kTile * toU, v1 = v0 + kTile * toU;
            const float x0 = (ox + float(column * kTile)) * space.scaleX + space.offsetX;
            const Vertex a{u0, v0, 0xFFFFFFFF, x0, y0, 0}, b{u1, v0, 0xFFFFFFFF, x0 + sizeX, y0, 0};
            const Vertex c{u0, v1, 0xFFFFFFFF, x0, y0 + sizeY, 0}, d{u1, v1, 0xFFFFFFFF, x0 + sizeX, y0 + sizeY, 0};
            at[0] = a, at[1] = b, at[2] = c, at[3] = c, at[4] = b, at[5] = d;
            at += 6;
        }
    }
    return size_t(at - out);
}

std::vector<uint32_t> MakeCells()
{
    std::vector<uint32_t> cells(size_t(kCells) * kCells);
    for (int32_t y = 0; y < kCells; ++y)
        for (int32_t x = 0; x < kCells; ++x)
            cells[size_t(y) * kCells + size_t(x)] = CellWord(x, y);
    return cells;
}

std::vector<Vertex> QuadSpaceFor()
{
    return std::vector<Vertex>(size_t(kWidth / kTile + 2) * (kHeight / kTile + 2) * 6);
}

void SetCounters(benchmark::State& state, int64_t tiles)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tiles_per_second"] = benchmark::Counter(double(tiles), benchmark::Counter::kIsRate);
}

// The device and the tile set's texture page; -1 without a device.
int32_t OpenDevice(benchmark::State& state)
{
    MemoryManager_Init();
    static DummyConsole quiet;
    g_pDebugConsole = &quiet;
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return -1;
    }
    const std::vector<uint32_t> texels = MakeTexels();
    return GR_Texture_CreateFromData(kImage, kImage, reinterpret_cast<const uint8_t*>(texels.data()),
                                     kImage * kImage * 4);
}

// The renderer's share: the same quads written straight into the vertex
// batch, in reservations of at most the batch's capacity.
void BM_EngineQuads(benchmark::State& state)
{
    const int32_t page = OpenDevice(state);
    if (page < 0)
        return;
    D3DTexture* texture = GR_Texture_GetPage(page)->texture;
    const std::vector<uint32_t> cells = MakeCells();
    std::vector<Vertex> vertices = QuadSpaceFor();
    const size_t reservation = size_t(VertexBuilder_GetMaxVertices() / 6 * 6);
    int64_t frame = 0, tiles = 0;
    const double start = Bench_Now();
    for (auto _ : state) {
        float x, y;
        Scroll(frame++, &x, &y);
        tiles += VisibleTiles(x, y);
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        const size_t count = WriteQuads(cells, x, y, kPixels, vertices.data());
        for (size_t first = 0; first < count; first += reservation) {
            const size_t part = std::min(count - first, reservation);
            void* at = VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, int32_t(part));
            memcpy(at, &vertices[first], part * sizeof(Vertex));
        }
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_quads.Add(Bench_Now() - start, int64_t(state.iterations()), tiles);
    SetCounters(state, tiles);
    GR_D3D_Shutdown();
}

void BM_EngineTilemap(benchmark::State& state)
{
    const int32_t page = OpenDevice(state);
    if (page < 0)
        return;
    std::vector<uint32_t> frameTable;
    for (uint32_t t = 0; t < kTileCount; ++t)
        frameTable.push_back(t);
    TileSetLayout layout;
    layout.tileWidth = layout.tileHeight = kTile;
    layout.columns = kImageColumns;
    layout.framesPerTile = 1;
    layout.tileCount = kTileCount;
    layout.frameTable = reinterpret_cast<const uint8_t*>(frameTable.data());
    auto* tileSet = new CBackground;
    tileSet->textureId = page;
    tileSet->SetTileSet(layout);
    Background_SetCount(1);
    Background_SetSlot(0, tileSet, nullptr);
    CLayerTilemapElement tilemap;
    tilemap.tileSet = 0;
    Tilemap_Resize(&tilemap, kCells, kCells);
    for (int32_t y = 0; y < kCells; ++y)
        for (int32_t x = 0; x < kCells; ++x)
            Tilemap_SetCell(&tilemap, x, y, CellWord(x, y));

    const GR_Area view = {0, 0, float(kWidth), float(kHeight)};
    int64_t frame = 0, tiles = 0;
    const double start = Bench_Now();
    for (auto _ : state) {
        float x, y;
        Scroll(frame++, &x, &y);
        tiles += VisibleTiles(x, y);
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        DrawTilemapElement(view, nullptr, &tilemap, x, y, 0.0f);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engine.Add(Bench_Now() - start, int64_t(state.iterations()), tiles);
    SetCounters(state, tiles);
    MemoryManager_Free(tilemap.tileData);
    Background_FreeAll();
    GR_D3D_Shutdown();
}

void BM_RawGLTilemap(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kWidth, kHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(Vertex));
    if (!scene)
        return;
    const std::vector<uint32_t> texels = MakeTexels();
    const std::vector<uint32_t> cells = MakeCells();
    std::vector<Vertex> vertices = QuadSpaceFor();
    scene->SetTexture(kImage, kImage, texels.data());

    int64_t frame = 0, tiles = 0;
    const double start = Bench_Now();
    for (auto _ : state) {
        float x, y;
        Scroll(frame++, &x, &y);
        tiles += VisibleTiles(x, y);
        scene->Clear();
        const size_t count = WriteQuads(cells, x, y, kClip, vertices.data());
        scene->StreamVertices(vertices.data(), count * sizeof(Vertex));
        scene->Draw(count);
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_raw.Add(Bench_Now() - start, int64_t(state.iterations()), tiles);
    SetCounters(state, tiles);
}

// A tile set whose texture page entry is trimmed (cut by its first column)
// draws tile by tile through the background's general draw: a 64 x 64 view
// shows 16 x 16 of its 4 x 4 cells, on a map of 64 x 64 cells and on one of
// 2,048 x 2,048 (goal: the large map within 4 times the small one).
constexpr int32_t kTrimmedView = 64;
constexpr int32_t kTrimmedTile = 4;
constexpr int32_t kTrimmedColumns = kImage / kTrimmedTile;
FrameTimes g_trimmed[2];

void BM_TrimmedTilemap(benchmark::State& state)
{
    const int32_t page = OpenDevice(state);
    if (page < 0)
        return;
    const int32_t cells = int32_t(state.range(0));
    std::vector<uint32_t> frameTable;
    for (uint32_t t = 0; t < kTileCount; ++t)
        frameTable.push_back(kTrimmedColumns + t);
    TileSetLayout layout;
    layout.tileWidth = layout.tileHeight = kTrimmedTile;
    layout.columns = kTrimmedColumns;
    layout.framesPerTile = 1;
    layout.tileCount = kTileCount;
    layout.frameTable = reinterpret_cast<const uint8_t*>(frameTable.data());
    TexturePageEntry trimmed = {1, 0, kImage - 1, kImage, 1, 0, kImage - 1, kImage, kImage, kImage, int16_t(page)};
    auto* tileSet = new CBackground;
    tileSet->entry = &trimmed;
    tileSet->SetTileSet(layout);
    Background_SetCount(1);
    Background_SetSlot(0, tileSet, nullptr);
    CLayerTilemapElement tilemap;
    tilemap.tileSet = 0;
    Tilemap_Resize(&tilemap, cells, cells);
    for (int32_t y = 0; y < cells; ++y)
        for (int32_t x = 0; x < cells; ++x)
            Tilemap_SetCell(&tilemap, x, y, CellWord(x, y));

    const GR_Area view = {0, 0, float(kTrimmedView), float(kTrimmedView)};
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        DrawTilemapElement(view, nullptr, &tilemap, 0.0f, 0.0f, 0.0f);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_trimmed[cells == kTrimmedView ? 0 : 1].Add(Bench_Now() - start, int64_t(state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    MemoryManager_Free(tilemap.tileData);
    Background_FreeAll();
    GR_D3D_Shutdown();
}

BENCHMARK(BM_EngineTilemap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TrimmedTilemap)->Arg(kTrimmedView)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLTilemap)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_engine.frames && g_raw.frames)
        printf("tilemap %.2f ms/frame (%.0f tiles/s), hand-written GL %.2f ms/frame (%.0f tiles/s): ratio %.3f, "
               "fastest runs %.2f and %.2f ms/frame: ratio %.3f (goal <= 1.3)\n",
               g_engine.PerFrame() * 1000, double(g_engine.tiles) / g_engine.seconds, g_raw.PerFrame() * 1000,
               double(g_raw.tiles) / g_raw.seconds, g_engine.PerFrame() / g_raw.PerFrame(), g_engine.best * 1000,
               g_raw.best * 1000, g_engine.best / g_raw.best);
    if (g_trimmed[0].frames && g_trimmed[1].frames)
        printf("trimmed tile set, 16 x 16 cells in view: 64 x 64 map %.3f ms/frame, 2,048 x 2,048 map %.3f "
               "ms/frame: ratio %.2f, fastest runs %.3f and %.3f ms/frame: ratio %.2f (goal <= 4)\n",
               g_trimmed[0].PerFrame() * 1000, g_trimmed[1].PerFrame() * 1000,
               g_trimmed[1].PerFrame() / g_trimmed[0].PerFrame(), g_trimmed[0].best * 1000, g_trimmed[1].best * 1000,
               g_trimmed[1].best / g_trimmed[0].best);
    if (g_quads.frames && g_raw.frames)
        printf("the same quads straight into the vertex batch %.2f ms/frame: ratio %.3f, fastest run %.2f ms/frame: "
               "ratio %.3f\n",
               g_quads.PerFrame() * 1000, g_quads.PerFrame() / g_raw.PerFrame(), g_quads.best * 1000,
               g_quads.best / g_raw.best);
    return 0;
}
