// Textures of vector sprites made while parsing: gradient ramps sampled
// from their entries, and bitmap items decoded from JPEG, PNG, GIF,
// palette or raw blocks. A block too short for its size, or a palette index
// past the palette, makes nothing, like a bitmap that fails to decode.
#include "Files/Sprite/Sprite_VectorTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/MemoryStream.h"
#include "Platform/MemoryManager.h"

namespace {

// One texel for each gradient position, so the loop index can serve as the position itself, 0 to
// 255.
constexpr int32_t kGradientLinearWidth = 256;
constexpr int32_t kGradientRadialSize = 64;
// Texel (31, 31) is position 0, and a texel 31 away on the same row or column is position 255.
constexpr float kGradientRadialCentre = 31.0f;

// A data colour (blue in the low byte) as RGBA bytes in a little-endian word.
uint32_t VectorTextures_Rgba(uint32_t colour)
{
    // Swaps the low and third bytes and keeps the others: 0xFF112233 becomes 0xFF332211, which
    // lies in memory as 11 22 33 FF.
    return ((colour >> 16) & 0xFFu) | (colour & 0xFF00u) | ((colour & 0xFFu) << 16) | (colour & 0xFF000000u);
}

// Mixes two colours byte by byte, alpha included. The weight t counts in 256ths: 0 gives c0, 256
// gives c1. A byte going from 0 to 255 at t = 64 becomes 255 * 64 / 256 = 63.
uint32_t VectorTextures_Blend(uint32_t c0, uint32_t c1, int32_t t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t a = int32_t((c0 >> shift) & 0xFF);
        const int32_t b = int32_t((c1 >> shift) & 0xFF);
        // The mask keeps a component within its own byte, so it cannot spill into its neighbours.
        out |= (uint32_t(a * (256 - t) / 256 + b * t / 256) & 0xFFu) << shift;
    }
    return out;
}

// Decoder pixels, freed by the memory manager.
std::vector<uint8_t> VectorTextures_Take(uint8_t* pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    // An empty vector is how failure reaches the callers. Null pixels and sizes that are not
    // positive end here.
    if (pixels && width > 0 && height > 0)
        out.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    // Reached on both paths, so a buffer that came with an unusable size is released too. The copy
    // has to be made before this.
    MemoryManager_Free(pixels);
    return out;
}

void VectorTextures_ReplaceAlpha(std::vector<uint8_t>* pixels, const VectorBlock& block)
{
    // The limit leaves room for the four extra bytes below in an int.
    if (pixels->empty() || block.length > size_t(INT32_MAX - 8))
        return;
    MemoryStream source;
    // The decompressor is handed the block behind a four-byte length, so 100 bytes of data make a
    // stream of 104.
    MemoryStream_Init(&source, int(block.length) + 4);
    MemoryStream_WriteInt32(&source, int32_t(block.length));
    MemoryStream_Write(&source, block.data, int(block.length));
    MemoryStream_Seek(&source, 0, 0);
    MemoryStream* alpha = ZDecompressStream(&source);
    MemoryStream_Free(&source);
    // When decompression fails, the pixels keep the alpha they came with.
    if (!alpha)
        return;
    // The shorter side decides: pixels past the end of the alpha data keep their old alpha. A
    // negative size is raised to 0 first, since as size_t it would be huge.
    const size_t count = std::min(pixels->size() / 4, size_t(std::max(MemoryStream_GetSize(alpha), 0)));
    for (size_t i = 0; i < count; ++i)
        (*pixels)[4 * i + 3] = alpha->data[i];
    // Two releases: the first for the stream's contents, the second for the stream object, which
    // is on the heap here, unlike source.
    MemoryStream_Free(alpha);
    MemoryManager_Free(alpha);
}

// Palette entries or raw pixels: bytes 2, 1, 0, 3 become red, green, blue, alpha.
void VectorTextures_Put(std::vector<uint8_t>* out, size_t pixel, const uint8_t* bgra)
{
    uint8_t* p = out->data() + 4 * pixel;
    p[0] = bgra[2], p[1] = bgra[1], p[2] = bgra[0], p[3] = bgra[3];
}

std::vector<uint8_t> VectorTextures_Palette(int32_t width, int32_t height, const VectorBlock blocks[3])
{
    // Index rows are padded to a multiple of four bytes: a width of 5 takes 8 bytes a row. The
    // output rows have no padding.
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    // A partial entry at the end does not count: 1023 bytes hold 255 colours.
    const size_t colours = blocks[2].length / 4;
    if (blocks[0].length < stride * size_t(height))
        return {};
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
    for (size_t y = 0; y < size_t(height); ++y) {
        for (size_t x = 0; x < size_t(width); ++x) {
            const uint8_t index = blocks[0].data[y * stride + x];
            // Tested for each pixel, because a palette may have fewer than the 256 colours a byte
            // can name.
            if (index >= colours)
                return {};
            VectorTextures_Put(&out, y * size_t(width) + x, blocks[2].data + 4 * size_t(index));
        }
    }
    return out;
}

std::vector<uint8_t> VectorTextures_Raw(int32_t width, int32_t height, const VectorBlock& block)
{
    const size_t count = size_t(width) * size_t(height);
    // Dividing the length avoids multiplying the count before it is known to fit. Rows are packed
    // here, with no padding.
    if (block.length / 4 < count)
        return {};
    std::vector<uint8_t> out(count * 4);
    for (size_t i = 0; i < count; ++i)
        VectorTextures_Put(&out, i, block.data + 4 * i);
    return out;
}

// Gives -1 when the style has no entries or its kind is neither linear nor radial.
int32_t VectorTextures_Gradient(const VectorFillStyle& style)
{
    int32_t width = 0, height = 0;
    const std::vector<uint32_t> pixels = VectorTextures_GradientPixels(style, &width, &height);
    if (pixels.empty())
        return -1;
    return GR_Texture_CreateFromData(width, height, reinterpret_cast<const uint8_t*>(pixels.data()),
                                     width * height * 4);
}

}  // namespace

// Looks for the first entry at or past the position and blends it with the one before. This relies
// on the entries being in ascending order.
uint32_t SpriteVector_SampleGradient(const std::vector<VectorGradientEntry>& entries, int32_t position)
{
    if (entries.empty())
        return 0;
    const int32_t p = std::clamp(position, 0, 255);
    // Before the first entry the colour is flat, not extrapolated.
    if (p < entries.front().position)
        return entries.front().colour;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].position < p)
            continue;
        if (i == 0)
            return entries[0].colour;
        const int64_t span = int64_t(entries[i].position) - entries[i - 1].position;
        // The previous entry is below p and this one is not, so t ends at 256, this entry's own
        // colour. With entries at 0 and 200, p = 50 gives 50 * 256 / 200 = 64, a quarter of the
        // way.
        const int64_t t = span == 0 ? 0 : (int64_t(p) - entries[i - 1].position) * 256 / span;
        return VectorTextures_Blend(entries[i - 1].colour, entries[i].colour,
                                    int32_t(std::clamp<int64_t>(t, -1024, 1024)));
    }
    // Past the last entry its colour goes on unchanged.
    return entries.back().colour;
}

std::vector<uint32_t> VectorTextures_GradientPixels(const VectorFillStyle& style, int32_t* width, int32_t* height)
{
    std::vector<uint32_t> pixels;
    // Width and height are not written when nothing is made, so a caller must test for empty
    // pixels before it uses them.
    if (style.entries.empty())
        return pixels;
    if (style.gradientKind == VECTOR_GRADIENT_LINEAR) {
        *width = kGradientLinearWidth, *height = 1;
        for (int32_t i = 0; i < kGradientLinearWidth; ++i)
            pixels.push_back(VectorTextures_Rgba(SpriteVector_SampleGradient(style.entries, i)));
    } else if (style.gradientKind == VECTOR_GRADIENT_RADIAL) {
        *width = *height = kGradientRadialSize;
        for (int32_t r = 0; r < kGradientRadialSize; ++r) {
            for (int32_t c = 0; c < kGradientRadialSize; ++c) {
                const float dr = float(r) - kGradientRadialCentre, dc = float(c) - kGradientRadialCentre;
                // Row 31, column 46 is 15 from the centre: 15 / 31 * 255 gives position 123.
                // Corner (0, 0) comes to 360, which the sampler clamps to 255.
                const auto p = int32_t(std::sqrt(dr * dr + dc * dc) / kGradientRadialCentre * 255.0f);
                pixels.push_back(VectorTextures_Rgba(SpriteVector_SampleGradient(style.entries, p)));
            }
        }
    }
    return pixels;
}

std::vector<uint8_t> VectorTextures_DecodeBitmap(int32_t format, int32_t width, int32_t height,
                                                 const VectorBlock& shared, const VectorBlock blocks[3],
                                                 int32_t* outWidth, int32_t* outHeight)
{
    *outWidth = width, *outHeight = height;
    const VectorBlock& a = blocks[0];
    // Half the 32-bit range each, so that the two blocks joined still have a length that fits in
    // uint32_t.
    if (a.length > UINT32_MAX / 2 || shared.length > UINT32_MAX / 2)
        return {};
    const auto length = uint32_t(a.length);
    switch (format) {
    case 0:
        if (shared.data) {
            // The shared bytes go in front of the item's own, and the decoder reads both as one
            // stream.
            std::vector<uint8_t> joined(shared.data, shared.data + shared.length);
            joined.insert(joined.end(), a.data, a.data + a.length);
            return VectorTextures_Take(ReadJPEG(joined.data(), uint32_t(joined.size()), outWidth, outHeight), *outWidth,
                                       *outHeight);
        }
        return VectorTextures_Take(ReadJPEG(a.data, length, outWidth, outHeight), *outWidth, *outHeight);
    case 1:
        return VectorTextures_Take(ReadJPEG(a.data, length, outWidth, outHeight), *outWidth, *outHeight);
    case 2: {
        std::vector<uint8_t> pixels = VectorTextures_Take(ReadJPEG(a.data, length, outWidth, outHeight), *outWidth,
                                                          *outHeight);
        // The colour comes from the first block and the alpha from the second, which is compressed
        // separately.
        VectorTextures_ReplaceAlpha(&pixels, blocks[1]);
        return pixels;
    }
    case 3: {
        if (!PNG_Load(a.data, length, false, outWidth, outHeight))
            return {};
        // The pixels are taken out before the decoder is freed.
        std::vector<uint8_t> pixels = VectorTextures_Take(PNG_TakePixels(), *outWidth, *outHeight);
        PNG_FreeDecoder();
        return pixels;
    }
    case 4:
        return VectorTextures_Take(ReadGIF(a.data, length, outWidth, outHeight), *outWidth, *outHeight);
    default:
        break;
    }
    // From here on the declared size is used for the allocation, so it must be positive and
    // allowed before the helpers multiply it.
    if (width <= 0 || height <= 0 || !Image_SizeAllowed(uint32_t(width), uint32_t(height)))
        return {};
    // Formats 5 and 8 read indices from the first block and colours from the third.
    if (format == 5 || format == 8)
        return VectorTextures_Palette(width, height, blocks);
    if (format == 6 || format == 7 || format == 9)
        return VectorTextures_Raw(width, height, a);
    return {};
}

void VectorTextures_Make(int32_t version, const VectorBlock& shared, const std::vector<VectorBlock>& bitmapBlocks,
                         std::vector<VectorItem>* items)
{
    for (size_t i = 0; i < items->size(); ++i) {
        VectorItem& item = (*items)[i];
        // From version 8 on, bitmap items get no texture here, while gradients are still made.
        if (item.kind == VECTOR_ITEM_BITMAP && version < 8) {
            int32_t w = 0, h = 0;
            // The index i counts all items, so those that are not bitmaps take up three places in
            // bitmapBlocks as well.
            const std::vector<uint8_t> pixels = VectorTextures_DecodeBitmap(item.format, item.width, item.height,
                                                                            shared, &bitmapBlocks[3 * i], &w, &h);
            // On failure the item keeps its texture and its declared size. On success the size
            // becomes the one the decoding reported.
            if (!pixels.empty()) {
                item.texture = GR_Texture_CreateFromData(w, h, pixels.data(), int32_t(pixels.size()));
                item.width = w, item.height = h;
            }
        }
        for (VectorSubshape& subshape : item.subshapes) {
            for (VectorFillStyle& style : subshape.fills) {
                if (style.kind == VECTOR_STYLE_GRADIENT)
                    style.texture = VectorTextures_Gradient(style);
            }
        }
    }
}

// A mask without pixels is allowed and skips the image check. Negative sides are refused before
// the casts, which would turn them into huge numbers.
bool VectorMask_SizeAllowed(int32_t width, int32_t height)
{
    return width >= 0 && height >= 0 &&
        (width == 0 || height == 0 || Image_SizeAllowed(uint32_t(width), uint32_t(height)));
}

// Expects a size that VectorMask_SizeAllowed accepts, since negative sides would wrap in the
// casts. Gives one mask per block, in order.
std::vector<std::vector<uint8_t>> VectorMask_Decode(const std::vector<VectorBlock>& runs, int32_t width, int32_t height)
{
    const size_t stride = (size_t(width) + 7) / 8;
    const size_t total = size_t(width) * size_t(height);
    std::vector<std::vector<uint8_t>> masks;
    for (const VectorBlock& block : runs) {
        std::vector<uint8_t> mask(stride * size_t(height), 0);
        size_t pixel = 0;
        // With a zero side total is 0, so the loop never runs and the divisions by width are not
        // reached.
        for (size_t i = 0; i < block.length && pixel < total; ++i) {
            const uint8_t run = block.data[i];
            // The low seven bits hold the length minus one and the high bit the value: 0x83 is
            // four set pixels, 0x03 four clear ones.
            const size_t count = std::min(size_t(run & 0x7F) + 1, total - pixel);
            for (size_t k = 0; k < count; ++k, ++pixel) {
                // Runs go on from one row to the next. The leftmost pixel is the high bit: at
                // width 10, pixel 13 is row 1, column 3, so byte 2, bit 0x10.
                if (run & 0x80)
                    mask[(pixel / size_t(width)) * stride + (pixel % size_t(width)) / 8] |= uint8_t(
                        0x80 >> ((pixel % size_t(width)) % 8));
            }
        }
        // Data that ends early leaves the remaining pixels clear.
        masks.push_back(std::move(mask));
    }
    return masks;
}
