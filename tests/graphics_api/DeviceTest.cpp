// Device creation, shaders and layouts, the DXGI side and the swap chain.
#include <cstring>
#include <string>

#include "RenderTestSupport.h"

namespace render_test {
namespace {

using DeviceTest = RenderTest;

// The array starts with the DXBC tag that compiled HLSL carries. Both create calls must answer
// E_FAIL and leave the out reference empty, so a caller may test either one.
TEST_F(DeviceTest, DirectXBytecodeIsRefused)
{
    const uint8_t bytecode[] = {'D', 'X', 'B', 'C', 1, 2, 3, 4, 5, 6, 7, 8};
    Ref<ID3D11VertexShader> vertex;
    Ref<ID3D11PixelShader> pixel;
    EXPECT_EQ(device->CreateVertexShader(bytecode, sizeof(bytecode), vertex.Put()), E_FAIL);
    EXPECT_EQ(device->CreatePixelShader(bytecode, sizeof(bytecode), pixel.Put()), E_FAIL);
    EXPECT_FALSE(vertex);
    EXPECT_FALSE(pixel);
    // Text that is GLSL but does not compile ends in the same E_FAIL, here through the call that
    // takes a terminated string and no length.
    EXPECT_EQ(device->CreatePixelShaderFromGLSL("#version 450 core\nvoid main() { nonsense; }\n", pixel.Put()), E_FAIL);
}

// The log lives on the device and describes the latest shader: a failed compile fills it, the next
// good one empties it. Code that wants the message has to read it before creating another shader.
TEST_F(DeviceTest, TheCompilerLogIsKeptUntilTheNextShader)
{
    Ref<ID3D11PixelShader> pixel;
    EXPECT_EQ(device->CreatePixelShaderFromGLSL("#version 450 core\nvoid main() { nonsense; }\n", pixel.Put()), E_FAIL);
    // Compilers word their messages differently, so the test looks for the undeclared name from
    // the source and not for a whole message.
    EXPECT_NE(std::string(device->GetShaderCompileLog()).find("nonsense"), std::string::npos)
        << device->GetShaderCompileLog();
    EXPECT_EQ(device->CreatePixelShaderFromGLSL("#version 450 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n",
                                                pixel.Put()),
              S_OK);
    // An empty string is expected, not null: EXPECT_STREQ would fail on a null pointer.
    EXPECT_STREQ(device->GetShaderCompileLog(), "");
}

// The check runs one way: a shader input without a matching element is refused, an element without
// an input is accepted. The variations below change one thing at a time to show that the semantic
// index and the input slot count as well as the name.
TEST_F(DeviceTest, InputLayoutsMustFeedEveryShaderInput)
{
    // Append places an element right after the one before it: POSITION takes bytes 0 to 7, color 8
    // to 11 and TEXCOORD 12 to 19, so NORMAL at 20 follows without a gap.
    const D3D11_INPUT_ELEMENT_DESC full[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"color", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 20, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    const size_t length = strlen(kVertexShader);
    Ref<ID3D11InputLayout> inputLayout;
    // Extra elements are fine; names compare without case.
    EXPECT_EQ(device->CreateInputLayout(full, 4, kVertexShader, length, inputLayout.Put()), S_OK);
    // TEXCOORD0 missing.
    EXPECT_EQ(device->CreateInputLayout(full, 2, kVertexShader, length, inputLayout.Put()), E_INVALIDARG);
    D3D11_INPUT_ELEMENT_DESC wrongIndex[3] = {full[0], full[1], full[2]};
    // TEXCOORD1 does not stand in for TEXCOORD0.
    wrongIndex[2].SemanticIndex = 1;
    EXPECT_EQ(device->CreateInputLayout(wrongIndex, 3, kVertexShader, length, inputLayout.Put()), E_INVALIDARG);
    D3D11_INPUT_ELEMENT_DESC otherSlot[3] = {full[0], full[1], full[2]};
    otherSlot[1].InputSlot = 1;
    EXPECT_EQ(device->CreateInputLayout(otherSlot, 3, kVertexShader, length, inputLayout.Put()), E_INVALIDARG);
    const char bytecode[] = "DXBC....";
    // Bytes that shader creation answers with E_FAIL count as a bad argument here.
    EXPECT_EQ(device->CreateInputLayout(full, 4, bytecode, sizeof(bytecode), inputLayout.Put()), E_INVALIDARG);
    // A source never made into a shader is reflected on the spot.
    const char* other = "#version 450 core\nin vec4 POSITION0;\nvoid main() { gl_Position = POSITION0; }\n";
    const D3D11_INPUT_ELEMENT_DESC position[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    // The length includes the terminating null here, while the calls above leave it out with a
    // bare strlen; both have to work.
    EXPECT_EQ(device->CreateInputLayout(position, 1, other, strlen(other) + 1, inputLayout.Put()), S_OK);
}

// The list is searched in the caller's order and levels above 11_0 are passed over: {11_1, 11_0,
// 10_1} gives 11_0, and {10_0, 9_3} gives 10_0. With 11_1 alone nothing is left to choose, and
// creation fails.
TEST_F(DeviceTest, FeatureLevelIsTheFirstOfElevenOrBelow)
{
    struct Case {
        std::vector<D3D_FEATURE_LEVEL> levels;
        HRESULT result;
        D3D_FEATURE_LEVEL level;
    } cases[] = {
        {{D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1}, S_OK, D3D_FEATURE_LEVEL_11_0},
        {{D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_9_3}, S_OK, D3D_FEATURE_LEVEL_10_0},
        {{D3D_FEATURE_LEVEL_11_1}, E_INVALIDARG, D3D_FEATURE_LEVEL_9_1},
    };
    for (const Case& c : cases) {
        Ref<ID3D11Device> other;
        // 9_1 is in none of the lists, so finding it afterwards in the failing case shows that the
        // call left the level alone.
        D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_9_1;
        EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT, c.levels.data(),
                                    uint32_t(c.levels.size()), other.Put(), &level, nullptr),
                  c.result);
        EXPECT_EQ(level, c.level);
        // A failed call leaves no device to ask.
        if (other) {
            EXPECT_EQ(other->GetFeatureLevel(), c.level);
        }
    }
}

// Calls on two live devices are interleaved on one thread with no explicit switch between them.
// Each clear has to land in the target of the device it was made through.
TEST_F(DeviceTest, DevicesTakeTurnsOnOneThread)
{
    Target mine = MakeTarget(1, 1);
    Clear(mine, Rgba(1, 2, 3));
    {
        // The inner scope destroys the second device before the readback, so its teardown is part
        // of the test too.
        Ref<ID3D11Device> other;
        Ref<ID3D11DeviceContext> otherContext;
        ASSERT_EQ(
            D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, 0, nullptr, 0, other.Put(), nullptr, otherContext.Put()),
            S_OK);
        const D3D11_TEXTURE2D_DESC desc = {
            1, 1, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_RENDER_TARGET, 0, 0};
        Ref<ID3D11Texture2D> theirs;
        Ref<ID3D11RenderTargetView> theirView;
        ASSERT_EQ(other->CreateTexture2D(&desc, nullptr, theirs.Put()), S_OK);
        ASSERT_EQ(other->CreateRenderTargetView(theirs.Get(), nullptr, theirView.Put()), S_OK);
        // The first device is used again right after the second one has created its objects, when
        // state left over from the other device would do harm.
        Clear(mine, Rgba(4, 5, 6));
        const float colour[4] = {1, 1, 1, 1};
        otherContext->ClearRenderTargetView(theirView.Get(), colour);
    }
    // This value rules out both the earlier clear to (1, 2, 3) and the white clear made through
    // the other context.
    EXPECT_EQ(ReadPixels(mine.texture.Get())[0], Rgba(4, 5, 6));
}

// Textures and views may be held longer than the device and context that made them, and must still
// answer questions about themselves.
TEST_F(DeviceTest, ObjectsOutliveTheirDevice)
{
    Ref<ID3D11Texture2D> texture = MakeTexture(2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, nullptr, 0);
    Ref<ID3D11ShaderResourceView> view = MakeView(texture.Get());
    // Binding the view first means that the context is released while something is still bound to
    // it.
    SetTexture(view.Get());
    layout.Reset();
    vertexShader.Reset();
    context.Reset();
    device.Reset();
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 2u);
    Ref<ID3D11Resource> resource;
    view->GetResource(resource.Put());
    // The view has to hand back the very object it was made from, so pointers are compared, after
    // a cast to the common base type.
    EXPECT_EQ(static_cast<ID3D11Resource*>(texture.Get()), resource.Get());
}

// Takes the usual DXGI route from the device to its adapter and on to the adapter's parent, so the
// factory under test belongs to the fixture's own device.
class SwapChainTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // A skip in the base SetUp ends that function but not this one. Without the check, the
        // lines below would go on to use the device.
        if (IsSkipped())
            return;
        Ref<IDXGIDevice> dxgi;
        ASSERT_EQ(device->QueryInterface(dxgi.Put()), S_OK);
        ASSERT_EQ(dxgi->GetAdapter(adapter.Put()), S_OK);
        ASSERT_EQ(adapter->GetParent(factory.Put()), S_OK);
    }

    Ref<IDXGIAdapter> adapter;
    Ref<IDXGIFactory> factory;
};

TEST_F(SwapChainTest, AdapterNamesTheRendererAndHasNoOutputOffscreen)
{
    DXGI_ADAPTER_DESC desc;
    ASSERT_EQ(adapter->GetDesc(&desc), S_OK);
    // The description is UTF-16. Cutting each unit down to a char is enough to find an ASCII name.
    std::string name;
    for (const char16_t* c = desc.Description; *c; ++c)
        name += char(*c);
    // This ties the test to Mesa's software rasterizer; on another renderer it fails and prints
    // the name found.
    EXPECT_NE(name.find("llvmpipe"), std::string::npos) << name;
    Ref<IDXGIOutput> output;
    EXPECT_EQ(adapter->EnumOutputs(0, output.Put()), DXGI_ERROR_NOT_FOUND);
    Ref<IDXGIAdapter> same;
    EXPECT_EQ(factory->EnumAdapters(0, same.Put()), S_OK);
    // Index 1 is already past the end, so a loop that enumerates until NOT_FOUND sees a single
    // adapter.
    EXPECT_EQ(factory->EnumAdapters(1, same.Put()), DXGI_ERROR_NOT_FOUND);
}

// Takes one chain through drawing, presenting, resizing and full screen. The steps build on each
// other: the references taken for drawing are what makes the first resize fail.
TEST_F(SwapChainTest, BackBufferIsATargetThatPresentsAndResizes)
{
    // Zeroing the struct leaves the output window null, which makes this an offscreen chain.
    DXGI_SWAP_CHAIN_DESC desc = {};
    desc.BufferDesc = {64, 32, {0, 1}, DXGI_FORMAT_B8G8R8A8_UNORM, 0, 0};
    desc.SampleDesc = {1, 0};
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.Windowed = true;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
    Ref<IDXGISwapChain> swapChain;
    ASSERT_EQ(factory->CreateSwapChain(device.Get(), &desc, swapChain.Put()), S_OK);
    EXPECT_EQ(factory->MakeWindowAssociation(nullptr, DXGI_MWA_NO_ALT_ENTER), S_OK);

    Target target;
    // The texture taken here and the view made from it both hold on to the back buffer until
    // target is emptied further down.
    ASSERT_EQ(swapChain->GetBuffer(0, target.texture.Put()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(target.texture.Get(), nullptr, target.view.Put()), S_OK);
    target.width = 64;
    target.height = 32;
    UseTarget(target);
    Clear(target, Rgba(0, 0, 0));
    DrawQuad(0, 0, 1, 1, Rgba(255, 0, 0));
    // The raw bytes are read back, so red drawn into a B8G8R8A8 buffer shows up in the third byte
    // and compares equal to Rgba(0, 0, 255).
    const std::vector<uint32_t> pixels = ReadPixels(target.texture.Get());
    EXPECT_EQ(pixels[0], Rgba(0, 0, 255));  // blue first in B8G8R8A8
    EXPECT_EQ(pixels[1], Rgba(0, 0, 0));
    EXPECT_EQ(swapChain->Present(1, 0), S_OK);
    EXPECT_EQ(swapChain->GetPresentCount(), 1u);
    Ref<IDXGIOutput> output;
    EXPECT_EQ(swapChain->GetContainingOutput(output.Put()), DXGI_ERROR_NOT_FOUND);

    // Resizing needs every reference to the back buffer gone.
    EXPECT_EQ(swapChain->ResizeBuffers(2, 20, 10, DXGI_FORMAT_B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
    // The context's binding has to go as well as the texture and view, which the next line drops
    // by assigning an empty Target.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    target = Target();
    EXPECT_EQ(swapChain->ResizeBuffers(2, 20, 10, DXGI_FORMAT_B8G8R8A8_UNORM, 0), S_OK);
    ASSERT_EQ(swapChain->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.BufferDesc.Width, 20u);
    EXPECT_EQ(desc.BufferDesc.Height, 10u);
    // Without a window a zero side keeps its size.
    EXPECT_EQ(swapChain->ResizeBuffers(0, 0, 0, DXGI_FORMAT_UNKNOWN, 0), S_OK);
    // The buffer is fetched anew, since the old one was given up. Its own description must agree
    // with the chain: 20 x 10, from the resize before the one with zeros.
    Ref<ID3D11Texture2D> buffer;
    ASSERT_EQ(swapChain->GetBuffer(0, buffer.Put()), S_OK);
    D3D11_TEXTURE2D_DESC texture;
    buffer->GetDesc(&texture);
    EXPECT_EQ(texture.Width, 20u);
    EXPECT_EQ(texture.Height, 10u);

    // Starts out false so that a query which writes nothing is caught.
    bool fullscreen = false;
    EXPECT_EQ(swapChain->SetFullscreenState(true, nullptr), S_OK);
    EXPECT_EQ(swapChain->GetFullscreenState(&fullscreen, nullptr), S_OK);
    EXPECT_TRUE(fullscreen);
}

}  // namespace
}  // namespace render_test
