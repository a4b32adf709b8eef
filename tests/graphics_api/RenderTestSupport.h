// A device on Mesa's software rasteriser, drawing into small targets that the
// tests read back through a staging copy, as the engine's read-back does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/d3d11/D3D11.h"
#include "host/d3d11/Ref.h"

namespace render_test {

using namespace host::d3d11;

// Colours are RGBA bytes in memory order: red in the low byte of the word.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

struct Vertex {
    float x, y;
    uint32_t colour;
    float u, v;
};

struct Target {
    Ref<ID3D11Texture2D> texture;
    Ref<ID3D11RenderTargetView> view;
    uint32_t width = 0;
    uint32_t height = 0;
};

class RenderTest : public testing::Test {
protected:
    void SetUp() override;

    Target MakeTarget(uint32_t width, uint32_t height, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM,
                      uint32_t samples = 1);
    Ref<ID3D11Texture2D> MakeTexture(uint32_t width, uint32_t height, DXGI_FORMAT format, const void* pixels,
                                     uint32_t pitch, uint32_t bindFlags = D3D11_BIND_SHADER_RESOURCE);
    Ref<ID3D11ShaderResourceView> MakeView(ID3D11Texture2D* texture);
    // Level 0 through a staging copy, rows packed.
    std::vector<uint8_t> ReadBack(ID3D11Texture2D* texture);
    std::vector<uint32_t> ReadPixels(ID3D11Texture2D* texture);

    // Binds the target with a viewport and scissor over all of it.
    void UseTarget(const Target& target);
    void SetTexture(ID3D11ShaderResourceView* view);
    // A quad in pixels of the bound target, drawn as a strip.
    void DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1);
    // Vertices in pixels, drawn from the dynamic buffer.
    void DrawVertices(D3D11_PRIMITIVE_TOPOLOGY topology, const std::vector<Vertex>& vertices);
    void UseBlend(D3D11_BLEND source, D3D11_BLEND destination);
    void Clear(const Target& target, uint32_t colour);

    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    Ref<ID3D11VertexShader> vertexShader;
    Ref<ID3D11PixelShader> pixelShader;
    Ref<ID3D11InputLayout> layout;
    Ref<ID3D11Buffer> vertexBuffer;
    Ref<ID3D11SamplerState> pointSampler;
    Ref<ID3D11ShaderResourceView> whiteView;
    Ref<ID3D11RasterizerState> scissorOn;

private:
    float width_ = 1;
    float height_ = 1;
    uint32_t used_ = 0;
};

extern const char* const kVertexShader;
extern const char* const kPixelShader;

}  // namespace render_test
