// Texture page entries (TPAG) and texture records with their images (TXTR).
#include "tools/gamedata/Chunks.h"

#include <cstring>

namespace lxdata {

namespace {

// Entries are 22 bytes; each starts at a multiple of 4.
constexpr uint32_t kEntryStride = 24;

}  // namespace

// Builds the two texture chunks and the uncompressed images that can go into them.
// BuildTexturePages writes fixed-size entries and labels them, which lets sprite frames refer to
// them by name. BuildTextures writes all records first and the images after them, joining the two
// through remembered offset words.
ChunkBody BuildTexturePages(const std::vector<TexturePageEntryDesc>& entries)
{
    ChunkBody body;
    body.U32(uint32_t(entries.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntryDesc& e = entries[i];
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        // Set before the first field, so the label is the address of the entry itself.
        if (!e.label.empty())
            body.Label(e.label);
        // The cast keeps the bits of a negative value: -1 is written as 0xFFFF.
        for (int16_t field : {e.x, e.y, e.width, e.height, e.xOffset, e.yOffset, e.cropWidth, e.cropHeight,
                              e.originalWidth, e.originalHeight, e.texture})
            body.U16(uint16_t(field));
        body.Zeros(kEntryStride - 22);
    }
    return body;
}

ChunkBody BuildTextures(const std::vector<TextureDesc>& textures)
{
    ChunkBody body;
    body.S32(int32_t(textures.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * textures.size());
    std::vector<uint32_t> imageFields;
    for (size_t i = 0; i < textures.size(); ++i) {
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        body.U32(textures[i].flags).U32(textures[i].value).U32(uint32_t(textures[i].image.size()));
        // Remembers the fourth word of the record, which can be patched only once the image's
        // place is known.
        imageFields.push_back(body.Size());
        body.U32(0);
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        body.PatchHere(imageFields[i], body.Size());
        // The size in the record leaves out this padding. The first image needs none before it, as
        // the records consist of whole words.
        body.Bytes(textures[i].image.data(), textures[i].image.size()).Align(4);
    }
    return body;
}

std::vector<uint8_t> RawImage(uint32_t width, uint32_t height, uint32_t rgba)
{
    // Widening before the multiplication keeps 65536 by 65536 from wrapping to 0 in 32 bits.
    return RawPixels(width, height, std::vector<uint32_t>(uint64_t(width) * height, rgba));
}

// Writes a 16-byte header and then the pixels in the given order. The caller must supply width *
// height of them, as the number written comes from the list alone.
std::vector<uint8_t> RawPixels(uint32_t width, uint32_t height, const std::vector<uint32_t>& rgba)
{
    ChunkBody blob;
    blob.Bytes("RAW ", 4).U32(width).U32(height).U32(0);
    for (const uint32_t pixel : rgba)
        blob.U32(pixel);
    return blob.bytes;
}

}  // namespace lxdata
