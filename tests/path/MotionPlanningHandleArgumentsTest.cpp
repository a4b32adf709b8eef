// The planners that fill a path read all their other arguments before they
// look the path up: a struct argument whose conversion deletes the path
// leaves them without it, reported as any missing path is.
#include <vector>

#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Path/MotionPlanning.h"
#include "Files/Path/MotionPlanning_Grid.h"
#include "Files/Path/Path_Load.h"
#include "Files/Path/Path_Table.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/PathTestSupport.h"

namespace {

// Runs one room with a single instance, 100001, for the planners to act on. Grids are freed before
// the base fixture tears the rest down, so none reaches the next test.
class MotionPlanningHandleArgumentsTest : public PathFamilyTest {
protected:
    void SetUp() override
    {
        PathFamilyTest::SetUp();
        Start({ObjectNamed("mover")}, {RoomWith({Placed(0, 100001, 0, 0)})});
    }

    void TearDown() override
    {
        MP_GridFreeAll();
        PathFamilyTest::TearDown();
    }
};

TEST_F(MotionPlanningHandleArgumentsTest, APathDeletedByAConversionIsMissing)
{
    const double grid = Number(Call("mp_grid_create", {0.0, 0.0, 4.0, 4.0, 8.0, 8.0}));
    // Each row puts the freeing struct in a numeric argument after the path handle, so the path
    // still exists when the call begins. The lambdas capture nothing, which lets them convert to a
    // plain function pointer.
    const struct {
        const char* builtin;
        std::vector<Val> (*arguments)(double grid, double path, const Val& freeing);
    } cases[] = {
        {"mp_linear_path",
         [](double, double p, const Val& s) {
             return std::vector<Val>{p, s, 0.0, 4.0, 0.0};
         }},
        {"mp_linear_path_object",
         [](double, double p, const Val& s) {
             return std::vector<Val>{p, 20.0, s, 4.0, 0.0};
         }},
        {"mp_potential_path",
         [](double, double p, const Val& s) { return std::vector<Val>{p, 20.0, 0.0, 4.0, s, 0.0}; }},
        {"mp_grid_path",
         [](double g, double p, const Val& s) { return std::vector<Val>{g, p, 0.0, 0.0, s, 20.0, 0.0}; }},
    };
    CInstance* mover = Instance_FindById(100001);
    ASSERT_NE(mover, nullptr);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.builtin);
        // Last() must speak for this row, not for an earlier one.
        errors.Clear();
        const double path = Number(Call("path_add"));
        // The conversion hands back 20, an ordinary number, so the deleted path is the one thing
        // left for the planner to report.
        const ConvertingStruct freeing("valueOf", [&] {
            Call("path_delete", {path});
            return Val(20.0);
        });
        const std::vector<Val> args = row.arguments(grid, path, freeing);
        CallOn(mover, nullptr, row.builtin, args);
        // Shows that the conversion really ran and took the path with it.
        EXPECT_FALSE(Path_Exists(int32_t(path)));
        EXPECT_EQ(errors.Last(), "Trying to assign to a non-existing path.");
    }
}

}  // namespace
