// The vertex batch: what breaks a batch and what reaches the GPU.
#include "EngineTestSupport.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"

namespace engine_render_test {
namespace {

using EngineBatchTest = EngineRenderTest;

// Draw calls made by the drawing, after a flush of what was pending.
template <typename Draw>
int64_t DrawCalls(Draw draw)
{
    VertexBuilder_Flush();
    const int64_t before = g_VertexBatch.drawCalls;
    draw();
    VertexBuilder_Flush();
    return g_VertexBatch.drawCalls - before;
}

TEST_F(EngineBatchTest, OnlyRealChangesBreakABatch)
{
    // The batch's memory grows when a batch outgrows it; let it grow first.
    VertexBuilder_Allocate(PRIM_TRIANGLELIST, nullptr, VFORMAT_TEXTURED, 600);
    VertexBuilder_Unreserve(600);
    D3DTexture* a = MakeTexture(1, 1, {0xFFFFFFFF});
    D3DTexture* b = MakeTexture(1, 1, {0xFF00FF00});
    EXPECT_EQ(DrawCalls([&] {
                  DrawQuad(a, 0, 0, 4, 4, 0xFFFFFFFF);
                  DrawQuad(a, 4, 0, 8, 4, 0xFFFFFFFF);
              }),
              1);
    EXPECT_EQ(DrawCalls([&] {
                  DrawQuad(a, 0, 0, 4, 4, 0xFFFFFFFF);
                  DrawQuad(b, 4, 0, 8, 4, 0xFFFFFFFF);
              }),
              2);
    EXPECT_EQ(DrawCalls([&] {
                  DrawQuad(a, 0, 0, 4, 4, 0xFFFFFFFF);
                  Graphics_SetBlendMode(BLEND_ADD);
                  DrawQuad(a, 4, 0, 8, 4, 0xFFFFFFFF);
              }),
              2);
    // Setting the factors already in force changes nothing.
    EXPECT_EQ(DrawCalls([&] {
                  DrawQuad(a, 0, 0, 4, 4, 0xFFFFFFFF);
                  Graphics_SetBlendMode(BLEND_ADD);
                  DrawQuad(a, 4, 0, 8, 4, 0xFFFFFFFF);
              }),
              1);
    Graphics_SetBlendMode(BLEND_NORMAL);
    // A strip never takes further vertices.
    EXPECT_EQ(DrawCalls([&] {
                  VertexBuilder_Allocate(PRIM_LINESTRIP, nullptr, VFORMAT_COLOUR, 2);
                  VertexBuilder_Allocate(PRIM_LINESTRIP, nullptr, VFORMAT_COLOUR, 2);
              }),
              2);
}

TEST_F(EngineBatchTest, AFanOfFiveIsDrawnAsNineListVertices)
{
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, GR_CLEAR_COLOUR);
    VertexBuilder_Flush();
    const uint32_t colour = Rgba(0, 200, 0);
    // A square from (4, 4) to (20, 20), fanned from its top-left corner.
    const float corners[5][2] = {{4, 4}, {20, 4}, {20, 12}, {20, 20}, {4, 20}};
    auto* v = static_cast<VertexColour*>(VertexBuilder_Allocate(PRIM_TRIANGLEFAN, nullptr, VFORMAT_COLOUR, 5));
    for (int i = 0; i < 5; ++i)
        v[i] = {corners[i][0], corners[i][1], 0.0f, colour};
    const uint32_t usedBefore = g_VertexBatch.ringCurrent ? g_VertexBatch.ringCurrent->used : 0;
    VertexBuilder_Flush();
    ASSERT_NE(g_VertexBatch.ringCurrent, nullptr);
    EXPECT_EQ(g_VertexBatch.ringCurrent->used - usedBefore, 9u * VFORMAT_COLOUR);
    const std::vector<uint32_t> pixels = ReadScreen();
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const bool inside = x >= 4 && x < 20 && y >= 4 && y < 20;
            ASSERT_EQ(pixels[size_t(y) * kWidth + size_t(x)], inside ? colour : Rgba(0, 0, 0)) << x << "," << y;
        }
}

}  // namespace
}  // namespace engine_render_test
