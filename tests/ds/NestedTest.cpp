// Nested marks that form cycles, chains and diamonds: every structure is
// freed once (the sanitizer build checks), the one being cleared survives.
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

class NestedTest : public DsTest {
protected:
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

// A copy names the structures its source marks but does not own them: after
// the source is destroyed with its nested structure, a new structure takes
// the freed index, and destroying the copy leaves it alone.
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
            EXPECT_EQ(Call("ds_map_is_map", {copy, Str("k")}).v.real, 0.0);
            Call("ds_map_destroy", {source});
        } else {
            Call("ds_list_add", {source, inner});
            Call("ds_list_mark_as_list", {source, Real(0)});
            Call("ds_list_copy", {copy, source});
            EXPECT_EQ(Number(Call("ds_list_find_value", {copy, Real(0)})), Number(inner));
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
