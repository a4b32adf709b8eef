// The collision, place and position builtins on writer-made games with
// run-time sprites, and the move cores built on the place tests.
#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/Collision_Move.h"
#include "Files/Collision/Collision_PointQuery.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Lumbrix/Options.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/CollisionTestSupport.h"

namespace {

// A sprite from rows of text: '#' solid, anything else clear.
int32_t AddRows(const std::vector<std::string>& rows, bool precise)
{
    // Pixels are stored row by row, one 32-bit value each. The width handed to the sprite comes
    // from rows[0], so there must be at least one row and every row needs that same length.
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows)
        for (char c : row)
            pixels.push_back(c == '#' ? kSolid : 0u);
    const int32_t index = Sprite_AddEmpty();
    // LoadFromPixels fills the slot Sprite_AddEmpty just made, reading the pixels as one frame
    // with its origin at (0, 0). With that origin, an instance's position is the top left corner
    // of its block.
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), int32_t(rows[0].size()),
                                      int32_t(rows.size()), 1, precise, true, false, 0, 0, true);
    return index;
}

// A filled square without the precise flag, so its mask and its box cover the same area. Block(8)
// at x = 40 spans 40 to 48, the arithmetic behind most positions below.
int32_t Block(int32_t size)
{
    return AddRows(std::vector<std::string>(size_t(size), std::string(size_t(size), '#')), false);
}

// The low 32 bits of a reference hold the instance id. A value that is not a reference becomes -4,
// so a miss compares equal to -4 in either form.
int32_t RefIdOf(const Val& value)
{
    return value.Kind() == VALUE_REF ? int32_t(value.v.v64 & 0xFFFFFFFF) : -4;
}

class Queries : public InstancesTest {
protected:
    void TearDown() override
    {
        // The base class takes its game down before the sprites go, so the sprite table is still
        // whole for as long as instances may refer to it.
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    // Object 0 "box", object 1 "wall"; every placed instance gets the
    // sprite, made after the load (which empties the sprite table).
    void StartWith(std::vector<lxdata::RoomInstanceDesc> placed, const std::function<int32_t()>& makeSprite)
    {
        Start({ObjectNamed("box"), ObjectNamed("wall")}, {RoomWith(placed)});
        const int32_t sprite = makeSprite();
        for (const auto& p : placed)
            Instance_FindById(p.id)->SetSpriteIndex(sprite);
    }
};

// The sprite is a 3 x 3 ring with a hole at (1, 1). The fourth argument of collision_point picks
// the test: 0 takes the box and hits in the hole, 1 takes the mask and misses there but hits the
// solid pixel (2, 1).
TEST_F(Queries, ThePreciseFlagDecidesBetweenMaskAndBox)
{
    Start({ObjectNamed("box"), ObjectNamed("wall")}, {RoomWith({Placed(0, 100001, 0, 0)})});
    Instance_FindById(100001)->SetSpriteIndex(AddRows({"###", "#.#", "###"}, true));
    EXPECT_EQ(RefIdOf(Call("collision_point", {Real(1), Real(1), Real(0), Real(0), Real(0)})), 100001);
    EXPECT_EQ(RefIdOf(Call("collision_point", {Real(1), Real(1), Real(0), Real(1), Real(0)})), -4);
    EXPECT_EQ(RefIdOf(Call("collision_point", {Real(2), Real(1), Real(0), Real(1), Real(0)})), 100001);
    EXPECT_EQ(RefIdOf(Call("instance_position", {Real(1), Real(1), Real(0)})), -4) << "always precise";
}

// The last argument of the collision functions is notme. With it set the caller is left out, with
// it clear the caller may be the answer; instance_position has no such argument and reports the
// caller.
TEST_F(Queries, NotmeNeverReportsTheCallerAndInstancePositionMay)
{
    StartWith({Placed(0, 100001, 0, 0)}, [] { return Block(8); });
    CInstance* self = Instance_FindById(100001);
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "collision_point", {Real(2), Real(2), Real(0), Real(0), Real(1)})), -4);
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "collision_point", {Real(2), Real(2), Real(0), Real(0), Real(0)})), 100001);
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "instance_position", {Real(2), Real(2), Real(0)})), 100001);
    // Naming the caller by its own id does not override notme: the rectangle covers its whole 8 x
    // 8 block and the answer is still -4.
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "collision_rectangle",
                             {Real(0), Real(0), Real(8), Real(8), Real(100001), Real(0), Real(1)})),
              -4);
    // Target -3 stands for all instances. The line runs along the diagonal through the block, and
    // with notme clear it finds the caller.
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "collision_line",
                             {Real(-5), Real(-5), Real(20), Real(20), Real(-3), Real(0), Real(0)})),
              100001);
    EXPECT_EQ(CallOn(self, nullptr, "place_meeting", {Real(0), Real(0), Real(100001)}).v.real, 0.0)
        << "an instance never collides with itself";
}

// The 4 x 4 block at (10, 10) fills the pixels 10 to 13 both ways. Radius 0 at 11 falls on one of
// them, at 15 beside them.
TEST_F(Queries, ACircleOfRadiusZeroIsItsPointBox)
{
    StartWith({Placed(0, 100001, 10, 10)}, [] { return AddRows({"####", "####", "####", "####"}, true); });
    auto circle = [](double x, double y, double r, double precise) {
        return RefIdOf(Call("collision_circle", {Real(x), Real(y), Real(r), Real(0), Real(precise), Real(0)}));
    };
    EXPECT_EQ(circle(11, 11, 0, 1), 100001) << "the mask pixel under the point";
    EXPECT_EQ(circle(11, 11, 0, 0), -4) << "a box of no size does not survive rounding";
    EXPECT_EQ(circle(15, 11, 0, 1), -4);
    // The circle's leftmost point is 16 - 3 = 13, on the block's last column.
    EXPECT_EQ(circle(16, 12, 3, 1), 100001);
    // The circle's bounding box starts at 13.5 and so overlaps the block, which ends at 14. The
    // block's nearest corner (14, 14) is about 4.24 from the centre (17, 17), more than 3.5, so a
    // test of boxes alone would wrongly hit.
    EXPECT_EQ(circle(17, 17, 3.5, 1), -4) << "the box's corner lies outside the circle";
}

// The order goes by the instances' positions, not the middles of their blocks. From (15, 2) the
// positions (20, 0), (6, 0) and (0, 0) are about 5.4, 9.2 and 15.1 away. Measured to the block
// middles, 100003 at (14, 8) would come before 100002 at (28, 8).
TEST_F(Queries, ListFormsAppendAndCountOnlyTheirOwnEntriesNearestFirst)
{
    StartWith({Placed(0, 100001, 0, 0), Placed(0, 100002, 20, 0), Placed(0, 100003, 6, 0)}, [] { return Block(16); });
    const int32_t list = DsList_Create();
    CDS_List* entries = DsList_Get(list);
    RValue marker;
    RValue_SetReal(&marker, 42);
    // An entry already in the list shows that the call appends: the list ends with four entries,
    // the marker still first, while the returned count is 3.
    entries->Add(&marker);
    const Val count = Call("collision_rectangle_list",
                           {Real(0), Real(0), Real(30), Real(4), Real(0), Real(0), Real(0), Real(list), Real(1)});
    EXPECT_EQ(count.v.real, 3.0);
    ASSERT_EQ(entries->Size(), 4);
    EXPECT_EQ(entries->Get(0)->real, 42.0);
    std::vector<int32_t> order;
    // Index 0 is the marker, so the ids found start at 1.
    for (int32_t i = 1; i < 4; ++i)
        order.push_back(int32_t(entries->Get(i)->v64 & 0xFFFFFFFF));
    EXPECT_EQ(order, (std::vector<int32_t>{100002, 100003, 100001})) << "by distance to the centre (15, 2)";
}

// Two frames of 9 x 7 with holes, origin (4, 3), under each mask kind.
int32_t MaskedSprite(int32_t kind, bool rotatedRect)
{
    // The strip is 18 pixels wide, two frames of 9 side by side. The hole pattern does not repeat
    // every 9 columns: (0, 0) of the first frame gives 0 and is clear, (0, 0) of the second is x =
    // 9, gives 27 % 4 = 3 and is solid. Two roads that picked different frames would therefore
    // disagree.
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 18; ++x)
            pixels.push_back((x * 3 + y * 5) % 4 != 0 ? kSolid : 0u);
    const int32_t index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Get(index);
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 18, 7, 2, true, true, false, 4, 3, true);
    sprite->SetCollisionMask(true, SPRITE_BBOX_AUTOMATIC, {}, kind, 0);
    // Both flags are written after SetCollisionMask, so the values here are the ones that hold
    // whatever the call left in them. Only the plain precise kind uses the pixel mask.
    sprite->use_mask = kind == SPRITE_MASK_PRECISE && !rotatedRect;
    sprite->rotated_rect = rotatedRect;
    return index;
}

// Compares three roads at each point: Command_CollisionPoint as the reference,
// Collision_PointFirst, and the direct call LXL_collision_point. Five masks, two modes, four
// scales and five angles make 200 settings, each probed at 36 x 36 points with and without
// precise, 518,400 comparisons in all.
TEST_F(Queries, TheScanRoadOfCollisionPointAnswersAsTheGeneralQuery)
{
    Start({ObjectNamed("box"), ObjectNamed("wall")}, {RoomWith({Placed(0, 100001, 0, 0)})});
    CInstance* instance = Instance_FindById(100001);
    const struct {
        const char* name;
        int32_t kind;
        bool rotatedRect;
    } masks[] = {{"precise", SPRITE_MASK_PRECISE, false},
                 {"rectangle", SPRITE_MASK_RECTANGLE, false},
                 {"ellipse", SPRITE_MASK_ELLIPSE, false},
                 {"diamond", SPRITE_MASK_DIAMOND, false},
                 {"rotated rectangle", SPRITE_MASK_RECTANGLE, true}};
    // The scales cover plain, stretched unevenly, mirrored in x, and enlarged with y mirrored. A
    // negative scale swaps which side of the origin is the low edge of the box.
    const float scales[][2] = {{1.0f, 1.0f}, {2.0f, 0.5f}, {-1.0f, 1.0f}, {1.5f, -3.0f}};
    // The second angle is almost but not quite zero, where a road with a shortcut for unrotated
    // instances could part from one without it.
    const float angles[] = {0.0f, 0.00005f, 30.0f, 90.0f, -135.0f};
    int64_t hits = 0, misses = 0;
    for (const auto& mask : masks) {
        instance->SetSpriteIndex(MaskedSprite(mask.kind, mask.rotatedRect));
        // Index 3 lies past the two frames 0 and 1, so the roads must also agree on which frame
        // such an index shows.
        instance->imageIndex = 3.0f;
        for (const bool integerMode : {false, true}) {
            // Only the one option bit is switched; the other flags keep the values the game
            // started with.
            g_Options.flags = integerMode ? g_Options.flags | OPTION_COLLISION_SWITCH
                                          : g_Options.flags & ~OPTION_COLLISION_SWITCH;
            for (const auto& scale : scales) {
                for (const float angle : angles) {
                    SCOPED_TRACE(std::string(mask.name) + (integerMode ? ", integer mode" : "") + ", scale " +
                                 std::to_string(scale[0]) + " x " + std::to_string(scale[1]) + ", angle " +
                                 std::to_string(angle));
                    // The fractional position keeps the box edges off whole pixels, where rounding
                    // decides the answer. The farthest corner, at scale 1.5 x -3, is about 14.2
                    // from it (7.5 across, 12 down), and the points reach over 21 to each side, so
                    // every setting is scanned with a rim of misses around it.
                    instance->SetPosition(20.5f, 30.25f);
                    instance->SetImageXScale(scale[0]);
                    instance->SetImageYScale(scale[1]);
                    instance->SetImageAngle(angle);
                    for (float y = 8.0f; y < 53.0f; y += 1.25f) {
                        for (float x = -2.0f; x < 43.0f; x += 1.25f) {
                            for (const bool precise : {true, false}) {
                                const CInstance* general = Command_CollisionPoint(nullptr, x, y, 0, precise, false,
                                                                                  nullptr);
                                const CInstance* fast = Collision_PointFirst(nullptr, x, y, 0, precise, false);
                                ASSERT_EQ(fast, general) << "at (" << x << ", " << y << "), precise " << precise;
                                ASSERT_EQ(LXL_collision_point(nullptr, nullptr, x, y, 0, precise, false), general);
                                // The conditional yields one of the two counters itself, which is
                                // then incremented.
                                ++(general ? hits : misses);
                            }
                        }
                    }
                }
            }
        }
    }
    // g_Options is global and outlives this test, so the mode is switched off again for the tests
    // that follow.
    g_Options.flags &= ~OPTION_COLLISION_SWITCH;
    // Roads that always missed, or always hit, would agree too. The floors on both counters show
    // that the comparison met real hits and real misses.
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 1000);
}

// A skeleton answers from its pose on both roads: its posed box, and with
// precise its bounding polygons, which turned leave corners of the box.
TEST_F(Queries, CollisionPointOnASkeletonAnswersAsTheGeneralQuery)
{
    lxdata::SpriteDesc hero = skeletontest::SkeletonRecord("spr_hero", skeletontest::Payload(lxdata::SkeletonSample()));
    hero.collisionKind = 1;
    // The sprite has to be in place before Start, whose load makes it sprite 0. That is unlike
    // StartWith, which makes its sprite after the load.
    startSprites = {hero};
    Start({ObjectNamed("box"), ObjectNamed("wall")}, {RoomWith({Placed(0, 100001, 40, 10)})});
    CInstance* instance = Instance_FindById(100001);
    instance->SetSpriteIndex(0);
    ASSERT_NE(instance->GetSkeleton(), nullptr);
    // The polygons are there once a pose made them.
    CallOn(instance, nullptr, "draw_self");
    int64_t hits = 0, misses = 0, boxOnly = 0;
    for (const float angle : {0.0f, 30.0f}) {
        instance->SetImageAngle(angle);
        // Brings the box fields up to date for this angle, because the scanned area is taken from
        // them: the posed box and 4 more on each side.
        ASSERT_TRUE(Instance_UpdateSkeletonBox(instance));
        const float left = instance->bboxLeft - 4, right = instance->bboxRight + 4;
        const float top = instance->bboxTop - 4, bottom = instance->bboxBottom + 4;
        // Marks the box stale again, so that the queries have to work from the pose themselves
        // instead of resting on the update made just above.
        instance->MarkBoundingBoxDirty();
        for (float y = top; y < bottom; y += 0.75f) {
            for (float x = left; x < right; x += 0.75f) {
                // Indexed by the precise flag: found[0] is the answer by box, found[1] the answer
                // by polygons at the same point.
                bool found[2] = {false, false};
                for (const bool precise : {false, true}) {
                    const CInstance* fast = Collision_PointFirst(nullptr, x, y, 0, precise, false);
                    const CInstance* general = Command_CollisionPoint(nullptr, x, y, 0, precise, false, nullptr);
                    ASSERT_EQ(fast, general)
                        << "at (" << x << ", " << y << "), angle " << angle << ", precise " << precise;
                    ASSERT_EQ(LXL_collision_point(nullptr, nullptr, x, y, 0, precise, false), general);
                    found[precise] = general != nullptr;
                    ++(general ? hits : misses);
                }
                // Counts points inside the box but outside the polygons. Without a good number of
                // them the precise argument could be ignored and the comparison would still pass.
                boxOnly += found[0] && !found[1] ? 1 : 0;
            }
        }
    }
    EXPECT_GT(hits, 1000);
    EXPECT_GT(misses, 100);
    EXPECT_GT(boxOnly, 100);
}

// Two blocks lie on the same spot, so with notme the caller gives way to the other one. The text
// "2" must give the same answer as the number 2.
TEST_F(Queries, CollisionPointTakesTextAndNotmeOnBothRoads)
{
    StartWith({Placed(0, 100001, 0, 0), Placed(0, 100002, 0, 0)}, [] { return Block(8); });
    CInstance* first = Instance_FindById(100001);
    EXPECT_EQ(RefIdOf(CallOn(first, nullptr, "collision_point", {Real(2), Real(2), Real(0), Real(0), Real(1)})),
              100002);
    EXPECT_EQ(RefIdOf(CallOn(first, nullptr, "collision_point", {Str("2"), Real(2), Real(0), Real(0), Real(1)})),
              100002);
    // The target names only the caller and notme leaves it out, so nothing remains to be found,
    // although 100002 covers the point.
    EXPECT_EQ(RefIdOf(CallOn(first, nullptr, "collision_point", {Real(2), Real(2), Real(100001), Real(0), Real(1)})),
              -4);
    // No step runs between the move and the query, nor between the destruction and the last query:
    // both changes must show at once.
    Instance_FindById(100002)->SetPosition(50.0f, 50.0f);
    EXPECT_EQ(RefIdOf(CallOn(first, nullptr, "collision_point", {Real(52), Real(52), Real(0), Real(0), Real(0)})),
              100002);
    Command_DestroyInstance(Instance_FindById(100002));
    EXPECT_EQ(RefIdOf(CallOn(first, nullptr, "collision_point", {Real(52), Real(52), Real(0), Real(0), Real(0)})), -4);
}

// Code that looks at the kind of the result can tell the two functions apart, so the kinds are
// checked as well as the values. A bool keeps its number in v.real too, which is why it can be
// read as 1.0.
TEST_F(Queries, PositionMeetingIsABoolAndPlaceMeetingAReal)
{
    StartWith({Placed(0, 100001, 0, 0), Placed(1, 100002, 40, 0)}, [] { return Block(8); });
    CInstance* self = Instance_FindById(100001);
    const Val meeting = CallOn(self, nullptr, "position_meeting", {Real(41), Real(1), Real(1)});
    EXPECT_EQ(meeting.Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(meeting.v.real, 1.0);
    EXPECT_EQ(CallOn(self, nullptr, "position_meeting", {Real(41), Real(1), Real(0)}).v.real, 0.0);
    EXPECT_EQ(CallOn(self, nullptr, "position_meeting", {Real(1), Real(1), Real(-1)}).v.real, 1.0) << "-1 is self";
    // At x = 36 the caller would span 36 to 44 and overlap the wall at 40 to 48. At x = 32 it
    // would end exactly at 40, and a shared edge is no meeting.
    const Val place = CallOn(self, nullptr, "place_meeting", {Real(36), Real(0), Real(1)});
    EXPECT_EQ(place.Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(place.v.real, 1.0);
    EXPECT_EQ(CallOn(self, nullptr, "place_meeting", {Real(32), Real(0), Real(1)}).v.real, 0.0) << "edges only touch";
    // The place functions test the caller at another position, so its own must be unchanged
    // afterwards.
    EXPECT_EQ(self->x, 0.0f) << "self is put back";
    EXPECT_EQ(RefIdOf(CallOn(self, nullptr, "instance_place", {Real(36), Real(0), Real(-3)})), 100002);
    EXPECT_EQ(CallOn(self, nullptr, "position_empty", {Real(20), Real(20)}).v.real, 1.0);
}

// One wall is solid and the other is not. place_free looks only at the solid one, while
// place_empty counts both.
TEST_F(Queries, PlaceFreeSeesOnlySolidsAndMoveContactStopsAtThem)
{
    StartWith({Placed(0, 100001, 0, 0), Placed(1, 100002, 40, 0), Placed(1, 100003, 0, 40)}, [] { return Block(8); });
    CInstance* self = Instance_FindById(100001);
    Instance_FindById(100002)->instanceFlags |= INSTANCE_FLAG_SOLID;
    // The flag was written straight into the field, so the collision tree is told separately that
    // this instance changed.
    CollisionTree_MarkDirty(Instance_FindById(100002));
    EXPECT_EQ(CallOn(self, nullptr, "place_free", {Real(36), Real(0)}).v.real, 0.0);
    EXPECT_EQ(CallOn(self, nullptr, "place_free", {Real(0), Real(36)}).v.real, 1.0) << "not solid";
    EXPECT_EQ(CallOn(self, nullptr, "place_empty", {Real(0), Real(36)}).v.real, 0.0);
    // The third argument narrows place_empty to object 0, whose only instance is the caller, so
    // the wall standing there no longer counts.
    EXPECT_EQ(CallOn(self, nullptr, "place_empty", {Real(0), Real(36), Real(0)}).v.real, 1.0);
    // The last argument false stops the move at solid instances only. Moving right from 0, the
    // caller halts at 32, where its right edge 32 + 8 meets the wall at 40.
    Command_MoveContact(self, 0, 0, false);
    EXPECT_EQ(self->x, 32.0f) << "up to touching the solid";
    // Direction 270 is down, with y growing. The wall at y = 40 is not solid and does not stop the
    // move, so all 1000 steps are made; the tolerance allows for the rounding of 1000 added steps.
    Command_MoveContact(self, 270, 0, false);
    EXPECT_NEAR(self->y, 1000.0f, 0.01f) << "a maximum of 0 tries up to 1000 steps";
}

// A maximum past the int range, infinite included, is held to it and the
// instance still reaches contact 100 px away; one that is not a number is the
// default of 1000 steps. Read as an int, these made no move, and the
// sanitizers' build reports the conversion.
TEST_F(Queries, MaximaPastTheIntRangeStillReachContactAndNotANumberIsTheDefault)
{
    StartWith({Placed(0, 100001, 0, 0), Placed(1, 100002, 108, 0)}, [] { return Block(8); });
    CInstance* self = Instance_FindById(100001);
    for (const double maximum : {3e9, 1e12, double(INFINITY), double(NAN)}) {
        SCOPED_TRACE(maximum);
        // The wall begins at 108, so an 8 wide block touches it at x = 100. Each maximum starts
        // afresh from 0, or a later one would pass on the position an earlier one reached.
        self->SetPosition(0, 0);
        CallOn(self, nullptr, "move_contact_all", {Real(0), Real(maximum)});
        EXPECT_EQ(self->x, 100.0f);
        // From 104 the block spans 104 to 112 and overlaps the wall by 4. Moving left, it is clear
        // at 100, the same place the contact move reached from the other side.
        self->SetPosition(104, 0);
        CallOn(self, nullptr, "move_outside_all", {Real(180), Real(maximum)});
        EXPECT_EQ(self->x, 100.0f);
    }
    self->SetPosition(0, 0);
    // Nothing stands below the caller, so the distance covered shows the number of steps itself.
    CallOn(self, nullptr, "move_contact_all", {Real(270), Real(NAN)});
    EXPECT_NEAR(self->y, 1000.0f, 0.01f) << "the default count";
    self->SetPosition(0, 0);
    CallOn(self, nullptr, "move_contact_all", {Real(270), Real(0.4)});
    EXPECT_EQ(self->y, 0.0f) << "a maximum rounding to no step";
}

// Boxes far past a grid, or not finite, meet its cells without a conversion
// out of the int range: a box wider than the grid blocks every cell, one
// beside it or not finite blocks none.
TEST_F(Queries, GridBoxesPastTheIntRangeAreClampedToTheGrid)
{
    StartWith({Placed(1, 100001, 0, 0)}, [] { return Block(4); });
    CInstance* wall = Instance_FindById(100001);
    // The grid is ten cells of 4 x 4 in one row and the block is 4 wide. Scaled by 5e10 it is 2e11
    // wide and reaches from -1e11 to 1e11, over all ten cells. Unscaled at (0, 0) it fills exactly
    // the first cell and must not spill into the second.
    const struct {
        float x, y, xscale;
        int32_t blocked;
    } cases[] = {
        {-1e11f, 0, 5e10f, 10}, {1e11f, 0, 1, 0},           {-1e11f, 0, 1, 0}, {float(NAN), 0, 1, 0},
        {0, float(NAN), 1, 0},  {0, 0, float(INFINITY), 0}, {0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " scaled " + std::to_string(c.xscale));
        wall->SetPosition(c.x, c.y);
        wall->SetImageXScale(c.xscale);
        for (const bool precise : {false, true}) {
            // A new grid for each run, so that cells blocked by one case or mode are not counted
            // in the next.
            const double grid = Number(Call("mp_grid_create", {Real(0), Real(0), Real(10), Real(1), Real(4), Real(4)}));
            Call("mp_grid_add_instances", {Real(grid), Real(1), Bool(precise)});
            int32_t blocked = 0;
            for (int32_t h = 0; h < 10; ++h)
                blocked += MP_GridGetCell(int32_t(grid), h, 0) == MP_CELL_BLOCKED ? 1 : 0;
            EXPECT_EQ(blocked, c.blocked) << (precise ? "precise" : "by box");
            Call("mp_grid_destroy", {Real(grid)});
        }
    }
}

// The caller starts at 36 and overlaps the solid wall at 40; moving left, it is free at 32. There
// a speed of 4 would take it back into the wall, so the bounce turns the speed to -4.
TEST_F(Queries, MoveOutsideLeavesAndBounceTurnsAround)
{
    StartWith({Placed(0, 100001, 36, 0), Placed(1, 100002, 40, 0)}, [] { return Block(8); });
    CInstance* self = Instance_FindById(100001);
    Instance_FindById(100002)->instanceFlags |= INSTANCE_FLAG_SOLID;
    CollisionTree_MarkDirty(Instance_FindById(100002));
    Command_MoveOutside(self, 180, 0, false);
    EXPECT_EQ(self->x, 32.0f);
    self->SetHSpeed(4);
    Command_MoveBounce(self, false, false);
    EXPECT_EQ(self->hspeed, -4.0f);
}

// The instance a plain scan of the running room finds at the point: every
// instance shows a 16 x 16 block with its origin at the corner.
int32_t ScannedHit(float x, float y, int32_t target)
{
    // The last match wins, which is no matter here: instances in one room are placed well over 16
    // apart, so at most one covers a point.
    int32_t found = -4;
    // Reads the room's own list of active instances and not the collision tree, so a stale tree
    // cannot spoil the expected answer too.
    for (const CInstance* i = Room_Current->activeHead; i; i = i->nextInstance) {
        // Object indices here are 0 and 1 and ids start at 100001, so one number can be compared
        // with both without a clash.
        const bool named = target == -3 || i->objectIndex == target || i->id == target;
        if (named && x >= i->x && x < i->x + 16 && y >= i->y && y < i->y + 16)
            found = i->id;
    }
    return found;
}

// A test may start a game again after queries filled its collision tree;
// then the game goes between rooms, a persistent one among them, restarts
// and takes a room's new contents, the instances querying each time. Every
// answer is the plain scan's, also for the games started before.
TEST_F(Queries, AnswersAreAPlainScansAfterANewStartAndAcrossRoomsAndRestarts)
{
    // Both objects name sprite 0 before it exists. The load leaves the table empty, and the block
    // made after each start must land in that slot.
    lxdata::ObjectDesc box = ObjectNamed("box");
    box.sprite = 0;
    box.solid = true;
    lxdata::ObjectDesc wall = ObjectNamed("wall");
    wall.sprite = 0;
    const std::vector<std::optional<lxdata::RoomDesc>> rooms = {
        RoomWith({Placed(0, 100001, 100, 100), Placed(1, 100002, 300, 300)}),
        RoomWith({Placed(0, 100003, 10, 10), Placed(1, 100004, 200, 200)}, true),
        RoomWith({Placed(0, 100005, 50, 50)}),
    };
    const auto expectScanned = [](const std::string& where) {
        // Each coordinate lies 5 inside one of the placed blocks, such as 15 for the one at 10 or
        // 305 for the one at 300. In a room without that block the expected answer is a miss,
        // which shows up an instance left over from another room.
        for (const float at : {15.0f, 55.0f, 105.0f, 205.0f, 305.0f}) {
            for (const int32_t target : {0, 1, -3}) {
                const int32_t expected = ScannedHit(at, at, target);
                EXPECT_EQ(RefIdOf(Call("collision_point", {Real(at), Real(at), Real(target), Real(0), Real(0)})),
                          expected)
                    << where << " at " << at << " of " << target;
                if (expected < 0)
                    continue;
                // Asking again by id checks that a single instance is found as well as one of an
                // object or of all.
                EXPECT_EQ(RefIdOf(Call("collision_point", {Real(at), Real(at), Real(expected), Real(0), Real(0)})),
                          expected)
                    << where << " at " << at << " by id";
            }
        }
        // The results are dropped on purpose: the calls make every active instance query, so that
        // the steps after this start from a collision state that has been used.
        for (CInstance* i = Room_Current->activeHead; i; i = i->nextInstance)
            CallOn(i, nullptr, "instance_place", {Real(i->x), Real(i->y), Real(-3)});
    };
    // The games are started one after another with no teardown between, so the second and third
    // begin after queries of the one before.
    for (int game = 0; game < 3; ++game) {
        Start({box, wall}, rooms);
        ASSERT_EQ(Block(16), 0);
        // The instances were created while sprite 0 was still missing, so any boxes worked out
        // then are dropped and taken from the new block.
        Sprite_InvalidateInstanceBBoxes(0);
        expectScanned("game " + std::to_string(game));
    }
    // The order matters: it returns to the persistent room 1 several times, restarts from
    // different rooms, and visits room 2 both before and after "assign" gives it the contents of
    // room 0.
    for (const char* step : {"goto 1", "goto 0", "restart", "goto 2", "goto 1", "assign", "goto 0", "restart", "goto 1",
                             "restart", "goto 1", "goto 2", "goto 1"}) {
        Run_Step();
        // The first letter picks the action, and for "goto" the sixth character is the room
        // number: "goto 2" gives '2' - '0' = 2.
        if (step[0] == 'g')
            Call("room_goto", {Real(step[5] - '0')});
        else if (step[0] == 'r')
            Call("game_restart");
        else
            Call("room_assign", {Real(2), Real(0)});
        // Carries out a pending room change before anything is asked, so the answers are compared
        // in the room the step leads to.
        ASSERT_FALSE(Run_ProcessPendingRoom());
        expectScanned(step);
        // The answers are compared once more after a full step, since they must hold through the
        // step's own work and not only right after the change.
        Run_Step();
        expectScanned(std::string("a step after ") + step);
    }
}

}  // namespace
