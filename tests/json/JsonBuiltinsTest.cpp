// The json builtins: ds_maps to text and back through json_encode and
// json_decode, script values through json_stringify and json_parse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "tests/json/JsonTestSupport.h"

namespace {

using namespace jsontest;

// Gives a copy of the value under the key, which stays valid when the map changes. A missing map
// and a missing key both give undefined, so a lookup that fails shows up as a wrong kind or text.
Val MapValue(double map, const char* key)
{
    Val k = Str(key);
    Val found;
    if (CDS_Map* m = DsMap_Get(int32_t(map))) {
        if (DsMapNode* node = m->Find(&k.v))
            RValue_Copy(&found.v, &node->value);
    }
    return found;
}

TEST_F(JsonTest, EncodeWritesAMapAndGivesAnEmptyStringForAMissingOne)
{
    const double map = NewMap();
    Call("ds_map_add", {Real(map), Str("a"), Real(3)});
    // Reals keep a decimal part, so 3 is written as 3.0. JSON has no literal for nan, which
    // becomes a quoted string.
    EXPECT_EQ(Text(Call("json_encode", {Real(map)})), "{ \"a\": 3.0 }");
    Call("ds_map_replace", {Real(map), Str("a"), Real(std::nan(""))});
    EXPECT_EQ(Text(Call("json_encode", {Real(map)})), "{ \"a\": \"nan\" }");
    Call("ds_map_replace", {Real(map), Str("a"), Int64(INT64_MIN)});
    EXPECT_EQ(Text(Call("json_encode", {Real(map)})), "{ \"a\": -9223372036854775808.0 }");
    Call("ds_map_destroy", {Real(map)});
    // The id of a map just destroyed and an id that was never valid must behave alike.
    for (double missing : {map, -1.0}) {
        Val text = Call("json_encode", {Real(missing)});
        EXPECT_EQ(text.Kind(), VALUE_STRING);
        EXPECT_EQ(RValue_Text(&text.v), nullptr) << "a string without text, read as empty";
    }
}

// The text of a missing map held in a list or a map is written as the empty
// string: the ds writes' size check reads it as such.
TEST_F(JsonTest, TheTextOfAMissingMapIsWrittenByTheDsWritesAsEmpty)
{
    const Val none = Call("json_encode", {Real(-1)});
    const Val list = Real(NewList());
    Call("ds_list_add", {list, none});
    EXPECT_EQ(Text(Call("ds_list_write", {list})), "2F010000010000000100000000000000");
    const Val map = Real(NewMap());
    Call("ds_map_add", {map, Str("k"), none});
    EXPECT_EQ(Text(Call("ds_map_write", {map})), "930100000100000001000000010000006B0100000000000000");
}

TEST_F(JsonTest, EncodeFollowsMarksAndTurnsKeysIntoText)
{
    const double map = NewMap();
    const double list = NewList();
    Call("ds_list_add", {Real(list), Str("x"), Real(1.5)});
    // ds_map_add_list marks the entry as a list, so the encoder writes the contents instead of the
    // id. The key is the number 1 and becomes the text "1", since JSON keys are strings.
    Call("ds_map_add_list", {Real(map), Real(1), Real(list)});
    EXPECT_EQ(Text(Call("json_encode", {Real(map)})), "{ \"1\": [ \"x\", 1.5 ] }");
    // A map holding itself is null where the path repeats.
    Call("ds_map_add_map", {Real(map), Str("self"), Real(map)});
    const std::string text = Text(Call("json_encode", {Real(map)}));
    EXPECT_NE(text.find("\"self\": null"), std::string::npos) << text;
    CDS_Map* m = DsMap_Get(int32_t(map));
    Val self = Str("self");
    m->Delete(&self.v);  // the mark would destroy the map with itself
}

TEST_F(JsonTest, DecodeWrapsTextThatIsNotAnObject)
{
    // An array is valid JSON but not an object, so it is put into a new map under the key
    // "default". The kind carries the list mark as an extra bit, and the real holds the list's id.
    const double array = Number(Call("json_decode", {Str("[1,2]")}));
    Val nested = MapValue(array, "default");
    ASSERT_TRUE(nested.Kind() & DS_MARK_LIST);
    CDS_List* list = DsList_Get(int32_t(nested.v.real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->items[1].real, 2.0);

    // Text that is not JSON is kept unchanged under "default", blanks included. A number is turned
    // into text first, with two decimals: 1.5 becomes "1.50".
    const struct {
        Val argument;
        const char* expected;
    } cases[] = {
        {Str("hello"), "hello"},
        {Str(""), ""},
        {Str("  "), "  "},
        {Real(1.5), "1.50"},
    };
    for (const auto& c : cases) {
        const double map = Number(Call("json_decode", {c.argument}));
        EXPECT_EQ(Text(MapValue(map, "default")), c.expected);
    }
    const double marked = Number(Call("json_decode", {Str("\xEF\xBB\xBF {\"a\":\"b\"}")}));
    EXPECT_EQ(Text(MapValue(marked, "a")), "b") << "the byte order mark is skipped";
    EXPECT_EQ(output.Text(), "");
}

TEST_F(JsonTest, DecodeRetriesOnceAsAStringAndOtherwiseGivesMinusOne)
{
    // The text holds no quote: as a string it reads.
    const double retried = Number(Call("json_decode", {Str("{ oops }")}));
    EXPECT_EQ(Text(MapValue(retried, "default")), "{ oops }");
    // With a quote inside the string form fails as well.
    EXPECT_EQ(Number(Call("json_decode", {Str("{ \"a\" 1 }")})), -1.0);
    // json_decode reports a failure through its result alone; json_parse, tested below, raises an
    // error.
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(JsonTest, DecodeKeepsNullsAndNestsObjectsAsMarkedMaps)
{
    // A null directly in an object becomes a null pointer value, while one in an array becomes
    // undefined. The int64 form counts only when the whole string matches: "i" has an x after the
    // closing mark and stays text, and "big" is converted.
    const double map = Number(Call("json_decode",
                                   {Str("{\"n\":null,\"l\":[null,true],\"o\":{\"i\":\"@i64@10$i64$x\","
                                        "\"big\":\"@i64@1000000000000001$i64$\"}}")}));
    Val n = MapValue(map, "n");
    EXPECT_EQ(n.Kind(), VALUE_PTR);
    EXPECT_EQ(n.v.ptr, nullptr);
    Val l = MapValue(map, "l");
    CDS_List* list = DsList_Get(int32_t(l.v.real));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items[0].kind, VALUE_UNDEFINED);
    EXPECT_EQ(list->items[1].real, 1.0);
    Val o = MapValue(map, "o");
    ASSERT_TRUE(o.Kind() & DS_MARK_MAP);
    EXPECT_EQ(Text(MapValue(o.v.real, "i")), "@i64@10$i64$x");
    Val big = MapValue(o.v.real, "big");
    EXPECT_EQ(big.Kind(), VALUE_INT64);
    // 2 to the power of 60 plus 1 does not fit a double exactly, so this fails if the number ever
    // passes through a real.
    EXPECT_EQ(big.v.v64, (int64_t(1) << 60) + 1);
}

TEST_F(JsonTest, ObjectsOfManyKeysKeepEachKeyOnceWithItsLastValue)
{
    // Enough keys that a reader searching all earlier keys for each new one would be noticeably
    // slow.
    constexpr int kKeys = 20000;
    std::string text = "{";
    for (int i = 0; i < kKeys; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // Closes the object after the loop's last comma and repeats k5, so the size must stay 20000
    // while the value changes from 5 to "last".
    text += "\"k5\":\"last\"}";
    const Val map = Call("json_decode", {Str(text.c_str())});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), kKeys);
    EXPECT_EQ(Text(MapValue(Number(map), "k5")), "last");
    EXPECT_EQ(Number(MapValue(Number(map), "k19999")), 19999);
    const Val parsed = Call("json_parse", {Str(text.c_str())});
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(RValue_Text(VXObjectBase_FindMemberByName(parsed.v.obj, "k5")), "last");
    EXPECT_EQ(VXObjectBase_FindMemberByName(parsed.v.obj, "k19999")->real, 19999);
    // Into a map that holds one of the keys already, the map's value stays.
    const double held = NewMap();
    Call("ds_map_add", {Real(held), Str("k7"), Str("mine")});
    // With an existing map as the target the result is -1 even though the entries are added. The
    // map held k7 and gains the other 19999 keys, which makes 20000.
    EXPECT_EQ(DsMap_FromJsonText(text.c_str(), int32_t(held)), -1);
    EXPECT_EQ(Text(MapValue(held, "k7")), "mine");
    EXPECT_EQ(Number(Call("ds_map_size", {Real(held)})), kKeys);
}

TEST_F(JsonTest, AKeyRepeatedManyTimesDecodesAndParsesToOneEntryWithItsLastValue)
{
    // 5001 pairs with the same key must leave a single entry, and the last pair wins in both
    // readers.
    std::string text = "{";
    for (int i = 0; i < 5000; ++i)
        text += "\"k\":" + std::to_string(i) + ",";
    text += "\"k\":\"last\"}";
    const Val map = Call("json_decode", {Str(text.c_str())});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1);
    EXPECT_EQ(Text(MapValue(Number(map), "k")), "last");
    const Val parsed = Call("json_parse", {Str(text.c_str())});
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Text(Call("json_stringify", {parsed})), "{ \"k\": \"last\" }");
}

TEST_F(JsonTest, StringifyGivesEachKindItsJson)
{
    // An array with itself as its second element. The writer must stop where the path repeats,
    // which gives [ 1.0, null ].
    Val self = ArrayOf({Real(1)});
    Array_SetElement(&self.v, &self.v, nullptr, 1);
    Val strukt = NewStruct();
    // A method has no JSON form, so the member m is left out and x alone is written.
    Val method;
    RValue_NewMethodObject(&method.v);
    strukt.v.obj->AddRValue("m", &method.v, 0);
    strukt.v.obj->AddReal("x", 2, 0);
    Val nullPointer = Typed(VALUE_PTR, 0);
    // The int64 cases show both forms. 4294967296 and INT64_MIN are powers of two in size, which a
    // double holds exactly, and they are written as plain numbers. INT64_MAX and INT64_MIN + 1
    // would be rounded, so they are written as hex digits in a marked string. The struct that
    // appears twice in one array is written twice: sharing is not a cycle, and null is only for a
    // value inside itself.
    const struct {
        Val value;
        const char* expected;
    } cases[] = {
        {Int64(4294967296), "4294967296.0"},
        {Int64((int64_t(1) << 60) + 1), "\"@i64@1000000000000001$i64$\""},
        {Int64(-2147483648LL), "-2147483648.0"},
        {Int64(INT64_MIN), "-9223372036854775808.0"},
        {Int64(INT64_MAX), "\"@i64@7fffffffffffffff$i64$\""},
        {Int64(INT64_MIN + 1), "\"@i64@8000000000000001$i64$\""},
        {Real(-9223372036854775808.0), "-9223372036854775808.0"},
        {Real(-0.0), "-0.0"},
        {Real(std::nan("")), "\"nan\""},
        {Real(HUGE_VAL), "\"infinity\""},
        {Real(-HUGE_VAL), "\"-infinity\""},
        {Int32(-5), "-5"},
        {Bool(true), "true"},
        {Val(), "null"},
        {nullPointer, "null"},
        {self, "[ 1.0, null ]"},
        {strukt, "{ \"x\": 2.0 }"},
        {ArrayOf({strukt, strukt}), "[ { \"x\": 2.0 }, { \"x\": 2.0 } ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(Call("json_stringify", {c.value})), c.expected);
    // The array's reference to itself would keep it alive for good, so the element is overwritten.
    Array_SetElement(&self.v, &nullPointer.v, nullptr, 1);  // let the array go
}

// depth containers of one kind, each holding the next; the innermost holds 1.
Val ArrayChain(int32_t depth)
{
    // The chain is built from the inside out: a depth of 0 gives the bare 1, and a depth of 2
    // gives [[1]].
    Val chain = Real(1);
    for (int32_t i = 0; i < depth; ++i)
        chain = ArrayOf({chain});
    return chain;
}

Val StructChain(int32_t depth)
{
    // Same shape as ArrayChain, with each struct holding the next one in its member "next".
    Val chain = Real(1);
    for (int32_t i = 0; i < depth; ++i) {
        Val outer = NewStruct();
        outer.v.obj->AddRValue("next", &chain.v, 0);
        chain = outer;
    }
    return chain;
}

// Gives the id of the outermost map as a real, which is the form json_encode takes.
Val MapChain(int32_t depth)
{
    Val chain = Real(1);
    for (int32_t i = 0; i < depth; ++i) {
        const Val map = Real(Number(Call("ds_map_create")));
        // The innermost map holds the plain number 1. The maps around it need ds_map_add_map, as
        // without the mark an inner map would be written as its id and the text would not nest.
        Call(i == 0 ? "ds_map_add" : "ds_map_add_map", {map, Str("next"), chain});
        chain = map;
    }
    return chain;
}

// Text is written only as deep as the reader takes it back: 127 containers
// with a value in the innermost parse; one more level raises an error that
// names the builtin, and no text is made.
TEST_F(JsonTest, NestingStopsAtTheDepthTheReaderTakesBack)
{
    // Each row pairs a writer with the reader that must take its text back, and with the kind of
    // container that the writer walks.
    const struct {
        const char* writer;
        Val (*chain)(int32_t depth);
        const char* reader;
    } cases[] = {
        {"json_stringify", ArrayChain, "json_parse"},
        {"json_stringify", StructChain, "json_parse"},
        {"json_encode", MapChain, "json_decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.writer);
        // The round before ends with an expected error, which must not count against this one.
        errors.Clear();
        const Val text = Call(c.writer, {c.chain(127)});
        ASSERT_EQ(text.Kind(), VALUE_STRING);
        const Val back = Call(c.reader, {text});
        EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
        // The two readers fail differently, json_parse with undefined and json_decode with -1, so
        // both are ruled out for every row.
        EXPECT_NE(back.Kind(), VALUE_UNDEFINED);
        EXPECT_NE(Number(back), -1.0);

        // One level more than the limit. The value itself can be built; it is the writer that
        // refuses it.
        const Val refused = Call(c.writer, {c.chain(128)});
        EXPECT_EQ(errors.Last(), std::string(c.writer) + " :: the value nests deeper than 127 levels");
        EXPECT_EQ(RValue_Text(&refused.v), nullptr);
    }
}

TEST_F(JsonTest, ParseMakesScriptValuesAndReportsWhatItCannotRead)
{
    // The marked string is also converted when it is the whole text, not just inside a container.
    Val back = Call("json_parse", {Str("\"@i64@1000000000000001$i64$\"")});
    EXPECT_EQ(back.Kind(), VALUE_INT64);
    EXPECT_EQ(back.v.v64, (int64_t(1) << 60) + 1);
    // There is no boolean result here: true is read as the real 1.
    Val truth = Call("json_parse", {Str("true")});
    EXPECT_EQ(truth.Kind(), VALUE_REAL);
    EXPECT_EQ(truth.v.real, 1.0);
    Val object = Call("json_parse", {Str("{\"a\":[1,{\"b\":null}]}")});
    ASSERT_EQ(object.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(object.v.obj->className, "___struct___");
    // Writing the struct again shows what was read: the null inside is still null, and the 1 is
    // now a real, written as 1.0.
    EXPECT_EQ(Text(Call("json_stringify", {object})), "{ \"a\": [ 1.0, { \"b\": null } ] }");

    // A bare null, a leading byte order mark and a missing comma. json_decode skips the byte order
    // mark, but json_parse does not.
    const char* failures[] = {"null", "\xEF\xBB\xBF{}", "[1 2]"};
    for (const char* text : failures) {
        errors.Clear();
        EXPECT_TRUE(Call("json_parse", {Str(text)}).IsUndefined()) << text;
        EXPECT_EQ(errors.Last(), "JSON parse error") << text;
    }
    errors.Clear();
    // Unlike json_decode, which turns a number into text, json_parse insists on a string and has
    // an error text of its own for this.
    Call("json_parse", {Real(1)});
    EXPECT_EQ(errors.Last(), "json_parse : expects a string argument");
}

TEST_F(JsonTest, MapTextRoundTripsThroughTheSecureSaveHelpers)
{
    const double map = NewMap();
    Call("ds_map_add", {Real(map), Str("k"), Str("v")});
    // The helper allocates the text and the caller owns it; it is given back with
    // MemoryManager_Free at the end.
    char* text = nullptr;
    DsMap_ToJsonText(int32_t(map), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "{ \"k\": \"v\" }");
    // A target of -1 asks for a new map, and the result is its id.
    const int32_t copy = DsMap_FromJsonText(text, -1);
    EXPECT_EQ(Text(MapValue(copy, "k")), "v");
    // Filling an existing map returns -1 as well, so the result does not tell whether it worked.
    // The entries do: k stays "v" and new is added.
    EXPECT_EQ(DsMap_FromJsonText("{\"k\":\"w\",\"new\":1}", copy), -1);
    EXPECT_EQ(Text(MapValue(copy, "k")), "v") << "a key the map holds keeps its value";
    EXPECT_EQ(Number(MapValue(copy, "new")), 1.0);
    // Here -1 does mean failure: the text is cut off and there was no target map.
    EXPECT_EQ(DsMap_FromJsonText("{", -1), -1);
    MemoryManager_Free(text);
}

}  // namespace
