// Drawing through the layer: sampling, blending, primitive kinds, constant
// buffers in the engine's layouts, depth.
#include <cstring>

#include "RenderTestSupport.h"

namespace render_test {
namespace {

using DrawTest = RenderTest;

// The six texels all differ, alpha included, so a flip, a shifted row or swapped channels would
// show in the comparison.
TEST_F(DrawTest, PointSampledQuadCopiesTexelsTopRowFirst)
{
    // A 3 x 2 texture: row 0 is the top of the quad.
    const uint32_t texels[] = {Rgba(255, 0, 0),  Rgba(0, 255, 0),          Rgba(0, 0, 255),
                               Rgba(1, 2, 3, 4), Rgba(250, 251, 252, 253), Rgba(0, 0, 0, 0)};
    // The pitch of 12 is 3 texels of 4 bytes. The texture's own reference is a temporary that ends
    // with this statement, so from here on the view has to keep the texture alive.
    Ref<ID3D11ShaderResourceView> view = MakeView(MakeTexture(3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, texels, 12).Get());
    SetTexture(view.Get());

    Target same = MakeTarget(3, 2);
    UseTarget(same);
    // A white tint leaves the texel as it is. The test sets no blending, so even the texel with
    // alpha 0 must arrive unchanged.
    DrawQuad(0, 0, 3, 2, Rgba(255, 255, 255));
    EXPECT_EQ(ReadPixels(same.texture.Get()), std::vector<uint32_t>(std::begin(texels), std::end(texels)));

    // Twice the size: each texel covers 2 x 2 pixels.
    Target twice = MakeTarget(6, 4);
    UseTarget(twice);
    DrawQuad(0, 0, 6, 4, Rgba(255, 255, 255));
    const std::vector<uint32_t> pixels = ReadPixels(twice.texture.Get());
    // Halving both coordinates finds the texel: pixel (5, 3) maps to (3 / 2) * 3 + 5 / 2 = 5, the
    // last one.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            EXPECT_EQ(pixels[y * 6 + x], texels[(y / 2) * 3 + x / 2]) << x << "," << y;
}

// GLSL by default counts gl_FragCoord from the lower left, whereas Direct3D counts from the top.
// The shader writes its own position as a colour, so the readback shows which origin is in force.
TEST_F(DrawTest, FragmentCoordinatesCountFromTheTopLeft)
{
    // Dividing by 255 makes the stored byte equal the coordinate: pixel (2, 1) becomes Rgba(2, 1,
    // 255). Blue is 255 if x falls on a pixel centre, such as 2.5, and 0 if it falls on a whole
    // number.
    const char* source = R"(#version 450 core
out vec4 target;
void main()
{
    target = vec4(floor(gl_FragCoord.xy) / 255.0, fract(gl_FragCoord.x) == 0.5 ? 1.0 : 0.0, 1.0);
}
)";
    Ref<ID3D11PixelShader> coordinates;
    ASSERT_EQ(device->CreatePixelShaderFromGLSL(source, coordinates.Put()), S_OK);
    context->PSSetShader(coordinates.Get());
    Target target = MakeTarget(3, 2);
    UseTarget(target);
    DrawQuad(0, 0, 3, 2, Rgba(255, 255, 255));
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            expected.push_back(Rgba(x, y, 255));
    EXPECT_EQ(ReadPixels(target.texture.Get()), expected);
}

// With alpha 255 the source factor is 1 and the inverse factor 0, so nothing of the background may
// remain. A blend that rounds one step off would fail here.
TEST_F(DrawTest, WhiteTexelTintedAtFullAlphaGivesTheTintExactly)
{
    // The wave-mask output: 1 x 1 white quads tinted by a colour over any
    // background, blended with source alpha.
    Target target = MakeTarget(2, 2);
    UseTarget(target);
    UseBlend(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
    // The tints cover both ends of the byte range, the middle pair 127 and 128, and some uneven
    // values.
    const uint32_t tints[] = {Rgba(0, 0, 0), Rgba(255, 255, 255), Rgba(1, 127, 128), Rgba(0x12, 0x34, 0x56),
                              Rgba(254, 3, 200)};
    for (uint32_t tint : tints) {
        // The background's alpha is 33, so a remainder would show in that channel too.
        Clear(target, Rgba(90, 200, 17, 33));
        // The quad covers pixel 1 of the top row; pixel 0 beside it must keep the background.
        DrawQuad(1, 0, 2, 1, tint);
        const std::vector<uint32_t> pixels = ReadPixels(target.texture.Get());
        EXPECT_EQ(pixels[1], tint);
        EXPECT_EQ(pixels[0], Rgba(90, 200, 17, 33));
    }
}

TEST_F(DrawTest, HalfAlphaBlendIsPinnedToLlvmpipeRounding)
{
    // Source alpha 128/255 over an opaque background. Exact arithmetic gives
    // s * 128/255 + d * 127/255; llvmpipe blends in 8-bit fixed point, and
    // these are the bytes it produces (checked against the exact value).
    Target target = MakeTarget(1, 1);
    UseTarget(target);
    UseBlend(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA);
    // Second case, red: 200 * 128/255 + 10 * 127/255 = 100.4 + 5.0, stored as 105. The factors
    // apply to alpha as well: 128 * 128/255 + 255 * 127/255 = 64.3 + 127 = 191.3, stored as 191.
    struct Case {
        uint32_t background, source, expected;
    } cases[] = {
        {Rgba(0, 0, 0), Rgba(255, 255, 255, 128), Rgba(128, 128, 128, 191)},
        {Rgba(10, 20, 30), Rgba(200, 100, 50, 128), Rgba(105, 60, 40, 191)},
        {Rgba(255, 255, 255), Rgba(0, 0, 0, 128), Rgba(127, 127, 127, 191)},
    };
    for (const Case& c : cases) {
        // Blending reads what is already there, so the background is laid down afresh for each
        // case.
        Clear(target, c.background);
        DrawQuad(0, 0, 1, 1, c.source);
        EXPECT_EQ(ReadPixels(target.texture.Get())[0], c.expected) << std::hex << c.source;
    }
}

TEST_F(DrawTest, PointsAndLinesCoverTheirPixels)
{
    Target target = MakeTarget(4, 4);
    UseTarget(target);
    const uint32_t black = Rgba(0, 0, 0);
    const uint32_t white = Rgba(255, 255, 255);
    // Positions are in pixels, with centres at .5, and an index is y * 4 + x: the point (2.5, 3.5)
    // lights 3 * 4 + 2 = 14. In the strip, the corner pixel 3 is left out by the first segment and
    // lit by the second, which itself stops before 15. In the triangle, centres with x + y below 3
    // are in, such as (1.5, 0.5), while (1.5, 1.5) lies on the long edge.
    struct Case {
        D3D11_PRIMITIVE_TOPOLOGY topology;
        std::vector<Vertex> vertices;
        std::vector<int> lit;  // pixel indexes, row by row
    } cases[] = {
        {D3D11_PRIMITIVE_TOPOLOGY_POINTLIST, {{0.5f, 0.5f, white, 0, 0}, {2.5f, 3.5f, white, 0, 0}}, {0, 14}},
        // Lines leave out their last pixel.
        {D3D11_PRIMITIVE_TOPOLOGY_LINELIST, {{0.5f, 1.5f, white, 0, 0}, {3.5f, 1.5f, white, 0, 0}}, {4, 5, 6}},
        {D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP,
         {{0.5f, 0.5f, white, 0, 0}, {3.5f, 0.5f, white, 0, 0}, {3.5f, 3.5f, white, 0, 0}},
         {0, 1, 2, 3, 7, 11}},
        // Centres on the long edge are on its right: out.
        {D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
         {{0, 0, white, 0, 0}, {3, 0, white, 0, 0}, {0, 3, white, 0, 0}},
         {0, 1, 4}},
    };
    for (const Case& c : cases) {
        Clear(target, black);
        DrawVertices(c.topology, c.vertices);
        // The whole target is compared, so a stray pixel fails the test just as a missing one
        // does.
        std::vector<uint32_t> expected(16, black);
        for (int index : c.lit)
            expected[size_t(index)] = white;
        EXPECT_EQ(ReadPixels(target.texture.Get()), expected) << "topology " << c.topology;
    }
}

// The engine's plain vertex (position float3, colour) with its constant
// buffers: row-vector matrices in vertex slot 0 and the 32-byte pixel buffer
// in pixel slot 0, whose colour starts at byte 4.
const char* const kPlainVertexShader = R"(#version 450 core
layout(std140, row_major, binding = 0) uniform Matrices { mat4 world; mat4 worldView; mat4 worldViewProjection; };
in vec3 POSITION0;
in vec4 COLOR0;
out vec4 colour;
void main()
{
    gl_Position = vec4(POSITION0, 1.0) * worldViewProjection;
    colour = COLOR0;
}
)";

// The fog colour is three floats because std140 would move a vec3 on to byte 16. As floats they
// sit at bytes 4, 8 and 12, straight after the flag. The block's last member ends at byte 24, and
// the block is rounded up to 32.
const char* const kFogPixelShader = R"(#version 450 core
layout(std140, binding = 0) uniform Material {
    uint fogEnable;
    float fogRed, fogGreen, fogBlue;
    uint alphaTestEnable;
    float alphaRef;
};
in vec4 colour;
out vec4 target;
void main()
{
    target = fogEnable != 0u ? vec4(fogRed, fogGreen, fogBlue, 1.0) : colour;
}
)";

// 16 bytes without padding: the position at 0 and the colour at 12. The offsets in SetUp's element
// list have to follow any change made here.
struct PlainVertex {
    float x, y, z;
    uint32_t colour;
};

// Replaces the base fixture's shaders, layout and vertex buffer with the plain ones. Draw uses
// whatever SetMatrix and SetMaterial last uploaded; SetUp leaves identity matrices and fog
// switched off, so a test that sets neither draws its vertices where they are, in their own
// colour.
class PlainDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // When the base fixture has skipped the test, the setup below must not run.
        if (IsSkipped())
            return;
        ASSERT_EQ(device->CreateVertexShaderFromGLSL(kPlainVertexShader, plainShader.Put()), S_OK);
        ASSERT_EQ(device->CreatePixelShaderFromGLSL(kFogPixelShader, fogShader.Put()), S_OK);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        ASSERT_EQ(
            device->CreateInputLayout(elements, 2, kPlainVertexShader, strlen(kPlainVertexShader), plainLayout.Put()),
            S_OK);
        // Room for 256 vertices of 16 bytes. Draw does not check its input against this size.
        const D3D11_BUFFER_DESC vertices = {4096, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&vertices, nullptr, plainVertices.Put()), S_OK);
        // Three matrices of 64 bytes make 192. Both buffers must exist before the SetMatrix and
        // SetMaterial calls that fill them. D3D11 wants constant buffer sizes in multiples of 16,
        // which 192 and 32 are.
        matrices = MakeConstants(192);
        material = MakeConstants(32);
        SetMatrix(0, 0);
        SetMaterial(false, 0, 0, 0);
        context->VSSetShader(plainShader.Get());
        context->PSSetShader(fogShader.Get());
        context->IASetInputLayout(plainLayout.Get());
        ID3D11Buffer* vertexSlot[] = {matrices.Get()};
        context->VSSetConstantBuffers(0, 1, vertexSlot);
        ID3D11Buffer* pixelSlot[] = {material.Get()};
        context->PSSetConstantBuffers(0, 1, pixelSlot);
    }

    Ref<ID3D11Buffer> MakeConstants(uint32_t size)
    {
        const D3D11_BUFFER_DESC desc = {size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        Ref<ID3D11Buffer> buffer;
        // EXPECT and not ASSERT, since ASSERT returns without a value and so can't be used in a
        // function that returns one.
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, buffer.Put()), S_OK);
        return buffer;
    }

    // World-view-projection as a translation, in the last row (row vectors).
    void SetMatrix(float dx, float dy)
    {
        // Three 4 x 4 matrices in a row, 16 floats each. Steps of 5 walk down the diagonal (0, 5,
        // 10, 15), which makes all three identity.
        float data[48] = {};
        for (int m = 0; m < 3; ++m)
            for (int i = 0; i < 4; ++i)
                data[m * 16 + i * 5] = 1;
        // The third matrix starts at float 32 and its last row at 12 within it, so dx lands in
        // float 44 and dy in 45. With the vector on the left, that row is added to the position.
        data[32 + 12] = dx;
        data[32 + 13] = dy;
        context->UpdateSubresource(matrices.Get(), 0, nullptr, data, 0, 0);
    }

    void SetMaterial(bool fog, float red, float green, float blue)
    {
        // Built as bytes because the buffer mixes an integer with floats. Whatever is not copied
        // in stays zero, which includes the two alpha test members.
        uint8_t bytes[32] = {};
        // The flag is widened to four bytes to fill the shader's uint; a C++ bool is usually a
        // single byte.
        const uint32_t enable = fog ? 1 : 0;
        const float colour[3] = {red, green, blue};
        memcpy(bytes, &enable, 4);
        memcpy(bytes + 4, colour, 12);
        context->UpdateSubresource(material.Get(), 0, nullptr, bytes, 0, 0);
    }

    // Clip-space vertices as a list, from the start of the buffer.
    void Draw(const std::vector<PlainVertex>& vertices)
    {
        // For a buffer the box counts bytes from left to right, one row high and one deep: a
        // square of 6 vertices gives 0 to 96. A null box would mean the whole buffer and read 4096
        // bytes from a much shorter vector.
        const D3D11_BOX box = {0, 0, 0, uint32_t(vertices.size() * sizeof(PlainVertex)), 1, 1};
        context->UpdateSubresource(plainVertices.Get(), 0, &box, vertices.data(), 0, 0);
        ID3D11Buffer* buffers[] = {plainVertices.Get()};
        const uint32_t stride = sizeof(PlainVertex);
        const uint32_t offset = 0;
        context->IASetVertexBuffers(0, 1, buffers, &stride, &offset);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context->Draw(uint32_t(vertices.size()), 0);
    }

    // Two triangles that share the diagonal from (x1, y0) to (x0, y1). With y0 above y1, as the
    // tests pass them, both run clockwise on screen, which D3D11 takes as front-facing by default.
    // Swapping one pair of sides would reverse the winding.
    static std::vector<PlainVertex> Square(float x0, float y0, float x1, float y1, float z, uint32_t colour)
    {
        return {{x0, y0, z, colour}, {x1, y0, z, colour}, {x0, y1, z, colour},
                {x1, y0, z, colour}, {x1, y1, z, colour}, {x0, y1, z, colour}};
    }

    Ref<ID3D11VertexShader> plainShader;
    Ref<ID3D11PixelShader> fogShader;
    Ref<ID3D11InputLayout> plainLayout;
    Ref<ID3D11Buffer> plainVertices;
    Ref<ID3D11Buffer> matrices;
    Ref<ID3D11Buffer> material;
};

// Checks both layouts through one pixel: its place depends on the matrix rows and its colour on
// the bytes of the material. A transposed matrix would put the translation into w, and the square
// would miss its pixel.
TEST_F(PlainDrawTest, ConstantBuffersKeepTheEngineLayouts)
{
    Target target = MakeTarget(4, 4);
    UseTarget(target);
    Clear(target, Rgba(0, 0, 0));
    // Pixel (0, 0) of a 4 x 4 target, moved by half the target right and down.
    SetMatrix(1.0f, -1.0f);
    SetMaterial(true, 0.2f, 0.4f, 0.6f);
    // A pixel is 0.5 wide in clip space. The shift moves the square to x 0 to 0.5 and y 0 to -0.5,
    // which is column 2, row 2. The fog gives 0.2, 0.4 and 0.6 times 255 = 51, 102, 153, and the
    // red of the vertices must not show.
    Draw(Square(-1.0f, 1.0f, -0.5f, 0.5f, 0.0f, Rgba(255, 0, 0)));
    std::vector<uint32_t> expected(16, Rgba(0, 0, 0));
    expected[2 * 4 + 2] = Rgba(51, 102, 153);
    EXPECT_EQ(ReadPixels(target.texture.Get()), expected);

    SetMaterial(false, 0, 0, 0);
    SetMatrix(0, 0);
    // The same square without shift or fog falls on pixel 0 in its own red. The target was not
    // cleared in between, so that one pixel is compared and not the whole image.
    Draw(Square(-1.0f, 1.0f, -0.5f, 0.5f, 0.0f, Rgba(255, 0, 0)));
    EXPECT_EQ(ReadPixels(target.texture.Get())[0], Rgba(255, 0, 0));
}

TEST_F(PlainDrawTest, NearerDepthWins)
{
    Target target = MakeTarget(2, 1);
    D3D11_TEXTURE2D_DESC desc = {
        2, 1, 1, 1, DXGI_FORMAT_D24_UNORM_S8_UINT, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL, 0, 0};
    Ref<ID3D11Texture2D> depth;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, depth.Put()), S_OK);
    Ref<ID3D11DepthStencilView> depthView;
    ASSERT_EQ(device->CreateDepthStencilView(depth.Get(), nullptr, depthView.Put()), S_OK);
    // UseTarget is given no depth view, so the target is bound once more after it, this time
    // together with the depth view.
    UseTarget(target);
    ID3D11RenderTargetView* views[] = {target.view.Get()};
    context->OMSetRenderTargets(1, views, depthView.Get());
    // Zeroing the struct leaves the stencil test off, so depth alone decides.
    D3D11_DEPTH_STENCIL_DESC test = {};
    test.DepthEnable = true;
    test.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    test.DepthFunc = D3D11_COMPARISON_LESS;
    Ref<ID3D11DepthStencilState> state;
    ASSERT_EQ(device->CreateDepthStencilState(&test, state.Put()), S_OK);
    context->OMSetDepthStencilState(state.Get(), 0);

    Clear(target, Rgba(0, 0, 0));
    // The clear to 1.0 is the farthest depth, so the first square at 0.8 passes the LESS test.
    context->ClearDepthStencilView(depthView.Get(), D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    Draw(Square(-1, 1, 1, -1, 0.8f, Rgba(255, 0, 0)));  // both pixels, far
    Draw(Square(-1, 1, 0, -1, 0.3f, Rgba(0, 255, 0)));  // left pixel, near
    // The third square has to fail on one pixel and pass on the other: on the left 0.5 is not
    // below 0.3 and green stays, on the right it is below 0.8 and blue replaces red. Draw order
    // alone would have made both blue.
    Draw(Square(-1, 1, 1, -1, 0.5f, Rgba(0, 0, 255)));  // both, between
    EXPECT_EQ(ReadPixels(target.texture.Get()), (std::vector<uint32_t>{Rgba(0, 255, 0), Rgba(0, 0, 255)}));
}

}  // namespace
}  // namespace render_test
