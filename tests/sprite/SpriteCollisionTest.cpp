// The precise tests: point, rectangle, ellipse, line, sprite against sprite
// on pixel centres and on the integer grid, and the scaled box.
#include "Files/Sprite/NineSlice.h"
#include "tests/sprite/SpriteTestSupport.h"

namespace {

using namespace spritetest;

// The sprites of these tests are locals and are gone when TearDown runs; it then frees the
// textures they were made from, so that none are carried into the next test.
class SpriteCollision : public ::testing::Test {
protected:
    void TearDown() override { GR_Texture_FreeAll(); }
};

// A bounding box wide enough to contain the points tested with it, so the outcome rests on the
// mapping into the frame and not on the box.
constexpr SpriteBox kAnyBox{-1000.0f, -1000.0f, 1000.0f, 1000.0f};

TEST_F(SpriteCollision, PointMapsRoomPixelsOntoFramePixels)
{
    // A room pixel is taken at its centre, moved to the origin, divided by the scale and floored.
    // Scaled twice, x 105 gives 5.5 / 2 = 2.75, column 2, and y 53 gives 3.5 / 2 = 1.75, row 1,
    // which is solid. Mirrored, x 100 gives 0.5 / -1 = -0.5, column -1, outside the frame, while x
    // 99 gives 0.5, column 0.
    auto sprite = StripSprite({"#.#", "..#"});
    const struct {
        const char* what;
        int32_t x, y;
        float xscale, yscale;
        int32_t px, py;
        bool hit;
    } cases[] = {
        {"origin pixel", 100, 50, 1, 1, 100, 50, true},
        {"one left of the origin", 100, 50, 1, 1, 99, 50, false},
        {"clear pixel", 100, 50, 1, 1, 101, 50, false},
        {"solid pixel", 100, 50, 1, 1, 102, 51, true},
        {"below the frame", 100, 50, 1, 1, 100, 52, false},
        {"scaled twice", 100, 50, 2, 2, 105, 53, true},
        {"scaled twice, clear", 100, 50, 2, 2, 103, 50, false},
        {"mirrored: one left of the origin", 100, 50, -1, 1, 100, 50, false},
        {"mirrored: the columns run left", 100, 50, -1, 1, 99, 50, true},
        {"mirrored: column 2", 100, 50, -1, 1, 97, 51, true},
        {"flipped", 100, 50, 1, -1, 100, 49, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sprite->CollisionPoint(0, kAnyBox, c.x, c.y, c.xscale, c.yscale, 0.0f, c.px, c.py), c.hit);
    }
}

TEST_F(SpriteCollision, MirroringAroundTheOriginLandsOnePixelLeft)
{
    auto sprite = StripSprite({"#.#"}, 1, 2, 0);
    // (x, y) maps to column floor(-0.5 + 2) = 1, which is clear; x - 1 maps to column 2.
    EXPECT_FALSE(sprite->CollisionPoint(0, kAnyBox, 10, 10, -1.0f, 1.0f, 0.0f, 10, 10));
    // The centre of room pixel 11 is 1.5 to the right of the position; mirrored that is -1.5 + 2 =
    // 0.5, column 0, which is solid.
    EXPECT_TRUE(sprite->CollisionPoint(0, kAnyBox, 10, 10, -1.0f, 1.0f, 0.0f, 11, 10));
    EXPECT_TRUE(sprite->CollisionPoint(0, kAnyBox, 10, 10, -1.0f, 1.0f, 0.0f, 9, 10));
}

TEST_F(SpriteCollision, PointFollowsTheRotation)
{
    // The third pixel is clear so that the far end of the row can be told from the near one. Room
    // pixel (0, -3) maps to column 2 and misses; (1, -1) and (-1, -1) map to rows 1 and -1, beside
    // the single row.
    auto sprite = StripSprite({"##."});
    // Turned 90 degrees counter-clockwise the row stands upwards from the
    // origin's corner: pixel (0, 0) covers room pixel (0, -1).
    const struct {
        int32_t px, py;
        bool hit;
    } cases[] = {{0, -1, true}, {0, -2, true}, {0, -3, false}, {0, 0, false}, {1, -1, false}, {-1, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(sprite->CollisionPoint(0, kAnyBox, 0, 0, 1.0f, 1.0f, 90.0f, c.px, c.py), c.hit);
    }
}

TEST_F(SpriteCollision, WithoutMaskBitsTheFrameRectangleIsSolidAndWithoutFramesNothingIs)
{
    // The last argument leaves the mask bits out. Pixel (1, 1) then counts as solid although the
    // picture shows it clear, and (2, 1) still misses because it lies outside the frame.
    auto boxOnly = StripSprite({"#.", ".."}, 1, 0, 0, false);
    EXPECT_TRUE(boxOnly->CollisionPoint(0, kAnyBox, 0, 0, 1, 1, 0, 1, 1));
    EXPECT_FALSE(boxOnly->CollisionPoint(0, kAnyBox, 0, 0, 1, 1, 0, 2, 1));
    // The rectangle is far from the sprite and the answer is still true: without mask bits the
    // method does not compare boxes, so a caller has to do that before it asks.
    EXPECT_TRUE(boxOnly->CollisionRectangle(0, kAnyBox, 0, 0, 1, 1, 0, {50, 50, 60, 60}))
        << "the box tests of the caller decide";
    CSprite empty;
    EXPECT_FALSE(empty.CollisionPoint(0, kAnyBox, 0, 0, 1, 1, 0, 0, 0));
}

TEST_F(SpriteCollision, RectangleAndEllipseStopAtTheFirstSolidPixelOfTheOverlap)
{
    // Only two opposite corners are solid, and the box edges 10 to 13 are the first and last
    // pixel. The rectangle 5 to 10 overlaps the box in the one pixel (10, 10), a hit; 11 to 12
    // sees the clear middle; 11 to 20 is cut to 11 to 13 and reaches the other corner.
    auto sprite = StripSprite({"#...", "....", "....", "...#"});
    const SpriteBox box{10, 10, 13, 13};
    EXPECT_TRUE(sprite->CollisionRectangle(0, box, 10, 10, 1, 1, 0, {5, 5, 10, 10}));
    EXPECT_FALSE(sprite->CollisionRectangle(0, box, 10, 10, 1, 1, 0, {11, 11, 12, 12}));
    EXPECT_TRUE(sprite->CollisionRectangle(0, box, 10, 10, 1, 1, 0, {11, 11, 20, 20}));
    // Half a degree barely moves the pixels, so the answer stays the same, but the angle is no
    // longer zero and the samples go through the rotation.
    EXPECT_TRUE(sprite->CollisionRectangle(0, box, 10, 10, 1, 1, 0.5f, {12, 12, 14, 14})) << "the transform path";
    EXPECT_FALSE(sprite->CollisionEllipse(0, box, 10, 10, 1, 1, 0, {10, 10, 13, 13}))
        << "the corners lie outside the inscribed ellipse";
    // This ellipse has its centre at (10, 10), right on the solid corner pixel. The one before had
    // its centre at (11.5, 11.5) and a radius of 1.5, too small to reach a corner.
    EXPECT_TRUE(sprite->CollisionEllipse(0, box, 10, 10, 1, 1, 0, {7, 7, 13, 13}));
    EXPECT_TRUE(sprite->CollisionEllipse(0, box, 10, 10, 2, 2, 0, {7, 7, 13, 13}));
}

TEST_F(SpriteCollision, LinesAreWalkedAlongTheirLongerSpan)
{
    std::vector<std::string> wide(4, std::string(11, '.'));
    wide[2][5] = '#';  // column 5 of the line (0,0)-(10,3) lies at y 1.5
    auto byColumns = StripSprite(wide);
    const SpriteBox wideBox{0, 0, 10, 3};
    // The line is wider than tall, so it takes one sample per column: at column 5, y is 5 * 3 / 10
    // = 1.5, which has to land in row 2. Swapping the ends must not change which pixel is met.
    EXPECT_TRUE(byColumns->CollisionLine(0, wideBox, 0, 0, 1, 1, 0, 0, 0, 10, 3));
    EXPECT_TRUE(byColumns->CollisionLine(0, wideBox, 0, 0, 1, 1, 0, 10, 3, 0, 0));
    std::vector<std::string> tall(11, std::string(4, '.'));
    tall[5][2] = '#';
    auto byRows = StripSprite(tall);
    const SpriteBox tallBox{0, 0, 3, 10};
    EXPECT_TRUE(byRows->CollisionLine(0, tallBox, 0, 0, 1, 1, 0, 0, 0, 3, 10));
    // Taller than wide, so it takes one sample per row. At row 5 this line is at x 2.5, past the
    // solid pixel in column 2, and the last one below is at x 0.5, short of it.
    EXPECT_FALSE(byRows->CollisionLine(0, tallBox, 0, 0, 1, 1, 0, 1, 0, 4, 10));
    EXPECT_TRUE(byRows->CollisionLine(0, tallBox, 0, 0, 1, 1, 0, 2, 0, 2, 10)) << "vertical: a rectangle";
    EXPECT_FALSE(byRows->CollisionLine(0, tallBox, 0, 0, 1, 1, 0, 0, 0, 1, 10));
}

TEST_F(SpriteCollision, SpritesMeetWhereBothHaveASolidSampleInTheOverlap)
{
    auto full = StripSprite({"##", "##"});
    auto corner = StripSprite({"#.", ".."});
    // The boxes share the square from 1 to 2, with one pixel centre at (1.5, 1.5). There the first
    // sprite shows its pixel (1, 1) and the second, placed at (1, 1), its pixel (0, 0). The corner
    // sprite is therefore clear as the first and solid as the second.
    const SpriteBox a{0, 0, 2, 2}, b{1, 1, 3, 3};
    EXPECT_TRUE(full->CollisionSprite(0, a, 0, 0, 1, 1, 0, full.get(), 0, b, 1, 1, 1, 1, 0));
    EXPECT_FALSE(corner->CollisionSprite(0, a, 0, 0, 1, 1, 0, full.get(), 0, b, 1, 1, 1, 1, 0));
    EXPECT_TRUE(full->CollisionSprite(0, a, 0, 0, 1, 1, 0, corner.get(), 0, b, 1, 1, 1, 1, 0));
    // A scale of zero cannot be divided by when a sample is mapped back, so it has to count as no
    // collision, as does a missing other sprite.
    EXPECT_FALSE(full->CollisionSprite(0, a, 0, 0, 0, 1, 0, full.get(), 0, b, 1, 1, 1, 1, 0)) << "zero scale";
    EXPECT_FALSE(full->CollisionSprite(0, a, 0, 0, 1, 1, 0, nullptr, 0, b, 1, 1, 1, 1, 0));
    EXPECT_TRUE(full->CollisionSprite(0, a, 2, 2, 1, 1, 180, full.get(), 0, b, 1, 1, 1, 1, 0))
        << "rotated about the origin into the overlap";
}

TEST_F(SpriteCollision, IntegerGridSpritesMeetOnWholePixels)
{
    auto full = StripSprite({"##", "##"});
    auto corner = StripSprite({"#.", ".."});
    // On the integer grid the right and bottom edges are the last pixel covered, so two 2 by 2
    // sprites have boxes 0 to 1 and 1 to 2 and share the single pixel (1, 1). The boxes are passed
    // in unchanged for the scaled and turned calls, so these too are decided at that pixel.
    const SpriteBox a{0, 0, 1, 1}, b{1, 1, 2, 2};
    EXPECT_TRUE(full->CollisionSpriteInclusive(0, a, 0, 0, 1, 1, 0, full.get(), 0, b, 1, 1, 1, 1, 0));
    EXPECT_FALSE(corner->CollisionSpriteInclusive(0, a, 0, 0, 1, 1, 0, full.get(), 0, b, 1, 1, 1, 1, 0));
    EXPECT_TRUE(full->CollisionSpriteInclusive(0, a, 0, 0, 2, 2, 0, full.get(), 0, b, 1, 1, 1, 1, 0));
    EXPECT_TRUE(full->CollisionSpriteInclusive(0, a, 0, 0, 1, 1, 30, full.get(), 0, b, 1, 1, 1, 1, 0));
    CSprite empty;
    EXPECT_FALSE(full->CollisionSpriteInclusive(0, a, 0, 0, 1, 1, 0, &empty, 0, b, 1, 1, 1, 1, 0));
}

TEST_F(SpriteCollision, ScaledBoxIsRelativeToTheOrigin)
{
    // The box needs no texture, so the fields are filled by hand. The right and bottom edges are
    // inclusive and gain one before scaling: (8 + 1) * 2 = 18 and 9 + 1 = 10. A negative scale
    // swaps left and right so that left stays the smaller. With xoffset 5 the edges become 1 - 5 =
    // -4 and 9 - 5 = 4.
    CSprite sprite;
    sprite.width = sprite.height = 10;
    sprite.num_subimages = 1;
    sprite.bbox_left = 1;
    sprite.bbox_top = 2;
    sprite.bbox_right = 8;
    sprite.bbox_bottom = 9;
    SpriteBox box;
    sprite.GetScaledBBox(&box, 2.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{box.left, box.top, box.right, box.bottom}), (std::vector<float>{2, 2, 18, 10}));
    sprite.GetScaledBBox(&box, -2.0f, 1.0f);
    EXPECT_EQ((std::vector<float>{box.left, box.right}), (std::vector<float>{-18, -2}));
    sprite.xoffset = 5;
    sprite.GetScaledBBox(&box, 1.0f, 1.0f);
    EXPECT_EQ(box.left, -4.0f);
    EXPECT_EQ(box.right, 4.0f);
}

TEST_F(SpriteCollision, NineSliceBoxFollowsTheStretchedSlices)
{
    CSprite sprite;
    sprite.width = sprite.height = 48;
    sprite.num_subimages = 1;
    sprite.bbox_right = sprite.bbox_bottom = 47;
    auto* slices = new CNineSliceData();
    slices->left = slices->top = slices->right = slices->bottom = 16;
    slices->enabled = true;
    sprite.nineslice = slices;
    SpriteBox box;
    // At 32 / 48 the height is 32, which the top and bottom margins of 16 use up between them.
    sprite.GetScaledBBox(&box, 2.0f, 32.0f / 48.0f);
    EXPECT_FLOAT_EQ(box.right, 96.0f) << "corners keep 16, the middle stretches to 64";
    EXPECT_FLOAT_EQ(box.bottom, 32.0f) << "no middle row is left";
    // Column 20 is 4 pixels into the middle slice, which is 16 wide and drawn 64 wide: 16 + 4 / 16
    // * 64 = 32. Plain scaling would give 40.
    sprite.bbox_left = 20;
    sprite.GetScaledBBox(&box, 2.0f, 1.0f);
    EXPECT_FLOAT_EQ(box.left, 16.0f + 4.0f / 16.0f * 64.0f);
    // The pointer is cleared before the data is deleted, so the sprite does not hold freed memory
    // when it is destroyed at the end of the test.
    sprite.nineslice = nullptr;
    delete slices;
}

}  // namespace
