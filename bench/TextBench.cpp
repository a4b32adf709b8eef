// 10,000 short strings per frame with a font-file font whose glyphs are
// already in its cache, into a 1280 x 720 target offscreen: the frame time
// of laying the strings out and drawing them through the vertex batch. A
// second benchmark times the layout and batch writing alone, without a
// device, to tell the text code's share from the renderer's. A third draws
// one text of 26 letters or of 200 distinct characters at sizes from 12 to
// 1,000 points, without a device, and counts the glyphs rendered after the
// first call: none while the cache holds them. A fourth draws the 26
// capitals at 12 and at 3,000 points, where each glyph has a texture of its
// own (goal: 3,000 points within 2 times of 12 after the first call).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Files/Font/Font.h"
#include "Files/Font/Font_Load.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kStrings = 10000;

std::vector<std::string> MakeStrings()
{
    std::vector<std::string> strings;
    for (int i = 0; i < kStrings; ++i)
        strings.push_back("Score " + std::to_string(i * 37 % 100000));
    return strings;
}

int32_t AddCachedFont(const std::vector<std::string>& strings)
{
    Font_Init();
    const int32_t font = Font_Add("DejaVuSansMono", 12.0f, false, false, 32, 127);
    if (font < 0)
        return font;
    GR_Text_SetFont(font);
    // Every glyph the strings use goes into the cache before the timing.
    for (const std::string& text : strings)
        GR_Text_Draw(0, 0, text.c_str(), -1, -1);
    VertexBuilder_Flush();
    return font;
}

void DrawStrings(const std::vector<std::string>& strings)
{
    for (int i = 0; i < kStrings; ++i)
        GR_Text_Draw(float(i * 53 % (kWidth - 100)), float(i * 29 % (kHeight - 20)), strings[size_t(i)].c_str(), -1,
                     -1);
}

void BM_TextFrame(benchmark::State& state)
{
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<std::string> strings = MakeStrings();
    if (AddCachedFont(strings) < 0) {
        state.SkipWithError("DejaVuSansMono is not installed");
        return;
    }
    GR_Draw_SetColour(0xFFFFFF);
    // One frame first, so that shaders and the cache page are on the device.
    Start_Frame();
    DrawStrings(strings);
    End_Frame(false);
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        DrawStrings(strings);
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    state.counters["strings/s"] = benchmark::Counter(double(kStrings), benchmark::Counter::kIsIterationInvariantRate);
    GR_Text_Shutdown();
    Font_FreeAll();
    GR_D3D_Shutdown();
}

void BM_TextLayoutOnly(benchmark::State& state)
{
    const std::vector<std::string> strings = MakeStrings();
    if (AddCachedFont(strings) < 0) {
        state.SkipWithError("DejaVuSansMono is not installed");
        return;
    }
    for (auto _ : state) {
        DrawStrings(strings);
        VertexBuilder_Flush();
    }
    state.counters["strings/s"] = benchmark::Counter(double(kStrings), benchmark::Counter::kIsIterationInvariantRate);
    GR_Text_Shutdown();
    Font_FreeAll();
}

// 26 letters, 26 capitals (-26), or 200 characters DejaVu Sans has
// (0x21..0x7E, 0xA1..0x10A), as UTF-8.
std::string SizeText(int64_t count)
{
    std::string text;
    if (count == 26 || count == -26) {
        for (char c = 'a'; c <= 'z'; ++c)
            text += count < 0 ? char(c - 'a' + 'A') : c;
        return text;
    }
    for (uint32_t c = 0x21; c <= 0x10A; ++c) {
        if (c > 0x7E && c < 0xA1)
            continue;
        if (c < 0x80) {
            text += char(c);
            continue;
        }
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    }
    return text;
}

// draw_text of one text at a size (first argument, points) after a first
// call that filled the cache; renders: glyphs rendered again per call, none
// while the font's cache budget holds them all.
void BM_TextSize(benchmark::State& state)
{
    Font_Init();
    const int32_t font = Font_Add("DejaVuSans", float(state.range(0)), false, false, 32, 127);
    if (font < 0) {
        state.SkipWithError("DejaVuSans is not installed");
        return;
    }
    GR_Text_SetFont(font);
    const std::string text = SizeText(state.range(1));
    GR_Text_Draw(0, 0, text.c_str(), -1, -1);
    VertexBuilder_Flush();
    const int64_t first = Font_Get(font)->cache.renders;
    for (auto _ : state) {
        GR_Text_Draw(0, 0, text.c_str(), -1, -1);
        VertexBuilder_Flush();
    }
    const CFontGlyphCache& cache = Font_Get(font)->cache;
    state.counters["renders"] = benchmark::Counter(double(cache.renders - first), benchmark::Counter::kAvgIterations);
    state.counters["cacheMB"] = double(cache.bytes) / double(1 << 20);
    GR_Text_Shutdown();
    Font_FreeAll();
}

}  // namespace

BENCHMARK(BM_TextFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextLayoutOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextSize)->ArgsProduct({{12, 72, 300, 1000}, {26, 200}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextSize)->ArgsProduct({{12, 3000}, {-26}})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
