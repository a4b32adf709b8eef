// 50,000 textured 32 x 32 quads per frame into a 1280 x 720 target, offscreen:
// through the engine's renderer (the vertex batch, state flush and built-in
// shaders, drawing into the screen texture), through the graphics layer as
// the vertex batch drives it (a dynamic buffer written batch by batch, one
// draw per batch of at most 16,384 vertices), and through a minimal
// hand-written GL loop (one upload, one draw). All blend with source alpha
// and end each frame by reading one pixel back, so the frame's drawing is
// finished inside the timing. The ratios of their frame times to the loop's
// are printed at the end (goal: within 1.25 times the loop).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/ClearM.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Platform/MemoryManager.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/RawGL.h"
#include "host/d3d11/D3D11.h"
#include "host/d3d11/Ref.h"

namespace {

using namespace host::d3d11;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kQuads = 50000;
constexpr int kQuadSize = 32;
// Rounded down to whole quads: 16384 / 6 is 2730, times 6 gives 16380, so no quad is split between
// two draws. The 300,000 vertices of a frame make 18 full batches and a last one of 5,160.
constexpr int kBatchVertices = 16384 / 6 * 6;

// The engine's textured vertex: u, v, colour, x, y, z.
struct Vertex {
    // The order and sizes are a contract: 24 bytes with the colour at byte 8 and the position at
    // byte 12, which the input layout in BM_Layer repeats and BM_Engine copies raw into the vertex
    // batch.
    float u, v;
    uint32_t colour;
    float x, y, z;
};

// Builds six vertices per quad in clip space. The fixed seed gives each benchmark the same quads
// in the same order, so their frame times can be compared.
std::vector<Vertex> MakeQuads()
{
    std::mt19937 random(7);
    // The upper bounds keep a quad wholly inside the target: the largest x is 1248, and 1248 + 32
    // is 1280.
    std::uniform_int_distribution<int> across(0, kWidth - kQuadSize);
    std::uniform_int_distribution<int> down(0, kHeight - kQuadSize);
    std::vector<Vertex> vertices;
    vertices.reserve(size_t(kQuads) * 6);
    for (int i = 0; i < kQuads; ++i) {
        // Pixels become clip space, with y turned over because clip space points up: pixel (320,
        // 180) gives x0 = -0.5 and y0 = 0.5. A quad is then 32 / 1280 * 2 = 0.05 wide.
        const float x0 = float(across(random)) / kWidth * 2 - 1;
        const float y0 = 1 - float(down(random)) / kHeight * 2;
        const float x1 = x0 + float(kQuadSize) / kWidth * 2;
        const float y1 = y0 - float(kQuadSize) / kHeight * 2;
        const uint32_t colour = 0xFF000000u | uint32_t(random() & 0xFFFFFF);
        const Vertex a{0, 0, colour, x0, y0, 0}, b{1, 0, colour, x1, y0, 0};
        const Vertex c{0, 1, colour, x0, y1, 0}, d{1, 1, colour, x1, y1, 0};
        // Two triangles that share the edge from b to c. They wind the same way.
        vertices.insert(vertices.end(), {a, b, c, b, d, c});
    }
    return vertices;
}

// Red rises with x and green with y in steps of 8, blue is fixed, and alpha alternates between 128
// and 255 like a chessboard, so blending has translucent texels to work on. Texel (3, 2) is
// 0xFF801018: red 24, green 16, alpha 255 as 3 + 2 is odd.
std::vector<uint32_t> MakeTexels()
{
    std::vector<uint32_t> texels(kQuadSize * kQuadSize);
    for (int y = 0; y < kQuadSize; ++y)
        for (int x = 0; x < kQuadSize; ++x)
            texels[size_t(y) * kQuadSize + x] = uint32_t(x * 8) | uint32_t(y * 8) << 8 | 0x800000u |
                uint32_t((x + y) % 2 ? 255 : 128) << 24;
    return texels;
}

// The input names are a semantic name and its index joined, matching the elements given to
// CreateInputLayout. Positions pass through unchanged, so this shader needs the clip-space quads
// of MakeQuads.
const char* const kLayerVertexShader = R"(#version 450 core
in vec2 TEXCOORD0;
in vec4 COLOR0;
in vec3 POSITION0;
out vec4 colour;
out vec2 uv;
void main()
{
    gl_Position = vec4(POSITION0, 1.0);
    colour = COLOR0;
    uv = TEXCOORD0;
}
)";

// Time and frames add up here over every run of a benchmark, as the library may call one function
// several times with different iteration counts. main reads them when all runs are over.
FrameTimes g_engine;
FrameTimes g_layer;
FrameTimes g_raw;

void SetFrameRate(benchmark::State& state)
{
    // A rate counter is divided by the run's elapsed time: 100 iterations in 2 seconds show as 50
    // fps.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Layer(benchmark::State& state)
{
    Ref<ID3D11Device> device;
    Ref<ID3D11DeviceContext> context;
    // Leaving here adds nothing to g_layer, so its frame count stays zero and main leaves out the
    // layer's line.
    if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, 0, nullptr, 0, device.Put(), nullptr, context.Put()))) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<Vertex> vertices = MakeQuads();
    const std::vector<uint32_t> texels = MakeTexels();

    D3D11_TEXTURE2D_DESC desc = {kWidth,
                                 kHeight,
                                 1,
                                 1,
                                 DXGI_FORMAT_R8G8B8A8_UNORM,
                                 {1, 0},
                                 D3D11_USAGE_DEFAULT,
                                 D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE,
                                 0,
                                 0};
    Ref<ID3D11Texture2D> target;
    Ref<ID3D11RenderTargetView> targetView;
    device->CreateTexture2D(&desc, nullptr, target.Put());
    device->CreateRenderTargetView(target.Get(), nullptr, targetView.Put());
    // One description serves three textures in turn, so only the fields that differ are changed:
    // the target, then the 32 x 32 texture, then a 1 x 1 staging texture that the CPU can read.
    desc.Width = desc.Height = kQuadSize;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const D3D11_SUBRESOURCE_DATA texelData = {texels.data(), kQuadSize * 4, 0};
    Ref<ID3D11Texture2D> texture;
    Ref<ID3D11ShaderResourceView> textureView;
    device->CreateTexture2D(&desc, &texelData, texture.Put());
    device->CreateShaderResourceView(texture.Get(), nullptr, textureView.Put());
    desc.Width = desc.Height = 1;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.BindFlags = 0;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    Ref<ID3D11Texture2D> staging;
    device->CreateTexture2D(&desc, nullptr, staging.Put());

    Ref<ID3D11VertexShader> vertexShader;
    Ref<ID3D11PixelShader> pixelShader;
    Ref<ID3D11InputLayout> layout;
    device->CreateVertexShaderFromGLSL(kLayerVertexShader, vertexShader.Put());
    device->CreatePixelShaderFromGLSL(kRawGLTexturedPixelShader, pixelShader.Put());
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 8, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    device->CreateInputLayout(elements, 3, kLayerVertexShader, strlen(kLayerVertexShader), layout.Put());
    // 9,437,184 bytes hold 24 full batches of 393,120 bytes. A frame writes 7,200,000, so one
    // frame fits but two don't, and the buffer starts over partway through a later frame.
    const uint32_t bufferBytes = 16 * 0x90000;
    const D3D11_BUFFER_DESC bufferDesc = {
        bufferBytes, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER, D3D11_CPU_ACCESS_WRITE, 0, 0};
    Ref<ID3D11Buffer> buffer;
    device->CreateBuffer(&bufferDesc, nullptr, buffer.Put());
    D3D11_BLEND_DESC blendDesc = {};
    blendDesc.RenderTarget[0] = {true,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 D3D11_BLEND_SRC_ALPHA,
                                 D3D11_BLEND_INV_SRC_ALPHA,
                                 D3D11_BLEND_OP_ADD,
                                 0xF};
    Ref<ID3D11BlendState> blend;
    device->CreateBlendState(&blendDesc, blend.Put());
    D3D11_SAMPLER_DESC samplerDesc = {};
    // Quads are drawn at the texture's own size, 32 texels over 32 pixels, so point sampling needs
    // no filtering between texels.
    samplerDesc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    samplerDesc.AddressU = samplerDesc.AddressV = samplerDesc.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    samplerDesc.MaxLOD = D3D11_FLOAT32_MAX;
    Ref<ID3D11SamplerState> sampler;
    device->CreateSamplerState(&samplerDesc, sampler.Put());
    D3D11_RASTERIZER_DESC rasterDesc = {D3D11_FILL_SOLID, D3D11_CULL_NONE, false, 0, 0, 0, true, true, false, false};
    Ref<ID3D11RasterizerState> raster;
    device->CreateRasterizerState(&rasterDesc, raster.Put());
    // Zeroed, so the depth test is off: the quads all lie at z = 0 and must blend in the order
    // they are drawn.
    D3D11_DEPTH_STENCIL_DESC depthDesc = {};
    Ref<ID3D11DepthStencilState> noDepth;
    device->CreateDepthStencilState(&depthDesc, noDepth.Put());
    if (!layout || !buffer || !blend || !sampler || !staging) {
        state.SkipWithError("layer set-up failed");
        return;
    }

    ID3D11RenderTargetView* views[] = {targetView.Get()};
    context->OMSetRenderTargets(1, views, nullptr);
    const D3D11_VIEWPORT viewport = {0, 0, kWidth, kHeight, 0, 1};
    context->RSSetViewports(1, &viewport);
    // The rasterizer state turns the scissor test on, so a rectangle has to be set; this one
    // covers the whole target and cuts nothing off.
    const D3D11_RECT scissor = {0, 0, kWidth, kHeight};
    context->RSSetScissorRects(1, &scissor);
    context->RSSetState(raster.Get());
    context->OMSetBlendState(blend.Get(), nullptr, 0xFFFFFFFF);
    context->OMSetDepthStencilState(noDepth.Get(), 0);
    context->VSSetShader(vertexShader.Get());
    context->PSSetShader(pixelShader.Get());
    context->IASetInputLayout(layout.Get());
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    ID3D11ShaderResourceView* textures[] = {textureView.Get()};
    context->PSSetShaderResources(0, 1, textures);
    ID3D11SamplerState* samplers[] = {sampler.Get()};
    context->PSSetSamplers(0, 1, samplers);

    const float black[4] = {0, 0, 0, 1};
    const D3D11_BOX pixel = {0, 0, 0, 1, 1, 1};
    const uint32_t stride = sizeof(Vertex);
    // Starting as if the buffer were full makes the very first batch take the discard path and
    // begin at offset 0.
    uint32_t used = bufferBytes;
    const double start = Bench_Now();
    for (auto _ : state) {
        context->ClearRenderTargetView(targetView.Get(), black);
        for (size_t first = 0; first < vertices.size(); first += kBatchVertices) {
            const size_t count = std::min(vertices.size() - first, size_t(kBatchVertices));
            const uint32_t bytes = uint32_t(count * sizeof(Vertex));
            // A batch that no longer fits discards the buffer and starts at 0. After 24 full
            // batches used is 9,434,880, and another 393,120 would pass the end. Otherwise the map
            // promises not to touch bytes that earlier draws may still be reading, which holds
            // because used only moves forward between discards.
            const bool discard = used + bytes > bufferBytes;
            if (discard)
                used = 0;
            D3D11_MAPPED_SUBRESOURCE mapped;
            context->Map(buffer.Get(), 0, discard ? D3D11_MAP_WRITE_DISCARD : D3D11_MAP_WRITE_NO_OVERWRITE, 0, &mapped);
            memcpy(static_cast<uint8_t*>(mapped.pData) + used, vertices.data() + first, bytes);
            context->Unmap(buffer.Get(), 0);
            ID3D11Buffer* buffers[] = {buffer.Get()};
            // The batch's place is given as the byte offset of the binding, so Draw can start at
            // vertex 0. used must not advance until after this call.
            context->IASetVertexBuffers(0, 1, buffers, &stride, &used);
            context->Draw(uint32_t(count), 0);
            used += bytes;
        }
        // Only one pixel is copied, to keep the readback itself small. Mapping the staging texture
        // for reading then has to wait for the copy, and so for the draws before it.
        context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, target.Get(), 0, &pixel);
        D3D11_MAPPED_SUBRESOURCE mapped;
        context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
        benchmark::DoNotOptimize(*static_cast<uint32_t*>(mapped.pData));
        context->Unmap(staging.Get(), 0);
    }
    g_layer.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetFrameRate(state);
}

// The same quads in pixels, as the engine's drawing code writes them.
void BM_Engine(benchmark::State& state)
{
    // Init and GR_D3D_Shutdown are paired within one call, because the library may run this
    // function several times and each run sets the renderer up afresh.
    if (!GR_D3D_Init(nullptr, kWidth, kHeight, 0)) {
        state.SkipWithError("no software OpenGL 4.5 core device");
        return;
    }
    const std::vector<uint32_t> texels = MakeTexels();
    D3DTexture* texture = GR_D3D_CreateTextureFromRGBA(reinterpret_cast<const uint8_t*>(texels.data()), kQuadSize,
                                                       kQuadSize, nullptr);
    std::vector<Vertex> vertices = MakeQuads();
    for (Vertex& vertex : vertices) {
        // Undoes the mapping in MakeQuads: x = -0.5 becomes 320 and y = 0.5 becomes 180. It is
        // done before the clock starts.
        vertex.x = (vertex.x + 1) * 0.5f * kWidth;
        vertex.y = (1 - vertex.y) * 0.5f * kHeight;
    }
    const double start = Bench_Now();
    for (auto _ : state) {
        Start_Frame();
        GR_D3D_Clear(0xFF000000, 1.0f, GR_CLEAR_COLOUR);
        for (size_t first = 0; first < vertices.size(); first += 6) {
            // Room is asked for one quad at a time, 50,000 times a frame, so the cost of each
            // request is part of the engine's time. The copy relies on Vertex having the byte
            // layout of VFORMAT_TEXTURED.
            void* at = VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 6);
            memcpy(at, &vertices[first], 6 * sizeof(Vertex));
        }
        End_Frame(false);
        benchmark::DoNotOptimize(GR_D3D_GetScreenPixel(0, 0));
    }
    g_engine.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetFrameRate(state);
    // The texture was made by the renderer, so it is freed while the renderer is still up.
    GR_D3D_FreeTexture(texture);
    GR_D3D_Shutdown();
}

void BM_RawGL(benchmark::State& state)
{
    std::unique_ptr<RawGLScene> scene = RawGLScene::Create(state, kWidth, kHeight, kRawGLTexturedVertexShader,
                                                           kRawGLTexturedPixelShader, kRawGLTexturedLayout,
                                                           sizeof(Vertex));
    if (!scene)
        return;
    const std::vector<Vertex> vertices = MakeQuads();
    const std::vector<uint32_t> texels = MakeTexels();
    scene->SetTexture(kQuadSize, kQuadSize, texels.data());

    const double start = Bench_Now();
    for (auto _ : state) {
        scene->Clear();
        // All 7,200,000 bytes go up at once and are drawn by one call, without the batches of the
        // other two paths; this is the baseline of both ratios.
        scene->StreamVertices(vertices.data(), vertices.size() * sizeof(Vertex));
        scene->Draw(vertices.size());
        benchmark::DoNotOptimize(scene->FinishFrame());
    }
    g_raw.Add(Bench_Now() - start, int64_t(state.iterations()));
    SetFrameRate(state);
}

// Wall-clock time decides the iteration count and the fps, since time spent waiting for drawing to
// finish may not show up as CPU time of this thread.
BENCHMARK(BM_Engine)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Layer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    // A ratio needs both sides. When a benchmark was left out or skipped its frame count is zero,
    // and the test also keeps its missing frame time out of the division.
    if (g_engine.frames && g_raw.frames)
        printf("engine %.2f ms/frame (%.1f fps), hand-written GL %.2f ms/frame (%.1f fps): ratio %.3f (goal <= 1.25)\n",
               g_engine.PerFrame() * 1000, 1 / g_engine.PerFrame(), g_raw.PerFrame() * 1000, 1 / g_raw.PerFrame(),
               g_engine.PerFrame() / g_raw.PerFrame());
    if (g_layer.frames && g_raw.frames)
        printf("layer %.2f ms/frame (%.1f fps), hand-written GL %.2f ms/frame (%.1f fps): ratio %.3f (goal <= 1.25)\n",
               g_layer.PerFrame() * 1000, 1 / g_layer.PerFrame(), g_raw.PerFrame() * 1000, 1 / g_raw.PerFrame(),
               g_layer.PerFrame() / g_raw.PerFrame());
    return 0;
}
