/*
 * Runs the engine's renderer around each test, with one frame open while the test body draws.
 * DrawQuad only queues vertices in the batch, so tests call VertexBuilder_Flush before ReadScreen
 * copies the result back. Textures from MakeTexture belong to the fixture, which frees them in
 * TearDown while the device still exists.
 */
#include "EngineTestSupport.h"

#include <cstring>

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"

namespace engine_render_test {

void EngineRenderTest::SetUp()
{
    console.Install(g_pDebugConsole);
    GR_D3D_Init(nullptr, kWidth, kHeight, 0);
    // A skip ends SetUp, but GoogleTest still runs TearDown, which therefore also runs without a
    // device or an open frame.
    if (!GR_D3D_HasDevice())
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    ASSERT_TRUE(Start_Frame());
}

void EngineRenderTest::TearDown()
{
    End_Frame(false);
    for (D3DTexture* texture : textures_)
        GR_D3D_FreeTexture(texture);
    GR_D3D_Shutdown();
    // The state manager is global and outlives the test, so blend, fog or alpha test settings
    // would otherwise carry over.
    g_RenderStateManager.SetDefaults();
    g_RenderStateManager.depth = 0;
}

std::vector<uint32_t> EngineRenderTest::ReadScreen()
{
    uint8_t* bytes = GR_D3D_ReadScreenPixels(0, 0, kWidth, kHeight);
    std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
    // Without a read-back the pixels stay zero.
    if (bytes)
        memcpy(pixels.data(), bytes, pixels.size() * 4);
    MemoryManager_Free(bytes);
    return pixels;
}

void EngineRenderTest::DrawQuad(D3DTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour)
{
    // A triangle list shares no vertices, so tl and br are written twice.
    auto* v = static_cast<VertexTextured*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 6));
    const VertexTextured tl{0, 0, colour, x0, y0, 0}, tr{1, 0, colour, x1, y0, 0};
    const VertexTextured br{1, 1, colour, x1, y1, 0}, bl{0, 1, colour, x0, y1, 0};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
}

D3DTexture* EngineRenderTest::MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    D3DTexture* texture = GR_D3D_CreateTextureFromRGBA(reinterpret_cast<const uint8_t*>(pixels.data()), width, height,
                                                       nullptr);
    textures_.push_back(texture);
    return texture;
}

}  // namespace engine_render_test
