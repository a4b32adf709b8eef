// Clears and the rectangles that bound drawing: exact colours, Direct3D's
// top-left origin for viewports and scissors, clears that ignore both.
#include "RenderTestSupport.h"

namespace render_test {
namespace {

using ClearTest = RenderTest;

// Clears small targets and draws quads into them, then compares the pixels read back with an
// expected image. Rect builds that image: a background with one filled rectangle, whose right and
// bottom edges are not part of it. Viewport, scissor and blend state are set on the context before
// the draw, and they limit drawing but not clears. The rectangles sit off centre, so an origin at
// the wrong corner shows as a shifted block.
std::vector<uint32_t> Rect(uint32_t width, uint32_t height, uint32_t background, uint32_t x0, uint32_t y0, uint32_t x1,
                           uint32_t y1, uint32_t colour)
{
    std::vector<uint32_t> pixels(size_t(width) * height, background);
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            pixels[size_t(y) * width + x] = colour;
    return pixels;
}

TEST_F(ClearTest, ClearColoursReadBackExactly)
{
    const uint32_t colours[] = {Rgba(0, 0, 0, 0), Rgba(255, 255, 255), Rgba(1, 2, 3, 4), Rgba(127, 128, 129, 254),
                                Rgba(0x12, 0x34, 0x56, 0x78)};
    Target rgba = MakeTarget(3, 2);
    Target bgra = MakeTarget(3, 2, DXGI_FORMAT_B8G8R8A8_UNORM);
    for (uint32_t colour : colours) {
        Clear(rgba, colour);
        Clear(bgra, colour);
        EXPECT_EQ(ReadPixels(rgba.texture.Get()), std::vector<uint32_t>(6, colour));
        // B8G8R8A8 reads back blue first.
        const uint32_t swapped = (colour & 0xFF00FF00) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
        // Green and alpha stay where they are while red and blue change places: 0x04030201 becomes
        // 0x04010203.
        EXPECT_EQ(ReadPixels(bgra.texture.Get()), std::vector<uint32_t>(6, swapped));
    }
}

// Three limits are set at once: a viewport of one pixel, a scissor of one pixel and a write mask
// of zero. If the clear obeyed any of them, some of the 16 pixels would keep another value.
TEST_F(ClearTest, ClearIgnoresViewportScissorAndWriteMask)
{
    Target target = MakeTarget(4, 4);
    UseTarget(target);
    const D3D11_VIEWPORT viewport = {1, 1, 1, 1, 0, 1};
    context->RSSetViewports(1, &viewport);
    const D3D11_RECT scissor = {0, 0, 1, 1};
    context->RSSetScissorRects(1, &scissor);
    D3D11_BLEND_DESC desc = {};
    desc.RenderTarget[0].RenderTargetWriteMask = 0;
    Ref<ID3D11BlendState> writeNothing;
    ASSERT_EQ(device->CreateBlendState(&desc, writeNothing.Put()), S_OK);
    context->OMSetBlendState(writeNothing.Get(), nullptr, 0xFFFFFFFF);

    Clear(target, Rgba(10, 20, 30, 40));
    EXPECT_EQ(ReadPixels(target.texture.Get()), std::vector<uint32_t>(16, Rgba(10, 20, 30, 40)));

    // The mask still holds for drawing after the clear.
    DrawQuad(0, 0, 4, 4, Rgba(255, 0, 0));
    EXPECT_EQ(ReadPixels(target.texture.Get()), std::vector<uint32_t>(16, Rgba(10, 20, 30, 40)));
}

TEST_F(ClearTest, PartialViewportCountsFromTheTopLeft)
{
    Target target = MakeTarget(8, 6);
    UseTarget(target);
    Clear(target, Rgba(0, 0, 0));
    // Left 2, top 1, width 4, height 3: columns 2 to 5 and rows 1 to 3, hence the ends 6 and 4 in
    // the expected image. Counted from the bottom it would be rows 2 to 4.
    const D3D11_VIEWPORT viewport = {2, 1, 4, 3, 0, 1};
    context->RSSetViewports(1, &viewport);
    // Clip space -1..1 fills the viewport.
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    // The quad reaches far past clip space on all sides, so it is the viewport that sets the edges
    // of what is drawn.
    DrawQuad(-100, -100, 100, 100, Rgba(200, 100, 50));
    EXPECT_EQ(ReadPixels(target.texture.Get()), Rect(8, 6, Rgba(0, 0, 0), 2, 1, 6, 4, Rgba(200, 100, 50)));
}

TEST_F(ClearTest, ScissorCountsFromTheTopLeft)
{
    Target target = MakeTarget(8, 6);
    UseTarget(target);
    Clear(target, Rgba(0, 0, 0));
    // Left, top, right, bottom, with the last two exclusive: columns 1 to 6 of the two lowest
    // rows. Counted from the bottom, the same numbers would give the two top rows.
    const D3D11_RECT scissor = {1, 4, 7, 6};
    context->RSSetScissorRects(1, &scissor);
    DrawQuad(0, 0, 8, 6, Rgba(0, 255, 0));
    EXPECT_EQ(ReadPixels(target.texture.Get()), Rect(8, 6, Rgba(0, 0, 0), 1, 4, 7, 6, Rgba(0, 255, 0)));
}

TEST_F(ClearTest, EdgesThroughPixelCentresFollowTheTopLeftRule)
{
    Target target = MakeTarget(4, 4);
    UseTarget(target);
    Clear(target, Rgba(0, 0, 0));
    // Centres on the left and top edges are in, on the right and bottom out.
    DrawQuad(0.5f, 0.5f, 2.5f, 2.5f, Rgba(255, 255, 255));
    // The edges at 0.5 take in the centres of column and row 0, and those at 2.5 leave out column
    // and row 2. That gives a 2 x 2 block at the corner, not 3 x 3.
    EXPECT_EQ(ReadPixels(target.texture.Get()), Rect(4, 4, Rgba(0, 0, 0), 0, 0, 2, 2, Rgba(255, 255, 255)));
}

TEST_F(ClearTest, BackFacesAreCounterClockwiseOnTheTarget)
{
    Target target = MakeTarget(4, 4);
    UseTarget(target);
    // The third field, FrontCounterClockwise, is false, so clockwise triangles are the front and
    // culling back faces removes the others.
    D3D11_RASTERIZER_DESC desc = {D3D11_FILL_SOLID, D3D11_CULL_BACK, false, 0, 0, 0, true, true, false, false};
    Ref<ID3D11RasterizerState> cullBack;
    ASSERT_EQ(device->CreateRasterizerState(&desc, cullBack.Put()), S_OK);
    context->RSSetState(cullBack.Get());
    const uint32_t red = Rgba(255, 0, 0);
    const uint32_t blue = Rgba(0, 0, 255);
    struct Case {
        std::vector<Vertex> triangle;
        bool drawn;
    } cases[] = {
        {{{0, 0, red, 0, 0}, {4, 0, red, 0, 0}, {0, 4, red, 0, 0}}, true},  // clockwise as seen
        {{{0, 0, blue, 0, 0}, {0, 4, blue, 0, 0}, {4, 0, blue, 0, 0}}, false},  // counter-clockwise
    };
    for (const Case& c : cases) {
        Clear(target, Rgba(0, 0, 0));
        DrawVertices(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, c.triangle);
        // One pixel is enough: the centre of pixel 0, at (0.5, 0.5), lies inside both triangles.
        // It has the triangle's colour, or the clear colour when the triangle was culled.
        EXPECT_EQ(ReadPixels(target.texture.Get())[0], c.drawn ? c.triangle[0].colour : Rgba(0, 0, 0));
    }
}

}  // namespace
}  // namespace render_test
