// Pointer words in ds texts, written byte by byte here rather than by the
// writer, and read by a process that has made element references of its
// own: a word from a text comes back as the pointer value it was and never
// names an element or a cell of this run, whichever reader reads it and
// however the text was edited. A game's array that such a reference names
// never changes.
#include <string>
#include <vector>

#include "Files/Code/Value/PointerValue.h"
#include "Files/Function/Math/Math_Rows.h"
#include "tests/support/DsHexText.h"
#include "tests/support/DsTestSupport.h"

namespace pointer_word_text_test {

using namespace dstest;

class PointerWordTextTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        int32_t id;
        if (!Function_Find("array_get", &id))
            Function_AddRows(g_MathArrayAccessRows);
        if (!Function_Find("ptr", &id))
            Function_AddRows(g_MathConvertRows);
        // b = [10, [20], 30] and q = array_get(b, 1, true), as the game makes them.
        b = ArrayOf({Real(10), ArrayOf({Real(20)}), Real(30)});
        q = Call("array_get", {b, Real(1), Bool(true)});
    }

    // The text read by the reader into a new structure of its kind, and the
    // value it holds where the text put the word.
    Val ReadBack(const char* kind, const std::string& text)
    {
        const std::string name(kind);
        if (name == "list") {
            const Val list = Real(NewList());
            Call("ds_list_read", {list, Str(text.c_str())});
            return Call("ds_list_find_value", {list, Real(0)});
        }
        if (name == "map") {
            const Val map = Real(NewMap());
            Call("ds_map_read", {map, Str(text.c_str())});
            return Call("ds_map_find_value", {map, Str("k")});
        }
        if (name == "grid") {
            const Val grid = Real(NewGrid(1, 1));
            Call("ds_grid_read", {grid, Str(text.c_str())});
            return Call("ds_grid_get", {grid, Real(0), Real(0)});
        }
        if (name == "stack") {
            const Val stack = Call("ds_stack_create");
            Call("ds_stack_read", {stack, Str(text.c_str())});
            return Call("ds_stack_pop", {stack});
        }
        if (name == "queue") {
            const Val queue = Call("ds_queue_create");
            Call("ds_queue_read", {queue, Str(text.c_str())});
            return Call("ds_queue_dequeue", {queue});
        }
        const Val priority = Call("ds_priority_create");
        Call("ds_priority_read", {priority, Str(text.c_str())});
        return Call("ds_priority_find_max", {priority});
    }

    // A text of the kind holding the pointer word as its one value (a
    // priority's value, whose priority is 1).
    static std::string TextHolding(const char* kind, uint64_t word)
    {
        const std::string name(kind);
        if (name == "list")
            return HexText().I32(303).I32(1).Pointer(word).text;
        if (name == "map")
            return HexText().I32(403).I32(1).I32(VALUE_STRING).Text("k").Pointer(word).text;
        if (name == "grid")
            return HexText().I32(603).I32(1).I32(1).Pointer(word).text;
        if (name == "stack")
            return HexText().I32(103).I32(1).Pointer(word).text;
        if (name == "queue")
            return HexText().I32(203).I32(1).I32(0).I32(1).Pointer(word).text;
        return HexText().I32(503).I32(1).I32(VALUE_REAL).F64(1).Pointer(word).text;
    }

    // b's elements, its inner array's shown in brackets.
    std::string ShowB() const
    {
        std::string shown;
        for (int32_t i = 0; i < b.v.arr->length; ++i) {
            const RValue* item = &b.v.arr->items[i];
            if (RValue_Kind(item) == VALUE_ARRAY)
                shown += "[" + std::to_string(int(item->arr->items[0].real)) + "] ";
            else
                shown += std::to_string(int(item->real)) + " ";
        }
        return shown;
    }

    Val b;
    Val q;
};

constexpr const char* kKinds[] = {"list", "map", "grid", "stack", "queue", "priority"};

// q's word in a text of every kind, and in a list text the writer made of a
// pointer value and then edited to hold it: the reader gives the word back,
// which is no array to array_set, and b keeps its element.
TEST_F(PointerWordTextTest, AnElementReferencesWordInATextNamesNothing)
{
    ASSERT_EQ(q.Kind(), VALUE_PTR);
    const auto word = uint64_t(q.v.v64);
    ASSERT_EQ(ShowB(), "10 [20] 30 ");

    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* kind : kKinds)
        texts.emplace_back(kind, TextHolding(kind, word));
    // Written by the writer from ptr(4096), then edited.
    const Val written = Real(NewList());
    Call("ds_list_add", {written, Typed(VALUE_PTR, 4096)});
    std::string edited = Text(Call("ds_list_write", {written}));
    // The word follows the version, the count and the kind.
    const std::string plain = HexText().Word(4096).text;
    ASSERT_EQ(edited.substr(24), plain);
    edited.replace(24, plain.size(), HexText().Word(word).text);
    texts.emplace_back("list", edited);

    for (const auto& [kind, text] : texts) {
        const Val v = ReadBack(kind.c_str(), text);
        ASSERT_EQ(v.Kind(), VALUE_PTR) << kind << " " << text;
        EXPECT_EQ(uint64_t(v.v.v64), word) << kind << " " << text;
        errors.Clear();
        Call("array_set", {v, Real(0), Real(777)});
        EXPECT_EQ(errors.Last(), "array_set :: argument 0 is not an array") << kind << " " << text;
        EXPECT_EQ(ShowB(), "10 [20] 30 ") << kind << " " << text;
    }
    // The reference itself still writes into b.
    Call("array_set", {q, Real(0), Real(777)});
    EXPECT_EQ(ShowB(), "10 [777] 30 ");
}

// A cell passed by reference is named by its address with the reference
// tag while the call lives: that word in a text names nothing either, nor
// does any other word with the tag, while every word stays the plain word it
// was: a texture's page number, -1 for no texture, an address.
TEST_F(PointerWordTextTest, EveryWordComesBackAsItselfAndNamesNothing)
{
    RValue* inner = &b.v.arr->items[1];
    const CellReference passed(inner);
    ASSERT_EQ(PointerValue_Cell(&passed.Value()), inner);
    const auto passedWord = uint64_t(passed.Value().v64);
    for (const uint64_t word :
         {passedWord, POINTER_REFERENCE_TAG, POINTER_REFERENCE_TAG | 5, uint64_t(0), uint64_t(3), uint64_t(4),
          uint64_t(5), uint64_t(6), uint64_t(4096), ~uint64_t(0), uint64_t(1) << 63 | 3}) {
        for (const char* kind : kKinds) {
            const Val v = ReadBack(kind, TextHolding(kind, word));
            ASSERT_EQ(v.Kind(), VALUE_PTR) << kind << " " << word;
            EXPECT_EQ(uint64_t(v.v.v64), word) << kind;
            EXPECT_EQ(PointerValue_Cell(&v.v), nullptr) << kind << " " << word;
            Call("array_set", {v, Real(0), Real(777)});
            EXPECT_EQ(ShowB(), "10 [20] 30 ") << kind << " " << word;
        }
    }
}

// The value a structure of the kind gives back after the writer's text of
// it, holding v, was read into a new one; for a map key, the value stored
// under the key found by v.
Val ThroughText(const std::string& kind, const Val& v)
{
    const Val found = Str("found");
    if (kind == "list" || kind == "map" || kind == "map key") {
        const bool list = kind == "list";
        const Val written = Call(list ? "ds_list_create" : "ds_map_create");
        if (list)
            Call("ds_list_add", {written, v});
        else if (kind == "map")
            Call("ds_map_add", {written, Str("k"), v});
        else
            Call("ds_map_add", {written, v, found});
        const Val text = Call(list ? "ds_list_write" : "ds_map_write", {written});
        const Val read = Call(list ? "ds_list_create" : "ds_map_create");
        Call(list ? "ds_list_read" : "ds_map_read", {read, text});
        if (list)
            return Call("ds_list_find_value", {read, Real(0)});
        return Call("ds_map_find_value", {read, kind == "map" ? Str("k") : v});
    }
    if (kind == "grid") {
        const Val written = Call("ds_grid_create", {Real(1), Real(1)});
        Call("ds_grid_set", {written, Real(0), Real(0), v});
        const Val read = Call("ds_grid_create", {Real(1), Real(1)});
        Call("ds_grid_read", {read, Call("ds_grid_write", {written})});
        return Call("ds_grid_get", {read, Real(0), Real(0)});
    }
    if (kind == "stack") {
        const Val written = Call("ds_stack_create");
        Call("ds_stack_push", {written, v});
        const Val read = Call("ds_stack_create");
        Call("ds_stack_read", {read, Call("ds_stack_write", {written})});
        return Call("ds_stack_pop", {read});
    }
    if (kind == "queue") {
        const Val written = Call("ds_queue_create");
        Call("ds_queue_enqueue", {written, v});
        const Val read = Call("ds_queue_create");
        Call("ds_queue_read", {read, Call("ds_queue_write", {written})});
        return Call("ds_queue_dequeue", {read});
    }
    const Val written = Call("ds_priority_create");
    Call("ds_priority_add", {written, v, Real(1)});
    const Val read = Call("ds_priority_create");
    Call("ds_priority_read", {read, Call("ds_priority_write", {written})});
    return Call("ds_priority_find_max", {read});
}

// Pointer values a game makes of numbers and texts at and above 2^62, where
// the engine's own references have their words, and of a live reference's
// word; and controls below. Each comes back from the text of every kind as
// the same pointer value, also as a map's key, and names nothing.
TEST_F(PointerWordTextTest, PointerValuesAGameMakesComeBackFromTheTextOfEveryKind)
{
    const int64_t high = int64_t(1) << 62;
    const struct {
        const char* name;
        Val v;
    } made[] = {
        {"ptr(2^62)", Call("ptr", {Int64(high)})},
        {"ptr(2^62 + 1)", Call("ptr", {Int64(high + 1)})},
        {"ptr(2^62 + 2^40)", Call("ptr", {Int64(high + (int64_t(1) << 40))})},
        {"ptr(2^63 - 1)", Call("ptr", {Int64(INT64_MAX)})},
        {"ptr(4.7e18)", Call("ptr", {Real(4.7e18)})},
        {"ptr(\"4000000000001000\")", Call("ptr", {Str("4000000000001000")})},
        {"ptr of a live reference's word", Call("ptr", {Call("int64", {q})})},
        {"ptr(-1)", Call("ptr", {Real(-1)})},
        {"ptr(0)", Call("ptr", {Real(0)})},
        {"ptr(4096)", Call("ptr", {Real(4096)})},
        {"the int64 2^62 + 1", Int64(high + 1)},
    };
    for (const auto& [name, v] : made) {
        for (const char* kind : {"list", "map", "map key", "grid", "stack", "queue", "priority"}) {
            const Val back = ThroughText(kind, v);
            if (std::string(kind) == "map key") {
                EXPECT_EQ(Text(back), "found") << name << " as a key";
                continue;
            }
            EXPECT_EQ(back.Kind(), v.Kind()) << name << " in a " << kind;
            EXPECT_EQ(back.v.v64, v.v.v64) << name << " in a " << kind;
            EXPECT_EQ(PointerValue_Cell(&back.v), nullptr) << name << " in a " << kind;
            Call("array_set", {back, Real(0), Real(777)});
            EXPECT_EQ(ShowB(), "10 [20] 30 ") << name << " in a " << kind;
        }
    }
}

// Keys of three words, two of them at and above 2^62: each keeps its entry
// under its own key.
TEST_F(PointerWordTextTest, AMapKeyedByPointerValuesKeepsEveryKeyThroughItsText)
{
    const Val keys[] = {Call("ptr", {Int64(int64_t(1) << 62)}), Call("ptr", {Int64((int64_t(1) << 62) + 8)}),
                        Call("ptr", {Real(4096)})};
    const Val written = Call("ds_map_create");
    for (int i = 0; i < 3; ++i)
        Call("ds_map_add", {written, keys[i], Real(i)});
    const Val read = Call("ds_map_create");
    Call("ds_map_read", {read, Call("ds_map_write", {written})});
    EXPECT_EQ(Number(Call("ds_map_size", {read})), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Number(Call("ds_map_find_value", {read, keys[i]})), i) << i;
}

// A game's own references, r to a = [1, 2, 3] and q to b, and what a game
// makes of them through a list's text: the int64 of the word, read back and
// made a pointer; the pointer of the word, read back; the reference itself,
// read back. None writes into a or b; q itself still writes into b, and r
// kept in a list writes into a.
TEST_F(PointerWordTextTest, NoReferenceComesBackFromATextToNameItsElement)
{
    const Val a = ArrayOf({Real(1), Real(2), Real(3)});
    const Val r = Call("array_get", {a, Real(0), Bool(true)});
    const auto showA = [&] {
        return std::to_string(RValue_Kind(&a.v.arr->items[0])) + " " +
            std::to_string(Array_GetLength(a.v.arr->items[0].arr));
    };
    const std::string aBefore = showA();
    for (const Val* reference : {&r, static_cast<const Val*>(&q)}) {
        const Val word = Call("int64", {*reference});
        const struct {
            const char* name;
            Val v;
        } made[] = {
            {"ptr of the int64 read back", Call("ptr", {ThroughText("list", word)})},
            {"the pointer read back", ThroughText("list", Call("ptr", {word}))},
            {"the reference read back", ThroughText("list", *reference)},
        };
        for (const auto& [name, v] : made) {
            ASSERT_EQ(RValue_Kind(&v.v), VALUE_PTR) << name;
            EXPECT_EQ(v.v.v64, reference->v.v64) << name;
            errors.Clear();
            Call("array_set", {v, Real(0), Real(701)});
            EXPECT_EQ(errors.Last(), "array_set :: argument 0 is not an array") << name;
            EXPECT_EQ(showA(), aBefore) << name;
            EXPECT_EQ(ShowB(), "10 [20] 30 ") << name;
        }
    }
    Call("array_set", {q, Real(0), Real(700)});
    EXPECT_EQ(ShowB(), "10 [700] 30 ");
    // Kept in a list, rather than written to text, r stays a reference.
    const Val list = Real(NewList());
    Call("ds_list_add", {list, r});
    Call("array_set", {Call("ds_list_find_value", {list, Real(0)}), Real(0), Real(702)});
    const RValue* first = &a.v.arr->items[0];
    ASSERT_EQ(RValue_Kind(first), VALUE_ARRAY);
    EXPECT_EQ(Array_GetItemPtr(first->arr, 0)->real, 702);
}

}  // namespace pointer_word_text_test
