// Nested marks that form cycles, chains and diamonds: every structure is
// freed once (the sanitizer build checks), the one being cleared survives.
#include <string>

#include "Files/Function/File/File_Register.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Json/Support_JsonConvert.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

class NestedTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        int32_t id;
        if (!Function_Find("json_encode", &id))
            File_Init();
    }

    bool Exists(const Val& index, int32_t kind) { return Number(Call("ds_exists", {index, Real(kind)})) == 1; }
};

TEST_F(NestedTest, AMapMarkedInsideItselfIsDestroyedOnce)
{
    const Val map = Real(NewMap());
    Call("ds_map_add_map", {map, Str("self"), map});
    Call("ds_map_clear", {map});
    EXPECT_TRUE(Exists(map, DS_KIND_MAP));
    Call("ds_map_add_map", {map, Str("self"), map});
    Call("ds_map_destroy", {map});
    EXPECT_FALSE(Exists(map, DS_KIND_MAP));
}

TEST_F(NestedTest, TwoStructuresMarkedInsideEachOther)
{
    const Val a = Real(NewMap());
    const Val b = Real(NewMap());
    Call("ds_map_add_map", {a, Str("b"), b});
    Call("ds_map_add_map", {b, Str("a"), a});
    Call("ds_map_clear", {a});
    EXPECT_TRUE(Exists(a, DS_KIND_MAP));
    EXPECT_FALSE(Exists(b, DS_KIND_MAP));

    const Val list = Real(NewList());
    const Val map = Real(NewMap());
    Call("ds_list_add", {list, map});
    Call("ds_list_mark_as_map", {list, Real(0)});
    Call("ds_map_add_list", {map, Str("back"), list});
    Call("ds_list_destroy", {list});
    EXPECT_FALSE(Exists(list, DS_KIND_LIST));
    EXPECT_FALSE(Exists(map, DS_KIND_MAP));
}

TEST_F(NestedTest, AStructureMarkedTwiceIsDestroyedOnce)
{
    const Val list = Real(NewList());
    const Val inner = Real(NewList());
    Call("ds_list_add", {list, inner, inner});
    Call("ds_list_mark_as_list", {list, Real(0)});
    Call("ds_list_mark_as_list", {list, Real(1)});
    Call("ds_list_destroy", {list});
    EXPECT_FALSE(Exists(inner, DS_KIND_LIST));
    // The freed index is handed out again, and the next destroy leaves the new list alone.
    EXPECT_EQ(NewList(), 0);
}

TEST_F(NestedTest, ADeepChainIsDestroyedWithoutRecursion)
{
    constexpr int kDepth = 30000;
    const Val first = Real(NewList());
    Val previous = first;
    for (int i = 1; i < kDepth; ++i) {
        const Val next = Real(NewList());
        Call("ds_list_add", {previous, next});
        Call("ds_list_mark_as_list", {previous, Real(0)});
        previous = next;
    }
    Call("ds_list_destroy", {first});
    int32_t last;
    int32_t count;
    EXPECT_EQ(DS_ListUsage(&last, &count), 0);
}

// A copy keeps the marks of what its source marks but does not own it: it
// reads as a nested map or list, and after the source is destroyed with its
// nested structure, a new structure takes the freed index and destroying the
// copy leaves it alone.
TEST_F(NestedTest, ACopyNamesWhatItsSourceOwnsWithoutOwningIt)
{
    for (const bool maps : {true, false}) {
        const Val inner = Real(maps ? NewMap() : NewList());
        const Val source = Real(maps ? NewMap() : NewList());
        const Val copy = Real(maps ? NewMap() : NewList());
        if (maps) {
            Call("ds_map_add_map", {source, Str("k"), inner});
            Call("ds_map_copy", {copy, source});
            EXPECT_EQ(Number(Call("ds_map_find_value", {copy, Str("k")})), Number(inner));
            EXPECT_EQ(Call("ds_map_is_map", {copy, Str("k")}).v.real, 1.0);
            Call("ds_map_destroy", {source});
        } else {
            Call("ds_list_add", {source, inner});
            Call("ds_list_mark_as_list", {source, Real(0)});
            Call("ds_list_copy", {copy, source});
            EXPECT_EQ(Number(Call("ds_list_find_value", {copy, Real(0)})), Number(inner));
            EXPECT_EQ(Call("ds_list_is_list", {copy, Real(0)}).v.real, 1.0);
            Call("ds_list_destroy", {source});
        }
        const int32_t kind = maps ? DS_KIND_MAP : DS_KIND_LIST;
        EXPECT_FALSE(Exists(inner, kind));
        const Val unrelated = Real(maps ? NewMap() : NewList());
        EXPECT_EQ(Number(unrelated), Number(inner));
        Call(maps ? "ds_map_destroy" : "ds_list_destroy", {copy});
        EXPECT_TRUE(Exists(unrelated, kind)) << maps;
        DS_FreeAll();
    }
}

// A save system's path: a state map holding a nested map and list (a list
// holding a marked map within), copied, then encoded; the copy encodes as its
// source does, reads its nested values as marked, survives its source's
// clear of nothing, and a copy of the copy too.
TEST_F(NestedTest, ACopiedStateMapEncodesAsItsSource)
{
    const Val state = Real(NewMap());
    const Val player = Real(NewMap());
    Call("ds_map_add", {player, Str("hp"), Real(7)});
    const Val items = Real(NewList());
    const Val item = Real(NewMap());
    Call("ds_map_add", {item, Str("name"), Str("key")});
    Call("ds_list_add", {items, item});
    Call("ds_list_mark_as_map", {items, Real(0)});
    Call("ds_map_add_map", {state, Str("player"), player});
    Call("ds_map_add_list", {state, Str("items"), items});
    const std::string encoded = Text(Call("json_encode", {state}));
    EXPECT_NE(encoded.find("\"hp\""), std::string::npos) << encoded;

    const Val copy = Real(NewMap());
    Call("ds_map_copy", {copy, state});
    EXPECT_EQ(Text(Call("json_encode", {copy})), encoded);
    EXPECT_EQ(Call("ds_map_is_map", {copy, Str("player")}).v.real, 1.0);
    EXPECT_EQ(Call("ds_map_is_list", {copy, Str("items")}).v.real, 1.0);
    const Val again = Real(NewMap());
    Call("ds_map_copy", {again, copy});
    EXPECT_EQ(Text(Call("json_encode", {again})), encoded);

    const Val listCopy = Real(NewList());
    Call("ds_list_copy", {listCopy, items});
    EXPECT_EQ(Call("ds_list_is_map", {listCopy, Real(0)}).v.real, 1.0);
    EXPECT_EQ(Text(Call("json_encode", {Call("ds_list_find_value", {listCopy, Real(0)})})),
              Text(Call("json_encode", {item})));

    // Destroying and clearing the copies leaves the nested structures to the state map.
    Call("ds_map_destroy", {copy});
    Call("ds_map_clear", {again});
    Call("ds_list_destroy", {listCopy});
    EXPECT_TRUE(Exists(player, DS_KIND_MAP));
    EXPECT_TRUE(Exists(items, DS_KIND_LIST));
    EXPECT_TRUE(Exists(item, DS_KIND_MAP));
    EXPECT_EQ(Text(Call("json_encode", {state})), encoded);
    // The source still owns them.
    Call("ds_map_destroy", {state});
    EXPECT_FALSE(Exists(player, DS_KIND_MAP));
    EXPECT_FALSE(Exists(items, DS_KIND_LIST));
    EXPECT_FALSE(Exists(item, DS_KIND_MAP));
}

// Marking a copied item asks the list to own the structure: its destroy then
// takes the structure with it.
TEST_F(NestedTest, MarkingACopiedItemOwnsIt)
{
    const Val inner = Real(NewMap());
    const Val source = Real(NewList());
    Call("ds_list_add", {source, inner});
    Call("ds_list_mark_as_map", {source, Real(0)});
    const Val copy = Real(NewList());
    Call("ds_list_copy", {copy, source});
    Call("ds_list_delete", {source, Real(0)});
    Call("ds_list_mark_as_map", {copy, Real(0)});
    Call("ds_list_destroy", {copy});
    EXPECT_FALSE(Exists(inner, DS_KIND_MAP));
}

// The undo pattern, as a map and as a list: a backup copied from the state,
// the state copied back from it and the backup destroyed, before or after
// the state. The restored state owns its nested map and list again: they
// live while it does, and its destroy takes them, so 1,000 levels leave
// nothing alive and the sanitizer sees nothing freed twice.
TEST_F(NestedTest, AStateRestoredFromItsBackupOwnsItsNestedStructuresAgain)
{
    for (const bool maps : {true, false}) {
        const char* copy = maps ? "ds_map_copy" : "ds_list_copy";
        const char* destroy = maps ? "ds_map_destroy" : "ds_list_destroy";
        for (const bool backupFirst : {true, false}) {
            for (int32_t level = 0; level < 1000; ++level) {
                const Val state = Real(maps ? NewMap() : NewList());
                const Val inner = Real(NewMap());
                const Val items = Real(NewList());
                const Val item = Real(NewMap());
                Call("ds_list_add", {items, item});
                Call("ds_list_mark_as_map", {items, Real(0)});
                if (maps) {
                    Call("ds_map_add_map", {state, Str("inner"), inner});
                    Call("ds_map_add_list", {state, Str("items"), items});
                } else {
                    Call("ds_list_add", {state, inner, items});
                    Call("ds_list_mark_as_map", {state, Real(0)});
                    Call("ds_list_mark_as_list", {state, Real(1)});
                }
                const Val backup = Real(maps ? NewMap() : NewList());
                Call(copy, {backup, state});
                Call(copy, {state, backup});
                if (backupFirst) {
                    Call(destroy, {backup});
                    ASSERT_TRUE(Exists(inner, DS_KIND_MAP) && Exists(items, DS_KIND_LIST)) << maps << " " << level;
                    if (maps) {
                        EXPECT_EQ(Call("ds_map_is_map", {state, Str("inner")}).v.real, 1.0);
                        EXPECT_EQ(Number(Call("ds_map_find_value", {state, Str("inner")})), Number(inner));
                    } else {
                        EXPECT_EQ(Call("ds_list_is_list", {state, Real(1)}).v.real, 1.0);
                    }
                    Call(destroy, {state});
                } else {
                    Call(destroy, {state});
                    Call(destroy, {backup});
                }
                ASSERT_FALSE(Exists(inner, DS_KIND_MAP) || Exists(items, DS_KIND_LIST) || Exists(item, DS_KIND_MAP))
                    << maps << " " << backupFirst << " " << level;
            }
            int32_t last;
            int32_t count;
            EXPECT_EQ(DS_MapUsage(&last, &count), 0) << maps << " " << backupFirst;
            EXPECT_EQ(DS_ListUsage(&last, &count), 0) << maps << " " << backupFirst;
        }
    }
}

// A backup restored twice, a copy of the backup restored from, and a state
// cleared in between: the nested structures stay with the state until its
// clear, and every destroy after takes nothing twice.
TEST_F(NestedTest, RestoresInAnyOrderDestroyEachStructureOnce)
{
    const Val state = Real(NewMap());
    const Val inner = Real(NewMap());
    Call("ds_map_add_map", {state, Str("inner"), inner});
    const Val backup = Real(NewMap());
    Call("ds_map_copy", {backup, state});
    const Val second = Real(NewMap());
    Call("ds_map_copy", {second, backup});
    Call("ds_map_copy", {state, second});
    Call("ds_map_copy", {state, backup});
    Call("ds_map_destroy", {second});
    EXPECT_TRUE(Exists(inner, DS_KIND_MAP));
    Call("ds_map_clear", {state});
    EXPECT_FALSE(Exists(inner, DS_KIND_MAP));
    // The slot taken again: neither the backup nor a restore from it owns the newcomer.
    const Val newcomer = Real(NewMap());
    EXPECT_EQ(Number(newcomer), Number(inner));
    Call("ds_map_copy", {state, backup});
    Call("ds_map_destroy", {backup});
    Call("ds_map_destroy", {state});
    EXPECT_TRUE(Exists(newcomer, DS_KIND_MAP));
}

// Every way a mark is set gives the holder what it names: what json_decode
// and the reader of saved texts nest, ds_map_replace_map and _list, and the
// extension services. A copy destroyed first leaves all of it; the holder's
// destroy then takes all of it.
TEST_F(NestedTest, EveryWayOfMarkingGivesTheHolderTheStructure)
{
    static const char* const text = "{\"a\": {\"b\": [1, {\"c\": [2]}]}, \"d\": [[3]]}";
    Val (*const makers[])() = {
        [] { return Val(Call("json_decode", {Str(text)})); },
        [] {
            const Val map = Real(NewMap());
            DsMap_FromJsonText(text, int32_t(Number(map)));
            return map;
        },
        [] {
            const Val map = Real(NewMap());
            Call("ds_map_add", {map, Str("m"), Real(0)});
            Call("ds_map_add", {map, Str("l"), Real(0)});
            Call("ds_map_replace_map", {map, Str("m"), Real(NewMap())});
            Call("ds_map_replace_list", {map, Str("l"), Real(NewList())});
            const int32_t list = int32_t(NewList());
            DsMap_AddList(int32_t(Number(map)), "x", list);
            DsList_AddMap(list, int32_t(NewMap()));
            return map;
        },
    };
    int32_t last;
    int32_t count;
    for (auto make : makers) {
        const Val map = make();
        const int32_t maps = DS_MapUsage(&last, &count);
        const int32_t lists = DS_ListUsage(&last, &count);
        ASSERT_GT(maps + lists, 2);
        const Val copy = Real(NewMap());
        Call("ds_map_copy", {copy, map});
        Call("ds_map_destroy", {copy});
        EXPECT_EQ(DS_MapUsage(&last, &count), maps);
        EXPECT_EQ(DS_ListUsage(&last, &count), lists);
        Call("ds_map_destroy", {map});
        EXPECT_EQ(DS_MapUsage(&last, &count), 0);
        EXPECT_EQ(DS_ListUsage(&last, &count), 0);
    }
}

TEST_F(NestedTest, FreeAllCopesWithCycles)
{
    const Val a = Real(NewList());
    const Val b = Real(NewList());
    Call("ds_list_add", {a, b});
    Call("ds_list_add", {b, a});
    Call("ds_list_mark_as_list", {a, Real(0)});
    Call("ds_list_mark_as_list", {b, Real(0)});
    DS_FreeAll();
    EXPECT_FALSE(Exists(a, DS_KIND_LIST));
    EXPECT_FALSE(Exists(b, DS_KIND_LIST));
}

}  // namespace
