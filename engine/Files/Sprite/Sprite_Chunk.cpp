// One SPRT record: the header words, then the kind's data, then (version-2
// games) the sprite's sequence and nine-slice settings. Every offset and
// count is checked against the file; a record the runner cannot hold fails
// the load naming the sprite.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Animation/SkeletonSprite.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "Lumbrix/GameData.h"
#include "Lumbrix/GameHeader.h"

namespace {

// Fifteen words of 4 bytes, from the name offset at 0 to the frame count at 56.
constexpr uint32_t kSpriteChunkHeaderSize = 60;
// Four margins, the enabled word and room for five tile modes, 40 bytes in all.
constexpr uint32_t kNineSliceWords = 10;

// The position is in bytes, not words, and is not checked here: callers check the range first.
int32_t SpriteChunk_Word(const uint8_t* record, uint32_t at)
{
    return GameData_ReadS32(record + at);
}

}  // namespace

// Reads the fixed header, then the extended words if there are any, and leaves `at` on the first
// byte of the kind's data for the matching reader. The sequence and nine-slice blocks lie
// elsewhere in the file and are reached by offset at the end.
bool CSprite::LoadFromChunk(const uint8_t* record, void*)
{
    Free();
    GameData_Check(record, kSpriteChunkHeaderSize, "sprite record");
    const char* recordName = GameData_String(GameData_ReadU32(record), "sprite name");
    width = SpriteChunk_Word(record, 4);
    height = SpriteChunk_Word(record, 8);
    // Refused here because ReadKindBitmap casts the height and mask stride to unsigned 64-bit,
    // where a negative value would become a huge size.
    if (width < 0 || height < 0)
        GameData_Fail("sprite %s: size %d x %d", recordName ? recordName : "<unnamed>", width, height);
    // The record stores the box as left, right, bottom, top, unlike the order used in SpriteBox.
    bbox_left = float(SpriteChunk_Word(record, 12));
    bbox_right = float(SpriteChunk_Word(record, 16));
    bbox_bottom = float(SpriteChunk_Word(record, 20));
    bbox_top = float(SpriteChunk_Word(record, 24));
    transparent = SpriteChunk_Word(record, 28) != 0;
    smooth = SpriteChunk_Word(record, 32) != 0;
    preload = SpriteChunk_Word(record, 36) != 0;
    bbox_mode = SpriteChunk_Word(record, 40);
    const int32_t collisionKind = SpriteChunk_Word(record, 44);
    use_mask = collisionKind == 1;
    rotated_rect = collisionKind == 2;
    xoffset = SpriteChunk_Word(record, 48);
    yoffset = SpriteChunk_Word(record, 52);
    const int32_t frameCount = SpriteChunk_Word(record, 56);

    uint32_t at = kSpriteChunkHeaderSize;
    uint32_t sequenceOffset = 0;
    uint32_t nineSliceOffset = 0;
    // A count of -1 marks the extended record, with a version and a type before the kind's data. A
    // count of zero or more means that the data follows the header directly, at byte 60.
    if (frameCount == -1) {
        GameData_Check(record, at + 8, "sprite record");
        const int32_t version = SpriteChunk_Word(record, 60);
        type = SpriteChunk_Word(record, 64);
        at = 68;
        if (g_GameVersion2) {
            // Checks up to byte 84, which covers both optional offsets whatever the version. The
            // kind's data then starts at 76 for version 1, at 80 for version 2 with its sequence
            // offset, and at 84 from version 3 with the nine-slice offset as well.
            GameData_Check(record, at + 16, "sprite record");
            speed = GameData_ReadF32(record + 68);
            speed_type = SpriteChunk_Word(record, 72);
            at = 76;
            if (version > 1)
                sequenceOffset = GameData_ReadU32(record + at), at += 4;
            if (version > 2)
                nineSliceOffset = GameData_ReadU32(record + at), at += 4;
        }
    } else if (frameCount < 0) {
        GameData_Fail("sprite %s: frame count %d", recordName ? recordName : "<unnamed>", frameCount);
    }

    if (type == SPRITE_TYPE_BITMAP)
        ReadKindBitmap(record + at, frameCount == -1 ? 0 : frameCount);
    else if (type == SPRITE_TYPE_VECTOR)
        ReadKindVector(record + at, recordName);
    else if (type == SPRITE_TYPE_SKELETON)
        ReadKindSkeleton(record + at, recordName);

    // Runs after the kind's reader, which therefore works with the header's origin; the sequence's
    // origin replaces it afterwards.
    if (sequenceOffset != 0)
        ReadSequence(sequenceOffset, recordName);
    if (nineSliceOffset != 0) {
        const uint8_t* words = GameData_At(nineSliceOffset, 4 * kNineSliceWords, "nine-slice settings");
        auto* data = new CNineSliceData();
        data->left = SpriteChunk_Word(words, 0);
        data->top = SpriteChunk_Word(words, 4);
        data->right = SpriteChunk_Word(words, 8);
        data->bottom = SpriteChunk_Word(words, 12);
        data->enabled = SpriteChunk_Word(words, 16) != 0;
        for (int32_t i = 0; i < NINESLICE_REGIONS; ++i)
            data->tilemode[i] = SpriteChunk_Word(words, 20 + 4 * uint32_t(i));
        SetNineSliceData(data);
    }
    return true;
}

void CSprite::ReadSequence(uint32_t offset, const char* recordName)
{
    char owner[512];
    snprintf(owner, sizeof(owner), "sprite %s sequence", recordName ? recordName : "<unnamed>");
    // The first word at the offset is not read.
    if (offset > UINT32_MAX - 4)
        GameData_Fail("%s at %u outside the file", owner, offset);
    uint8_t* record = GameData_At(offset + 4, 4, owner);
    auto* own = new CSequence();
    // Rooted before the load and only while the collector is on; DropSequence undoes this by
    // un-rooting or deleting.
    if (g_GCSettings.active)
        GC_AddRoot(own);
    sequence = own;
    own->LoadFromData(record, g_pWadData, owner);
    xoffset = int32_t(own->xorigin);
    yoffset = int32_t(own->yorigin);
}

void CSprite::ReadKindBitmap(const uint8_t* data, int32_t frameCount)
{
    const char* what = "sprite frames";
    // An extended record arrives with a count of 0, and in version-2 games the real count is the
    // first word of the data.
    if (frameCount == 0 && g_GameVersion2) {
        GameData_Check(data, 4, what);
        frameCount = GameData_ReadS32(data);
        data += 4;
        if (frameCount < 0)
            GameData_Fail("sprite frame count %d", frameCount);
    }
    // Covers the frame offsets and the mask count after them, 16 bytes for 3 frames. The 64-bit
    // product keeps a large count from wrapping to a small size.
    GameData_Check(data, 4 * uint64_t(frameCount) + 4, what);
    num_subimages = frameCount;
    frames.resize(size_t(frameCount));
    for (int32_t i = 0; i < frameCount; ++i) {
        const uint32_t offset = GameData_ReadU32(data + 4 * i);
        // Entries are not copied: the pointers lead into the game data, which must outlive the
        // sprite's use of them. A zero offset leaves a null frame, so readers of the list must
        // allow for null.
        frames[size_t(i)] = offset ? reinterpret_cast<TexturePageEntry*>(GameData_At(offset, 22, "sprite frame entry"))
                                   : nullptr;
    }
    data += 4 * int64_t(frameCount);
    const int32_t maskCount = GameData_ReadS32(data);
    if (maskCount < 0)
        GameData_Fail("sprite mask count %d", maskCount);
    mask_data_count = maskCount;
    mask_data = nullptr;
    if (maskCount > 0) {
        // Three masks for three frames give each frame its own; one mask for three frames clears
        // the flag.
        per_frame_masks = maskCount == frameCount;
        mask_data = data + 4;
        // A sprite 10 pixels wide and 4 high has rows of 2 bytes, so each mask takes 8 bytes and
        // three take 24.
        GameData_Check(mask_data, uint64_t(maskCount) * uint64_t(height) * uint64_t(Sprite_MaskStride(width)),
                       "sprite masks");
    }
    ComputeCullRadius();
}

void CSprite::ReadKindVector(const uint8_t* data, const char* recordName)
{
    const char* shown = recordName ? recordName : "<unnamed>";
    GameData_Check(data, 4, "vector data");
    const int32_t version = GameData_ReadS32(data);
    data += 4;
    // From version 8 a counted list of texture page entries stands between the version word and
    // the vector payload; older data goes straight on to the payload.
    if (version >= 8) {
        GameData_Check(data, 4, "vector frames");
        const int32_t count = GameData_ReadS32(data);
        if (count < 0)
            GameData_Fail("sprite %s: vector frame count %d", shown, count);
        GameData_Check(data, 4 * uint64_t(count) + 4, "vector frames");
        frames.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t offset = GameData_ReadU32(data + 4 + 4 * i);
            frames[size_t(i)] = offset
                ? reinterpret_cast<TexturePageEntry*>(GameData_At(offset, 22, "vector frame entry"))
                : nullptr;
        }
        data += 4 + 4 * int64_t(count);
    }
    vector = true;
    const char* error = nullptr;
    // No payload length is read here, so the parser is given all bytes up to the end of the file
    // as its limit, or 0 when no byte is left.
    const size_t size = GameData_Contains(data, 1) ? size_t(g_pWadEnd - data) : 0;
    if (!ParseVectorData(data, size, xoffset, yoffset, &error))
        GameData_Fail("sprite %s: vector data: %s", shown, error);
}

void CSprite::ReadKindSkeleton(const uint8_t* data, const char* recordName)
{
    GameData_Check(data, 4, "skeleton block");
    skeleton = Skeleton_LoadPayload(data, uint64_t(g_pWadEnd - data));
    // A skeleton has no frame list to count, so the largest 32-bit value stands in for the number
    // of frames.
    if (skeleton)
        num_subimages = SPRITE_SKELETON_FRAMES;
    if (!SkeletonSprite_IsLoaded(skeleton))
        Skeleton_ReportLoadFailure(recordName);
}

// The radius is the distance from the origin to the farthest corner, rounded up. A 64 x 32 sprite
// with its origin at 0, 0 gives the root of 5120, about 71.6, so 72; with the origin at its centre
// it gives 36.
void CSprite::ComputeCullRadius()
{
    // Held in 64 bits so that width - ox and height - oy cannot overflow with extreme origins.
    const int64_t ox = xoffset;
    const int64_t oy = yoffset;
    const int64_t corners[4][2] = {{ox, oy}, {width - ox, oy}, {ox, height - oy}, {width - ox, height - oy}};
    int32_t radius = 0;
    for (const auto& corner : corners) {
        // Squares of 33-bit sides are made in double, which holds them whole below 2^53.
        const float sum = float(double(corner[0]) * double(corner[0])) + float(double(corner[1]) * double(corner[1]));
        // Limited to INT32_MAX before the conversion, since the distance to a far corner can
        // exceed the 32-bit range.
        radius = std::max(radius, Real_ToInt32(std::min(std::ceil(double(std::sqrt(sum))), double(INT32_MAX))));
    }
    cull_radius = radius;
}
