// Sprites (SPRT): each record with its kind data inline, then its sequence
// and nine-slice settings.
#include <stdexcept>

#include "tools/gamedata/Chunks.h"

namespace lxdata {

namespace {

// Writes sprites as an offset table and records whose middle part depends on the sprite's kind.
// WriteSprite writes the common fields, hands over to WriteBitmapData or WriteVectorData or copies
// the raw kind data, then appends the sequence and the nine-slice settings. Those two are reached
// through offset words reserved earlier in the record, and only the newer layout of version 2 has
// them. Frames are label references, resolved when the whole file is laid out.
void WriteBitmapData(ChunkBody& body, const SpriteDesc& sprite)
{
    // The reader takes no frame count there, so it could read no frames.
    if (sprite.newLayout && !sprite.version2 && !sprite.frames.empty())
        throw std::runtime_error("sprite frames in the newer layout of a first-version game");
    // The older layout has its frame count already, written by WriteSprite just before this data.
    if (sprite.newLayout && sprite.version2)
        body.S32(int32_t(sprite.frames.size()));
    for (const std::string& frame : sprite.frames) {
        // An empty name stands for a frame without an image and gives offset 0; any other must be
        // a label set somewhere in the file, as BuildTexturePages does for its entries.
        if (frame.empty())
            body.U32(0);
        else
            body.OffsetOf(frame);
    }
    body.S32(int32_t(sprite.masks.size()));
    // Masks follow one another with no lengths and no padding between them; only the end of the
    // last is aligned.
    for (const std::vector<uint8_t>& mask : sprite.masks)
        body.Bytes(mask.data(), mask.size());
    body.Align(4);
}

void WriteVectorData(ChunkBody& body, const SpriteDesc& sprite)
{
    body.S32(sprite.vectorVersion);
    // From version 8 on a frame list precedes the raw data; below that the data follows the
    // version word directly.
    if (sprite.vectorVersion >= 8) {
        body.S32(int32_t(sprite.frames.size()));
        for (const std::string& frame : sprite.frames) {
            if (frame.empty())
                body.U32(0);
            else
                body.OffsetOf(frame);
        }
    }
    body.Bytes(sprite.kindData.data(), sprite.kindData.size()).Align(4);
}

void WriteSprite(ChunkBody& body, const SpriteDesc& sprite)
{
    body.OptStr(sprite.name ? &*sprite.name : nullptr).S32(sprite.width).S32(sprite.height);
    body.S32(sprite.bboxLeft).S32(sprite.bboxRight).S32(sprite.bboxBottom).S32(sprite.bboxTop);
    body.S32(sprite.transparent).S32(sprite.smooth).S32(sprite.preload).S32(sprite.bboxMode);
    body.S32(sprite.collisionKind).S32(sprite.xorigin).S32(sprite.yorigin);
    // Zero means that no word was reserved. It cannot be a real position, since the chunk starts
    // with the sprite count.
    uint32_t sequenceAt = 0;
    uint32_t nineSliceAt = 0;
    if (sprite.newLayout) {
        body.S32(-1).S32(sprite.recordVersion).S32(sprite.kind);
        if (sprite.version2) {
            body.F32(sprite.speed).S32(sprite.speedType);
            // The position is taken before the zero word is added, so it names the word itself.
            // Record version 2 has the sequence word only, version 3 both.
            if (sprite.recordVersion > 1)
                sequenceAt = body.Size(), body.U32(0);
            if (sprite.recordVersion > 2)
                nineSliceAt = body.Size(), body.U32(0);
        }
    } else {
        body.S32(int32_t(sprite.frames.size()));
    }
    // A vector sprite with a negative version falls through to the raw copy, which writes no
    // version word.
    if (sprite.kind == 0)
        WriteBitmapData(body, sprite);
    else if (sprite.kind == 1 && sprite.vectorVersion >= 0)
        WriteVectorData(body, sprite);
    else
        body.Bytes(sprite.kindData.data(), sprite.kindData.size()).Align(4);
    // Needs both the reserved word and a sequence; with no sequence the word stays 0.
    if (sequenceAt && sprite.sequence) {
        // The reader skips the first word at the offset.
        body.PatchHere(sequenceAt, body.Size());
        body.U32(1);
        WriteSequenceRecord(body, *sprite.sequence);
        body.Align(4);
    }
    if (nineSliceAt && sprite.nineSlice) {
        // No padding is needed first, as each branch above ends on a multiple of 4.
        body.PatchHere(nineSliceAt, body.Size());
        for (int32_t word : *sprite.nineSlice)
            body.S32(word);
    }
}

}  // namespace

ChunkBody BuildSprites(const std::vector<std::optional<SpriteDesc>>& sprites)
{
    ChunkBody body;
    body.U32(uint32_t(sprites.size()));
    const uint32_t tableAt = body.Size();
    body.Zeros(4 * sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        // An absent sprite keeps its index with a table slot of 0.
        if (!sprites[i])
            continue;
        body.PatchHere(tableAt + uint32_t(4 * i), body.Size());
        WriteSprite(body, *sprites[i]);
    }
    return body;
}

// Packs rows of text into one bit per pixel, each row starting on a new byte. The first row sets
// the width: shorter rows leave their missing pixels clear, and longer ones are cut.
std::vector<uint8_t> SpriteMask(const std::vector<std::string>& rows)
{
    const size_t width = rows.empty() ? 0 : rows[0].size();
    const size_t stride = (width + 7) / 8;
    std::vector<uint8_t> mask(stride * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size() && x < width; ++x) {
            // The leftmost pixel is the highest bit. At width 10 a row takes 2 bytes, and x = 9
            // sets 0x80 >> 1 = 0x40 in the second.
            if (rows[y][x] == '#')
                mask[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return mask;
}

}  // namespace lxdata
