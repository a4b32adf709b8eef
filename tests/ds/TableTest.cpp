// The handle tables, ds_exists, the precision, registration and the game-end release.
#include <cstring>

#include "Files/Support/DS/Support_DSGrid.h"
#include "Platform/MemoryManager.h"
#include "tests/support/DsTestSupport.h"
#include "tests/support/FamilyOrder.h"

namespace {

using namespace dstest;

// Each row is a builtin's name and the argument count it is registered with; -1 marks those that
// take a varying number, such as ds_list_add. The position of a row matters as much as its
// content, because the table is compared with the registration in order: a builtin added in the
// middle of the family needs its row at the same place.
const FamilyRow kDsFamily[] = {
    {"ds_set_precision", 1},
    {"ds_exists", 2},
    {"ds_stack_create", 0},
    {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1},
    {"ds_stack_copy", 2},
    {"ds_stack_size", 1},
    {"ds_stack_empty", 1},
    {"ds_stack_push", -1},
    {"ds_stack_pop", 1},
    {"ds_stack_top", 1},
    {"ds_stack_write", 1},
    {"ds_stack_read", 2},
    {"ds_queue_create", 0},
    {"ds_queue_destroy", 1},
    {"ds_queue_clear", 1},
    {"ds_queue_copy", 2},
    {"ds_queue_size", 1},
    {"ds_queue_empty", 1},
    {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1},
    {"ds_queue_tail", 1},
    {"ds_queue_write", 1},
    {"ds_queue_read", 2},
    {"ds_list_create", 0},
    {"ds_list_destroy", 1},
    {"ds_list_clear", 1},
    {"ds_list_copy", 2},
    {"ds_list_size", 1},
    {"ds_list_empty", 1},
    {"ds_list_add", -1},
    {"ds_list_insert", 3},
    {"ds_list_replace", 3},
    {"ds_list_delete", 2},
    {"ds_list_find_index", 2},
    {"ds_list_find_value", 2},
    {"ds_list_is_map", 2},
    {"ds_list_is_list", 2},
    {"ds_list_mark_as_list", 2},
    {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2},
    {"ds_list_shuffle", 1},
    {"ds_list_write", 1},
    {"ds_list_read", 2},
    {"ds_list_set", 3},
    {"ds_list_set_post", 3},
    {"ds_list_set_pre", 3},
    {"ds_map_create", 0},
    {"ds_map_destroy", 1},
    {"ds_map_clear", 1},
    {"ds_map_copy", 2},
    {"ds_map_size", 1},
    {"ds_map_empty", 1},
    {"ds_map_add", 3},
    {"ds_map_set", 3},
    {"ds_map_set_pre", 3},
    {"ds_map_set_post", 3},
    {"ds_map_add_list", 3},
    {"ds_map_add_map", 3},
    {"ds_map_replace", 3},
    {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3},
    {"ds_map_delete", 2},
    {"ds_map_exists", 2},
    {"ds_map_keys_to_array", -1},
    {"ds_map_values_to_array", -1},
    {"ds_map_find_value", 2},
    {"ds_map_is_map", 2},
    {"ds_map_is_list", 2},
    {"ds_map_find_previous", 2},
    {"ds_map_find_next", 2},
    {"ds_map_find_first", 1},
    {"ds_map_find_last", 1},
    {"ds_map_write", 1},
    {"ds_map_read", 2},
    {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1},
    {"ds_map_secure_load_buffer", 1},
    {"ds_map_secure_save_buffer", 2},
    {"ds_priority_create", 0},
    {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1},
    {"ds_priority_copy", 2},
    {"ds_priority_size", 1},
    {"ds_priority_empty", 1},
    {"ds_priority_add", 3},
    {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2},
    {"ds_priority_delete_min", 1},
    {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1},
    {"ds_priority_find_max", 1},
    {"ds_priority_write", 1},
    {"ds_priority_read", 2},
    {"ds_grid_create", 2},
    {"ds_grid_destroy", 1},
    {"ds_grid_copy", 2},
    {"ds_grid_resize", 3},
    {"ds_grid_width", 1},
    {"ds_grid_height", 1},
    {"ds_grid_clear", 2},
    {"ds_grid_set", 4},
    {"ds_grid_set_pre", 4},
    {"ds_grid_set_post", 4},
    {"ds_grid_add", 4},
    {"ds_grid_multiply", 4},
    {"ds_grid_set_region", 6},
    {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6},
    {"ds_grid_set_disk", 5},
    {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8},
    {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3},
    {"ds_grid_get_sum", 5},
    {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5},
    {"ds_grid_get_disk_sum", 4},
    {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4},
    {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6},
    {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5},
    {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1},
    {"ds_grid_write", 1},
    {"ds_grid_read", 2},
    {"ds_grid_sort", 3},
};

class TableTest : public DsTest { };

// Lists 0, 1 and 2 fill the first slots. Destroying 0 leaves a hole, which the next list takes;
// with no hole left, the one after gets the count, 3. The numbers hold only if no list is in use
// at the start.
TEST_F(TableTest, AFreedSlotIsTakenFirstAndOtherwiseTheCountIsNext)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NewList(), i);
    Call("ds_list_destroy", {Real(0)});
    EXPECT_EQ(NewList(), 0);
    EXPECT_EQ(NewList(), 3);
}

TEST_F(TableTest, AMillionMapsComeAndGoWithTheLowestFreeHandleFirst)
{
    // One bucket each keeps a million maps small.
    constexpr int32_t kMaps = 1000000;
    const Val oneBucket = Real(1);
    // ASSERT ends the test at the first wrong handle, where EXPECT could print a million failures.
    for (int32_t i = 0; i < kMaps; ++i)
        ASSERT_EQ(Number(Call("ds_map_create", {oneBucket})), i);
    // The even handles are freed from the top down, so reuse in the order of freeing would hand
    // out 999998 first. The next loop expects 0, 2, 4 and so on.
    for (int32_t i = kMaps - 2; i >= 0; i -= 2)
        Call("ds_map_destroy", {Real(i)});
    for (int32_t i = 0; i < kMaps; i += 2)
        ASSERT_EQ(Number(Call("ds_map_create", {oneBucket})), i);
    // The holes are filled again and handles 0 to 999999 are all in use, so the new map extends
    // the table by one. That is why the loop below runs up to and including kMaps.
    EXPECT_EQ(Number(Call("ds_map_create", {oneBucket})), kMaps);
    // This time the freeing goes upwards, so reuse of the last freed handle would give 1000000.
    // Getting 0 and then 1 below shows that the lowest free handle wins whatever the order of
    // freeing.
    for (int32_t i = 0; i <= kMaps; ++i)
        Call("ds_map_destroy", {Real(i)});
    EXPECT_EQ(Number(Call("ds_exists", {Real(kMaps / 2), Real(DS_KIND_MAP)})), 0);
    EXPECT_EQ(NewMap(), 0);
    EXPECT_EQ(NewMap(), 1);
    EXPECT_TRUE(errors.Messages().empty());
    // The other tests expect the small map table of a fresh process.
    DS_FreeAll();
    // The slot array outlives the maps it held, so it is released separately, after DS_FreeAll has
    // gone through it. Resetting the whole entry then drops the stale pointer together with its
    // count and capacity. With a million slots left, the handle map + 100000 in a later test would
    // lie inside the table and its expected error would not come.
    MemoryManager_Free(g_DsTables[DS_KIND_MAP].slots);
    g_DsTables[DS_KIND_MAP] = DsTable{};
}

TEST_F(TableTest, AFullTableGrowsBySixteen)
{
    // A reference, not a copy, so that count and capacity are read anew after each create.
    const DsTable& table = g_DsTables[DS_KIND_STACK];
    int32_t last;
    int32_t count;
    // Stacks are created until the table has neither spare capacity nor a freed slot, whatever
    // earlier tests left in it. The check for a count of 0 is for a table that has no slots yet: 0
    // < 0 is false in both other comparisons, and the loop would end with nothing created.
    while (table.count < table.capacity || DS_StackUsage(&last, &count) < table.count || table.count == 0)
        Call("ds_stack_create");
    const int32_t full = table.capacity;
    // With every slot taken, the next handle equals the old capacity and forces exactly one growth
    // step.
    EXPECT_EQ(Number(Call("ds_stack_create")), full);
    EXPECT_EQ(table.capacity, full + 16);
}

TEST_F(TableTest, ExistsAnswersForEveryKindAndNeverReports)
{
    const double list = NewList();
    const double grid = NewGrid(2, 2);
    EXPECT_EQ(Number(Call("ds_exists", {Real(list), Real(DS_KIND_LIST)})), 1);
    EXPECT_EQ(Number(Call("ds_exists", {Real(grid), Real(DS_KIND_GRID)})), 1);
    // Handles are numbered separately for each kind, so a grid's number says nothing about a map.
    // No map has been created here, and the answer is 0.
    EXPECT_EQ(Number(Call("ds_exists", {Real(grid), Real(DS_KIND_MAP)})), 0);
    EXPECT_EQ(Number(Call("ds_exists", {Real(list), Real(7)})), 0);
    // A negative handle is a plain no, like the destroyed list below, and neither may leave a
    // message.
    EXPECT_EQ(Number(Call("ds_exists", {Real(-1), Real(DS_KIND_LIST)})), 0);
    Call("ds_list_destroy", {Real(list)});
    EXPECT_EQ(Number(Call("ds_exists", {Real(list), Real(DS_KIND_LIST)})), 0);
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TableTest, SetPrecisionTakesTheAbsoluteValue)
{
    // The sign is dropped before the value is stored in the global precision.
    Call("ds_set_precision", {Real(-0.5)});
    EXPECT_EQ(g_DsPrecision, 0.5);
}

TEST_F(TableTest, AMissingIndexIsReportedByEveryKind)
{
    const char* const calls[] = {"ds_map_size",   "ds_list_size",  "ds_stack_size",
                                 "ds_queue_size", "ds_grid_width", "ds_priority_size"};
    for (const char* name : calls) {
        // The message is the same for all six kinds, so without clearing, a kind that stayed
        // silent would pass on the message of the one before it.
        errors.Clear();
        Call(name, {Real(5)});
        EXPECT_EQ(errors.Last(), "Data structure with index does not exist.") << name;
    }
}

TEST_F(TableTest, DestroyingAFreedSlotInsideTheTableIsSilent)
{
    const double map = NewMap();
    Call("ds_map_destroy", {Real(map)});
    // The slot is already empty but its index is still within the table, so the second destroy
    // does nothing. Only the index past the end, further down, is reported.
    Call("ds_map_destroy", {Real(map)});
    Call("ds_grid_destroy", {Real(NewGrid(1, 1))});
    EXPECT_TRUE(errors.Messages().empty());
    // Far past any length the map table grows to in one process.
    Call("ds_map_destroy", {Real(map + 100000)});
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
}

TEST_F(TableTest, FreeAllEmptiesEveryTableAndForgetsTheAsyncLoadMap)
{
    NewMap();
    NewList();
    NewGrid(3, 3);
    Call("ds_stack_create");
    Call("ds_queue_create");
    Call("ds_priority_create");
    // Handle 0 is the map just created. If it were kept after the release, it would point at
    // whichever map takes slot 0 next.
    g_AsyncLoad = 0;
    DS_FreeAll();
    for (int32_t kind = DS_KIND_MAP; kind < DS_KIND_COUNT; ++kind) {
        int32_t last;
        int32_t count;
        EXPECT_EQ(DS_Usage(kind, &last, &count), 0) << kind;
        // A last index of -1 means that no slot is in use, while the count stays at 1 or more
        // because the table keeps its length when its structures are freed.
        EXPECT_EQ(last, -1);
        EXPECT_GE(count, 1);
    }
    EXPECT_EQ(g_AsyncLoad, -1);
}

TEST_F(TableTest, UsageCountsTheStructuresInUse)
{
    NewList();
    NewList();
    NewList();
    Call("ds_list_destroy", {Real(2)});
    int32_t last;
    int32_t count;
    // Of the lists 0, 1 and 2 the last is destroyed: two remain and the highest index in use is 1.
    // The count includes freed slots and may be larger after earlier tests, hence the lower bound
    // of 3.
    EXPECT_EQ(DS_ListUsage(&last, &count), 2);
    EXPECT_EQ(last, 1);
    EXPECT_GE(count, 3);
}

TEST_F(TableTest, TheFamilyIsRegisteredInItsOrderWithItsCounts)
{
    EXPECT_TRUE(RegisteredInOrder(kDsFamily));
}

TEST_F(TableTest, GridAccessRebindsSetAndGetByName)
{
    int32_t set;
    int32_t get;
    // A failed lookup must end the test here, because the index is used on g_Functions right
    // below.
    ASSERT_TRUE(Function_Find("ds_grid_set", &set));
    ASSERT_TRUE(Function_Find("ds_grid_get", &get));
    // Kept to prove that switching the checks on again brings back the very same function, not
    // just another one.
    const BuiltinFunction checkedSet = g_Functions[set].function;
    DS_SetGridAccess(false);
    EXPECT_NE(g_Functions[set].function, checkedSet);
    EXPECT_FALSE(g_DsGridChecks);
    // The fast bodies stay safe: a cell outside the grid or a missing grid is left alone, quietly.
    const double grid = NewGrid(2, 2);
    Call("ds_grid_set", {Real(grid), Real(1), Real(1), Real(7)});
    Call("ds_grid_set", {Real(grid), Real(9), Real(0), Real(7)});
    Call("ds_grid_set", {Real(grid + 5), Real(0), Real(0), Real(7)});
    EXPECT_EQ(Number(Call("ds_grid_get", {Real(grid), Real(1), Real(1)})), 7);
    EXPECT_TRUE(Call("ds_grid_get", {Real(grid), Real(-1), Real(1)}).IsUndefined());
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(debug.Text(), "");
    // The function table and the flag are global, so the checked bodies have to be back in place
    // before another test runs.
    DS_SetGridAccess(true);
    EXPECT_EQ(g_Functions[set].function, checkedSet);
}

TEST_F(TableTest, GridCreateServesTheLoaders)
{
    const int32_t index = DsGrid_Create(4, 2);
    int32_t count;
    CDS_Grid** grids = DS_GetGridTable(&count);
    // The returned index is compared with the table's count before it is used to read the table.
    ASSERT_LT(index, count);
    EXPECT_EQ(grids[index]->width, 4);
    EXPECT_EQ(grids[index]->height, 2);
    // 2^20 by 2^20 is 2^40 cells, more than 32 bits can count. The caller gets -1 in place of a
    // handle, and the reason goes to the error messages.
    EXPECT_EQ(DsGrid_Create(1 << 20, 1 << 20), -1);
    EXPECT_NE(errors.Last().find("larger than"), std::string::npos);
}

}  // namespace
