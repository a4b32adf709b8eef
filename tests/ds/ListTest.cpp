// ds_list: growth, set beyond the end, insert and delete, search, marks, sort, copy.
#include <cmath>
#include <limits>

#include "Files/Base/Random.h"
#include "Files/Support/DS/Support_DSList.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// Each test starts with one empty list. Changes and most reads go through the script functions by
// name, while Core() reaches the object behind the same index to check its count, capacity and raw
// storage.
class ListTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        list = Real(NewList());
    }

    // Looks the object up from the index at each use, so no test holds a pointer across calls that
    // change or destroy the list.
    CDS_List* Core() const { return DS_List(int32_t(Number(list))); }
    Val At(int position) { return Call("ds_list_find_value", {list, Real(position)}); }
    void Fill(std::initializer_list<double> values)
    {
        for (double value : values)
            Call("ds_list_add", {list, Real(value)});
    }
    // Reads each position up to the count through ds_list_find_value, so a comparison checks
    // length, order and values at once.
    std::vector<double> Numbers()
    {
        std::vector<double> numbers;
        for (int i = 0; i < Core()->count; ++i)
            numbers.push_back(Number(At(i)));
        return numbers;
    }

    Val list;
};

// The expected capacities fit steps of 16 until an eighth is more: 128 + 16 = 144, then 144 + 18 =
// 162.
TEST_F(ListTest, GrowthIsSixteenThenAnEighth)
{
    const struct {
        int items;
        int capacity;
    } steps[] = {{1, 16}, {16, 16}, {17, 32}, {128, 128}, {129, 144}, {145, 162}};
    int added = 0;
    for (const auto& step : steps) {
        // The total carries over from row to row, so one list grows item by item and the 17th,
        // 129th and 145th adds each cross a full capacity.
        while (added < step.items) {
            Call("ds_list_add", {list, Real(added)});
            ++added;
        }
        EXPECT_EQ(Core()->capacity, step.capacity) << step.items;
    }
    // A read leaves exactly the items read: 256 grow to 288.
    std::string text = "2F010000"
                       "00010000";
    for (int i = 0; i < 256; ++i)
        text += "05000000";
    // The read replaces the 145 items already there: a capacity of exactly 256 leaves no room for
    // both.
    Call("ds_list_read", {list, Str(text.c_str())});
    EXPECT_EQ(Core()->capacity, 256);
    // The list is full, so this add must grow it: 256 + 256 / 8 = 288.
    Call("ds_list_add", {list, Real(1)});
    EXPECT_EQ(Core()->capacity, 288);
}

TEST_F(ListTest, SetPastTheEndFillsWithWhatTheStorageHeld)
{
    // Setting position 5 of an empty list makes six items; the five skipped slots were never
    // written and read as the real 0.
    Call("ds_list_set", {list, Real(5), Str("x")});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Number(At(i)), 0) << i;
    Fill({1, 2, 3});
    Call("ds_list_clear", {list});
    // The skipped slots were used before the clear, so this gap reads undefined where the fresh
    // one read 0.
    Call("ds_list_set", {list, Real(2), Real(9)});
    EXPECT_TRUE(At(0).IsUndefined());
    EXPECT_TRUE(At(1).IsUndefined());
    EXPECT_EQ(Number(At(2)), 9);
}

TEST_F(ListTest, NegativeAndHugeSetPositionsChangeNothing)
{
    Fill({1});
    Call("ds_list_set", {list, Real(-2), Real(5)});
    EXPECT_EQ(output.Text(), "LIST 0 index is negative (-2)\n");
    // Unlike ds_list_set, which writes its message to the output, this one reports an error, and
    // it still returns the value it was given.
    EXPECT_EQ(Number(Call("ds_list_set_pre", {list, Real(-1), Real(5)})), 5);
    EXPECT_EQ(errors.Last(), "DS_LIST index is negative (-1)\n");
    errors.Clear();
    // 2e9 fits an int32, so it arrives as a positive index and is refused for its size, not its
    // sign.
    Call("ds_list_set", {list, Real(2e9), Real(5)});
    EXPECT_NE(errors.Last().find("past the largest list size"), std::string::npos);
    EXPECT_EQ(Core()->count, 1);
    EXPECT_EQ(Core()->capacity, 16);
}

TEST_F(ListTest, SetPostGivesTheOldItem)
{
    Fill({1, 2});
    EXPECT_EQ(Number(Call("ds_list_set_post", {list, Real(1), Real(7)})), 2);
    // Position 3 is past the end of two items: the old item is given as 0, and position 2 is
    // filled with 0 on the way.
    EXPECT_EQ(Number(Call("ds_list_set_post", {list, Real(3), Real(8)})), 0);
    EXPECT_EQ(Numbers(), (std::vector<double>{1, 7, 0, 8}));
}

TEST_F(ListTest, InsertDeleteAndReplaceStayInsideTheList)
{
    Fill({1, 2});
    // Position 2 equals the count, so this insert appends. The next one, at 4 in a list of three,
    // is past the end and ignored.
    Call("ds_list_insert", {list, Real(2), Real(3)});
    Call("ds_list_insert", {list, Real(4), Real(9)});
    Call("ds_list_insert", {list, Real(0), Real(0)});
    // Replace never extends the list, where a set at the same position would.
    Call("ds_list_replace", {list, Real(9), Real(9)});
    Call("ds_list_replace", {list, Real(1), Real(5)});
    EXPECT_EQ(Numbers(), (std::vector<double>{0, 5, 2, 3}));
    Call("ds_list_delete", {list, Real(1)});
    // The delete before left three items, so position 3 is already outside and nothing is removed.
    Call("ds_list_delete", {list, Real(3)});
    EXPECT_EQ(Numbers(), (std::vector<double>{0, 2, 3}));
    // The vacated slot holds the real 0.
    EXPECT_EQ(Core()->items[3].kind, uint32_t(VALUE_REAL));
    // The read is bounded by the count of 3, not by what the storage still holds.
    EXPECT_TRUE(At(3).IsUndefined());
}

TEST_F(ListTest, FindIndexComparesAtThePrecision)
{
    Fill({5, 0.1 + 0.2});
    // 0.1 + 0.2 is not exactly 0.3 in a double, so an exact comparison would miss it.
    EXPECT_EQ(Number(Call("ds_list_find_index", {list, Real(0.3)})), 1);
    EXPECT_EQ(Number(Call("ds_list_find_index", {list, Real(0.31)})), -1);
    // 0.31 lies about 0.01 from the item: too far before, within 0.02 now.
    Call("ds_set_precision", {Real(0.02)});
    EXPECT_EQ(Number(Call("ds_list_find_index", {list, Real(0.31)})), 1);
}

TEST_F(ListTest, BothMarksMakeTheItemAMapWhenCleared)
{
    const Val map = Real(NewMap());
    const Val otherList = Real(NewList());
    Call("ds_list_add", {list, map});
    // Marking returns the item's value, here the map's number; a position outside the list gives
    // -1.
    EXPECT_EQ(Number(Call("ds_list_mark_as_list", {list, Real(0)})), Number(map));
    Call("ds_list_mark_as_map", {list, Real(0)});
    // The second mark is kept beside the first and does not replace it.
    EXPECT_EQ(Call("ds_list_is_list", {list, Real(0)}).v.real, 1.0);
    EXPECT_EQ(Call("ds_list_is_map", {list, Real(0)}).v.real, 1.0);
    EXPECT_EQ(Number(Call("ds_list_mark_as_map", {list, Real(4)})), -1);
    EXPECT_TRUE(Call("ds_list_is_map", {list, Real(4)}).IsUndefined());
    Call("ds_list_clear", {list});
    EXPECT_EQ(Number(Call("ds_exists", {map, Real(DS_KIND_MAP)})), 0);
    // Map 0 and list 0 share the number: only the map went.
    EXPECT_EQ(Number(Call("ds_exists", {otherList, Real(DS_KIND_LIST)})), 1);
}

TEST_F(ListTest, DestroyTakesAMarkedListWithItButDeleteDoesNot)
{
    const Val inner = Real(NewList());
    const Val kept = Real(NewList());
    Call("ds_list_add", {list, inner, kept});
    Call("ds_list_mark_as_list", {list, Real(0)});
    Call("ds_list_mark_as_list", {list, Real(1)});
    // Deleting drops the item and its mark but leaves the list it names alive, so the destroy that
    // follows finds only inner still marked.
    Call("ds_list_delete", {list, Real(1)});
    Call("ds_list_destroy", {list});
    EXPECT_EQ(Number(Call("ds_exists", {inner, Real(DS_KIND_LIST)})), 0);
    EXPECT_EQ(Number(Call("ds_exists", {kept, Real(DS_KIND_LIST)})), 1);
}

TEST_F(ListTest, SortOrdersByTheComparisonEitherWay)
{
    Fill({3, 1, 2});
    Call("ds_list_sort", {list, Real(0)});
    EXPECT_EQ(Numbers(), (std::vector<double>{3, 2, 1}));
    Call("ds_list_sort", {list, Bool(true)});
    EXPECT_EQ(Numbers(), (std::vector<double>{1, 2, 3}));
    // A text among numbers has no asserted place; the sort must only keep all four items and
    // report no error.
    Call("ds_list_add", {list, Str("abc")});
    Call("ds_list_sort", {list, Bool(true)});
    EXPECT_EQ(Core()->count, 4);
    EXPECT_TRUE(errors.Messages().empty());
}

// NaN answers "no order" both ways: the sort must still end with the same items.
TEST_F(ListTest, SortWithAnInconsistentComparisonKeepsEveryItem)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values;
    // The multiples of 7 from 0 to 294 give 43 NaNs; the other values are whole numbers below 101.
    for (int i = 0; i < 300; ++i)
        values.push_back(i % 7 == 0 ? nan : double((i * 37) % 101));
    for (double value : values)
        Call("ds_list_add", {list, Real(value)});
    Call("ds_list_add", {list, ArrayOf({Real(1)}), Str("text")});
    Call("ds_list_sort", {list, Bool(false)});
    ASSERT_EQ(Core()->count, 302);
    int nans = 0;
    double sum = 0;
    for (int i = 0; i < 302; ++i) {
        // Reads the storage directly, so the array and the text can be passed over by kind.
        const RValue& item = Core()->items[i];
        if (item.kind == VALUE_REAL && std::isnan(item.real))
            ++nans;
        else if (item.kind == VALUE_REAL)
            sum += item.real;
    }
    double expected = 0;
    for (double value : values)
        expected += std::isnan(value) ? 0 : value;
    EXPECT_EQ(nans, 43);
    // Sums of small whole numbers are exact in a double, so the order after the sort cannot change
    // the total.
    EXPECT_EQ(sum, expected);
}

TEST_F(ListTest, ShufflePermutesAndAdvancesTheRandomSequence)
{
    Fill({1, 2, 3, 4, 5, 6});
    Random_SetSeed(7);
    Call("ds_list_shuffle", {list});
    const uint32_t after = Random_Next();
    Random_SetSeed(7);
    // Replays the seed past the 96 numbers that shuffling six items draws; the next must equal the
    // one drawn after the shuffle. A change in the number of draws would shift every later random
    // result of a seeded script.
    for (int i = 0; i < 6 * 8 * 2; ++i)
        Random_Next();
    EXPECT_EQ(after, Random_Next());
    std::vector<double> numbers = Numbers();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(ListTest, CopyTakesItemsWithTheirMarksAndOntoItselfChangesNothing)
{
    const Val inner = Real(NewList());
    Call("ds_list_add", {list, Str("a"), inner});
    Call("ds_list_mark_as_list", {list, Real(1)});
    for (int i = 0; i < 40; ++i)
        Call("ds_list_add", {list, Str("x")});
    const Val copy = Real(NewList());
    // The target starts longer than the source, 60 items against 42, so the copy must also drop
    // the surplus.
    for (int i = 0; i < 60; ++i)
        Call("ds_list_add", {copy, Str("old")});
    Call("ds_list_copy", {copy, list});
    EXPECT_EQ(Number(Call("ds_list_size", {copy})), 42);
    EXPECT_EQ(Text(Call("ds_list_find_value", {copy, Real(0)})), "a");
    EXPECT_EQ(Number(Call("ds_list_find_value", {copy, Real(1)})), Number(inner));
    EXPECT_EQ(Call("ds_list_is_list", {copy, Real(1)}).v.real, 1.0);
    // Emptying the target before reading the source would lose everything here, since they are the
    // same list.
    Call("ds_list_copy", {list, list});
    EXPECT_EQ(Call("ds_list_is_list", {list, Real(1)}).v.real, 1.0);
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 42);
    EXPECT_EQ(Text(At(0)), "a");
    EXPECT_EQ(Text(At(41)), "x");
}

TEST_F(ListTest, AddWithoutAValueIsReported)
{
    // The list exists, yet a missing value is reported with the message for a missing list.
    Call("ds_list_add", {list});
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
    EXPECT_EQ(Number(Call("ds_list_size", {Real(99)})), 0);
}

TEST_F(ListTest, ServicesForExtensions)
{
    const int32_t made = DsList_Create();
    // These functions share the index space of the script functions, and the item keeps its int64
    // kind instead of becoming a real.
    DsList_AddInt64(made, 42);
    const int32_t map = int32_t(NewMap());
    DsList_AddMap(made, map);
    const Val index = Real(made);
    EXPECT_EQ(Call("ds_list_find_value", {index, Real(0)}).Kind(), uint32_t(VALUE_INT64));
    EXPECT_EQ(Call("ds_list_is_map", {index, Real(1)}).v.real, 1.0);
    // DsList_AddMap marked the item as a map, so the clear destroys that map too.
    DsList_Clear(made);
    EXPECT_EQ(Number(Call("ds_exists", {Real(map), Real(DS_KIND_MAP)})), 0);
    // No list has this index: the call reports an error and returns.
    DsList_Clear(made + 20);
    EXPECT_EQ(errors.Last(), "Data structure with index does not exist.");
}

}  // namespace
