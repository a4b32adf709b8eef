// SPRT records from the writer: both layouts, the record versions, masks,
// the culling radius, nine-slice settings, a sprite's own sequence, a
// skeleton record that does not load (its failure path), and records the
// runner cannot hold (vector data that fail their checks end the load naming
// the sprite).
#include <climits>

#include "Files/Sequence/Sequence.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_Load.h"
#include "tests/sprite/SpriteTestSupport.h"

namespace {

using namespace spritetest;
using lxdata::SpriteDesc;

// Builds the record that the tests here start from; a test then changes the fields it is about,
// and whatever is not set here keeps the default of SpriteDesc. The 10 by 3 size matters to the
// mask tests: a row of 10 bits takes 2 bytes, so one mask is 3 * 2 = 6 bytes. There are two
// frames, so one mask and two masks are different cases.
SpriteDesc Sprite(const std::string& name)
{
    SpriteDesc sprite;
    sprite.name = name;
    sprite.width = 10;
    sprite.height = 3;
    sprite.bboxLeft = 1;
    sprite.bboxRight = 8;
    sprite.bboxBottom = 2;
    sprite.bboxTop = 0;
    sprite.xorigin = 5;
    sprite.yorigin = 1;
    sprite.frames = {"frame0", "frame1"};
    return sprite;
}

using SpriteChunk = SpriteGameTest;

TEST_F(SpriteChunk, HeaderWordsKeepTheirOrderAndEmptySlotsStayEmpty)
{
    // The speed of 12.5 is chosen to differ from 30, the value a sprite has when its record
    // carries no speed, so a speed word that was skipped would show.
    SpriteDesc sprite = Sprite("spr_a");
    sprite.collisionKind = 1;
    sprite.transparent = true;
    sprite.bboxMode = 2;
    sprite.speed = 12.5f;
    sprite.speedType = 0;
    // The empty slot comes first, so the sprite must land at index 1. A loader that closed the gap
    // would put it at 0 and fail the count and the lookups below.
    ASSERT_TRUE(Load(SpriteGame({std::nullopt, sprite})));
    ASSERT_EQ(Sprite_Count(), 2);
    EXPECT_FALSE(Sprite_Exists(0));
    EXPECT_STREQ(Sprite_GetName(0), "<undefined>");
    const CSprite* loaded = Sprite_Get(1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->name, "spr_a");
    EXPECT_EQ(loaded->index, 1);
    EXPECT_EQ(Sprite_Find("spr_a"), 1);
    EXPECT_EQ(Sprite_Find("spr_b"), -1);
    EXPECT_EQ(loaded->width, 10);
    EXPECT_EQ(loaded->height, 3);
    EXPECT_EQ(loaded->bbox_left, 1.0f);
    EXPECT_EQ(loaded->bbox_right, 8.0f);
    EXPECT_EQ(loaded->bbox_bottom, 2.0f);
    EXPECT_EQ(loaded->bbox_top, 0.0f);
    EXPECT_TRUE(loaded->transparent);
    EXPECT_EQ(loaded->bbox_mode, 2);
    EXPECT_TRUE(loaded->use_mask);
    EXPECT_FALSE(loaded->rotated_rect);
    EXPECT_EQ(loaded->xoffset, 5);
    EXPECT_EQ(loaded->yoffset, 1);
    EXPECT_EQ(loaded->num_subimages, 2);
    EXPECT_EQ(loaded->speed, 12.5f);
    EXPECT_EQ(loaded->speed_type, 0);
    ASSERT_EQ(loaded->frames.size(), 2u);
    EXPECT_TRUE(GR_TPE_IsKnown(loaded->frames[0]));
    // The frames of a loaded sprite are entries the texture page table knows, and the sprite does
    // not own them.
    EXPECT_FALSE(loaded->owns_frames);
}

TEST_F(SpriteChunk, CollisionKindChoosesPreciseOrRotatedRectangle)
{
    const struct {
        int32_t kind;
        bool precise, rotated;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {7, false, false}};
    std::vector<std::optional<SpriteDesc>> sprites;
    for (const auto& c : cases) {
        SpriteDesc sprite = Sprite("spr" + std::to_string(c.kind));
        sprite.collisionKind = c.kind;
        sprites.push_back(sprite);
    }
    ASSERT_TRUE(Load(SpriteGame(sprites)));
    // Slots are filled in the order of the list, so the index of a case is also the index of its
    // sprite.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        EXPECT_EQ(Sprite_Get(int32_t(i))->use_mask, cases[i].precise);
        EXPECT_EQ(Sprite_Get(int32_t(i))->rotated_rect, cases[i].rotated);
    }
}

TEST_F(SpriteChunk, LayoutsPlaceTheFrameDataWhereEachVersionSaysSo)
{
    SpriteDesc older = Sprite("older");
    // Four ways of placing the same two frames: the older layout, then the newer one with the
    // default record version, with 2 and with 3. Reading the frame list from the wrong place would
    // give another count than 2. None of the four has masks or nine-slice settings, so those
    // pointers must stay null even where the record version has room for them.
    older.newLayout = false;
    SpriteDesc v1 = Sprite("v1");
    SpriteDesc v2 = Sprite("v2");
    v2.recordVersion = 2;
    SpriteDesc v3 = Sprite("v3");
    v3.recordVersion = 3;
    ASSERT_TRUE(Load(SpriteGame({older, v1, v2, v3})));
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CSprite* sprite = Sprite_Get(i);
        EXPECT_EQ(sprite->num_subimages, 2);
        EXPECT_EQ(sprite->frames.size(), 2u);
        EXPECT_EQ(sprite->mask_data, nullptr);
        EXPECT_EQ(sprite->nineslice, nullptr);
    }
    EXPECT_EQ(Sprite_Get(0)->speed, 30.0f) << "the older layout has no speed";
}

TEST_F(SpriteChunk, AGameOfTheFirstVersionHasNoSpeedWordsNorFrameCountWord)
{
    SpriteDesc sprite = Sprite("v1game");
    // The record asks for version 3 and a speed of 5, yet the game is of the first version, so the
    // speed must come out as 30 and not 5. With no frames and one mask the two counts differ (0
    // and 1), so taking one word for the other is noticed.
    sprite.version2 = false;
    sprite.recordVersion = 3;
    sprite.speed = 5.0f;
    sprite.frames.clear();
    sprite.masks = {lxdata::SpriteMask({"#.........", "..........", ".........."})};
    ASSERT_TRUE(Load(SpriteGame({sprite}, 1))) << consoles.error.Text();
    const CSprite* loaded = Sprite_Get(0);
    EXPECT_EQ(loaded->num_subimages, 0);
    EXPECT_EQ(loaded->mask_data_count, 1) << "the mask count is the word at 68";
    EXPECT_EQ(loaded->speed, 30.0f);
}

TEST_F(SpriteChunk, MaskCountDecidesPerFrameMasks)
{
    // The set pixel at the end of the last row lies in the second byte of that row, which checks
    // the row stride as well as the bit inside the byte.
    const std::vector<uint8_t> mask = lxdata::SpriteMask({"#.........", "..........", ".........#"});
    // Both sprites with masks have two frames. Two masks make them per frame; a single one is
    // shared by both frames.
    SpriteDesc perFrame = Sprite("perFrame");
    perFrame.masks = {mask, mask};
    SpriteDesc shared = Sprite("shared");
    shared.masks = {mask};
    SpriteDesc none = Sprite("none");
    ASSERT_TRUE(Load(SpriteGame({perFrame, shared, none})));
    EXPECT_TRUE(Sprite_Get(0)->per_frame_masks);
    EXPECT_EQ(Sprite_Get(0)->mask_data_count, 2);
    EXPECT_FALSE(Sprite_Get(1)->per_frame_masks);
    EXPECT_EQ(Sprite_Get(2)->mask_data, nullptr);
    const CSprite* sprite = Sprite_Get(0);
    ASSERT_NE(sprite->mask_data, nullptr);
    // The masks lie one after the other, so frame 1 starts 6 bytes in: 2 bytes a row times 3 rows.
    EXPECT_EQ(sprite->GetMaskBits(1), sprite->mask_data + 6);
    // With a shared mask the frame number must not move the pointer, or frame 1 would read past
    // the 6 bytes there are.
    EXPECT_EQ(Sprite_Get(1)->GetMaskBits(1), Sprite_Get(1)->mask_data);
    // Column 9 is set and its neighbour 8 is clear, so a bit taken one place off fails one of the
    // two checks.
    EXPECT_TRUE(sprite->TestMaskBit(9, 2, sprite->GetMaskBits(0)));
    EXPECT_FALSE(sprite->TestMaskBit(8, 2, sprite->GetMaskBits(0)));
}

TEST_F(SpriteChunk, CullRadiusIsTheFarthestCornerRoundedUp)
{
    // The radius is the distance from the origin to the farthest corner, rounded up. For 10 by 10
    // with the origin at (0, 0) that is sqrt(200) = 14.14, so 15; with the origin at (5, 5) it is
    // sqrt(50) = 7.07, so 8. For 32 by 32 around its middle it is sqrt(512) = 22.63, so 23.
    const struct {
        int32_t w, h, ox, oy, radius;
    } cases[] = {{10, 10, 0, 0, 15}, {10, 10, 5, 5, 8}, {32, 32, 16, 16, 23}, {1, 1, 0, 0, 2}};
    std::vector<std::optional<SpriteDesc>> sprites;
    for (const auto& c : cases) {
        SpriteDesc sprite = Sprite("s" + std::to_string(sprites.size()));
        sprite.width = c.w;
        sprite.height = c.h;
        sprite.xorigin = c.ox;
        sprite.yorigin = c.oy;
        sprites.push_back(sprite);
    }
    ASSERT_TRUE(Load(SpriteGame(sprites)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Sprite_Get(int32_t(i))->cull_radius, cases[i].radius) << i;
    // Here the distance from the origin to the far edge is about 2^32 on both axes, which a 32-bit
    // subtraction would wrap. The result has to stop at INT32_MAX, because a wrapped, small or
    // negative radius would cull a sprite that is in view.
    CSprite huge;
    huge.width = huge.height = INT32_MAX;
    huge.xoffset = huge.yoffset = INT32_MIN;
    huge.ComputeCullRadius();
    EXPECT_EQ(huge.cull_radius, INT32_MAX) << "a radius past the integers is the largest one";
}

TEST_F(SpriteChunk, NineSliceSettingsComeFromTheirTenWords)
{
    SpriteDesc sprite = Sprite("sliced");
    sprite.recordVersion = 3;
    // The ten words are left, top, right, bottom, the enabled flag and five tile modes. The four
    // margins differ from one another, and so do the five modes, so two swapped words cannot pass
    // unseen.
    sprite.nineSlice = std::array<int32_t, 10>{4, 5, 6, 7, 1, 0, 1, 2, 3, 4};
    ASSERT_TRUE(Load(SpriteGame({sprite})));
    const CNineSliceData* data = Sprite_Get(0)->nineslice;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->left, 4);
    EXPECT_EQ(data->top, 5);
    EXPECT_EQ(data->right, 6);
    EXPECT_EQ(data->bottom, 7);
    EXPECT_TRUE(data->enabled);
    EXPECT_EQ(std::vector<int32_t>(std::begin(data->tilemode), std::end(data->tilemode)),
              (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(SpriteChunk, SkeletonRecordsLogTheSkeletonErrorAndLoadingGoesOn)
{
    SpriteDesc skeleton = Sprite("spr_hero");
    skeleton.kind = 2;
    skeleton.kindData = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A second, plain sprite follows the broken skeleton to show that the reader still finds the
    // next record.
    ASSERT_TRUE(Load(SpriteGame({skeleton, Sprite("after")})));
    const CSprite* loaded = Sprite_Get(0);
    EXPECT_EQ(loaded->type, SPRITE_TYPE_SKELETON);
    // The frame count is the fixed one for skeletons although there are no frames, so code that
    // loops up to num_subimages must cope with a texture of -1 from GetFrameTexture.
    EXPECT_EQ(loaded->num_subimages, SPRITE_SKELETON_FRAMES);
    EXPECT_TRUE(loaded->frames.empty());
    EXPECT_EQ(loaded->GetFrameTexture(0), -1);
    const std::string banner(77, '!');
    EXPECT_NE(consoles.error.Text().find(banner + "\n" + banner + "\nSkeleton Error Detected: spr_hero - "),
              std::string::npos)
        << consoles.error.Text();
    EXPECT_TRUE(Sprite_Exists(1));
}

TEST_F(SpriteChunk, VectorDataThatFailsItsChecksEndsTheLoadNamingTheSprite)
{
    SpriteDesc vector = Sprite("spr_vector");
    vector.kind = 1;
    // Unlike the skeleton record above, a bad vector record makes Load return false; the message
    // has to name the sprite.
    vector.kindData = {7, 0, 0, 0};
    EXPECT_FALSE(Load(SpriteGame({vector})));
    EXPECT_NE(consoles.error.Text().find("sprite spr_vector: vector data"), std::string::npos) << consoles.error.Text();
}

// A version 3 record with both a sequence and nine-slice settings. The sequence's origin (12, -4)
// differs from the sprite's own (5, 1), so it is visible which of the two was used. The next test
// loads it as it is, the one after it breaks its track.
SpriteDesc SequencedSprite()
{
    SpriteDesc sequenced = Sprite("spr_sequenced");
    sequenced.recordVersion = 3;
    sequenced.sequence = lxdata::SequenceDesc{};
    sequenced.sequence->name = "own";
    sequenced.sequence->xorigin = 12;
    sequenced.sequence->yorigin = -4;
    sequenced.sequence->tracks = {lxdata::SequenceTrackDesc{}};
    sequenced.nineSlice = std::array<int32_t, 10>{1, 2, 3, 4, 1, 0, 0, 0, 0, 0};
    return sequenced;
}

TEST_F(SpriteChunk, ASpritesOwnSequenceGivesItItsOrigin)
{
    ASSERT_TRUE(Load(SpriteGame({SequencedSprite()})));
    const CSprite* loaded = Sprite_Get(0);
    ASSERT_NE(loaded->sequence, nullptr);
    EXPECT_STREQ(loaded->sequence->name, "own");
    EXPECT_NE(loaded->sequence->firstTrack, nullptr);
    EXPECT_EQ(loaded->xoffset, 12);
    EXPECT_EQ(loaded->yoffset, -4);
    EXPECT_NE(loaded->nineslice, nullptr) << "the nine-slice offset follows the sequence's";
}

TEST_F(SpriteChunk, ACorruptOwnSequenceEndsTheLoadNamingTheSprite)
{
    SpriteDesc sequenced = SequencedSprite();
    // A track type that is not known fails inside the sequence reader. The expected message shows
    // the context being added on the way out: chunk, sprite, sequence name, then the cause.
    sequenced.sequence->tracks[0].typeName = "LXNoTrack";
    EXPECT_FALSE(Load(SpriteGame({sequenced})));
    EXPECT_NE(consoles.error.Text().find("Corrupt game data (SPRT): sprite spr_sequenced sequence (own): track type"),
              std::string::npos)
        << consoles.error.Text();
}

TEST_F(SpriteChunk, MasksReachingPastTheFileEndTheLoad)
{
    SpriteDesc masks = Sprite("spr_masks");
    // A row of 100000 bits is 12500 bytes, so one mask of this size needs 12500 * 3000 =
    // 37,500,000 bytes while the record supplies 6. The size must be checked against the file
    // before the masks are read.
    masks.width = 100000;
    masks.height = 3000;
    masks.masks = {std::vector<uint8_t>(6, 0)};
    EXPECT_FALSE(Load(SpriteGame({masks})));
    EXPECT_NE(consoles.error.Text().find("sprite masks"), std::string::npos) << consoles.error.Text();
}

}  // namespace
