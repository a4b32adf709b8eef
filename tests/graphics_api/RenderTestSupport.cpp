/*
 * Gives the render tests a software Direct3D 11 device and small helpers to draw with it and read
 * the result. SetUp makes the shared objects and binds the fixed part of the pipeline once; a test
 * then makes a target, selects it with UseTarget, draws, and reads it back. UseTarget must come
 * before a draw, as DrawVertices divides pixel positions by the size stored there. Draws share one
 * dynamic vertex buffer, filled from front to back and started afresh when full. Colours are
 * 32-bit words with red in the low byte.
 */
#include "RenderTestSupport.h"

#include <cstring>

namespace render_test {

// Pixel positions become clip space as Direct3D has it: y up, +1 the top row.
const char* const kVertexShader = R"(#version 450 core
in vec2 POSITION0;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 colour;
out vec2 uv;
void main()
{
    gl_Position = vec4(POSITION0, 0.0, 1.0);
    colour = COLOR0;
    uv = TEXCOORD0;
}
)";

// The texel is multiplied by the vertex colour, so with the white texture bound a quad shows its
// plain colour.
const char* const kPixelShader = R"(#version 450 core
layout(binding = 0) uniform sampler2D base;
in vec4 colour;
in vec2 uv;
out vec4 target;
void main()
{
    target = texture(base, uv) * colour;
}
)";

namespace {

// The vertices of a single draw call must fit in this size, since DrawVertices does not split
// them.
constexpr uint32_t kBufferBytes = 64 * 1024;

}  // namespace

void RenderTest::SetUp()
{
    const HRESULT result = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, 0, nullptr, 0, device.Put(), nullptr,
                                             context.Put());
    // A machine without the renderer skips the test instead of failing it; the macro also returns,
    // so nothing below touches a missing device.
    if (FAILED(result))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe): HRESULT 0x" << std::hex
                     << uint32_t(result);
    ASSERT_EQ(device->CreateVertexShaderFromGLSL(kVertexShader, vertexShader.Put()), S_OK);
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(kPixelShader, pixelShader.Put()), S_OK);
    // The offsets must follow the layout of Vertex: two position floats in bytes 0 to 7, the
    // packed colour in 8 to 11, the texture coordinates from 12.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // The GLSL source is passed where Direct3D expects bytecode. Its inputs are named as semantic
    // plus index, so "POSITION" with index 0 meets POSITION0.
    ASSERT_EQ(device->CreateInputLayout(elements, 3, kVertexShader, strlen(kVertexShader), layout.Put()), S_OK);
    const D3D11_BUFFER_DESC buffer = {
        kBufferBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    ASSERT_EQ(device->CreateBuffer(&buffer, nullptr, vertexBuffer.Put()), S_OK);
    D3D11_SAMPLER_DESC sampler = {};
    // Point sampling with clamping returns exact texels, so tests can compare pixels for equality.
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MaxLOD = D3D11_FLOAT32_MAX;
    ASSERT_EQ(device->CreateSamplerState(&sampler, pointSampler.Put()), S_OK);
    const uint32_t white = 0xFFFFFFFF;
    // The texture's own Ref ends with this statement, so the view has to keep the texture alive.
    whiteView = MakeView(MakeTexture(1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, &white, 4).Get());
    // Nothing is culled, so the winding of vertices does not matter. The scissor test is on, so
    // UseTarget must set a rectangle as well as a viewport.
    D3D11_RASTERIZER_DESC raster = {D3D11_FILL_SOLID, D3D11_CULL_NONE, false, 0, 0, 0, true, true, false, false};
    ASSERT_EQ(device->CreateRasterizerState(&raster, scissorOn.Put()), S_OK);

    context->VSSetShader(vertexShader.Get());
    context->PSSetShader(pixelShader.Get());
    context->IASetInputLayout(layout.Get());
    context->RSSetState(scissorOn.Get());
    ID3D11SamplerState* samplers[] = {pointSampler.Get()};
    context->PSSetSamplers(0, 1, samplers);
    SetTexture(whiteView.Get());
}

Target RenderTest::MakeTarget(uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t samples)
{
    Target target;
    target.width = width;
    target.height = height;
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {samples, 0};
    // Only a single-sampled target can also be bound as a shader resource for the pixel shader's
    // sampler2D.
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | (samples == 1 ? D3D11_BIND_SHADER_RESOURCE : 0);
    // The ASSERT macros return without a value, so helpers that return something use EXPECT and
    // carry on after a failure.
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, target.texture.Put()), S_OK);
    EXPECT_EQ(device->CreateRenderTargetView(target.texture.Get(), nullptr, target.view.Put()), S_OK);
    return target;
}

Ref<ID3D11Texture2D> RenderTest::MakeTexture(uint32_t width, uint32_t height, DXGI_FORMAT format, const void* pixels,
                                             uint32_t pitch, uint32_t bindFlags)
{
    D3D11_TEXTURE2D_DESC desc = {};
    desc.Width = width;
    desc.Height = height;
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = format;
    desc.SampleDesc = {1, 0};
    desc.BindFlags = bindFlags;
    // The pitch is the bytes from one row to the next. With null pixels no initial data is passed,
    // and the contents are undefined until something writes them.
    const D3D11_SUBRESOURCE_DATA data = {pixels, pitch, 0};
    Ref<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&desc, pixels ? &data : nullptr, texture.Put()), S_OK);
    return texture;
}

Ref<ID3D11ShaderResourceView> RenderTest::MakeView(ID3D11Texture2D* texture)
{
    Ref<ID3D11ShaderResourceView> view;
    EXPECT_EQ(device->CreateShaderResourceView(texture, nullptr, view.Put()), S_OK);
    return view;
}

// Copies the top mip level to a staging texture the CPU can map, then returns its rows tightly
// packed from the top. If the staging texture can't be made, the result is empty.
std::vector<uint8_t> RenderTest::ReadBack(ID3D11Texture2D* texture)
{
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    desc.MipLevels = 1;
    desc.SampleDesc = {1, 0};
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    Ref<ID3D11Texture2D> staging;
    EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, staging.Put()), S_OK);
    if (!staging)
        return {};
    context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture, 0, nullptr);
    D3D11_MAPPED_SUBRESOURCE mapped;
    EXPECT_EQ(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
    // The pixel size is worked out from the pitch: 16 bytes for 4 pixels is 4. The division drops
    // any row padding only while it is shorter than one byte per pixel of width.
    const uint32_t bytesPerPixel = mapped.RowPitch / desc.Width;
    std::vector<uint8_t> pixels(size_t(desc.Width) * desc.Height * bytesPerPixel);
    // Rows are copied one by one because the mapped pitch may be larger than the packed row.
    for (uint32_t row = 0; row < desc.Height; ++row)
        memcpy(pixels.data() + size_t(row) * desc.Width * bytesPerPixel,
               static_cast<const uint8_t*>(mapped.pData) + size_t(row) * mapped.RowPitch,
               size_t(desc.Width) * bytesPerPixel);
    context->Unmap(staging.Get(), 0);
    return pixels;
}

// For formats of four bytes per pixel; other sizes would be cut into words that are not pixels.
std::vector<uint32_t> RenderTest::ReadPixels(ID3D11Texture2D* texture)
{
    const std::vector<uint8_t> bytes = ReadBack(texture);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

void RenderTest::UseTarget(const Target& target)
{
    ID3D11RenderTargetView* views[] = {target.view.Get()};
    context->OMSetRenderTargets(1, views, nullptr);
    width_ = float(target.width);
    height_ = float(target.height);
    // Viewport and scissor both cover the whole target, so neither is left over from one of
    // another size.
    const D3D11_VIEWPORT viewport = {0, 0, width_, height_, 0, 1};
    context->RSSetViewports(1, &viewport);
    const D3D11_RECT scissor = {0, 0, int32_t(target.width), int32_t(target.height)};
    context->RSSetScissorRects(1, &scissor);
}

void RenderTest::SetTexture(ID3D11ShaderResourceView* view)
{
    ID3D11ShaderResourceView* views[] = {view};
    context->PSSetShaderResources(0, 1, views);
}

void RenderTest::DrawVertices(D3D11_PRIMITIVE_TOPOLOGY topology, const std::vector<Vertex>& vertices)
{
    const uint32_t bytes = uint32_t(vertices.size() * sizeof(Vertex));
    // For example, with 65500 bytes used, an 80-byte quad would end at 65580, past 65536, so the
    // buffer starts over.
    const bool fits = used_ + bytes <= kBufferBytes;
    D3D11_MAPPED_SUBRESOURCE mapped;
    // No-overwrite promises not to touch bytes that earlier draws may still be reading, which
    // holds because writing goes on behind them. Discard gives fresh storage, and only then may
    // the offset return to 0.
    ASSERT_EQ(
        context->Map(vertexBuffer.Get(), 0, fits ? D3D11_MAP_WRITE_NO_OVERWRITE : D3D11_MAP_WRITE_DISCARD, 0, &mapped),
        S_OK);
    if (!fits)
        used_ = 0;
    // Pixels to clip space.
    Vertex* out = reinterpret_cast<Vertex*>(static_cast<uint8_t*>(mapped.pData) + used_);
    for (size_t i = 0; i < vertices.size(); ++i) {
        out[i] = vertices[i];
        // In a target 4 wide, x = 1 becomes -0.5. The y axis is turned over, so pixel row 0 is at
        // +1 and the bottom edge at -1.
        out[i].x = vertices[i].x / width_ * 2 - 1;
        out[i].y = 1 - vertices[i].y / height_ * 2;
    }
    context->Unmap(vertexBuffer.Get(), 0);
    ID3D11Buffer* buffers[] = {vertexBuffer.Get()};
    const uint32_t stride = sizeof(Vertex);
    // The byte offset is given here, so the draw starts at vertex 0; used_ may move on only after
    // this.
    context->IASetVertexBuffers(0, 1, buffers, &stride, &used_);
    context->IASetPrimitiveTopology(topology);
    context->Draw(uint32_t(vertices.size()), 0);
    used_ += bytes;
}

void RenderTest::DrawQuad(float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0, float u1,
                          float v1)
{
    // Strip order is bottom left, top left, bottom right, top right, so the two triangles share
    // the diagonal between the middle two. (u0, v0) belongs to the top left corner.
    DrawVertices(
        D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
        {{x0, y1, colour, u0, v1}, {x0, y0, colour, u0, v0}, {x1, y1, colour, u1, v1}, {x1, y0, colour, u1, v0}});
}

void RenderTest::UseBlend(D3D11_BLEND source, D3D11_BLEND destination)
{
    D3D11_BLEND_DESC desc = {};
    desc.RenderTarget[0] = {true,   source,      destination,        D3D11_BLEND_OP_ADD,
                            source, destination, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALL};
    Ref<ID3D11BlendState> state;
    ASSERT_EQ(device->CreateBlendState(&desc, state.Put()), S_OK);
    // The state stays bound for later draws, past the end of the local Ref, until another call
    // replaces it.
    context->OMSetBlendState(state.Get(), nullptr, 0xFFFFFFFF);
}

void RenderTest::Clear(const Target& target, uint32_t colour)
{
    // Each byte is divided by 255, which an 8-bit normalised target turns back into the same byte.
    // A clear ignores viewport and scissor, so it works before UseTarget.
    const float rgba[4] = {float(colour & 0xFF) / 255, float((colour >> 8) & 0xFF) / 255,
                           float((colour >> 16) & 0xFF) / 255, float(colour >> 24) / 255};
    context->ClearRenderTargetView(target.view.Get(), rgba);
}

}  // namespace render_test
