// Skeleton sprites from game data: the texts are unscrambled and read, and
// the page images following them are queued for the atlas's pages.
#include <cstdint>
#include <vector>

#include "Files/Animation/Atlas.h"
#include "Files/Animation/SkeletonAtlasPages.h"
#include "Files/Animation/SkeletonJson.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/SkeletonTextKey.h"
#include "Files/Animation/Skeleton_Error.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"

namespace {

// Three 4-byte fields come before each page image: width at 0, height at 4 and byte size at 8.
constexpr uint64_t kPageRecordHeader = 12;

// Returns false so that a caller can set the text and fail in one return statement.
bool LoadFailure(const char* reason)
{
    Skeleton_SetLastErrorText(reason);
    return false;
}

// Runs the key stream from the seed and subtracts it modulo 256. The keys start 167, 152, 216,
// since 167 * 168 = 28056 leaves 152. A first stored byte of 34 gives 34 - 167 = -133, which wraps
// to 123, the character '{'.
void Unscramble(const uint8_t* from, char* to, uint32_t length)
{
    uint8_t key = kSkeletonTextSeed;
    for (uint32_t i = 0; i < length; ++i) {
        to[i] = char(uint8_t(from[i] - key));
        key = SkeletonTextKey_Next(key);
    }
}

// Must pass before anything is subtracted from size or read from the texts. The sum is taken in 64
// bits so that two large lengths cannot wrap, and each length is held to INT32_MAX because the
// parsers take it as int32_t.
bool TextsFit(uint64_t size, uint32_t jsonLength, uint32_t atlasLength)
{
    return jsonLength <= INT32_MAX && atlasLength <= INT32_MAX && uint64_t(jsonLength) + atlasLength <= size;
}

// The texts are unscrambled into a copy, so that the game data stays as it
// was read; the atlas takes its page images from the queue, which is emptied
// afterwards.
bool ReadTexts(SkeletonSprite* sprite, const uint8_t* bytes, uint32_t jsonLength, uint32_t atlasLength)
{
    auto* texts = static_cast<char*>(LX_ALLOC(uint64_t(jsonLength) + atlasLength + 1, false));
    Unscramble(bytes, texts, jsonLength);
    // A second call rather than one run over both texts, because the atlas text starts again at
    // the seed.
    Unscramble(bytes + jsonLength, texts + jsonLength, atlasLength);
    {
        SkeletonAtlas_OwnPagesScope own;
        sprite->atlas = Atlas_Parse(texts + jsonLength, int32_t(atlasLength), "");
    }
    // Cleared whether or not the parse worked, so that no page of this sprite is left over for the
    // next atlas.
    SkeletonPageQueue_Clear();
    if (sprite->atlas)
        sprite->json = SkeletonJson_Create(sprite->atlas);
    // With no atlas, json is not set here, so this test counts on StartAfresh having left it null.
    // In that case no error text is set either, and whatever the parse reported stays.
    if (sprite->json)
        sprite->data = SkeletonJson_ReadData(sprite->json, texts, int32_t(jsonLength));
    else if (sprite->atlas)
        LoadFailure("out of memory");
    MemoryManager_Free(texts);
    return SkeletonSprite_IsLoaded(sprite);
}

// Called before the bounds checks, so a refused load leaves the sprite without its former
// skeleton.
void StartAfresh(SkeletonSprite* sprite)
{
    SkeletonSprite_Free(sprite);
    sprite->premultiplied = false;
}

}  // namespace

// Walks the data in stored order: JSON text, atlas text, then for each page a header and its image
// bytes. With size 200 and texts of 100 and 50 bytes, the first header is at 150 with 50 bytes
// left, and its image may take up to 38.
bool SkeletonSprite_LoadFromData(SkeletonSprite* sprite, const uint8_t* bytes, uint64_t size, uint32_t jsonLength,
                                 uint32_t atlasLength, uint32_t textureCount)
{
    StartAfresh(sprite);
    if (!TextsFit(size, jsonLength, atlasLength))
        return LoadFailure("the skeleton texts run past the end of the data");
    const uint8_t* at = bytes + jsonLength + atlasLength;
    uint64_t left = size - jsonLength - atlasLength;
    // Each page needs at least its header, so a count that cannot fit is refused before the vector
    // is sized by it.
    if (textureCount * kPageRecordHeader > left)
        return LoadFailure("the skeleton page images run past the end of the data");
    std::vector<SkeletonQueuedPage> pages(textureCount);
    for (SkeletonQueuedPage& page : pages) {
        // Images use up the room the first check counted on. With 30 bytes left, two pages pass it
        // (24), but a first image of 10 bytes leaves 8, too few for the second header.
        if (left < kPageRecordHeader)
            return LoadFailure("the skeleton page images run past the end of the data");
        page.width = GameData_ReadS32(at);
        page.height = GameData_ReadS32(at + 4);
        page.size = GameData_ReadU32(at + 8);
        at += kPageRecordHeader;
        left -= kPageRecordHeader;
        if (page.size > left)
            return LoadFailure("the skeleton page images run past the end of the data");
        page.bytes = at;
        at += page.size;
        left -= page.size;
    }
    // The queued pages point into the caller's bytes, which must stay in place until ReadTexts has
    // parsed the atlas.
    SkeletonPageQueue_Fill(pages.data(), int32_t(pages.size()));
    return ReadTexts(sprite, bytes, jsonLength, atlasLength);
}

bool SkeletonSprite_LoadFromDataSingle(SkeletonSprite* sprite, const uint8_t* bytes, uint64_t size, uint32_t jsonLength,
                                       uint32_t atlasLength, uint32_t imageSize, int32_t width, int32_t height)
{
    StartAfresh(sprite);
    // TextsFit has to come first: only after it has passed can the subtraction not wrap below
    // zero.
    if (!TextsFit(size, jsonLength, atlasLength) || imageSize > size - jsonLength - atlasLength)
        return LoadFailure("the skeleton texts and page image run past the end of the data");
    // There is no page header in this form, so the image starts right after the texts and its size
    // and dimensions come from the arguments.
    const SkeletonQueuedPage page = {bytes + jsonLength + atlasLength, imageSize, width, height};
    SkeletonPageQueue_Fill(&page, 1);
    return ReadTexts(sprite, bytes, jsonLength, atlasLength);
}
