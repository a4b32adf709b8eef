// Textures and their copies: uploads in each format, boxes, staging maps,
// multisampled targets and their resolve.
#include <cstring>

#include "RenderTestSupport.h"

namespace render_test {
namespace {

using ResourceTest = RenderTest;

// Gives each pixel its own colour, so a texel that lands in the wrong row or column fails the
// comparison. Pixel 5, for example, is red 35, green 65, blue 250, alpha 205. Blue and alpha are
// not masked: alpha passes 255 from pixel 56 on, so keep the patterns small; the largest here has
// 16 pixels.
std::vector<uint32_t> Pattern(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Rgba(i * 7 & 0xFF, i * 13 & 0xFF, 255 - i, 200 + i);
    return pixels;
}

// Each texture is as large as the target and the quad covers both, so each texel decides one
// pixel. That checks the channel order seen by the shader, and the read-back then checks the
// stored bytes apart from it.
TEST_F(ResourceTest, UploadsInEachFormatSampleAsRgba)
{
    struct Case {
        DXGI_FORMAT format;
        // Bytes as they lie in memory. In the 5-6-5 rows, 0x00 0xF8 is the word 0xF800, red alone,
        // and 0xFF 0x07 is 0x07FF, full green and blue. Full or zero fields expand to exactly 255
        // or 0, so no rounding enters the expected colours.
        std::vector<uint8_t> texels;  // 2 x 1
        std::vector<uint32_t> expected;
    } cases[] = {
        {DXGI_FORMAT_R8G8B8A8_UNORM, {1, 2, 3, 4, 255, 128, 0, 77}, {Rgba(1, 2, 3, 4), Rgba(255, 128, 0, 77)}},
        {DXGI_FORMAT_B8G8R8A8_UNORM, {1, 2, 3, 4, 255, 128, 0, 77}, {Rgba(3, 2, 1, 4), Rgba(0, 128, 255, 77)}},
        // 5-6-5 words, little-endian: red in the top five bits, blue in the low five.
        {DXGI_FORMAT_B5G6R5_UNORM, {0x00, 0xF8, 0xFF, 0x07}, {Rgba(255, 0, 0), Rgba(0, 255, 255)}},
        {DXGI_FORMAT_B5G6R5_UNORM, {0x1F, 0x00, 0xE0, 0xFF}, {Rgba(0, 0, 255), Rgba(255, 255, 0)}},
        // One byte a texel: white with the byte as alpha.
        {DXGI_FORMAT_A8_UNORM, {0, 200}, {Rgba(255, 255, 255, 0), Rgba(255, 255, 255, 200)}},
    };
    Target target = MakeTarget(2, 1);
    UseTarget(target);
    for (const Case& c : cases) {
        // The texels are a single row, so the pitch is two texels of half the bytes each: 8 for
        // the 32-bit formats, 4 for 5-6-5 and 2 for alpha alone.
        Ref<ID3D11Texture2D> texture = MakeTexture(2, 1, c.format, c.texels.data(), uint32_t(c.texels.size() / 2 * 2));
        Ref<ID3D11ShaderResourceView> view = MakeView(texture.Get());
        SetTexture(view.Get());
        DrawQuad(0, 0, 2, 1, Rgba(255, 255, 255));
        EXPECT_EQ(ReadPixels(target.texture.Get()), c.expected) << "format " << c.format;
        // A staging copy gives the stored bytes back unchanged.
        EXPECT_EQ(ReadBack(texture.Get()), c.texels) << "format " << c.format;
    }
}

// Compares raw bytes and not float values, so a change of bits shows even where two values would
// compare equal. The smallest subnormal would turn to zero in a conversion that flushes
// subnormals.
TEST_F(ResourceTest, FloatFormatsRoundTripThroughStaging)
{
    const float singles[] = {0.25f, -3.5f, 1e10f, 0.0f};
    const uint16_t halves[] = {0x3C00, 0xC000, 0x7BFF, 0x0001};  // 1, -2, max, smallest subnormal
    const std::vector<uint8_t> singleBytes(reinterpret_cast<const uint8_t*>(singles),
                                           reinterpret_cast<const uint8_t*>(singles) + sizeof(singles));
    const std::vector<uint8_t> halfBytes(reinterpret_cast<const uint8_t*>(halves),
                                         reinterpret_cast<const uint8_t*>(halves) + sizeof(halves));
    // The pitches are two texels of 4 bytes, then two of 2 bytes.
    EXPECT_EQ(ReadBack(MakeTexture(2, 2, DXGI_FORMAT_R32_FLOAT, singles, 8).Get()), singleBytes);
    EXPECT_EQ(ReadBack(MakeTexture(2, 2, DXGI_FORMAT_R16_FLOAT, halves, 4).Get()), halfBytes);
}

TEST_F(ResourceTest, UpdateSubresourceWritesOnlyTheBox)
{
    const std::vector<uint32_t> base = Pattern(4, 3);
    Ref<ID3D11Texture2D> texture = MakeTexture(4, 3, DXGI_FORMAT_R8G8B8A8_UNORM, base.data(), 16);
    // A 2 x 2 block from rows with padding (pitch 3 pixels and 2 bytes).
    uint8_t block[2 * 14] = {};
    // The four colours differ from each other, so swapped rows or columns inside the block show.
    // They go in with memcpy because the second row starts at byte 14, which is not aligned for a
    // 32-bit word.
    const uint32_t a = Rgba(9, 8, 7, 6), b = Rgba(5, 4, 3, 2), c = Rgba(1, 1, 1, 1), d = Rgba(250, 0, 250, 0);
    memcpy(block, &a, 4);
    memcpy(block + 4, &b, 4);
    memcpy(block + 14, &c, 4);
    memcpy(block + 18, &d, 4);
    // A box is left, top, front, right, bottom, back, with the last three exclusive. This one
    // covers columns 1 and 2 of rows 1 and 2, which are pixels 5, 6, 9 and 10 of the 4-wide
    // texture.
    const D3D11_BOX box = {1, 1, 0, 3, 3, 1};
    context->UpdateSubresource(texture.Get(), 0, &box, block, 14, 0);
    // Starting from the whole base pattern also checks the eight pixels around the box, which must
    // keep their old colours.
    std::vector<uint32_t> expected = base;
    expected[1 * 4 + 1] = a;
    expected[1 * 4 + 2] = b;
    expected[2 * 4 + 1] = c;
    expected[2 * 4 + 2] = d;
    EXPECT_EQ(ReadPixels(texture.Get()), expected);
}

TEST_F(ResourceTest, CopySubresourceRegionMovesABox)
{
    const std::vector<uint32_t> source = Pattern(4, 4);
    Ref<ID3D11Texture2D> from = MakeTexture(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, source.data(), 16);
    // The target starts as zeros, so the column the copy does not reach can be checked too.
    const std::vector<uint32_t> zero(9, 0);
    Ref<ID3D11Texture2D> to = MakeTexture(3, 3, DXGI_FORMAT_R8G8B8A8_UNORM, zero.data(), 12);
    // Box (2,1)-(4,3) of the source to (1,0); the part past the edge is cut.
    const D3D11_BOX box = {2, 1, 0, 4, 4, 1};
    context->CopySubresourceRegion(to.Get(), 0, 1, 0, 0, from.Get(), 0, &box);
    // The box holds columns 2 and 3 of source rows 1 to 3, and lands in columns 1 and 2 of target
    // rows 0 to 2. So target pixel 1 takes source pixel 6, and target pixel 8 takes source pixel
    // 15.
    std::vector<uint32_t> expected(9, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            expected[y * 3 + 1 + x] = source[(1 + y) * 4 + 2 + x];
    EXPECT_EQ(ReadPixels(to.Get()), expected);
}

TEST_F(ResourceTest, StagingMapsByAccess)
{
    // Staging textures have no bind flags, and the CPU access flag decides which maps are granted:
    // this one may be written but not read.
    D3D11_TEXTURE2D_DESC desc = {
        3, 2, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_WRITE, 0};
    Ref<ID3D11Texture2D> upload;
    ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, upload.Put()), S_OK);
    D3D11_MAPPED_SUBRESOURCE mapped;
    EXPECT_EQ(context->Map(upload.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    ASSERT_EQ(context->Map(upload.Get(), 0, D3D11_MAP_WRITE, 0, &mapped), S_OK);
    // Rows are packed, 3 pixels of 4 bytes. The single memcpy of 24 bytes below relies on this;
    // with padded rows it would have to go row by row.
    EXPECT_EQ(mapped.RowPitch, 12u);
    const std::vector<uint32_t> pixels = Pattern(3, 2);
    memcpy(mapped.pData, pixels.data(), 24);
    // Direct3D 11 wants a resource unmapped before the context copies from it.
    context->Unmap(upload.Get(), 0);

    // Staging to GPU, then back through a read-only staging texture.
    const std::vector<uint32_t> zero(6, 0);
    Ref<ID3D11Texture2D> gpu = MakeTexture(3, 2, DXGI_FORMAT_R8G8B8A8_UNORM, zero.data(), 12);
    // A null box copies the whole level.
    context->CopySubresourceRegion(gpu.Get(), 0, 0, 0, 0, upload.Get(), 0, nullptr);
    EXPECT_EQ(ReadPixels(gpu.Get()), pixels);

    // Default textures do not map; dynamic buffers do not read.
    EXPECT_EQ(context->Map(gpu.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
    EXPECT_EQ(context->Map(vertexBuffer.Get(), 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);
}

TEST_F(ResourceTest, MultisampledTargetResolvesToItsColours)
{
    uint32_t quality = 0;
    // The call succeeds for an unsupported count as well and reports it as zero quality levels, so
    // the result code alone does not tell whether the test can run.
    ASSERT_EQ(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 4, &quality), S_OK);
    if (quality == 0)
        GTEST_SKIP() << "the renderer offers no 4-sample targets";
    // Sample counts GL does not offer have no quality levels.
    uint32_t none = 1;
    EXPECT_EQ(device->CheckMultisampleQualityLevels(DXGI_FORMAT_R8G8B8A8_UNORM, 3, &none), S_OK);
    EXPECT_EQ(none, 0u);

    Target multi = MakeTarget(4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, 4);
    UseTarget(multi);
    Clear(multi, Rgba(10, 20, 30, 40));
    // The quad's edges lie on pixel boundaries, so the four samples of each pixel hold the same
    // colour. Their average is that colour exactly, which allows an exact comparison after the
    // resolve.
    DrawQuad(0, 0, 2, 2, Rgba(200, 100, 50));
    Target single = MakeTarget(4, 2);
    context->ResolveSubresource(single.texture.Get(), 0, multi.texture.Get(), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    const uint32_t a = Rgba(200, 100, 50), b = Rgba(10, 20, 30, 40);
    EXPECT_EQ(ReadPixels(single.texture.Get()), (std::vector<uint32_t>{a, a, b, b, a, a, b, b}));

    // A triangle edge through the pixel's middle covers half its samples.
    Clear(multi, Rgba(0, 0, 0, 0));
    // The long edge is the line x + y = 4, which crosses the centre of the last pixel of row 0 at
    // (3.5, 0.5). The first pixel lies wholly inside.
    DrawVertices(
        D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
        {{0, 0, Rgba(255, 255, 255), 0, 0}, {4, 0, Rgba(255, 255, 255), 0, 0}, {0, 4, Rgba(255, 255, 255), 0, 0}});
    context->ResolveSubresource(single.texture.Get(), 0, multi.texture.Get(), 0, DXGI_FORMAT_R8G8B8A8_UNORM);
    const std::vector<uint32_t> pixels = ReadPixels(single.texture.Get());
    EXPECT_EQ(pixels[0], Rgba(255, 255, 255));
    // Only a mixture is asked for, not an exact grey, so the check does not hang on where the
    // samples lie.
    EXPECT_NE(pixels[3], Rgba(255, 255, 255));
    EXPECT_NE(pixels[3], Rgba(0, 0, 0, 0));
}

TEST_F(ResourceTest, DescriptionsOutsideTheSubsetAreRefused)
{
    // Each case below starts from this valid description and changes only what its name says, so a
    // refusal can be put down to that change. The 4 x 4 size matters for the level count: its full
    // chain is 4, 2, 1, so 4 levels are one too many.
    const D3D11_TEXTURE2D_DESC good = {
        4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, D3D11_BIND_SHADER_RESOURCE, 0, 0};
    struct Case {
        const char* name;
        void (*change)(D3D11_TEXTURE2D_DESC&);
    } cases[] = {
        {"array", [](D3D11_TEXTURE2D_DESC& d) { d.ArraySize = 2; }},
        {"block-compressed", [](D3D11_TEXTURE2D_DESC& d) { d.Format = DXGI_FORMAT_BC1_UNORM; }},
        {"too wide", [](D3D11_TEXTURE2D_DESC& d) { d.Width = 16385; }},
        {"empty", [](D3D11_TEXTURE2D_DESC& d) { d.Height = 0; }},
        {"too many levels", [](D3D11_TEXTURE2D_DESC& d) { d.MipLevels = 4; }},
        {"depth as colour target",
         [](D3D11_TEXTURE2D_DESC& d) {
             d.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
             d.BindFlags = D3D11_BIND_RENDER_TARGET;
         }},
        {"3 samples",
         [](D3D11_TEXTURE2D_DESC& d) {
             d.SampleDesc.Count = 3;
             d.BindFlags = D3D11_BIND_RENDER_TARGET;
         }},
        {"staging with bindings",
         [](D3D11_TEXTURE2D_DESC& d) {
             // The shader-resource binding stays from the valid description, and that is what a
             // staging texture may not have.
             d.Usage = D3D11_USAGE_STAGING;
             d.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
         }},
    };
    Ref<ID3D11Texture2D> texture;
    EXPECT_EQ(device->CreateTexture2D(&good, nullptr, texture.Put()), S_OK);
    for (const Case& c : cases) {
        D3D11_TEXTURE2D_DESC desc = good;
        c.change(desc);
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, texture.Put()), E_INVALIDARG) << c.name;
    }
    // A full chain: 0 levels asked for 5 x 3 gives 3.
    D3D11_TEXTURE2D_DESC chain = good;
    chain.Width = 5;
    chain.Height = 3;
    chain.MipLevels = 0;
    ASSERT_EQ(device->CreateTexture2D(&chain, nullptr, texture.Put()), S_OK);
    // GetDesc overwrites the request with what was made, so the 0 becomes the real count: 5 x 3, 2
    // x 1 and 1 x 1.
    texture->GetDesc(&chain);
    EXPECT_EQ(chain.MipLevels, 3u);
}

}  // namespace
}  // namespace render_test
