// The engine's own renderer on an offscreen device (Mesa's llvmpipe through
// EGL): a small screen texture drawn through the vertex batch and read back
// through the engine's read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestConsole.h"

struct D3DTexture;

namespace engine_render_test {

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

class EngineRenderTest : public testing::Test {
protected:
    static constexpr int32_t kWidth = 32;
    static constexpr int32_t kHeight = 32;

    void SetUp() override;
    void TearDown() override;

    // The screen texture, every pixel, rows from the top.
    std::vector<uint32_t> ReadScreen();
    // A quad of pixel corners (x0, y0)-(x1, y1) with the whole texture, through the batch.
    void DrawQuad(D3DTexture* texture, float x0, float y0, float x1, float y1, uint32_t colour);
    D3DTexture* MakeTexture(int32_t width, int32_t height, const std::vector<uint32_t>& pixels);

    TestConsole console;

private:
    std::vector<D3DTexture*> textures_;
};

}  // namespace engine_render_test
