// The vertex batch: what breaks a batch and what reaches the GPU.
#include "EngineTestSupport.h"

#include <algorithm>

#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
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

// Where batches are written and how big new ring buffers are, restored
// when the test ends.
class BatchWriting {
public:
    BatchWriting(bool toRing, uint32_t ringBytes)
    {
        g_VertexBatch.writeToRing = toRing;
        g_VertexBatch.ringBytes = ringBytes;
    }
    ~BatchWriting()
    {
        g_VertexBatch.writeToRing = true;
        g_VertexBatch.ringBytes = VERTEX_RING_BYTES;
    }
};

int32_t RingBuffers()
{
    int32_t count = 0;
    for (const VertexRingBuffer* record = g_VertexBatch.ringHead; record; record = record->next)
        ++count;
    return count;
}

uint32_t QuadColour(int32_t i)
{
    return Rgba(uint32_t(i) & 0xFF, uint32_t(i >> 8) & 0xFF, uint32_t(i * 7) & 0xFF);
}

// Quads one smallest ring buffer holds, and a frame's worth of more than
// three such buffers.
constexpr int32_t kQuadsPerBuffer = int32_t(VERTEX_MIN_BUFFER_BYTES / (6 * VFORMAT_TEXTURED));
constexpr int32_t kQuadsPerFrame = 3 * kQuadsPerBuffer + 500;

// One-pixel quads, each pixel drawn over a dozen times: the last quad on a
// pixel decides its colour, so a lost, misplaced or overwritten vertex shows.
TEST_F(EngineBatchTest, RingWrapsKeepEveryQuadInOrder)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    const int32_t pixels = kWidth * kHeight;
    for (const bool toRing : {true, false}) {
        SCOPED_TRACE(toRing ? "written into the ring" : "copied from memory");
        BatchWriting writing(toRing, VERTEX_MIN_BUFFER_BYTES);
        GR_D3D_CreateBuiltinShaders();  // starts an empty ring
        int32_t buffers = 0;
        for (int32_t frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            const int32_t first = frame * 1000;
            for (int32_t i = 0; i < kQuadsPerFrame; ++i) {
                const float x = float(i % kWidth), y = float(i / kWidth % kHeight);
                DrawQuad(white, x, y, x + 1, y + 1, QuadColour(first + i));
            }
            VertexBuilder_Flush();
            const std::vector<uint32_t> screen = ReadScreen();
            for (int32_t p = 0; p < pixels; ++p) {
                const int32_t last = (kQuadsPerFrame - 1 - p) / pixels * pixels + p;
                ASSERT_EQ(screen[size_t(p)], QuadColour(first + last)) << "pixel " << p;
            }
            // Buffers mapped this frame are not rewound in it while the ring
            // is within its bound; later frames rewind them and make no more.
            if (frame == 0)
                buffers = RingBuffers();
            EXPECT_GE(buffers, 4);
            EXPECT_EQ(RingBuffers(), buffers);
            // Vertices still pending at the frame's end are dropped.
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, white, VFORMAT_TEXTURED, 6);
            VertexBuilder_EndFrame();
        }
    }
}

int64_t RingBytes()
{
    int64_t total = 0;
    for (const VertexRingBuffer* record = g_VertexBatch.ringHead; record; record = record->next)
        total += record->size;
    return total;
}

// A frame of more vertices than the ring may hold starts over in its own
// buffers, the longest unused first: every quad still reaches its pixels in
// order, and the ring stays within its bound, in this frame and the next.
TEST_F(EngineBatchTest, AFrameOfMoreVerticesThanTheRingHoldsReusesItsOwnBuffers)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    const int32_t pixels = kWidth * kHeight;
    const int32_t quads = int32_t(VERTEX_RING_MAX_BUFFERS + 1) * kQuadsPerBuffer;
    for (const bool toRing : {true, false}) {
        SCOPED_TRACE(toRing ? "written into the ring" : "copied from memory");
        BatchWriting writing(toRing, VERTEX_MIN_BUFFER_BYTES);
        GR_D3D_CreateBuiltinShaders();  // starts an empty ring
        for (int32_t frame = 0; frame < 2; ++frame) {
            SCOPED_TRACE(frame);
            for (int32_t i = 0; i < quads; ++i) {
                const float x = float(i % kWidth), y = float(i / kWidth % kHeight);
                DrawQuad(white, x, y, x + 1, y + 1, QuadColour(i + frame));
            }
            VertexBuilder_Flush();
            const std::vector<uint32_t> screen = ReadScreen();
            for (int32_t p = 0; p < pixels; ++p) {
                const int32_t last = (quads - 1 - p) / pixels * pixels + p;
                ASSERT_EQ(screen[size_t(p)], QuadColour(last + frame)) << "pixel " << p;
            }
            EXPECT_LE(RingBytes(), int64_t(VERTEX_RING_MAX_BUFFERS * VERTEX_MIN_BUFFER_BYTES));
            VertexBuilder_EndFrame();
        }
    }
}

// A reservation whose bytes pass what the batch takes, 2^32 and more (where
// a 32-bit size wraps) or a count below 0, is refused with nothing
// reserved; the batch then draws as before, in the ring and from memory.
TEST_F(EngineBatchTest, ReservationsPastTheBatchAreRefused)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    for (const bool toRing : {true, false}) {
        SCOPED_TRACE(toRing ? "written into the ring" : "copied from memory");
        BatchWriting writing(toRing, VERTEX_MIN_BUFFER_BYTES);
        GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, GR_CLEAR_COLOUR);
        VertexBuilder_Flush();
        DrawQuad(white, 0, 0, 16, 32, Rgba(0, 0, 200));
        const int32_t past = int32_t(VERTEX_MAX_RESERVE_BYTES / VFORMAT_COLOUR) + 1;
        for (const int32_t count : {past, 268435457, 500000001, INT32_MAX, -1}) {
            SCOPED_TRACE(count);
            EXPECT_EQ(VertexBuilder_Allocate(PRIM_LINESTRIP, nullptr, VFORMAT_COLOUR, count), nullptr);
            EXPECT_EQ(g_VertexBatch.count, 0);
        }
        DrawQuad(white, 16, 0, 32, 32, Rgba(0, 0, 200));
        VertexBuilder_Flush();
        const std::vector<uint32_t> pixels = ReadScreen();
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), Rgba(0, 0, 200)), kWidth * kHeight);
    }
}

TEST_F(EngineBatchTest, AnOpenBatchOutlivesTheRingBeingRebuilt)
{
    D3DTexture* white = MakeTexture(1, 1, {0xFFFFFFFF});
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, GR_CLEAR_COLOUR);
    VertexBuilder_Flush();
    DrawQuad(white, 0, 0, 16, 32, Rgba(200, 0, 0));
    GR_D3D_CreateBuiltinShaders();
    DrawQuad(white, 16, 0, 32, 32, Rgba(200, 0, 0));
    VertexBuilder_Flush();
    const std::vector<uint32_t> pixels = ReadScreen();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), Rgba(200, 0, 0)), kWidth * kHeight);
}

}  // namespace
}  // namespace engine_render_test
