// Collision masks of run-time sprites: the bit layout, which mask a frame
// uses, SetCollisionMask's modes, kinds and tolerance, and the own entries
// it trims.
#include <algorithm>
#include <random>

#include "Files/Sprite/NineSlice.h"
#include "tests/sprite/SpriteTestSupport.h"

namespace {

using namespace spritetest;

// Turns a frame's mask into text, one string per row with '#' for a set bit, so that a failed
// comparison prints the shape. The bits are read through TestMaskBit, which keeps the packing out
// of the expected values. GetMaskBits gives null for a sprite without masks, so the tests call
// this on sprites that have them.
std::vector<std::string> MaskRows(const CSprite& sprite, int32_t frame)
{
    const uint8_t* bits = sprite.GetMaskBits(frame);
    std::vector<std::string> rows;
    for (int32_t y = 0; y < sprite.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < sprite.width; ++x)
            row += sprite.TestMaskBit(x, y, bits) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// Sprites here are locals of the test bodies, so they are already destroyed when TearDown frees
// the textures.
class SpriteMask : public ::testing::Test {
protected:
    void TearDown() override { GR_Texture_FreeAll(); }
};

TEST_F(SpriteMask, RowsArePackedLeftmostPixelInTheHighBit)
{
    // Ten pixels need ten bits, so a row takes two bytes. Row 2 starts at byte 4, and x = 9 falls
    // in its second byte at bit 7 - 9 % 8 = 6, which gives 0x40 in byte 5.
    auto sprite = StripSprite({"..........", "..........", ".........#"});
    ASSERT_TRUE(sprite->masks_built);
    ASSERT_EQ(sprite->masks[0].size(), 6u) << "3 rows of 2 bytes";
    EXPECT_EQ(sprite->masks[0][5], 0x40) << "pixel (9, 2) is bit 6 of byte 5";
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sprite->masks[0][i], 0) << i;
}

TEST_F(SpriteMask, PreciseMasksFollowTheAlphaOfEveryFrame)
{
    // Six columns in three frames make frames of two columns. The top row "#..#.#" is cut into
    // "#.", ".#" and ".#", the lower one into ".#", ".." and "..".
    auto sprite = StripSprite({"#..#.#", ".#...."}, 3);
    ASSERT_EQ(sprite->masks.size(), 3u);
    EXPECT_EQ(MaskRows(*sprite, 0), (std::vector<std::string>{"#.", ".#"}));
    EXPECT_EQ(MaskRows(*sprite, 1), (std::vector<std::string>{".#", ".."}));
    EXPECT_EQ(MaskRows(*sprite, 2), (std::vector<std::string>{".#", ".."}));
    // Frame numbers wrap around the frame count: -1 + 3 is 2 and 4 % 3 is 1. Comparing the
    // pointers shows that the same mask is handed out.
    EXPECT_EQ(sprite->GetMaskBits(-1), sprite->GetMaskBits(2)) << "frame -1 of 3 uses mask 2";
    EXPECT_EQ(sprite->GetMaskBits(4), sprite->GetMaskBits(1));
}

// Every pixel's mask bit and the automatic box against the alpha itself,
// on widths around whole bytes and on sparse, dense and empty images.
TEST_F(SpriteMask, PreciseMaskAndAutomaticBoxFollowRandomAlphaExactly)
{
    // The seed is fixed, so a failure comes back with the same pixels on the next run.
    std::mt19937 rng(11);
    // Solid pixels pick from index 1 to 3. Alpha 1 is among them because the smallest non-zero
    // alpha must already set a bit.
    const uint32_t alphas[] = {0u, 1u, 0x80u, 0xFFu};
    const int32_t sizes[][2] = {{1, 1}, {7, 3}, {8, 2}, {9, 5}, {16, 4}, {23, 17}, {70, 6}};
    for (const auto& size : sizes) {
        for (const uint32_t percent : {0u, 2u, 50u, 100u}) {
            const int32_t width = size[0], height = size[1];
            SCOPED_TRACE(testing::Message() << width << " x " << height << ", " << percent << "% opaque");
            std::vector<uint32_t> pixels(size_t(width) * size_t(height));
            // The box starts inside out, so the first solid pixel sets all four sides. Without one
            // it stays that way, (6, 2, 0, 0) for 7 x 3, and the loaded sprite is expected to hold
            // just that.
            int32_t left = width - 1, top = height - 1, right = 0, bottom = 0;
            std::vector<std::string> expected(size_t(height), std::string(size_t(width), '.'));
            for (int32_t y = 0; y < height; ++y) {
                for (int32_t x = 0; x < width; ++x) {
                    const uint32_t alpha = rng() % 100 < percent ? alphas[1 + rng() % 3] : 0u;
                    // Clear pixels get random colour bits as well, so a mask made from the whole
                    // pixel value instead of its alpha would fail.
                    pixels[size_t(y) * size_t(width) + size_t(x)] = (alpha << 24) | (rng() & 0xFFFFFFu);
                    if (alpha == 0)
                        continue;
                    expected[size_t(y)][size_t(x)] = '#';
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                }
            }
            CSprite sprite;
            sprite.LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, 1, true, true, false,
                                  0, 0, true);
            EXPECT_EQ(MaskRows(sprite, 0), expected);
            // The right and bottom sides are the last solid column and row, not one past them, so
            // a single solid pixel at (3, 2) gives (3, 2, 3, 2).
            EXPECT_EQ((std::vector<float>{sprite.bbox_left, sprite.bbox_top, sprite.bbox_right, sprite.bbox_bottom}),
                      (std::vector<float>{float(left), float(top), float(right), float(bottom)}));
        }
    }
}

TEST_F(SpriteMask, NoMasksWithoutPreciseCollisionOrTransparency)
{
    // The image has a solid and a clear pixel, so the missing masks come from the last argument,
    // which turns the precise mask off.
    auto boxOnly = StripSprite({"#."}, 1, 0, 0, false);
    EXPECT_FALSE(boxOnly->masks_built);
    EXPECT_EQ(boxOnly->GetMaskBits(0), nullptr);
}

TEST_F(SpriteMask, CombinedMasksHoldTheFirstFrameInEveryLaterOne)
{
    // Each frame is two columns wide: the first holds a pixel at (0, 0), the second one at (1, 1).
    auto two = StripSprite({"#...", "...#"}, 2, 0, 0, false);
    // With false as the first argument the masks are combined. Frame 1 gains the pixel of frame 0,
    // while frame 0 gains nothing from frame 1.
    two->SetCollisionMask(false, SPRITE_BBOX_FULL, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(MaskRows(*two, 0), (std::vector<std::string>{"#.", ".."}));
    EXPECT_EQ(MaskRows(*two, 1), (std::vector<std::string>{"#.", ".#"}));
    // Going back to separate masks has to start from the alpha again, otherwise the pixel taken
    // over from frame 0 would stay in mask 1.
    two->SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(MaskRows(*two, 1), (std::vector<std::string>{"..", ".#"}));
}

TEST_F(SpriteMask, BoundingBoxModes)
{
    auto sprite = StripSprite(std::vector<std::string>(32, std::string(32, '.')));
    // The image is fully clear, so no side can come from its alpha. A manual box is cut to the
    // image: -5 becomes 0 and 500 becomes 31, while 2 and 7 already fit.
    sprite->SetCollisionMask(true, SPRITE_BBOX_MANUAL, {-5.0f, 2.0f, 500.0f, 7.0f}, SPRITE_MASK_RECTANGLE, 0);
    EXPECT_EQ((std::vector<float>{sprite->bbox_left, sprite->bbox_top, sprite->bbox_right, sprite->bbox_bottom}),
              (std::vector<float>{0.0f, 2.0f, 31.0f, 7.0f}));
    EXPECT_FALSE(sprite->masks_built) << "rectangles have no mask bits";
    sprite->SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_RECTANGLE, 0);
    EXPECT_EQ(sprite->bbox_right, 31.0f);
    EXPECT_EQ(sprite->bbox_bottom, 31.0f);
}

TEST_F(SpriteMask, AutomaticBoxCountsPixelsAboveTheTolerance)
{
    std::vector<uint32_t> pixels(16, 0);
    pixels[5] = 0x80FFFFFFu;  // (1, 1), alpha 128
    pixels[10] = 0xFFFFFFFFu;  // (2, 2), alpha 255
    CSprite sprite;
    sprite.LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 4, 4, 1, true, true, false, 0, 0, true);
    // A pixel counts when its alpha is greater than the tolerance, not equal to it. At 127 the
    // alpha of 128 still counts, at 128 the pixel of alpha 255 is left alone, and at 255 nothing
    // counts and the box is all zero.
    const struct {
        uint32_t tolerance;
        SpriteBox box;
    } cases[] = {{0, {1, 1, 2, 2}}, {127, {1, 1, 2, 2}}, {128, {2, 2, 2, 2}}, {255, {0, 0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tolerance);
        // The tolerance is passed in the top byte, where a pixel holds its alpha: 128 becomes
        // 0x80000000.
        sprite.SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, {}, SPRITE_MASK_PRECISE, c.tolerance << 24);
        EXPECT_EQ(sprite.bbox_left, c.box.left);
        EXPECT_EQ(sprite.bbox_top, c.box.top);
        EXPECT_EQ(sprite.bbox_right, c.box.right);
        EXPECT_EQ(sprite.bbox_bottom, c.box.bottom);
        EXPECT_EQ(MaskRows(sprite, 0), (std::vector<std::string>{"....", ".#..", "..#.", "...."}))
            << "the mask ignores the tolerance";
    }
}

TEST_F(SpriteMask, AutomaticBoxTrimsTheOwnEntryOnceHoweverOftenItIsSet)
{
    auto sprite = StripSprite({"....", "..##", "..#."});
    // The second pass meets an entry that is already trimmed. Adding the margin again would move x
    // from 2 to 4, so both passes must give the same numbers.
    for (int pass = 0; pass < 2; ++pass) {
        sprite->SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, {}, SPRITE_MASK_PRECISE, 0);
        const TexturePageEntry* entry = sprite->frames[0];
        // The solid pixels span columns 2 to 3 and rows 1 to 2. The entry starts at (2, 1), is 2
        // by 2, and its offsets repeat the margin cut off at the left and top.
        EXPECT_EQ(entry->x, 2);
        EXPECT_EQ(entry->y, 1);
        EXPECT_EQ(entry->x_offset, 2);
        EXPECT_EQ(entry->y_offset, 1);
        EXPECT_EQ(entry->w, 2);
        EXPECT_EQ(entry->crop_height, 2);
    }
}

TEST_F(SpriteMask, EllipseAndDiamondAreDrawnInTheBox)
{
    auto sprite = StripSprite(std::vector<std::string>(4, "...."));
    sprite->SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_ELLIPSE, 0);
    // cx = cy = 1.5, rx = ry = 2: the corners give 1.125 and stay clear, (1, 0) gives 0.625.
    EXPECT_EQ(MaskRows(*sprite, 0), (std::vector<std::string>{".##.", "####", "####", ".##."}));
    // The centre (1.5, 1.5) lies between pixels, so this diamond has no tips. The distances across
    // and down add up to 1 for the four middle pixels, which are set, and to 2 or 3 for the
    // others.
    sprite->SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_DIAMOND, 0);
    EXPECT_EQ(MaskRows(*sprite, 0), (std::vector<std::string>{"....", ".##.", ".##.", "...."}));
    // A box three pixels wide has its centre on pixel (1, 1), so the tips are single pixels.
    // Column 3 and row 3 lie outside the box and stay clear.
    sprite->SetCollisionMask(true, SPRITE_BBOX_MANUAL, {0, 0, 2, 2}, SPRITE_MASK_DIAMOND, 0);
    EXPECT_EQ(MaskRows(*sprite, 0), (std::vector<std::string>{".#..", "###.", ".#..", "...."}));
}

TEST_F(SpriteMask, DataFileAndOtherKindsAreLeftAlone)
{
    CSprite skeleton;
    skeleton.type = SPRITE_TYPE_SKELETON;
    // The call asks for the full box, so a mode still at automatic shows that it changed nothing.
    skeleton.SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(skeleton.bbox_mode, SPRITE_BBOX_AUTOMATIC);
    TexturePageEntry entry{};
    CSprite fromData;
    fromData.num_subimages = 1;
    fromData.frames = {&entry};
    fromData.SetCollisionMask(true, SPRITE_BBOX_FULL, {}, SPRITE_MASK_PRECISE, 0);
    EXPECT_EQ(fromData.bbox_mode, SPRITE_BBOX_AUTOMATIC);
    EXPECT_FALSE(fromData.masks_built);
    // The entry is a local of this test, so the list is emptied before the sprite's destructor
    // runs.
    fromData.frames.clear();
}

}  // namespace
