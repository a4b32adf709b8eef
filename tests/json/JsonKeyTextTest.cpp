// json_encode of a map whose struct key runs a "toString" that changes the
// map or what holds it: the text holds the entries the map still has when
// their turn comes, in the map's order, and nothing freed is read.
#include <string>
#include <vector>

#include "tests/json/JsonTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

using namespace jsontest;

class JsonKeyTextTest : public JsonTest {
protected:
    // The keys of the map in the order it yields them.
    std::vector<Val> Keys(double map)
    {
        std::vector<Val> keys;
        for (Val key = Call("ds_map_find_first", {map}); !key.IsUndefined(); key = Call("ds_map_find_next", {map, key}))
            keys.push_back(key);
        return keys;
    }

    // The text of a new map of these string keys with the values a has.
    std::string TextOf(const std::vector<Val>& keys, double a)
    {
        const double map = Number(Call("ds_map_create"));
        for (const Val& key : keys)
            Call("ds_map_add", {map, key, Call("ds_map_find_value", {a, key})});
        std::string text = Text(Call("json_encode", {map}));
        Call("ds_map_destroy", {map});
        return text;
    }

    bool IsKey(const Val& key, const Val& struct_) const { return key.v.obj == struct_.v.obj; }
};

TEST_F(JsonKeyTextTest, EntriesDeletedBeforeTheirTurnAreLeftOut)
{
    const double map = Number(Call("ds_map_create"));
    for (const char* key : {"a", "b", "c", "d", "e", "f"})
        Call("ds_map_add", {map, key, 1.0});
    std::vector<Val> deleted;
    const ConvertingStruct clearing("toString", [&] {
        for (const Val& key : Keys(map)) {
            if (Text(key) != "a")
                Call("ds_map_delete", {map, key});
        }
        return Val("s");
    });
    Call("ds_map_add", {map, clearing, 2.0});
    // Written: the keys before the struct; then "a" alone, when it comes after.
    std::vector<Val> before;
    bool passed = false;
    for (const Val& key : Keys(map)) {
        if (IsKey(key, clearing))
            passed = true;
        else if (!passed || Text(key) == "a")
            before.push_back(key);
    }
    const std::string expected = TextOf(before, map);
    EXPECT_EQ(Text(Call("json_encode", {map})), expected);
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1.0);
}

TEST_F(JsonKeyTextTest, AMapDestroyedByItsKeyEndsWithTheEntriesWrittenBefore)
{
    const double map = Number(Call("ds_map_create"));
    for (const char* key : {"a", "b", "c", "d"})
        Call("ds_map_add", {map, key, 1.0});
    const ConvertingStruct destroying("toString", [&] {
        Call("ds_map_destroy", {map});
        return Val("s");
    });
    Call("ds_map_add", {map, destroying, 2.0});
    std::vector<Val> before;
    for (const Val& key : Keys(map)) {
        if (IsKey(key, destroying))
            break;
        before.push_back(key);
    }
    const std::string expected = TextOf(before, map);
    EXPECT_EQ(Text(Call("json_encode", {map})), expected);
    EXPECT_EQ(Number(Call("ds_exists", {map, double(DS_KIND_MAP)})), 0.0);
}

TEST_F(JsonKeyTextTest, AListDestroyedWhileItsMapIsWrittenEndsBoth)
{
    const double outer = Number(Call("ds_map_create"));
    const double list = Number(Call("ds_list_create"));
    const double inner = Number(Call("ds_map_create"));
    const ConvertingStruct destroying("toString", [&] {
        Call("ds_list_destroy", {list});
        return Val("s");
    });
    Call("ds_map_add", {inner, destroying, 1.0});
    Call("ds_list_add", {list, inner});
    Call("ds_list_mark_as_map", {list, 0.0});
    Call("ds_list_add", {list, 5.0});
    Call("ds_map_add_list", {outer, "l", list});
    EXPECT_EQ(Text(Call("json_encode", {outer})), "{ \"l\": [ { } ] }");
    EXPECT_EQ(Number(Call("ds_exists", {list, double(DS_KIND_LIST)})), 0.0);
    EXPECT_EQ(Number(Call("ds_exists", {inner, double(DS_KIND_MAP)})), 0.0);
    EXPECT_EQ(Number(Call("ds_exists", {outer, double(DS_KIND_MAP)})), 1.0);
}

}  // namespace
