// An instance whose position is not a number, among 20 plain instances in
// the collision tree: its box never reaches the tree, it meets nothing by
// any query, nothing stays where it was, and it comes back once its
// position is a number again.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Value/RValueConvert.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/RTree.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/CollisionTestSupport.h"
#include "tests/support/VariablesTestSupport.h"

namespace collisionnonfinite {

constexpr int32_t kFirst = 100001;
constexpr int32_t kCount = 20;

class NonFiniteBoxes : public VariablesTest {
protected:
    void TearDown() override
    {
        VariablesTest::TearDown();
        Sprite_FreeAll();
    }

    // 20 instances of one object without events, 8 x 8 boxes 20 pixels apart.
    void StartRow()
    {
        std::vector<lxdata::RoomInstanceDesc> placed;
        for (int32_t i = 0; i < kCount; ++i)
            placed.push_back(Placed(0, kFirst + i, 20 * i, 0));
        Start({ObjectNamed("box")}, {RoomWith(placed)});
        std::vector<uint32_t> pixels(64, kSolid);
        const int32_t sprite = Sprite_AddEmpty();
        Sprite_Get(sprite)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 8, 8, 1, false, true, false,
                                           0, 0, true);
        for (int32_t i = 0; i < kCount; ++i)
            Instance_FindById(kFirst + i)->SetSpriteIndex(sprite);
    }

    static CInstance* At(int32_t i) { return Instance_FindById(kFirst + i); }

    // place_meeting by instance i at (x, y) with object 0.
    double PlaceMeeting(int32_t i, double x, double y)
    {
        return CallOn(At(i), nullptr, "place_meeting", {::Real(x), ::Real(y), ::Real(0)}).v.real;
    }

    double PositionMeeting(double x, double y)
    {
        return CallOn(At(1), nullptr, "position_meeting", {::Real(x), ::Real(y), ::Real(0)}).v.real;
    }

    // The ids of the instances whose tree entries meet the rectangle, once
    // the tree is up to date, as every query first brings it.
    static std::vector<intptr_t> InTree(float x1, float y1, float x2, float y2)
    {
        CollisionTree_UpdateDirty();
        std::vector<intptr_t> found;
        const float min[2] = {x1, y1}, max[2] = {x2, y2};
        if (RTree* tree = CollisionTree_Find()) {
            tree->Search(
                min, max,
                [](CInstance* instance, void* context) {
                    static_cast<std::vector<intptr_t>*>(context)->push_back(instance->id);
                    return true;
                },
                &found);
        }
        return found;
    }
};

class NonFinitePositions : public NonFiniteBoxes, public ::testing::WithParamInterface<double> { };

TEST_P(NonFinitePositions, AnInstanceAtNoNumberMeetsNothingAndComesBackAtOne)
{
    const double value = GetParam();
    StartRow();
    EXPECT_EQ(PlaceMeeting(0, 20, 0), 1.0) << "the tree holds the row";
    WriteReal(At(5), "x", value);
    EXPECT_EQ(PlaceMeeting(0, 100, 0), 0.0) << "nothing stays at its old place";
    EXPECT_EQ(PositionMeeting(102, 2), 0.0);
    EXPECT_EQ(PlaceMeeting(5, 100, 0), 0.0) << "a place that is a number, from an instance that is not";
    EXPECT_EQ(PlaceMeeting(5, value, 0), 0.0) << "a place that is not a number";
    EXPECT_EQ(PlaceMeeting(0, value, 0), 0.0);
    EXPECT_EQ(PositionMeeting(value, 2), 0.0);
    EXPECT_FALSE(At(5)->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
    // By id a query tests the instance itself, not the tree.
    for (double px : {100.0, 0.0, value, -1e30, 1e30}) {
        EXPECT_EQ(CallOn(At(0), nullptr, "place_meeting", {::Real(px), ::Real(0), ::Real(kFirst + 5)}).v.real, 0.0)
            << px;
    }
    for (double px : {100.0, value, -1e30, 1e30}) {
        EXPECT_EQ(CallOn(At(5), nullptr, "place_meeting", {::Real(px), ::Real(0), ::Real(kFirst)}).v.real, 0.0) << px;
    }
    const std::vector<intptr_t> all = InTree(-1e30f, -1e30f, 1e30f, 1e30f);
    EXPECT_EQ(all.size(), size_t(kCount - 1));
    // Every other instance is still met where it is.
    for (int32_t i = 1; i < kCount; ++i) {
        if (i != 5) {
            EXPECT_EQ(PlaceMeeting(0, 20 * i, 0), 1.0) << i;
        }
    }

    WriteReal(At(5), "x", 410);
    EXPECT_EQ(PlaceMeeting(0, 410, 0), 1.0) << "back in the tree at its new place";
    EXPECT_EQ(PlaceMeeting(5, 100, 0), 0.0);
    EXPECT_EQ(PlaceMeeting(5, 410, 0), 0.0) << "meets only others";
    EXPECT_EQ(InTree(410, 0, 411, 1), std::vector<intptr_t>{kFirst + 5});
    EXPECT_TRUE(InTree(100, 0, 101, 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Values, NonFinitePositions,
                         ::testing::Values(std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()));

// A coordinate of instance 5 made NaN (x, y or both), then a number again:
// every query by object index, as a builtin and as compiled code calls
// collision_point, precise or not, meets nothing at its old place, along
// its old row and column and far away; it is found before and after.
struct NaNAxes {
    const char* name;
    bool x, y;
};

class NaNCoordinates : public NonFiniteBoxes, public ::testing::WithParamInterface<NaNAxes> {
protected:
    // What each query by object 0 finds at (px, py), from instance 0: the
    // found instance's id, noone (-4), or 1 and 0 for the meeting tests.
    std::vector<std::pair<std::string, double>> Queries(double px, double py)
    {
        std::vector<std::pair<std::string, double>> found;
        auto ask = [&](const char* name, const std::string& how, std::initializer_list<Val> args) {
            const Val result = CallOn(At(0), nullptr, name, args);
            found.emplace_back(name + how, RValue_GetReal(&result.v));
        };
        for (double precise : {0.0, 1.0}) {
            const std::string how = precise != 0.0 ? " precise" : "";
            const CInstance* direct = LXL_collision_point(At(0), nullptr, float(px), float(py), 0, precise != 0.0,
                                                          true);
            found.emplace_back("compiled collision_point" + how, direct ? double(direct->id) : -4.0);
            ask("collision_point", how, {::Real(px), ::Real(py), ::Real(0), ::Real(precise), ::Real(1)});
            for (const char* name : {"collision_rectangle", "collision_ellipse"})
                ask(name, how,
                    {::Real(px - 1), ::Real(py - 1), ::Real(px + 1), ::Real(py + 1), ::Real(0), ::Real(precise),
                     ::Real(1)});
            ask("collision_line", how,
                {::Real(px - 1), ::Real(py), ::Real(px + 1), ::Real(py), ::Real(0), ::Real(precise), ::Real(1)});
            ask("collision_circle", how, {::Real(px), ::Real(py), ::Real(1), ::Real(0), ::Real(precise), ::Real(1)});
        }
        for (const char* name : {"instance_position", "position_meeting"})
            ask(name, "", {::Real(px), ::Real(py), ::Real(0)});
        // Instance 0 placed with its 8 x 8 box over the point.
        for (const char* name : {"instance_place", "place_meeting"})
            ask(name, "", {::Real(px - 4), ::Real(py - 4), ::Real(0)});
        return found;
    }
};

TEST_P(NaNCoordinates, NoQueryByObjectIndexMeetsTheInstanceUntilItIsANumberAgain)
{
    const NaNAxes axes = GetParam();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    StartRow();
    const double mine = kFirst + 5;
    for (const auto& [query, value] : Queries(104, 4)) {
        EXPECT_TRUE(value == mine || value == 1.0) << query << " finds it at its place";
    }
    if (axes.x)
        WriteReal(At(5), "x", nan);
    if (axes.y)
        WriteReal(At(5), "y", nan);
    const std::pair<double, double> places[] = {
        {104, 4}, {-7000, 4}, {7000, 4}, {104, -7000}, {104, 7000}, {-7000, -7000}, {7000, 7000},
    };
    for (const auto& [px, py] : places) {
        for (const auto& [query, value] : Queries(px, py)) {
            EXPECT_TRUE(value == -4.0 || value == 0.0) << query << " at (" << px << ", " << py << ") gives " << value;
        }
    }
    WriteReal(At(5), "x", 100);
    WriteReal(At(5), "y", 0);
    for (const auto& [query, value] : Queries(104, 4)) {
        EXPECT_TRUE(value == mine || value == 1.0) << query << " finds it again";
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, NaNCoordinates,
                         ::testing::Values(NaNAxes{"x", true, false}, NaNAxes{"y", false, true},
                                           NaNAxes{"both", true, true}),
                         [](const ::testing::TestParamInfo<NaNAxes>& axes) { return std::string(axes.param.name); });

// Every instance of the row scaled until its box's area is beyond the float
// range: the tree's splits see differences that are not numbers and still
// place every entry.
TEST_F(NonFiniteBoxes, BoxesWhoseAreasOverflowAreAllPlaced)
{
    StartRow();
    for (int32_t i = 0; i < kCount; ++i) {
        WriteReal(At(i), "image_xscale", 1e19);
        WriteReal(At(i), "image_yscale", 1e19);
    }
    EXPECT_EQ(PlaceMeeting(0, 0, 0), 1.0);
    EXPECT_EQ(InTree(1e18f, 1e18f, 1e18f, 1e18f).size(), size_t(kCount));
}

}  // namespace collisionnonfinite
