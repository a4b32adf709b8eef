// Keys and values holding bytes that are no UTF-8 (overlong forms of '"',
// '\' and the other marks of JSON, surrogates, sequences cut short, bytes no
// sequence starts with), as a peer's name or a buffer gives them: every
// writer of JSON text copies them, and every reader keeps them as bytes, so
// what is written reads back whole and no byte ends a string early.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Function/File/File_Register.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "tests/support/BufferTestSupport.h"

namespace jsonforeignbytes {

using namespace buffertest;
using dstest::Call;
using dstest::Number;
using dstest::Real;
using dstest::Str;
using dstest::Text;
using dstest::Val;

const char* const kSequences[] = {
    "\xC0\xA2",  // '"' in two bytes
    "\xE0\x80\xA2",  // '"' in three
    "\xF0\x80\x80\xA2",  // '"' in four
    "\xC1\x9C",  // '\' in two
    "\xE0\x81\x9C",  // '\' in three
    "\xC0\xAF",  // '/'
    "\xC1\xBD",  // '}'
    "\xC0\xBA",  // ':'
    "\xC0\xAC",  // ','
    "\xC0\x80",  // NUL
    "\xED\xA0\x80",  // a surrogate
    "\xF4\x90\x80\x80",  // past U+10FFFF
    "\xF8\x88\x80\x80\xA2",
    "\xFF",
    "\x80\xA2",
    "\xC3",
    "\xE2\x82",
    "\xC3\xA9",  // é, well formed
    "\xF0\x9F\x98\x80",  // an emoji, well formed
};

// The sequence at the start, in the middle and at the end of a text.
std::vector<std::string> Placed(const std::string& sequence)
{
    return {sequence + "n", "a" + sequence + "n", "a" + sequence};
}

// With the file family, where the json builtins live, registered.
class JsonForeignBytesTest : public BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        int32_t id;
        if (!Function_Find("json_encode", &id))
            File_Init();
    }
};

// Each placing of the sequence as a key, holding a placing as its value; an
// entry after them; a nested list of the values and a nested map of the pairs.
struct Pairs {
    std::vector<std::string> keys;
    std::vector<std::string> values;
};

Pairs PairsOf(const std::string& sequence)
{
    Pairs pairs{Placed(sequence), Placed(sequence)};
    std::rotate(pairs.values.begin(), pairs.values.begin() + 1, pairs.values.end());
    pairs.values.push_back(sequence);
    pairs.keys.push_back(sequence);
    return pairs;
}

double MapHolding(const Pairs& pairs)
{
    const double map = Number(Call("ds_map_create"));
    const double list = Number(Call("ds_list_create"));
    const double inner = Number(Call("ds_map_create"));
    for (size_t i = 0; i < pairs.keys.size(); ++i) {
        const Val key = Str(pairs.keys[i].c_str());
        const Val value = Str(pairs.values[i].c_str());
        Call("ds_map_add", {Real(map), key, value});
        Call("ds_list_add", {Real(list), value});
        Call("ds_map_add", {Real(inner), key, value});
    }
    Call("ds_map_add", {Real(map), Str("after"), Str("tail")});
    Call("ds_map_add_list", {Real(map), Str("list"), Real(list)});
    Call("ds_map_add_map", {Real(map), Str("map"), Real(inner)});
    return map;
}

void ExpectHolding(double map, const Pairs& pairs)
{
    ASSERT_GE(map, 0);
    const size_t count = pairs.keys.size();
    EXPECT_EQ(Number(Call("ds_map_size", {Real(map)})), count + 3);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Real(map), Str("after")})), "tail");
    const Val list = Call("ds_map_find_value", {Real(map), Str("list")});
    const Val inner = Call("ds_map_find_value", {Real(map), Str("map")});
    EXPECT_EQ(Number(Call("ds_list_size", {list})), count);
    EXPECT_EQ(Number(Call("ds_map_size", {inner})), count);
    for (size_t i = 0; i < count; ++i) {
        const Val key = Str(pairs.keys[i].c_str());
        EXPECT_EQ(Text(Call("ds_map_find_value", {Real(map), key})), pairs.values[i]);
        EXPECT_EQ(Text(Call("ds_list_find_value", {list, Real(double(i))})), pairs.values[i]);
        EXPECT_EQ(Text(Call("ds_map_find_value", {inner, key})), pairs.values[i]);
    }
}

// The same as a struct, the values in an array too.
Val StructHolding(const Pairs& pairs)
{
    Val object = NewStruct();
    for (size_t i = 0; i < pairs.keys.size(); ++i) {
        Val value = Str(pairs.values[i].c_str());
        object.v.obj->AddRValue(pairs.keys[i].c_str(), &value.v, 0);
    }
    const std::vector<std::string>& v = pairs.values;
    Val array = dstest::ArrayOf({Str(v[0].c_str()), Str(v[1].c_str()), Str(v[2].c_str()), Str(v[3].c_str())});
    Val tail = Str("tail");
    object.v.obj->AddRValue("after", &tail.v, 0);
    object.v.obj->AddRValue("array", &array.v, 0);
    return object;
}

// Each sequence through json_decode, the reader of saved texts, a secure
// buffer, and json_stringify with json_parse; then all of them at once
// through a secure file (each save is synced to the disk).
TEST_F(JsonForeignBytesTest, BytesThatAreNoUtf8ReadBackWholeThroughEveryReader)
{
    StartWithListener();
    Pairs all;
    for (const char* sequence : kSequences) {
        SCOPED_TRACE(testing::PrintToString(std::string(sequence)));
        const Pairs pairs = PairsOf(sequence);
        all.keys.insert(all.keys.end(), pairs.keys.begin(), pairs.keys.end());
        all.values.insert(all.values.end(), pairs.values.begin(), pairs.values.end());
        const double map = MapHolding(pairs);
        const Val encoded = Call("json_encode", {Real(map)});
        ExpectHolding(Number(Call("json_decode", {encoded})), pairs);
        ExpectHolding(DsMap_FromJsonText(Text(encoded).c_str(), -1), pairs);

        const double buffer = NewBuffer();
        ASSERT_EQ(Number(Call("ds_map_secure_save_buffer", {Real(map), Real(buffer)})), 0);
        Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)});
        ExpectHolding(Number(Call("ds_map_secure_load_buffer", {Real(buffer)})), pairs);
        Call("buffer_delete", {Real(buffer)});

        const Val parsed = Call("json_parse", {Call("json_stringify", {StructHolding(pairs)})});
        ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
        const Val members = Call("json_decode", {Call("json_stringify", {parsed})});
        EXPECT_EQ(Number(Call("ds_map_size", {members})), pairs.keys.size() + 2) << "no member of its own";
        for (size_t i = 0; i < pairs.keys.size(); ++i) {
            EXPECT_STREQ(RValue_Text(VXObjectBase_FindMemberByName(parsed.v.obj, pairs.keys[i].c_str())),
                         pairs.values[i].c_str());
        }
        DS_FreeAll();
    }
    Call("ds_map_secure_save", {Real(MapHolding(all)), Str("secure.dat")});
    ExpectHolding(Number(Call("ds_map_secure_load", {Str("secure.dat")})), all);
    EXPECT_TRUE(errors.Messages().empty());
}

// The name a peer sends, made to close its own string and add a key of its
// own if any reader took the overlong quotes for quotes.
TEST_F(JsonForeignBytesTest, APeersNameWithOverlongQuotesStaysOneName)
{
    const std::string name = "Bob\xC0\xA2, \xC0\xA2"
                             "admin\xC0\xA2: true, \xC0\xA2z\xC0\xA2: \xC0\xA2";
    const double map = Number(Call("ds_map_create"));
    Call("ds_map_add", {Real(map), Str("name"), Str(name.c_str())});
    const double decoded = Number(Call("json_decode", {Call("json_encode", {Real(map)})}));
    EXPECT_EQ(Number(Call("ds_map_size", {Real(decoded)})), 1);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Real(decoded), Str("name")})), name);
    EXPECT_EQ(Number(Call("ds_map_exists", {Real(decoded), Str("admin")})), 0);

    Val player = NewStruct();
    Val text = Str(name.c_str());
    player.v.obj->AddRValue("name", &text.v, 0);
    const Val stringified = Call("json_stringify", {player});
    const Val parsed = Call("json_parse", {stringified});
    ASSERT_EQ(parsed.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Text(Call("json_stringify", {parsed})), Text(stringified)) << "no member of its own";
    EXPECT_EQ(RValue_Text(VXObjectBase_FindMemberByName(parsed.v.obj, "name")), name);
}

}  // namespace jsonforeignbytes
