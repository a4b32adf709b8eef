// The ds text format: exact texts, every version and value mode, the legacy
// map text, round trips of every kind, and texts that must not be trusted.
#include <string>

#include "Files/Support/DS/Support_DSQueue.h"
#include "tests/support/DsHexText.h"
#include "tests/support/DsTestSupport.h"
#include "tests/support/LongText.h"

namespace {

using namespace dstest;

class TextFormatTest : public DsTest {
protected:
    // Works for a write builtin of any kind, since each takes the handle as its one argument and
    // returns a string.
    std::string Write(const char* builtin, const Val& index) { return Text(Call(builtin, {index})); }
};

TEST_F(TextFormatTest, ListTextsAreExact)
{
    const Val list = Real(NewList());
    EXPECT_EQ(Write("ds_list_write", list), "2F01000000000000");
    Call("ds_list_add", {list, Real(1)});
    // The size can be checked by hand: version, count and kind take four bytes each and the real
    // eight, 20 bytes or 40 digits. The text below has a four-byte length and two bytes in place
    // of the real: 18 bytes or 36 digits.
    EXPECT_EQ(Write("ds_list_write", list), "2F0100000100000000000000000000000000F03F");
    Call("ds_list_clear", {list});
    Call("ds_list_add", {list, Str("ab")});
    EXPECT_EQ(Write("ds_list_write", list), "2F0100000100000001000000020000006162");
}

// Two hex digits a byte: a list of one text of 2^30 bytes writes 2^31 + 32
// digits, past the longest string. A write stops before it copies the text;
// a grid cell that would join two such texts keeps its own.
TEST_F(TextFormatTest, TextsPastTheStringLimitAreNeitherWrittenNorJoined)
{
    LongText longText(uint64_t(1) << 30, 'a');
    const Val text(longText.Value());
    const Val list = Real(NewList());
    Call("ds_list_add", {list, text});
    EXPECT_EQ(Call("ds_list_write", {list}).Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(errors.Last(),
              "ds_list_write :: resulting string of 2147483680 bytes is longer than the limit of 2147483646 bytes");
    Call("ds_list_clear", {list});
    // The same list writes normally once the long text is gone, so the refused write left nothing
    // behind.
    EXPECT_EQ(Write("ds_list_write", list), "2F01000000000000");

    const Val grid = Real(NewGrid(1, 1));
    Call("ds_grid_set", {grid, Real(0), Real(0), text});
    EXPECT_EQ(Call("ds_grid_write", {grid}).Kind(), uint32_t(VALUE_UNDEFINED));
    // A grid stores a width and a height where a list has one count. Those four extra bytes are
    // eight more digits than in the list's message: 2147483680 + 8 = 2147483688.
    EXPECT_EQ(errors.Last(),
              "ds_grid_write :: resulting string of 2147483688 bytes is longer than the limit of 2147483646 bytes");
    Call("ds_grid_add", {grid, Real(0), Real(0), text});
    // Adding text to text joins the two, and 2^30 + 2^30 = 2147483648 is two bytes over the limit.
    EXPECT_EQ(errors.Last(),
              "ds_grid_add :: resulting string of 2147483648 bytes is longer than the limit of 2147483646 bytes");
    // Comparing the pointers, not the characters, shows that the cell still holds the same string
    // and was not rebuilt.
    EXPECT_EQ(Call("ds_grid_get", {grid, Real(0), Real(0)}).v.str, text.v.str);
    // One message for each of the three refusals and none from the calls between them.
    EXPECT_EQ(errors.Messages().size(), 3u);
}

// A string value without text (json_encode of a missing map gives one) is
// written as the empty string by every write, in an array as well.
TEST_F(TextFormatTest, AStringWithoutTextIsWrittenAsTheEmptyString)
{
    const Val none = Str(nullptr);
    ASSERT_EQ(RValue_Text(&none.v), nullptr);
    // The expected form of such a value is the string kind and a length of 0 with no bytes after
    // it. It is built once and inserted wherever the value occurs below.
    const std::string empty = HexText().I32(VALUE_STRING).Text("").text;
    const Val list = Real(NewList());
    Call("ds_list_add", {list, none, ArrayOf({none})});
    EXPECT_EQ(Write("ds_list_write", list),
              HexText().I32(303).I32(2).Raw(empty).I32(VALUE_ARRAY).I32(1).Raw(empty).text);
    const Val map = Real(NewMap());
    // Key and value are both without text, so both paths of the map's write are covered; the
    // priority queue does the same further down.
    Call("ds_map_add", {map, none, none});
    EXPECT_EQ(Write("ds_map_write", map), HexText().I32(403).I32(1).Raw(empty).Raw(empty).text);
    const Val grid = Real(NewGrid(1, 1));
    Call("ds_grid_set", {grid, Real(0), Real(0), none});
    EXPECT_EQ(Write("ds_grid_write", grid), HexText().I32(603).I32(1).I32(1).Raw(empty).text);
    const Val stack = Call("ds_stack_create");
    Call("ds_stack_push", {stack, none});
    EXPECT_EQ(Write("ds_stack_write", stack), HexText().I32(103).I32(1).Raw(empty).text);
    const Val priority = Call("ds_priority_create");
    Call("ds_priority_add", {priority, none, none});
    EXPECT_EQ(Write("ds_priority_write", priority), HexText().I32(503).I32(1).Raw(empty).Raw(empty).text);

    const Val copy = Real(NewList());
    Call("ds_list_read", {copy, Call("ds_list_write", {list})});
    // Reading gives a real empty string, so the missing text does not survive a round trip.
    EXPECT_EQ(Text(Call("ds_list_find_value", {copy, Real(0)})), "");
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TextFormatTest, UnsupportedKindsAreWrittenAndReadAsNothing)
{
    const Val list = Real(NewList());
    Call("ds_list_add", {list, NewStruct()});
    // Only the kind is written, with no payload: version, count and kind make 12 bytes or 24
    // digits. The entry still counts, so the entries after it keep their positions.
    EXPECT_EQ(Write("ds_list_write", list), "2F0100000100000006000000");
    EXPECT_EQ(debug.Text(), "Attempting to WriteValue for unsupported type 6\n");
    // Cleared so that the comparison below sees the reader's message alone.
    debug.Clear();
    Call("ds_list_read", {list, Str("2F0100000100000006000000")});
    EXPECT_EQ(debug.Text(), "Attempting to ReadValue for unsupported type 6\n");
    // Reading replaces the content: one entry was there before and one is there after, not two.
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 1);
    EXPECT_TRUE(Call("ds_list_find_value", {list, Real(0)}).IsUndefined());
}

TEST_F(TextFormatTest, ReadingAcceptsLowerCaseAndStopsAtTheFirstBadPair)
{
    const Val list = Real(NewList());
    Call("ds_list_add", {list, Real(5)});
    Call("ds_list_read", {list, Str("2f01000000000000")});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 0);
    Call("ds_list_add", {list, Real(5)});
    // The bytes end at ZZ, after the four of the version. The missing count acts as zero, so the
    // list is emptied; the 5 added just before is there to be lost.
    Call("ds_list_read", {list, Str("2F010000ZZ010000")});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 0);
}

// The two readers clear at different points. The list is left alone until its version is accepted
// and keeps its 5, while the map has lost its entry by the time 404 is turned down.
TEST_F(TextFormatTest, AnUnknownVersionLeavesAListButEmptiesAMap)
{
    const Val list = Real(NewList());
    Call("ds_list_add", {list, Real(5)});
    Call("ds_list_read", {list, HexText().I32(304).I32(0).Value()});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 1);
    const Val map = Real(NewMap());
    Call("ds_map_add", {map, Real(1), Real(2)});
    Call("ds_map_read", {map, HexText().I32(404).I32(0).Value()});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 0);
}

TEST_F(TextFormatTest, MarksAreNotWritten)
{
    const Val list = Real(NewList());
    Call("ds_list_add", {list, Real(NewMap())});
    Call("ds_list_mark_as_map", {list, Real(0)});
    const Val copy = Real(NewList());
    // The map's handle travels as a plain number, so the copy has the value but no longer knows
    // that it stands for a map.
    Call("ds_list_read", {copy, Call("ds_list_write", {list})});
    EXPECT_EQ(Call("ds_list_is_map", {copy, Real(0)}).v.real, 0.0);
}

TEST_F(TextFormatTest, SecondVersionArraysAreOneLevelForOneAndRowsOtherwise)
{
    // In version 402 an array is a number of rows, and each row is a length followed by its
    // values. The first text has one row of three values, which becomes the array itself, so
    // items[2] is 3.
    const Val map = Real(NewMap());
    Call("ds_map_read",
         {map,
          HexText()
              .I32(402)
              .I32(1)
              .I32(1)
              .Text("k")
              .I32(2)
              .I32(1)
              .I32(3)
              .I32(0)
              .F64(1)
              .I32(0)
              .F64(2)
              .I32(0)
              .F64(3)
              .Value()});
    Val value = Call("ds_map_find_value", {map, Str("k")});
    ASSERT_EQ(value.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(value.v.arr->length, 3);
    EXPECT_EQ(value.v.arr->items[2].real, 3);

    // Two rows, one of length 1 holding 7 and one of length 0. The result is an array of two
    // arrays, and the empty row is kept as an empty array.
    Call("ds_map_read",
         {map, HexText().I32(402).I32(1).I32(1).Text("k").I32(2).I32(2).I32(1).I32(0).F64(7).I32(0).Value()});
    value = Call("ds_map_find_value", {map, Str("k")});
    ASSERT_EQ(value.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(value.v.arr->length, 2);
    ASSERT_EQ(value.v.arr->items[0].kind, uint32_t(VALUE_ARRAY));
    EXPECT_EQ(value.v.arr->items[0].arr->items[0].real, 7);
    EXPECT_EQ(value.v.arr->items[1].arr->length, 0);
}

TEST_F(TextFormatTest, FirstVersionsReadTwoLevelArraysAndNoOtherPayloads)
{
    const Val list = Real(NewList());
    Call("ds_list_read",
         {list, HexText().I32(301).I32(3).I32(2).I32(1).I32(1).I32(1).Text("x").I32(13).I32(0).F64(4).Value()});
    ASSERT_EQ(Number(Call("ds_list_size", {list})), 3);
    const Val rows = Call("ds_list_find_value", {list, Real(0)});
    // Unlike version 402, version 301 keeps both levels even for a single row, so the text is
    // reached through items[0] of items[0].
    ASSERT_EQ(rows.Kind(), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(rows.v.arr->length, 1);
    EXPECT_STREQ(RValue_Text(&rows.v.arr->items[0].arr->items[0]), "x");
    EXPECT_TRUE(Call("ds_list_find_value", {list, Real(1)}).IsUndefined());
    // The kind 13 had no payload: the next value starts right after it.
    EXPECT_EQ(Number(Call("ds_list_find_value", {list, Real(2)})), 4);
}

TEST_F(TextFormatTest, LegacyValuesAreTheirTexts)
{
    const Val stack = Call("ds_stack_create");
    // Each legacy value is a kind, a real and a text, all present whatever the kind says. The
    // first has kind 0 and the real 5, yet it is read as its text, "five".
    const Val text = HexText().I32(103).I32(2).I32(0).F64(5).Text("five").I32(1).F64(0).Text("").Value();
    // The third argument selects the legacy form. A real 1 does so here and a bool true in the
    // priority read below.
    Call("ds_stack_read", {stack, text, Real(1)});
    EXPECT_EQ(Text(Call("ds_stack_pop", {stack})), "");
    EXPECT_EQ(Text(Call("ds_stack_pop", {stack})), "five");
    const Val queue = Call("ds_priority_create");
    // The priority comes before the value in the text: "p" belongs to the priority 1 or 2 reads
    // as, and "v" is what the queue returns.
    Call("ds_priority_read",
         {queue, HexText().I32(503).I32(1).I32(0).F64(1).Text("p").I32(0).F64(2).Text("v").Value(), Bool(true)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "v");
}

TEST_F(TextFormatTest, LegacyMapTexts)
{
    const Val map = Real(NewMap());
    // Legacy reads do not merge equal keys, so a size of 1 on the second pass also shows that the
    // map is emptied before each read. The shorter real gives the same 1: digits left out at its
    // end count as zeros.
    for (const char* text : {"1:6162,3FF0000000000000", "1:6162,3FF0"}) {
        Call("ds_map_read", {map, Str(text)});
        EXPECT_EQ(Number(Call("ds_map_size", {map})), 1) << text;
        EXPECT_EQ(Number(Call("ds_map_find_value", {map, Str("ab")})), 1) << text;
    }
    // The number before each key tells which parts are text: 1 the key, 2 the value, 3 both and 0
    // neither. So k gives v, the real key 3 gives z, and the key 2 has an empty real as its value,
    // which reads as 0.
    Call("ds_map_read", {map, Str("3:6B,76:0:4000000000000000,:2:4008,7A")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Str("k")})), "v");
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Real(3)})), "z");
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Real(2)})), 0);
    // Legacy entries are stored as read: a key twice is two entries.
    Call("ds_map_read", {map, Str("1:61,3FF0:1:61,4000")});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 2);
    // The current format adds, so the first value of a key stays.
    Call("ds_map_read",
         {map, HexText().I32(403).I32(2).I32(1).Text("a").I32(0).F64(1).I32(1).Text("a").I32(0).F64(2).Value()});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1);
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Str("a")})), 1);
}

TEST_F(TextFormatTest, MalformedLegacyMapTextsKeepTheEntriesBefore)
{
    const Val map = Real(NewMap());
    // One map serves all the cases. Since each read starts by emptying it, the size counts only
    // the entries that came before the fault in that text.
    const struct {
        const char* text;
        double size;
    } cases[] = {
        {"0:3FF0,3FF00000000000000", 0},  // seventeen digits
        {"1:6162", 0},  // ends after its key
        {"1:61,3FF0:1:6G,4000", 1},  // not hex
        {"1:61,3FF0:", 1},  // a separator and nothing
        {"1:61,3FF0:7", 1},  // a flag and nothing
    };
    for (const auto& c : cases) {
        Call("ds_map_read", {map, Str(c.text)});
        EXPECT_EQ(Number(Call("ds_map_size", {map})), c.size) << c.text;
    }
}

TEST_F(TextFormatTest, GridCellsAreWrittenColumnByColumn)
{
    const Val grid = Real(NewGrid(2, 3));
    for (int x = 0; x < 2; ++x) {
        // The value 10 * x + y names its cell, so the order in the text can be read off: 0, 1, 2
        // are column 0 from top to bottom, then 10, 11, 12 are column 1.
        for (int y = 0; y < 3; ++y)
            Call("ds_grid_set", {grid, Real(x), Real(y), Int32(10 * x + y)});
    }
    HexText expected;
    expected.I32(603).I32(2).I32(3);
    for (int value : {0, 1, 2, 10, 11, 12})
        expected.I32(7).I32(value);
    EXPECT_EQ(Text(Call("ds_grid_write", {grid})), expected.text);
}

// Written, read into a new structure, written again: the same text.
TEST_F(TextFormatTest, EveryKindRoundTrips)
{
    const Val nested = ArrayOf({Real(1.5), ArrayOf({Str("deep"), Int64(-2)}), Val()});
    // Ten values, as many as the 5 by 2 grid below has cells. A value added here needs a larger
    // grid, or it overwrites a cell.
    const Val values[] = {Real(-0.25),
                          Str("text"),
                          nested,
                          Int32(-7),
                          Int64(int64_t(1) << 50),
                          Bool(true),
                          Val(),
                          Typed(VALUE_PTR, 0x1234),
                          Typed(VALUE_REF, 99),
                          Str("")};
    const struct {
        const char* create;
        const char* write;
        const char* read;
    } kinds[] = {
        {"ds_list_create", "ds_list_write", "ds_list_read"},
        {"ds_stack_create", "ds_stack_write", "ds_stack_read"},
        {"ds_queue_create", "ds_queue_write", "ds_queue_read"},
        {"ds_map_create", "ds_map_write", "ds_map_read"},
        {"ds_priority_create", "ds_priority_write", "ds_priority_read"},
        {"ds_grid_create", "ds_grid_write", "ds_grid_read"},
    };
    for (const auto& kind : kinds) {
        const bool grid = std::string(kind.create) == "ds_grid_create";
        const Val made = grid ? Call(kind.create, {Real(5), Real(2)}) : Call(kind.create);
        int i = 0;
        for (const Val& value : values) {
            // The increment comes first, so the grid branch sees i from 1 to 10. Values 1 to 4 go
            // to cells 1 to 4 of row 0, 5 to 9 fill row 1, and 10 wraps round to cell (0, 0): ten
            // cells, each set once.
            const Val index = Real(i++);
            if (grid)
                Call("ds_grid_set", {made, Real(i % 5), Real(i / 5 % 2), value});
            else if (std::string(kind.create) == "ds_list_create")
                Call("ds_list_add", {made, value});
            else if (std::string(kind.create) == "ds_stack_create")
                Call("ds_stack_push", {made, value});
            else if (std::string(kind.create) == "ds_queue_create")
                Call("ds_queue_enqueue", {made, value});
            else if (std::string(kind.create) == "ds_map_create")
                Call("ds_map_add", {made, index, value});
            else
                Call("ds_priority_add", {made, value, index});
        }
        // One dequeue moves the head off zero, so that the round trip also has to carry a head and
        // a used-up slot.
        if (std::string(kind.create) == "ds_queue_create")
            Call("ds_queue_dequeue", {made});
        const Val text = Call(kind.write, {made});
        // The target grid is 1 by 1 on purpose: the read has to take the size from the text.
        const Val copy = grid ? Call(kind.create, {Real(1), Real(1)}) : Call(kind.create);
        Call(kind.read, {copy, text});
        EXPECT_EQ(Text(Call(kind.write, {copy})), Text(text)) << kind.create;
    }
    // An unsupported kind would also give equal texts on both sides, but it would leave a debug
    // message.
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(TextFormatTest, CountsTheBytesCannotHoldAreCutShort)
{
    const Val list = Real(NewList());
    // Twelve bytes follow the count, and a value takes at least the four of its kind, so no more
    // than 12 / 4 = 3 entries are made. The first one uses up all twelve bytes.
    Call("ds_list_read", {list, HexText().I32(303).I32(0x7FFFFFFF).I32(0).F64(1).Value()});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 3);
    EXPECT_EQ(Number(Call("ds_list_find_value", {list, Real(0)})), 1);
    // A negative count is read as no entries, and the three from before are gone.
    Call("ds_list_read", {list, HexText().I32(303).I32(-5).Value()});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 0);
    // A string's length beyond the bytes keeps the bytes there are.
    Call("ds_list_read", {list, HexText().I32(303).I32(1).I32(1).I32(1000).Raw("6869").Value()});
    EXPECT_EQ(Text(Call("ds_list_find_value", {list, Real(0)})), "hi");
    const Val map = Real(NewMap());
    // No bytes follow the count, so there is room for no entry at all.
    Call("ds_map_read", {map, HexText().I32(403).I32(0x40000000).Value()});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 0);
}

TEST_F(TextFormatTest, GridsAndQueuesTheBytesCannotHoldAreRefused)
{
    const Val grid = Real(NewGrid(2, 2));
    Call("ds_grid_set", {grid, Real(1), Real(1), Real(5)});
    // 65536 * 65536 is 2^32, which becomes 0 in 32-bit arithmetic and would slip past a size check
    // done there. The refused read leaves the old width and the cell with 5 untouched.
    Call("ds_grid_read", {grid, HexText().I32(603).I32(65536).I32(65536).I32(0).F64(1).Value()});
    EXPECT_EQ(Number(Call("ds_grid_width", {grid})), 2);
    EXPECT_EQ(Number(Call("ds_grid_get", {grid, Real(1), Real(1)})), 5);
    Call("ds_grid_read", {grid, HexText().I32(603).I32(-4).I32(3).Value()});
    EXPECT_EQ(Number(Call("ds_grid_width", {grid})), -4);

    const Val queue = Call("ds_queue_create");
    Call("ds_queue_enqueue", {queue, Real(1)});
    // After the version come the end, the head and the number of slots, in that order, then the
    // slots themselves. A readable queue needs 0 <= head <= end <= slots, and each text breaks one
    // part of that.
    const HexText cases[] = {
        HexText().I32(203).I32(2).I32(3).I32(4).I32(5).I32(5).I32(5).I32(5),  // head past end
        HexText().I32(203).I32(9).I32(0).I32(2).I32(5).I32(5),  // end past the slots
        HexText().I32(203).I32(1).I32(-1).I32(2).I32(5).I32(5),  // negative head
    };
    for (const HexText& text : cases) {
        Call("ds_queue_read", {queue, text.Value()});
        // The size of 1 is the entry enqueued above: a refused text must not clear the queue.
        EXPECT_EQ(Number(Call("ds_queue_size", {queue})), 1) << text.text;
    }
    // End 2, head 1 and three slots: the size is 2 - 1 = 1 and the front is slot 1, holding 2. The
    // size alone would not tell this from the queue kept so far, whose one entry is 1, so the head
    // is checked too.
    Call("ds_queue_read", {queue, HexText().I32(203).I32(2).I32(1).I32(3).I32(7).I32(1).I32(7).I32(2).I32(5).Value()});
    EXPECT_EQ(Number(Call("ds_queue_size", {queue})), 1);
    EXPECT_EQ(Call("ds_queue_head", {queue}).v.v32, 2);
}

// Every element of every array read, at all depths.
int64_t ElementsWithin(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr)
        return 0;
    // An array adds its own length and then whatever its elements hold: [1, [2, 3]] gives 2 + 2 =
    // 4. The recursion has no bound of its own, so it must not be given an array that contains
    // itself.
    int64_t count = value->arr->length;
    for (int32_t i = 0; i < value->arr->length; ++i)
        count += ElementsWithin(&value->arr->items[i]);
    return count;
}

// Arrays nested in one another, each claiming more elements than the text
// holds: together they take no more than the text's bytes can hold, however
// deep they go, in each version's array form.
TEST_F(TextFormatTest, NestedArraysShareOneBudgetForTheWholeText)
{
    constexpr int kLevels = 100;
    constexpr int kPadding = 4000;
    const struct {
        int32_t version;
        int32_t valuesPerLevel;
    } forms[] = {{303, 2}, {302, 3}, {301, 2}};
    for (const auto& form : forms) {
        HexText text;
        text.I32(form.version).I32(1);
        for (int level = 0; level < kLevels; ++level) {
            text.I32(2).I32(0x7FFFFFFF);
            if (form.valuesPerLevel == 3)
                text.I32(0x7FFFFFFF);
        }
        // 4000 bytes of zeros, two digits each, give even the innermost array room to claim about
        // a thousand elements. With a budget for each array, a hundred levels could reach some
        // 100000.
        text.Raw(std::string(2 * kPadding, '0'));
        const int64_t bytes = int64_t(text.text.size() / 2);
        const Val list = Real(NewList());
        Call("ds_list_read", {list, text.Value()});
        ASSERT_EQ(Number(Call("ds_list_size", {list})), 1) << form.version;
        const Val outer = Call("ds_list_find_value", {list, Real(0)});
        ASSERT_EQ(outer.Kind(), uint32_t(VALUE_ARRAY)) << form.version;
        // Without this, a reader that returned only empty arrays would pass the bound below.
        EXPECT_GT(outer.v.arr->length, 0) << form.version;
        // An element needs at least four bytes of text. Version 303 has 8 + 100 * 8 + 4000 = 4808
        // bytes, which allows 1202 elements in all; the 1 is the list's own entry.
        EXPECT_LE(1 + ElementsWithin(&outer.v), bytes / 4) << form.version;
    }
}

TEST_F(TextFormatTest, DeepNestingIsBoundedBothWays)
{
    HexText deep;
    deep.I32(303).I32(2);
    // Each step opens an array of one element that is itself an array, 5000 levels down, far more
    // than the reader should follow by recursion.
    for (int i = 0; i < 5000; ++i)
        deep.I32(2).I32(1);
    const Val list = Real(NewList());
    Call("ds_list_read", {list, deep.Value()});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), 2);
    EXPECT_EQ(Call("ds_list_find_value", {list, Real(0)}).Kind(), uint32_t(VALUE_ARRAY));

    // An array holding itself is written down to the bound, then as undefined.
    Val cyclic = ArrayOf({Real(1)});
    // The array becomes [1, itself], which a write without a depth limit would follow forever.
    Array_SetElement(&cyclic.v, &cyclic.v, nullptr, 1);
    Call("ds_list_clear", {list});
    Call("ds_list_add", {list, cyclic});
    const Val text = Call("ds_list_write", {list});
    EXPECT_NE(debug.Text().find("nested deeper than 128 levels"), std::string::npos);
    const Val copy = Real(NewList());
    // The cut-off text is still well formed, so it reads back as a list of one entry.
    Call("ds_list_read", {copy, text});
    EXPECT_EQ(Number(Call("ds_list_size", {copy})), 1);
    // The array still refers to itself. Emptying it removes that reference before the test's
    // values go out of scope.
    Array_Resize(cyclic.v.arr, 0);
}

}  // namespace
