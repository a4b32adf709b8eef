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

}  // namespace pointer_word_text_test
