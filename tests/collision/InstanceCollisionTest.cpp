// Instance tests against shapes and other instances, the collision tree as
// instances move, scale and turn, and the collision pass.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/Collision_Events.h"
#include "Files/Collision/RTree.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/Options.h"
#include "tests/support/CollisionTestSupport.h"

namespace {

// A run-time sprite from pixels (RGBA words), its index in the table.
int32_t AddSprite(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, bool precise, int32_t xorigin = 0,
                  int32_t yorigin = 0)
{
    // The sprite gets only a pointer to the pixels, so the vector must hold exactly width * height
    // words, one frame's worth. The index stays good until Sprite_FreeAll in TearDown; tests do
    // not free their sprites one by one.
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, 1, precise, true,
                                      false, xorigin, yorigin, true);
    return index;
}

int32_t AddBlock(int32_t width, int32_t height, int32_t xorigin = 0, int32_t yorigin = 0)
{
    return AddSprite(std::vector<uint32_t>(size_t(width) * size_t(height), kSolid), width, height, false, xorigin,
                     yorigin);
}

// Fixture for the tests below. They switch integer mode through the global OPTION_COLLISION_SWITCH
// flag and fill the global sprite table, so both are put back after each test.
class InstanceCollision : public InstancesTest {
protected:
    void TearDown() override
    {
        // A test may end, or leave early through an ASSERT, with integer mode still on. The flag
        // is global, so without this the next test would compute its boxes by the wrong rule.
        g_Options.flags &= ~OPTION_COLLISION_SWITCH;
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    // Objects: 0 "box" and 1 "other", each with a collision event against
    // the other that logs "hit:<self id>"; the placed instances.
    void StartColliding(std::vector<lxdata::RoomInstanceDesc> placed)
    {
        Start({ObjectNamed("box", {Log(EVENT_COLLISION, 1, "hit")}),
               ObjectNamed("other", {Log(EVENT_COLLISION, 0, "hit")})},
              {RoomWith(std::move(placed))});
    }

    static CInstance* WithSprite(int32_t id, int32_t sprite)
    {
        // The result is used without a null check, so the id must be one the test placed with
        // StartColliding.
        CInstance* instance = Instance_FindById(id);
        instance->SetSpriteIndex(sprite);
        return instance;
    }
};

TEST_F(InstanceCollision, PointTestsTakeTheLeftEdgeAndLeaveTheRightOne)
{
    StartColliding({Placed(0, 100001, 10, 20)});
    CInstance* box = WithSprite(100001, AddBlock(16, 8));
    struct Case {
        const char* rule;
        float x, y;
        bool integerMode, inside;
    };
    // The 16 x 8 block at (10, 20) has the box 10 to 26 by 20 to 28. In integer mode the right
    // edge is stored as 25 and counts as inside, up to but not including 26, which is why 25.999
    // hits and 26 does not.
    const Case cases[] = {
        {"bbox_left is inside", 10, 20, false, true},
        {"bbox_right is outside", 26, 20, false, false},
        {"just before bbox_right", 25.99f, 27.99f, false, true},
        {"bbox_bottom is outside", 10, 28, false, false},
        {"integer mode: bbox_right + 0.999 is inside", 25.999f, 20, true, true},
        {"integer mode: bbox_right + 1 is outside", 26, 20, true, false},
        {"left of the box", 9.99f, 20, false, false},
    };
    for (const Case& c : cases) {
        if (c.integerMode)
            g_Options.flags |= OPTION_COLLISION_SWITCH;
        else
            g_Options.flags &= ~OPTION_COLLISION_SWITCH;
        // The option is written straight into g_Options, which tells no instance. Without the mark
        // the box computed for the previous case's mode would be tested again.
        box->MarkBoundingBoxDirty();
        EXPECT_EQ(box->CollisionPoint(c.x, c.y, false), c.inside) << c.rule;
    }
}

TEST_F(InstanceCollision, SharedEdgesAndSliversOutsideIntegerMode)
{
    // With 16-pixel blocks the boxes run from 0 to 16 and from 16 to 32, so they share the edge at
    // 16 and no area.
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 16, 0)});
    const int32_t block = AddBlock(16, 16);
    CInstance* a = WithSprite(100001, block);
    CInstance* b = WithSprite(100002, block);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "boxes that share an edge";
    g_Options.flags |= OPTION_COLLISION_SWITCH;
    // Instance a stands still, so it has to be marked by hand after the switch of mode, while b
    // gets a new box from the move that follows. In integer mode a then covers columns 0 to 15,
    // and b at 15 shares the last of them.
    a->MarkBoundingBoxDirty();
    b->SetPosition(15, 0);
    EXPECT_TRUE(Collision_Instance(a, b, true)) << "integer mode: the right edge 15 is inclusive";
    b->SetPosition(16, 0);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "the left edge one past the other's right";
    g_Options.flags &= ~OPTION_COLLISION_SWITCH;
    a->MarkBoundingBoxDirty();
    // Both 15.6 and 15.9 round to 16, which leaves a rectangle of no width on the right edge of a.
    // In the next check 14.4 rounds to 14, so the rectangle runs from 14 to 16 and overlaps the
    // box.
    EXPECT_FALSE(a->CollisionRectangle(15.6f, 0, 15.9f, 4, false)) << "a sliver that rounds to one edge";
    EXPECT_TRUE(a->CollisionRectangle(14.4f, 0, 15.9f, 4, false));
    EXPECT_FALSE(Collision_Instance(a, a, true)) << "an instance never touches itself";
}

TEST_F(InstanceCollision, ADegenerateEllipseIsTheRectangleAndNoFramesNeverCollide)
{
    StartColliding({Placed(0, 100001, 0, 0)});
    CInstance* box = WithSprite(100001, AddBlock(16, 16));
    // An ellipse 0.2 wide has practically no area, so its answer is compared with the rectangle's
    // answer for the same corners and not with a fixed value.
    EXPECT_EQ(box->CollisionEllipse(4, 4, 4.2f, 12, false), box->CollisionRectangle(4, 4, 4.2f, 12, false));
    EXPECT_TRUE(box->CollisionEllipse(-4, -4, 4, 4, false));
    // This ellipse ends at -1 on both axes, short of the box's corner at (0, 0). The one before it
    // is centred on that corner with a radius of 4.
    EXPECT_FALSE(box->CollisionEllipse(-10, -10, -1, -1, false)) << "the corner lies outside the ellipse";
    EXPECT_TRUE(box->CollisionLine(-5, -5, 20, 20, false));
    // The line's y runs from 20 to 30, entirely below the box's bottom at 16. The line before it
    // passes through the box along its diagonal.
    EXPECT_FALSE(box->CollisionLine(-5, 20, 20, 30, false));
    const int32_t empty = Sprite_AddEmpty();
    // The point (0, 0) lies on the box's left and top edges, which count as inside, so with the
    // block it would hit. The miss comes from the sprite alone.
    box->SetSpriteIndex(empty);
    EXPECT_FALSE(box->CollisionPoint(0, 0, false)) << "a sprite without frames";
}

// A 48-pixel block whose box starts at column 20, cut in slices of 16 and
// drawn twice as wide: the box edge at 20 lies 4 pixels into the middle
// slice, which stretches from 16 to 64 pixels, so at 16 + 4 * 4 = 32 from
// the origin where plain scaling puts it at 40. The instance's box and every
// collision test follow the slices, flipped and turned too.
TEST_F(InstanceCollision, ANineSliceInstanceHasTheBoxOfItsStretchedSlices)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 300, 300)});
    const int32_t index = AddBlock(48, 48);
    CSprite* sprite = Sprite_Get(index);
    // The edge is written straight into the sprite before any instance shows it, so no box
    // computed from the old edge is left to mark.
    sprite->bbox_left = 20;
    auto slices = std::make_unique<CNineSliceData>();
    slices->left = slices->top = slices->right = slices->bottom = 16;
    slices->enabled = true;
    sprite->nineslice = slices.get();
    // The sprite table frees its sprites' slices; these are the test's.
    struct Detach {
        CSprite* sprite;
        // Locals are destroyed in reverse order, so the pointer is cleared before the unique_ptr
        // above frees the slices, and Sprite_FreeAll in TearDown later finds nothing to free. Keep
        // detach declared after slices.
        ~Detach() { sprite->nineslice = nullptr; }
    } detach{sprite};
    CInstance* box = WithSprite(100001, index);
    CInstance* other = WithSprite(100002, AddBlock(4, 4));
    box->SetImageXScale(2);
    struct Case {
        const char* rule;
        float x, y, xscale, angle;
        InstanceBox expected;
        float insideX, insideY;
    };
    // The local box is 32 to 96 by 0 to 48. Flipped about x = 200 it runs from 200 - 96 = 104 to
    // 200 - 32 = 168. Turned by 90 degrees a local (x, y) goes to (y, -x), so about (200, 100) it
    // covers 200 to 248 by 4 to 68. Each inside point lies in the strip that plain scaling,
    // starting at 40, would leave out: 33 is below 40, 167 is beyond 160 and 66 is beyond 60.
    const Case cases[] = {
        {"stretched", 0, 0, 2, 0, {32, 0, 96, 48}, 33, 10},
        {"flipped", 200, 0, -2, 0, {104, 0, 168, 48}, 167, 10},
        {"turned", 200, 100, 2, 90, {200, 4, 248, 68}, 210, 66},
    };
    for (const Case& c : cases) {
        box->SetPosition(c.x, c.y);
        box->SetImageXScale(c.xscale);
        box->SetImageAngle(c.angle);
        // The query comes before the edges are read because bboxLeft and its fellows are plain
        // fields. After the setters above it is the query that brings them up to date.
        EXPECT_TRUE(box->CollisionPoint(c.insideX, c.insideY, true)) << c.rule;
        EXPECT_NEAR(box->bboxLeft, c.expected.left, 1e-3) << c.rule;
        EXPECT_NEAR(box->bboxTop, c.expected.top, 1e-3) << c.rule;
        EXPECT_NEAR(box->bboxRight, c.expected.right, 1e-3) << c.rule;
        EXPECT_NEAR(box->bboxBottom, c.expected.bottom, 1e-3) << c.rule;
        EXPECT_TRUE(box->CollisionRectangle(c.insideX, c.insideY, c.insideX + 0.5f, c.insideY + 0.5f, true)) << c.rule;
        // The 4 x 4 block is centred on the inside point. For the first case it covers 31 to 35
        // and so reaches over the edge at 32, but not as far as 40.
        other->SetPosition(c.insideX - 2, c.insideY - 2);
        EXPECT_TRUE(Collision_Instance(box, other, true)) << c.rule;
    }
    box->SetPosition(0, 0);
    box->SetImageXScale(2);
    box->SetImageAngle(0);
    EXPECT_FALSE(box->CollisionPoint(31.9f, 10, true)) << "left of the stretched edge";
    g_Options.flags |= OPTION_COLLISION_SWITCH;
    // Nothing moves between the switch of mode and the next query, so the box must be marked. The
    // query then recomputes it, and the right edge read after it is 96 - 1 = 95.
    box->MarkBoundingBoxDirty();
    EXPECT_TRUE(box->CollisionPoint(32, 10, true));
    EXPECT_EQ(box->bboxRight, 95.0f) << "integer mode: the right edge is inclusive";
}

// Nine-slice boxes at the edges: slices of nothing give the plainly scaled
// box; slices wider than the sprite, scales of 0 and below and a turn of 45
// degrees give an ordered box inside the stretched sprite's turned square;
// with or without a precise mask, every collision test on and around the box
// reads only the mask's own pixels.
TEST_F(InstanceCollision, NineSliceBoxesAtTheEdgesStayOrderedAndTheTestsInBounds)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 300, 300)});
    CInstance* other = WithSprite(100002, AddBlock(4, 4));
    // Each turn builds its own sprite and slices. The detach at the end of the turn leaves the
    // first sprite without slices before the instance is given the second one.
    for (const bool precise : {true, false}) {
        const int32_t index = AddSprite(std::vector<uint32_t>(48 * 48, kSolid), 48, 48, precise, 8, 4);
        CSprite* sprite = Sprite_Get(index);
        sprite->bbox_left = 20;
        sprite->bbox_top = 2;
        auto slices = std::make_unique<CNineSliceData>();
        sprite->nineslice = slices.get();
        struct Detach {
            CSprite* sprite;
            ~Detach() { sprite->nineslice = nullptr; }
        } detach{sprite};
        CInstance* box = WithSprite(100001, index);
        box->SetPosition(100, 100);
        for (const bool integerMode : {false, true}) {
            if (integerMode)
                g_Options.flags |= OPTION_COLLISION_SWITCH;
            else
                g_Options.flags &= ~OPTION_COLLISION_SWITCH;
            for (const float xscale : {2.0f, 0.5f, 0.0f, -1.0f, -3.0f}) {
                for (const float yscale : {1.0f, 0.0f, -2.0f}) {
                    for (const float angle : {0.0f, 45.0f}) {
                        box->SetImageXScale(xscale);
                        box->SetImageYScale(yscale);
                        box->SetImageAngle(angle);
                        slices->enabled = false;
                        // The slice fields are written directly here and mark no instance, so each
                        // change is followed by a forced computation. This one, with the slices
                        // disabled, gives the plainly scaled box to compare with.
                        Compute_BoundingBox(box, true);
                        const InstanceBox plain{box->bboxLeft, box->bboxTop, box->bboxRight, box->bboxBottom};
                        // On a 48-pixel sprite 0 means no borders, 16 leaves a middle slice of 16,
                        // 40 makes opposite borders overlap (80 of 48 pixels), and at 100 a single
                        // border is wider than the whole sprite.
                        for (const int32_t size : {0, 16, 40, 100}) {
                            slices->left = slices->top = slices->right = slices->bottom = size;
                            slices->enabled = true;
                            Compute_BoundingBox(box, true);
                            const InstanceBox b{box->bboxLeft, box->bboxTop, box->bboxRight, box->bboxBottom};
                            const std::string where = std::string(precise ? "precise" : "box") +
                                (integerMode ? " integer" : "") + " scale " + std::to_string(xscale) + "," +
                                std::to_string(yscale) + " angle " + std::to_string(angle) + " slices " +
                                std::to_string(size);
                            // In integer mode the right and bottom edges are inclusive, so a box
                            // of no width, as a scale of 0 gives, may end one before it starts and
                            // still counts as ordered.
                            const float slack = integerMode ? 1.0f : 0.0f;
                            // One sum checks all four edges: a NaN or an infinity in any of them
                            // makes the sum non-finite too.
                            EXPECT_TRUE(std::isfinite(b.left + b.top + b.right + b.bottom)) << where;
                            EXPECT_LE(b.left, b.right + slack) << where;
                            EXPECT_LE(b.top, b.bottom + slack) << where;
                            // The stretched sprite fits in a square of its
                            // diagonal about the position.
                            const float reach = 48.0f *
                                    std::hypot(std::max(std::fabs(xscale), 1.0f), std::max(std::fabs(yscale), 1.0f)) +
                                2.0f;
                            // Scales between -1 and 1 count as 1 in reach. For the scales -3 and
                            // -2 it is 48 * hypot(3, 2) + 2, about 175, so the box must stay
                            // within -75 and 275 on both axes.
                            EXPECT_GE(b.left, 100 - reach) << where;
                            EXPECT_LE(b.right, 100 + reach) << where;
                            EXPECT_GE(b.top, 100 - reach) << where;
                            EXPECT_LE(b.bottom, 100 + reach) << where;
                            // Only an unturned box is compared with the plain one, and only for
                            // slices of size 0; for the other combinations the order and the reach
                            // are the whole check.
                            if (size == 0 && angle == 0.0f) {
                                EXPECT_NEAR(b.left, plain.left, 1e-3) << where;
                                EXPECT_NEAR(b.right, plain.right, 1e-3) << where;
                                EXPECT_NEAR(b.top, plain.top, 1e-3) << where;
                                EXPECT_NEAR(b.bottom, plain.bottom, 1e-3) << where;
                            }
                            for (const float px : {b.left - 1, b.left, (b.left + b.right) / 2, b.right, 100.0f}) {
                                for (const float py : {b.top, (b.top + b.bottom) / 2, b.bottom + 1, 100.0f}) {
                                    // The results are dropped on purpose, as no answer is expected
                                    // for these shapes. The calls are made for the mask reads they
                                    // cause on and just outside the box, so a mistake shows as a
                                    // crash or in a memory checker's report, not as a failed
                                    // EXPECT.
                                    box->CollisionPoint(px, py, true);
                                    box->CollisionRectangle(px - 1, py - 1, px + 1, py + 1, true);
                                    other->SetPosition(px, py);
                                    Collision_Instance(box, other, true);
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

// A PNG whose alpha has holes, straggling pixels and faint alpha 1.
std::vector<uint8_t> FixturePng(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t dx = x - width / 2, dy = y - height / 2;
            // The order of the three rules matters. A disc of radius just under 9 is opaque, then
            // the scattered pixels get alpha 1 inside and outside it, and the diagonal is cleared
            // last. At (0, 0) the second rule gives 1 and the third takes it back to 0; (1, 5)
            // lies outside the disc and keeps 1, as 7 + 15 = 22 divides by 11.
            uint32_t alpha = dx * dx + dy * dy < 80 ? 0xFF : 0;
            if ((x * 7 + y * 3) % 11 == 0)
                alpha = 1;
            if (x == y)
                alpha = 0;
            // Alpha sits in the word's top byte, which on a little-endian machine is the fourth
            // byte in memory, as PNG_FORMAT_RGBA expects.
            pixels[size_t(y) * size_t(width) + size_t(x)] = (alpha << 24) | 0x00336699u;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, libpng only reports the number of bytes needed; the second call writes
    // them. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    return bytes;
}

TEST_F(InstanceCollision, APreciseCollisionPointHitsExactlyTheOpaquePixelsOfThePng)
{
    constexpr int32_t kWidth = 23, kHeight = 17;
    StartColliding({Placed(0, 100001, 0, 0)});
    const std::vector<uint8_t> png = FixturePng(kWidth, kHeight);
    const int32_t sprite = Sprite_AddEmpty();
    ASSERT_TRUE(
        Sprite_Get(sprite)->LoadFromPNGData(png.data(), uint32_t(png.size()), 1, true, true, false, 0, 0, true));
    WithSprite(100001, sprite);
    // The expected pixels come from decoding the PNG again with libpng, not from the fixture's
    // formula, so the sprite's loader is compared with an independent reading of the same bytes.
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, rgba.data(), 0, nullptr));
    int32_t solid = 0;
    // The scan goes two pixels past each side, where every answer must be a miss. The instance
    // stands at (0, 0) with its origin at 0, so room coordinates are pixel coordinates.
    for (int32_t y = -2; y < kHeight + 2; ++y) {
        for (int32_t x = -2; x < kWidth + 2; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight;
            // Any alpha but 0 counts as solid, so the faint pixels with alpha 1 must be hit as
            // well.
            const bool opaque = inside && rgba[(size_t(y) * kWidth + size_t(x)) * 4 + 3] != 0;
            solid += opaque ? 1 : 0;
            const Val hit = Call("collision_point", {Real(x), Real(y), Real(0), Real(1), Real(0)});
            EXPECT_EQ(hit.Kind() == VALUE_REF, opaque) << "pixel " << x << ", " << y;
        }
    }
    // Guards the loop above: with a wholly transparent image every expected answer would be a
    // miss, and the test would pass without showing anything.
    EXPECT_GT(solid, 40);
}

// Every instance's tree entry is where its box is: a query finds exactly
// the instances whose boxes meet the query rectangle.
std::set<int32_t> TreeSearch(float left, float top, float right, float bottom)
{
    // The search reads the entries as they stand, so the caller runs CollisionTree_UpdateDirty
    // first, and the tree must exist because the pointer is not checked. The callback returns true
    // to go on to the next entry; the set drops the order in which they are found.
    std::set<int32_t> found;
    const float min[2] = {left, top}, max[2] = {right, bottom};
    CollisionTree_Find()->Search(
        min, max,
        [](CInstance* instance, void* context) {
            static_cast<std::set<int32_t>*>(context)->insert(instance->id);
            return true;
        },
        &found);
    return found;
}

TEST_F(InstanceCollision, MovingScalingAndTurningInstancesKeepTheTreeRight)
{
    std::vector<lxdata::RoomInstanceDesc> placed;
    for (int32_t i = 0; i < 300; ++i)
        placed.push_back(Placed(i % 2, 100001 + i, (i * 37) % 640, (i * 91) % 480));
    StartColliding(placed);
    // A centred square, a wide flat block and a tall thin one with its origin near the foot, so
    // that turning and flipping move the box by quite different amounts.
    const int32_t sprites[3] = {AddBlock(16, 16, 8, 8), AddBlock(40, 6), AddBlock(3, 30, 1, 29)};
    std::vector<CInstance*> instances;
    for (int32_t i = 0; i < 300; ++i)
        instances.push_back(WithSprite(100001 + i, sprites[i % 3]));
    // The fixed seed repeats the same run, so a failure at a given step can be reproduced with the
    // same standard library.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coordinate(-50.0f, 700.0f), scale(-3.0f, 3.0f), angle(0.0f, 360.0f);
    for (int32_t step = 0; step < 400; ++step) {
        // Twenty changes gather before each update, so an instance may be changed several times,
        // or in several ways, while its entry is already out of date.
        for (int32_t k = 0; k < 20; ++k) {
            CInstance* instance = instances[rng() % instances.size()];
            switch (rng() % 4) {
            case 0:
                instance->SetPosition(coordinate(rng), coordinate(rng));
                break;
            case 1:
                instance->SetImageXScale(scale(rng));
                break;
            case 2:
                instance->SetImageAngle(angle(rng));
                break;
            default:
                instance->SetSpriteIndex(sprites[rng() % 3]);
                break;
            }
        }
        // Both sides of the comparison depend on this call: the search reads the tree's entries,
        // and the loop below reads the box fields directly.
        CollisionTree_UpdateDirty();
        const float x = coordinate(rng), y = coordinate(rng);
        // The absolute value keeps the rectangle ordered: its sides are between 0 and 175 long, so
        // right is not less than x and bottom not less than y.
        const float right = x + std::fabs(coordinate(rng)) / 4, bottom = y + std::fabs(coordinate(rng)) / 4;
        std::set<int32_t> expected;
        for (CInstance* instance : instances) {
            const RTreeRect box{
                std::min(instance->bboxLeft, instance->bboxRight), std::min(instance->bboxTop, instance->bboxBottom),
                std::max(instance->bboxLeft, instance->bboxRight), std::max(instance->bboxTop, instance->bboxBottom)};
            ASSERT_TRUE(instance->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
            if (RTreeRect_Meet(box, RTreeRect{x, y, right, bottom}))
                expected.insert(instance->id);
        }
        ASSERT_EQ(TreeSearch(x, y, right, bottom), expected) << "step " << step;
    }
}

TEST_F(InstanceCollision, EachPairGetsOnePairOfEventsPerPassAndStillPairsKeepFiring)
{
    // With 16-pixel blocks the first two boxes overlap from 8 to 16 on both axes, and the third,
    // at 100, touches neither.
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 8, 8), Placed(1, 100003, 100, 100)});
    const int32_t block = AddBlock(16, 16);
    for (int32_t id : {100001, 100002, 100003})
        WithSprite(id, block);
    HandleCollision();
    std::vector<std::string> sorted = g_TestEvents.log;
    // Sorted because the test fixes which events fire and how often, not which of the two comes
    // first.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"hit:100001", "hit:100002"}));
    for (int pass = 0; pass < 3; ++pass) {
        g_TestEvents.log.clear();
        HandleCollision();
        EXPECT_EQ(g_TestEvents.log.size(), 2u) << "pass " << pass << ": still overlapping";
    }
    // The boxes now run from 0 to 16 and from 16 to 32 across, sharing only the edge at 16.
    Instance_FindById(100002)->SetPosition(16, 0);
    g_TestEvents.log.clear();
    HandleCollision();
    EXPECT_TRUE(g_TestEvents.log.empty()) << "sharing an edge is no collision";
}

// The box grows under an instance that never moves: only the sprite
// change tells the tree where the instance reaches now.
TEST_F(InstanceCollision, AStandingInstanceWhoseSpriteBoxGrowsMeetsItsNeighbour)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 40, 0)});
    const int32_t grows = AddBlock(16, 16);
    WithSprite(100001, grows);
    // The neighbour gets a sprite of its own, so the later change widens only the first instance's
    // box.
    WithSprite(100002, AddBlock(16, 16));
    Call("sprite_set_bbox_mode", {Real(grows), Real(SPRITE_BBOX_MANUAL)});
    // This pass settles the tree with the small box, so the next one can find the pair only if the
    // sprite change reaches the tree.
    HandleCollision();
    ASSERT_TRUE(g_TestEvents.log.empty()) << "24 pixels apart";
    // The edges are inclusive pixel columns, so a right edge of 47 makes the box end at 48, 8
    // pixels past the neighbour's left edge at 40.
    Call("sprite_set_bbox", {Real(grows), Real(0), Real(0), Real(47), Real(15)});
    HandleCollision();
    std::vector<std::string> sorted = g_TestEvents.log;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"hit:100001", "hit:100002"}));
}

// Nine-slice settings attached to a sprite, enabled, moved, disabled or
// detached give the instances already showing it the box a new instance
// gets, and the collision tests use it.
TEST_F(InstanceCollision, NineSliceChangesReshapeTheBoxesOfInstancesShowingTheSprite)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 300, 300)});
    const int32_t index = AddBlock(48, 48);
    Sprite_Get(index)->bbox_left = 20;
    CInstance* box = WithSprite(100001, index);
    box->SetImageXScale(2);
    // As bbox_left reads it: computed again when marked out of date.
    const auto left = [](CInstance* instance) {
        if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            Compute_BoundingBox(instance, true);
        return instance->bboxLeft;
    };
    const Val slices = Call("sprite_nineslice_create");
    // Stores a member of the struct by name through the runtime's own store, so that a write to
    // attached settings reaches the instances showing the sprite. Nothing in this test marks a box
    // by hand.
    const auto write = [&slices](const char* name, double value) {
        const RValue written = Real(value).v;
        RValue_StoreElement(slices.v.obj->GetMemberForWrite(Variable_FindOrAllocSlot(nullptr, name)), &written,
                            slices.v.obj, ARRAY_INDEX_NO_INDEX);
    };
    for (const char* margin : {"left", "top", "right", "bottom"})
        write(margin, 16);
    ASSERT_EQ(left(box), 40) << "plainly scaled";
    write("enabled", 1);
    Call("sprite_set_nineslice", {Real(index), slices});
    EXPECT_EQ(left(box), 32) << "attached enabled";
    // The point at 33 lies between the sliced edge at 32 and the plain one at 40, so it hits only
    // while the slices are in force.
    EXPECT_TRUE(box->CollisionPoint(33, 10, true));
    write("enabled", 0);
    EXPECT_EQ(left(box), 40);
    EXPECT_FALSE(box->CollisionPoint(33, 10, true));
    write("enabled", 1);
    EXPECT_EQ(left(box), 32) << "enabled while attached";
    // With a left border of 8 the middle slice is 48 - 8 - 16 = 24 wide and stretches to 96 - 24 =
    // 72, three times. The edge at 20 lies 12 into it, so it lands at 8 + 12 * 3 = 44.
    write("left", 8);
    EXPECT_EQ(left(box), 44) << "a margin moved while enabled";
    CInstance* fresh = Room_Current->CreateInstance(0, 0, 0, 1);
    fresh->SetSpriteIndex(index);
    fresh->SetImageXScale(2);
    EXPECT_EQ(left(fresh), 44) << "a new instance reads the same";
    Call("sprite_set_nineslice", {Real(index), Real(-1)});
    EXPECT_EQ(left(box), 40) << "detached";
}

// Only enabled settings shape a box: attaching the settings a sprite already
// holds, as a game does from every instance's event, or settings that are
// not enabled where none were, keeps the boxes computed; enabling settings
// that two sprites hold reshapes the instances of both.
TEST_F(InstanceCollision, NineSliceSettingsReshapeOnlyTheBoxesTheyChange)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 300, 300), Placed(0, 100003, 600, 0)});
    const int32_t first = AddBlock(48, 48);
    const int32_t second = AddBlock(48, 48);
    const int32_t plain = AddBlock(48, 48);
    // The third instance shows a sprite that never holds the settings; its mark must stay clear
    // throughout.
    CInstance* instances[] = {WithSprite(100001, first), WithSprite(100002, second), WithSprite(100003, plain)};
    // Computing the boxes clears their marks, so each later look at stale shows only what happened
    // since.
    const auto computed = [&instances] {
        for (CInstance* instance : instances)
            Compute_BoundingBox(instance, true);
    };
    const auto stale = [&instances] {
        std::vector<bool> marks;
        for (CInstance* instance : instances)
            marks.push_back((instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0);
        return marks;
    };
    const Val slices = Call("sprite_nineslice_create");
    computed();
    Call("sprite_set_nineslice", {Real(first), slices});
    Call("sprite_set_nineslice", {Real(second), slices});
    EXPECT_EQ(stale(), (std::vector<bool>{false, false, false})) << "not enabled";
    const RValue on = Real(1).v;
    // A single write to the shared struct has to reach both sprites that hold it.
    RValue_StoreElement(slices.v.obj->GetMemberForWrite(Variable_FindOrAllocSlot(nullptr, "enabled")), &on,
                        slices.v.obj, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(stale(), (std::vector<bool>{true, true, false})) << "enabled where two sprites hold them";
    computed();
    for (int32_t again = 0; again < 3; ++again)
        Call("sprite_set_nineslice", {Real(first), slices});
    EXPECT_EQ(stale(), (std::vector<bool>{false, false, false})) << "the same settings again";
    // Only the second sprite lets go of the settings. The first still holds them, so its instance
    // keeps its computed box.
    Call("sprite_set_nineslice", {Real(second), Real(-1)});
    EXPECT_EQ(stale(), (std::vector<bool>{false, true, false})) << "detached";
}

TEST_F(InstanceCollision, ASolidInstanceEndsThePassAtItsPreviousPlace)
{
    StartColliding({Placed(0, 100001, 0, 0), Placed(1, 100002, 40, 0)});
    const int32_t block = AddBlock(16, 16);
    CInstance* mover = WithSprite(100001, block);
    CInstance* wall = WithSprite(100002, block);
    // The flag is written directly, so the tree has to be told by hand that the wall has changed.
    wall->instanceFlags |= INSTANCE_FLAG_SOLID;
    CollisionTree_MarkDirty(wall);
    // The mover is put at 30, where its box from 30 to 46 meets the wall at 40. Its previous
    // place, 20, is clear, but 20 + 12 = 32 would reach 48 and meet the wall again, so the pass
    // must leave it at 20.
    mover->xprevious = 20;
    mover->SetHSpeed(12);
    mover->SetPosition(30, 0);
    HandleCollision();
    EXPECT_EQ(mover->x, 20.0f) << "the move by its speed still collides, so it goes back";
    EXPECT_EQ(g_TestEvents.log.size(), 2u);
}

// A persistent room's instances wait for its next visit out of every run:
// the next room's collision pass never meets them, and the objects the room
// put in the tree on demand are forgotten there.
TEST_F(InstanceCollision, APersistentRoomsInstancesTakeNoPartInTheNextRoomsCollisions)
{
    // Both rooms place an instance of object 0 at (0, 0), and that object collides with its own
    // kind. If the first room's instance stayed in the run, the two would overlap and log a hit.
    Start({ObjectNamed("box", {Log(EVENT_COLLISION, 0, "hit")}), ObjectNamed("wall")},
          {RoomWith({Placed(0, 100001, 0, 0)}, true), RoomWith({Placed(0, 100002, 0, 0)})});
    const int32_t block = AddBlock(16, 16);
    WithSprite(100001, block);
    HandleCollision();
    // Set on the object before the next room starts, so that the instance created there shows the
    // block and has a box that could collide.
    Object_Find(0)->spriteIndex = block;
    // Object 1 has no collision events, so it is put in the tree by this request alone. The last
    // check expects the flag to be gone once the next room runs.
    Object_Find(1)->UseCollisionTree();
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    g_TestEvents.log.clear();
    HandleCollision();
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{});
    EXPECT_FALSE(Object_Find(1)->flags & OBJECT_IN_COLLISION_TREE);
}

}  // namespace
