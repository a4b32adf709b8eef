// The render-state manager and the Direct3D state block under it.
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Files/Graphics_API/WinMetro/TextureStagesM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Lumbrix/GameHeader.h"

namespace engine_render_test {
namespace {

// Each test gets its own manager, apart from the global g_RenderStateManager, and a console whose
// text it can compare.
class RenderStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        console.Install(g_pDebugConsole);
        // The flush has to follow the defaults: it makes them the applied values, so that a test
        // starts with empty dirty masks and a later set is compared with them.
        manager.SetDefaults();
        manager.Flush();
    }
    RenderStateManager manager;
    TestConsole console;
};

TEST_F(RenderStateTest, ASetAndRestoreBeforeAFlushLeavesTheStateClean)
{
    manager.SetRenderState(RS_SRCBLEND, 2);
    // The bit number is the state's number. The bit tells whether the current value differs from
    // the applied one, not whether a set took place, so going back to the default 5 clears it
    // again.
    EXPECT_EQ(manager.renderDirty, uint64_t(1) << RS_SRCBLEND);
    EXPECT_NE(manager.anyDirty, 0u);
    manager.SetRenderState(RS_SRCBLEND, 5);
    EXPECT_EQ(manager.renderDirty, 0u);
    EXPECT_EQ(manager.anyDirty, 0u);

    // Sampler state 2 of stage 3 is bit 32; clearing it leaves bit 0 alone.
    manager.SetSamplerState(0, SS_MAGFILTER, 0);
    manager.SetSamplerState(3, SS_ADDRESSU, 0);
    // A sampler bit is the stage times ten plus the state: 3 * 10 + 2 is 32, and stage 0 with
    // SS_MAGFILTER is bit 0.
    EXPECT_EQ(manager.samplerDirty[0], (uint64_t(1) << 32) | 1u);
    manager.SetSamplerState(3, SS_ADDRESSU, 1);
    EXPECT_EQ(manager.samplerDirty[0], 1u);
    EXPECT_EQ(manager.anyDirty, 1u);
    // Stage 7, state 9 is bit 79: the second word.
    manager.SetSamplerState(7, SS_MIPENABLE, 0);
    // Bit 79 less the 64 bits of the first word leaves bit 15.
    EXPECT_EQ(manager.samplerDirty[1], uint64_t(1) << 15);

    // Out of range: ignored, and read as 0.
    manager.SetSamplerState(8, 0, 5);
    manager.SetRenderState(36, 5);
    EXPECT_EQ(manager.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(manager.GetRenderState(36), 0u);
}

// State 0 is not written, so state n lands in word n - 1 and the block is 35 * 4 = 140 bytes.
TEST_F(RenderStateTest, TheSnapshotWritesStatesOneToThirtyFiveAtTheCursor)
{
    manager.SetRenderState(1, 11);
    manager.SetRenderState(RS_FOGEND, RS_FLOAT_BITS(250.0f));
    manager.SetRenderState(35, 35);
    // The buffer begins at 8 bytes and must grow to hold 143. Starting at offset 3 shows that the
    // block goes to the cursor, and memcpy reads the words from that unaligned place.
    Buffer_Standard buffer(8, BUFFER_GROW, 1);
    buffer.Seek(BUFFER_SEEK_START, 3);
    EXPECT_EQ(manager.WriteStates(&buffer), 35);
    ASSERT_EQ(buffer.cursor, 3 + 140);
    uint32_t words[35];
    memcpy(words, buffer.data + 3, sizeof words);
    for (int32_t state = 1; state <= 35; ++state)
        EXPECT_EQ(words[state - 1], manager.GetRenderState(state)) << state;
    EXPECT_EQ(words[0], 11u);
    EXPECT_EQ(words[34], 35u);
}

TEST_F(RenderStateTest, AFlushHandsTheCurrentValuesToTheStateBlock)
{
    manager.SetRenderState(RS_DESTBLEND, 2);
    // States are 32-bit words, so a float travels as its bits; the state block gives it back as
    // the float 250.
    manager.SetRenderState(RS_FOGEND, RS_FLOAT_BITS(250.0f));
    manager.SetSamplerState(2, SS_MAXANISOTROPY, 4);
    manager.Flush();
    EXPECT_EQ(g_D3DStateBlock.destBlend, 2u);
    EXPECT_EQ(g_D3DStateBlock.fogEnd, 250.0f);
    EXPECT_EQ(g_D3DStateBlock.maxAnisotropy[2], 4u);
    // After the flush the masks are all empty, and the applied copy holds the new value for later
    // sets to be compared with.
    EXPECT_EQ(manager.renderDirty | manager.samplerDirty[0] | manager.samplerDirty[1] | manager.anyDirty, 0u);
    EXPECT_EQ(manager.applied.render[RS_DESTBLEND], 2u);
}

// Each pass sets a value and then saves it, so the saves hold 1 to 31. One more push is refused
// with a message and leaves the depth alone, which is why the next pop brings back 31 and not 99.
// PeekPrevState then reads the save below, 30, without popping it.
TEST_F(RenderStateTest, TheStackHoldsThirtyOneSetsAndAPopAtTheBottomReappliesIt)
{
    for (uint32_t i = 1; i <= 31; ++i) {
        manager.SetRenderState(RS_ALPHAREF, i);
        manager.PushState();
    }
    EXPECT_EQ(manager.depth, 31);
    EXPECT_EQ(console.Text(), "");
    manager.SetRenderState(RS_ALPHAREF, 99);
    manager.PushState();
    EXPECT_EQ(console.Text(), "GPU state stack has run out of space\n");
    EXPECT_EQ(manager.depth, 31);
    manager.PopState();
    EXPECT_EQ(manager.GetRenderState(RS_ALPHAREF), 31u);
    EXPECT_EQ(manager.PeekPrevState(RS_ALPHAREF), 30u);

    while (manager.depth > 0)
        manager.PopState();
    EXPECT_EQ(manager.GetRenderState(RS_ALPHAREF), 1u);
    // The console still holds the message of the refused push, and the checks compare its whole
    // text.
    console.Clear();
    manager.SetRenderState(RS_ALPHAREF, 77);
    // At depth 0 a pop still applies the lowest save, so 77 is replaced by 1 even though the
    // message is printed.
    manager.PopState();
    EXPECT_EQ(console.Text(), "Attempting to drop below bottom of GPU state stack\n");
    EXPECT_EQ(manager.GetRenderState(RS_ALPHAREF), 1u);

    console.Clear();
    EXPECT_EQ(manager.PeekPrevState(RS_ALPHAREF), 0u);
    EXPECT_EQ(console.Text(), "RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
}

TEST_F(RenderStateTest, BlendModesAndMaskStates)
{
    struct Case {
        int32_t kind;
        uint32_t source;
        uint32_t destination;
    };
    for (const Case& c : {Case{1, 5, 2}, Case{2, 5, 4}, Case{3, 1, 4}, Case{7, 5, 6}, Case{0, 5, 6}}) {
        // The blend mode goes to the global manager, not the fixture's, and sets the colour and
        // alpha factors alike.
        Graphics_SetBlendMode(c.kind);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLEND), c.source) << c.kind;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLENDALPHA), c.source) << c.kind;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), c.destination) << c.kind;
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLENDALPHA), c.destination) << c.kind;
    }
    const uint32_t before = g_RenderStateManager.GetRenderState(RS_ALPHAFUNC);
    // MASK_STATE_SKIP in the last place leaves that state as it was, so the alpha function must
    // match the value read before the call.
    Graphics_ApplyMaskStates({{3, 1, 3, 3, 7, 0, 1, 128, MASK_STATE_SKIP}});
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHAFUNC), before);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_STENCILREF), 3u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_COLORWRITEENABLE), 7u);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_ALPHAREF), 128u);
    // The global manager is shared with other tests, so it is put back to its defaults.
    g_RenderStateManager.SetDefaults();
}

TEST(StateFlushTest, TranslationsAndBufferContents)
{
    // Direct3D 11 takes no colour factors for the alpha channel, so factor 9 becomes 7 and 3
    // becomes 5 there, while the colour channel keeps 9. The other inputs show the fallbacks: 1
    // for a blend factor, 8 for a comparison and 1 for a stencil operation.
    EXPECT_EQ(StateManager_AlphaBlend(9), 7u);
    EXPECT_EQ(StateManager_AlphaBlend(3), 5u);
    EXPECT_EQ(StateManager_AlphaBlend(12), 1u);
    EXPECT_EQ(StateManager_ColourBlend(9), 9u);
    EXPECT_EQ(StateManager_ColourBlend(13), 1u);
    EXPECT_EQ(StateManager_Comparison(0), 8u);
    EXPECT_EQ(StateManager_StencilOp(9), 1u);

    // These tests write to the global state block, so a copy is kept and put back at the end.
    const D3DStateBlock saved = g_D3DStateBlock;
    GR_D3D_SetRenderState(RS_FOGSTART, RS_FLOAT_BITS(10.0f));
    GR_D3D_SetRenderState(RS_FOGEND, RS_FLOAT_BITS(10.0f));
    FogBufferData fog;
    StateManager_FillFogBuffer(&fog);
    // Start and end are equal, so the range is 0 and has no reciprocal; 1 is used in its place.
    // With an end of 14 the range is 4 and the result 0.25.
    EXPECT_EQ(fog.rcpFogRange, 1.0f);
    GR_D3D_SetRenderState(RS_FOGEND, RS_FLOAT_BITS(14.0f));
    StateManager_FillFogBuffer(&fog);
    EXPECT_EQ(fog.rcpFogRange, 0.25f);

    GR_D3D_SetRenderState(RS_FOGCOLOR, 0x00FF8000);
    GR_D3D_SetRenderState(RS_ALPHAREF, 51);
    PixelBufferData pixel;
    StateManager_FillPixelBuffer(&pixel);
    // The low byte is the first channel: 0x00FF8000 gives 0, then 128 / 255, then 1. The alpha
    // reference is scaled the same way, 51 / 255 being 0.2.
    EXPECT_EQ(pixel.fogColour[0], 0.0f);
    EXPECT_EQ(pixel.fogColour[1], 128.0f / 255.0f);
    EXPECT_EQ(pixel.fogColour[2], 1.0f);
    EXPECT_EQ(pixel.alphaRef, 0.2f);
    g_D3DStateBlock = saved;
}

TEST(StateFlushTest, DepthTestAlsoSwitchesDepthWritesInFirstVersionGames)
{
    const D3DStateBlock saved = g_D3DStateBlock;
    const bool version2 = g_GameVersion2;
    g_D3DStateBlock.depthWriteEnable = 1;
    g_GameVersion2 = false;
    GR_D3D_SetRenderState(RS_ZENABLE, 0);
    EXPECT_EQ(g_D3DStateBlock.depthWriteEnable, 0);
    // The first half cleared the flag, so it is set again before the second shows that a version 2
    // game leaves it alone.
    g_D3DStateBlock.depthWriteEnable = 1;
    g_GameVersion2 = true;
    GR_D3D_SetRenderState(RS_ZENABLE, 0);
    EXPECT_EQ(g_D3DStateBlock.depthWriteEnable, 1);
    g_GameVersion2 = version2;
    g_D3DStateBlock = saved;
}

TEST(StateFlushTest, DisabledLightsFillTheirEntriesWithTheNeutralEntry)
{
    LightBufferData data;
    StateManager_FillLightBuffer(&data);
    const LightEntry& entry = data.directional[3];
    EXPECT_EQ(entry.vector[1], 1.0f);
    EXPECT_EQ(entry.range, 1.0f);
    EXPECT_EQ(entry.colour[3], 0.0f);
}

using StateObjectTest = EngineRenderTest;

TEST_F(StateObjectTest, SamplersFollowTheirStagesAndGameShaderDrawsKeepTheBufferBits)
{
    // No texture on stage 5: its sampler waits.
    GR_D3D_ApplyState(true);
    // Changing a sampler on a stage without a texture sets no dirty bit; the bit appears when
    // SetTexture fills the stage.
    GR_D3D_SetSamplerState(5, SS_MIPFILTER, 2);
    EXPECT_EQ(g_D3DStateObjects.dirty & (D3D_DIRTY_SAMPLER0 << 5), 0u);
    D3DTexture* texture = MakeTexture(1, 1, {0xFFFFFFFF});
    GR_D3D_SetTexture(5, texture);
    EXPECT_NE(g_D3DStateObjects.dirty & (D3D_DIRTY_SAMPLER0 << 5), 0u);
    g_D3DStateObjects.dirty |= D3D_DIRTY_BUFFERS;
    // Applying with false builds the sampler but leaves the buffer bits set, so the next call with
    // true still has them to handle and clears them.
    GR_D3D_ApplyState(false);
    EXPECT_EQ(g_D3DStateObjects.dirty, D3D_DIRTY_BUFFERS);
    ASSERT_NE(g_D3DStateObjects.samplers[5], nullptr);
    host::d3d11::D3D11_SAMPLER_DESC desc;
    g_D3DStateObjects.samplers[5]->GetDesc(&desc);
    EXPECT_EQ(desc.Filter, host::d3d11::D3D11_FILTER_ANISOTROPIC);
    GR_D3D_ApplyState(true);
    EXPECT_EQ(g_D3DStateObjects.dirty, 0u);
    GR_D3D_SetSamplerState(5, SS_MIPFILTER, 1);
}

}  // namespace
}  // namespace engine_render_test
