/*
 * Calls the array builtins by name through the runtime's table and checks three things: the value
 * returned, the printed form of the arrays and the last error reported. Two struct objects act as
 * owners of arrays, and the global current self decides which one is running. This matters because
 * a write by another owner may copy a shared array, while most builtins here change the array in
 * place. Native comparator functions wrapped as methods drive the sort tests, including ones that
 * answer at random, throw or alter the array during the sort.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "Files/Base/Random.h"
#include "Files/Code/Value/Array_Sort.h"
#include "Files/Code/Value/Method.h"
#include "tests/support/BuiltinsTestSupport.h"

namespace {

// Gives every test two owners, with P running at the start. Arrays made by array_create then
// belong to P unless the test switches.
class ArrayBuiltinsTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        P = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        Q = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        g_pCurrentSelf = P;
    }

    // An array made while `owner` runs.
    static Val OwnedArray(VXObjectBase* owner, std::initializer_list<Val> elements)
    {
        // array_create takes the owner from this global, so it is switched for the call and put
        // back at the end. The writes name the same owner, so they count as the owner's own and
        // not as a stranger's.
        VXObjectBase* saved = g_pCurrentSelf;
        g_pCurrentSelf = owner;
        Val array = Call("array_create", {Real(0)});
        int32_t i = 0;
        for (const Val& element : elements)
            RValue_SetIndexed(&array.v, &element.v, owner, i++);
        g_pCurrentSelf = saved;
        return array;
    }

    VXObjectBase* P = nullptr;
    VXObjectBase* Q = nullptr;
};

TEST_F(ArrayBuiltinsTest, CreateMeasureAndRead)
{
    EXPECT_EQ(Show(Call("array_create", {Real(3)})), "[ 0,0,0 ]");
    EXPECT_EQ(Show(Call("array_create", {Real(0)})), "[  ]");
    // A negative size and a missing one both give an empty array without an error.
    EXPECT_EQ(Show(Call("array_create", {Real(-1)})), "[  ]");
    EXPECT_EQ(Show(Call("array_create", {})), "[  ]");
    EXPECT_EQ(Call("array_create", {Real(2)}).v.arr->owner, P);
    Val shared = ArrayOf({Real(1)});
    // The fill value is stored and not cloned: all three items point at one array, so a change
    // through one shows in the others.
    const Val three = Call("array_create", {Real(3), shared});
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(three.v.arr->items[i].arr, shared.v.arr);
    // The ninth-valued third argument is ignored.
    EXPECT_EQ(Show(Call("array_create", {Real(2), Str("s"), Real(9)})), "[ \"s\",\"s\" ]");

    const Val nested = ArrayOf({ArrayOf({Real(1), Real(2)}), Real(5), ArrayOf({})});
    EXPECT_EQ(Number(Call("array_length", {nested})), 3);
    EXPECT_EQ(Number(Call("array_length_1d", {nested})), 3);
    // A number has no length, so the answer is undefined, while array_height_2d answers 0 for the
    // same input.
    EXPECT_EQ(Call("array_length", {Real(3)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Number(Call("array_height_2d", {nested})), 3);
    EXPECT_EQ(Number(Call("array_height_2d", {Real(3)})), 0);
    // Row 0 is [ 1,2 ] and gives 2. Row 1 is a number, row 2 is empty, and rows 3 and -1 do not
    // exist, so they give 0 without an error.
    const double lengths2D[] = {2, 0, 0, 0, 0};
    const double rows[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Number(Call("array_length_2d", {nested, Real(rows[i])})), lengths2D[i]) << rows[i];

    EXPECT_EQ(Show(Call("array_get", {nested, Real(0)})), "[ 1,2 ]");
    EXPECT_EQ(Number(Call("array_get", {nested, Real(1)})), 5);
    EXPECT_TRUE(m_errors.Messages().empty());
    Call("array_get", {nested, Real(3)});
    EXPECT_EQ(m_errors.Last(), "array_get :: Index [3] out of range [3]");
    // The smallest 32 bit integer is written as a subtraction because 2147483648 does not fit an
    // int as a literal.
    Call("array_get", {nested, Real(-2147483647 - 1)});
    EXPECT_EQ(m_errors.Last(), "array_get :: Index [-2147483648] out of range [3]");
    Call("array_get", {Real(1), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_get :: argument 0 is not an array 0(00000000)");
    // A value of array kind with a zero payload is reported with the argument count message,
    // although two arguments were given.
    Call("array_get", {Typed(VALUE_ARRAY, 0), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_get :: takes 2 arguments");
}

TEST_F(ArrayBuiltinsTest, GetForWriteGivesACellReferenceAndMakesItAnArray)
{
    Val array = ArrayOf({Real(1), Real(2)});
    // The third argument asks for a cell to write into. The element's number 2 is replaced by an
    // empty array and a pointer to the cell is returned, so nested writes can go on through it.
    // The outer length does not change.
    const Val cell = Call("array_get", {array, Real(1), Bool(true)});
    ASSERT_EQ(cell.Kind(), VALUE_PTR);
    EXPECT_EQ(array.v.arr->items[1].kind, VALUE_ARRAY);
    EXPECT_EQ(array.v.arr->length, 2);
    Call("array_set", {cell, Real(0), Str("x")});
    EXPECT_EQ(Show(array), "[ 1,[ \"x\" ] ]");
}

TEST_F(ArrayBuiltinsTest, SetFormsGrowReportAndReturn)
{
    Val array = ArrayOf({Real(1)});
    // Writing past the end grows the array and fills the gap with 0: index 3 on length 1 adds two
    // zeros before "x".
    EXPECT_EQ(Call("array_set", {array, Real(3), Str("x")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Show(array), "[ 1,0,0,\"x\" ]");
    // The pre form returns the value just written and the post form the one it replaced, here the
    // 0 at index 1.
    EXPECT_EQ(Text(Call("array_set_pre", {array, Real(0), Str("p")})), "p");
    EXPECT_EQ(Number(Call("array_set_post", {array, Real(1), Real(8)})), 0);
    EXPECT_EQ(Show(array), "[ \"p\",8,0,\"x\" ]");
    EXPECT_TRUE(m_errors.Messages().empty());

    Call("array_set", {array, Real(-1), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_set :: variable Index [-1] out of range [4]");
    EXPECT_EQ(Call("array_set_pre", {array, Real(-2), Real(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Last(), "array_set_pre :: variable Index [-2] out of range [4]");
    // The post form has to return an old value, so index 4 of a 4 element array is refused, where
    // array_set would grow the array.
    Call("array_set_post", {array, Real(4), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_set_post :: variable Index [4] out of range [4]");
    // None of the refused writes may have changed the array.
    EXPECT_EQ(Show(array), "[ \"p\",8,0,\"x\" ]");

    Call("array_set", {array, Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_set :: takes 3 arguments");
    Call("array_set", {Real(2), Real(0), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_set :: argument 0 is not an array");
    Call("array_set_pre", {Real(2), Real(0), Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_set_pre :: argument 0 is not an array");
    Call("array_set_post", {Real(2), Real(0), Real(0)});
    EXPECT_EQ(m_errors.Last(), "trying to index a variable which is not an array");
}

TEST_F(ArrayBuiltinsTest, TwoDimensionalFormsThroughAReference)
{
    Val grid = OwnedArray(P, {ArrayOf({Real(1), Real(2)})});
    // A reference stands for the variable and not for its value, so the builtins can change the
    // grid in place.
    const Ref ref(grid);
    EXPECT_EQ(Number(Call("array_get_2D", {ref, Real(0), Real(1)})), 2);
    // Missing rows are made on the way: row 1 is filled with 0, row 2 becomes an array, and its
    // column 0 is padded with 0 before "b" goes to column 1.
    Call("array_set_2D", {ref, Real(2), Real(1), Str("b")});
    EXPECT_EQ(Show(grid), "[ [ 1,2 ],0,[ 0,\"b\" ] ]");
    EXPECT_EQ(Text(Call("array_set_2D_pre", {ref, Real(0), Real(0), Str("p")})), "p");
    EXPECT_EQ(Text(Call("array_set_2D_post", {ref, Real(2), Real(1), Real(7)})), "b");
    EXPECT_EQ(Show(grid), "[ [ \"p\",2 ],0,[ 0,7 ] ]");
    EXPECT_TRUE(m_errors.Messages().empty());

    // The texts are compared exactly, including the spelling of the builtin's name, which differs
    // between 2D and 2d from one message to another.
    const struct {
        const char* builtin;
        std::vector<Val> args;
        const char* message;
    } failures[] = {
        {"array_get_2D", {grid, Real(1), Real(0)}, "array_get_2D :: first referenced entry is not an array"},
        {"array_get_2D", {grid, Real(0), Real(5)}, "array_get_2d :: variable Index [5] out of range [2]"},
        {"array_get_2D", {grid, Real(0)}, "array_get_2D :: takes 3 arguments"},
        {"array_get_2D", {Real(1), Real(0), Real(0)}, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D", {grid, Real(0), Real(-1), Real(0)}, "array_set_2d :: variable Index [-1] out of range [2]"},
        {"array_set_2D", {Real(1), Real(0), Real(0)}, "array_set_2d :: takes 4 arguments"},
        {"array_set_2D", {Real(1), Real(0), Real(0), Real(0)}, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D", {grid, Real(-1), Real(0), Real(0)}, "array_set_2D :: first referenced entry is not an array"},
        {"array_set_2D_pre", {grid, Real(0), Real(0)}, "array_set_2d_pre :: takes 4 arguments"},
        {"array_set_2D_pre",
         {grid, Real(0), Real(-3), Real(0)},
         "array_set_2d_pre :: variable Index [-3] out of range [2]"},
        {"array_set_2D_post", {Str("s"), Real(0), Real(0), Real(0)}, "array_set_2d_post :: argument 0 is not an array"},
    };
    for (const auto& f : failures) {
        Call(f.builtin, f.args);
        EXPECT_EQ(m_errors.Last(), f.message) << f.builtin;
    }
}

TEST_F(ArrayBuiltinsTest, InPlaceBuiltinsChangeASharedArrayWhoeverRuns)
{
    // P made the array; Q runs. A write by Q through the runtime copies it,
    // but array_push and array_insert change the array passed.
    Val a = OwnedArray(P, {Real(1), Real(2)});
    // Copying the value shares the array object, which the pointer comparison below confirms after
    // the pushes.
    Val b = a;
    g_pCurrentSelf = Q;
    Call("array_push", {a, Real(3), Real(4)});
    Call("array_insert", {a, Real(0), Str("x")});
    EXPECT_EQ(a.v.arr, b.v.arr);
    EXPECT_EQ(Show(b), "[ \"x\",1,2,3,4 ]");
    EXPECT_EQ(g_pCurrentSelf, Q);

    const Val nine = Real(9);
    // Q does not own the array, so this write gives b its own copy and a keeps the "x".
    RValue_SetIndexed(&b.v, &nine.v, Q, 0);
    EXPECT_NE(a.v.arr, b.v.arr);
    EXPECT_EQ(Show(a), "[ \"x\",1,2,3,4 ]");
    EXPECT_EQ(Show(b), "[ 9,1,2,3,4 ]");

    // array_set writes the array object itself, shared or not.
    Val c = a;
    Call("array_set", {c, Real(1), Real(-1)});
    EXPECT_EQ(Show(a), "[ \"x\",-1,2,3,4 ]");

    // A two-dimensional write through a reference by Q keeps P's array.
    const Ref ref(a);
    // Element 2 was a number and becomes the row [ 5 ]. c still shares the array, so it shows the
    // change too.
    Call("array_set_2D", {ref, Real(2), Real(0), Real(5)});
    EXPECT_EQ(a.v.arr, c.v.arr);
    EXPECT_EQ(Show(c), "[ \"x\",-1,[ 5 ],3,4 ]");
}

TEST_F(ArrayBuiltinsTest, SetOwnerNamesTheRunningOwner)
{
    // The owner is passed as its address in a 64 bit integer.
    Call("@@array_set_owner@@", {Int64(reinterpret_cast<intptr_t>(Q))});
    EXPECT_EQ(g_pCurrentSelf, Q);
    EXPECT_EQ(Call("array_create", {Real(1)}).v.arr->owner, Q);
}

TEST_F(ArrayBuiltinsTest, EqualsComparesDeeplyWithTheEpsilon)
{
    const Val a = ArrayOf({Real(1), ArrayOf({Real(2), Real(3)})});
    // A difference of 0.000001 falls within the default epsilon, and 0.1 in the next call does
    // not. Nested arrays are compared by content.
    EXPECT_EQ(Call("array_equals", {a, ArrayOf({Real(1.000001), ArrayOf({Real(2), Real(3)})})}).v.real, 1.0);
    EXPECT_EQ(Call("array_equals", {a, ArrayOf({Real(1.1), ArrayOf({Real(2), Real(3)})})}).v.real, 0.0);
    // The result has boolean kind but keeps its value in the real field, which is why the checks
    // read v.real.
    EXPECT_EQ(Call("array_equals", {a, ArrayOf({Real(1)})}).Kind(), VALUE_BOOL);
    EXPECT_EQ(Call("array_equals", {a, ArrayOf({Real(1)})}).v.real, 0.0);
    EXPECT_EQ(Call("array_equals", {ArrayOf({Str("a")}), ArrayOf({Str("a")})}).v.real, 1.0);
    EXPECT_EQ(Call("array_equals", {ArrayOf({Str("a")}), ArrayOf({ArrayOf({})})}).v.real, 0.0);
    // The tolerance is read at the time of the call: 1.4 and 1 differ by 0.4, which now counts as
    // equal.
    g_MathEpsilon = 0.5;
    EXPECT_EQ(Call("array_equals", {a, ArrayOf({Real(1.4), ArrayOf({Real(2), Real(3)})})}).v.real, 1.0);
    EXPECT_TRUE(m_errors.Messages().empty());

    // Arrays holding themselves compare without end: equal where the cycle closes.
    Val x = ArrayOf({Real(1)});
    // Puts the array into itself as element 1, so following the elements would never come to an
    // end.
    Array_SetElement(&x.v, &x.v, nullptr, 1);
    Val y = ArrayOf({Real(1)});
    Array_SetElement(&y.v, &y.v, nullptr, 1);
    EXPECT_EQ(Call("array_equals", {x, y}).v.real, 1.0);
    EXPECT_EQ(Call("array_equals", {x, x}).v.real, 1.0);

    Call("array_equals", {a, Real(1)});
    EXPECT_EQ(m_errors.Last(), "array_equals :: argument 1 is not an array");
    Call("array_equals", {Real(1), a});
    EXPECT_EQ(m_errors.Last(), "array_equals :: argument 0 is not an array");
    Call("array_equals", {a});
    EXPECT_EQ(m_errors.Last(), "array_equals :: takes 2 arguments");
}

Val Numbers(std::initializer_list<double> values)
{
    Val a = ArrayOf({});
    int32_t i = 0;
    for (double d : values) {
        // The index equals the current length, so each write appends one element.
        const Val v = Real(d);
        Array_SetElement(&a.v, &v.v, nullptr, i++);
    }
    return a;
}

TEST_F(ArrayBuiltinsTest, CopyRunsFromTheLastElementToTheFirst)
{
    // Copies within one array, where the order shows. For {0, 2, 3}, item 2 takes 4 and item 1
    // takes 3, then item 0 reads item 2, which already holds 4, giving 4,3,4. Positions below 0
    // are skipped on either side. A length past the source's end is cut, and a gap before the
    // target is filled with 0, as in {6, 3, 10}.
    const struct {
        double destIndex;
        double srcIndex;
        double length;
        const char* expected;
    } cases[] = {
        {1, 0, 3, "[ 0,0,1,2,4 ]"},  {0, 2, 3, "[ 4,3,4,3,4 ]"},  {3, 0, 5, "[ 0,1,2,0,1,2,3,4 ]"},
        {0, -2, 4, "[ 0,1,0,1,4 ]"}, {-1, 0, 2, "[ 1,1,2,3,4 ]"}, {6, 3, 10, "[ 0,1,2,3,4,0,3,4 ]"},
        {0, 9, 3, "[ 0,1,2,3,4 ]"},  {0, 0, 0, "[ 0,1,2,3,4 ]"},
    };
    for (const auto& c : cases) {
        // A new array for each case, since the copy changes its own source.
        Val a = Numbers({0, 1, 2, 3, 4});
        Call("array_copy", {a, Real(c.destIndex), a, Real(c.srcIndex), Real(c.length)});
        EXPECT_EQ(Show(a), c.expected) << c.destIndex << " " << c.srcIndex << " " << c.length;
    }
    Val dest = Numbers({});
    Call("array_copy", {dest, Real(0), ArrayOf({Str("s"), ArrayOf({})}), Real(0), Real(2)});
    EXPECT_EQ(Show(dest), "[ \"s\",[  ] ]");
    EXPECT_TRUE(m_errors.Messages().empty());

    Call("array_copy", {dest, Real(0), Real(1), Real(0), Real(1)});
    EXPECT_EQ(m_errors.Last(), "array_copy :: argument 2 is not an array");
    Call("array_copy", {Real(1), Real(0), dest, Real(0), Real(1)});
    EXPECT_EQ(m_errors.Last(), "array_copy :: argument 0 is not an array");
    Call("array_copy", {dest, Real(0), dest, Real(0)});
    EXPECT_EQ(m_errors.Last(), "array_copy :: takes 5 arguments");
}

// Sizes are read whole: one past 32 bits is refused rather than wrapped into
// a small array; NaN and negative sizes count as below zero.
TEST_F(ArrayBuiltinsTest, SizesPastThirtyTwoBitsAreRefusedNotWrapped)
{
    // 4294967301 is 2^32 + 5, so keeping the low 32 bits would quietly make 5 elements. Infinity
    // is held at the largest 64 bit integer and NaN becomes the smallest. An empty text under
    // created means that array_create makes an empty array without complaint.
    const struct {
        double size;
        const char* created;
        const char* resized;
    } cases[] = {
        {4294967301.0, "array_create :: unable to make an array of 4294967301 elements",
         "array_resize :: unable to resize the array to 4294967301 elements"},
        {9007199254740992.0, "array_create :: unable to make an array of 9007199254740992 elements",
         "array_resize :: unable to resize the array to 9007199254740992 elements"},
        {INFINITY, "array_create :: unable to make an array of 9223372036854775807 elements",
         "array_resize :: unable to resize the array to 9223372036854775807 elements"},
        {NAN, "", "array_resize :: size -9223372036854775808 cannot be negative"},
        {-1, "", "array_resize :: size -1 cannot be negative"},
    };
    for (const auto& c : cases) {
        // Clears the last message, so an empty expected text really means that nothing was
        // reported.
        m_errors.Clear();
        EXPECT_EQ(Show(Call("array_create", {Real(c.size)})), "[  ]") << c.size;
        EXPECT_EQ(m_errors.Last(), c.created);
        Val a = ArrayOf({Str("a"), Str("b")});
        Call("array_resize", {a, Real(c.size)});
        // A refused resize must leave the elements as they were.
        EXPECT_EQ(Show(a), "[ \"a\",\"b\" ]") << c.size;
        EXPECT_EQ(m_errors.Last(), c.resized);
    }
}

TEST_F(ArrayBuiltinsTest, ResizePushPopInsertDelete)
{
    Val a = ArrayOf({Str("a"), Str("b")});
    Call("array_resize", {a, Real(4)});
    EXPECT_EQ(Show(a), "[ \"a\",\"b\",0,0 ]");
    // Resizing to the present length changes nothing, and the next call then cuts the array to one
    // element.
    Call("array_resize", {a, Real(4)});
    Call("array_resize", {a, Real(1)});
    EXPECT_EQ(Show(a), "[ \"a\" ]");
    Call("array_push", {a, Str("b")});
    // Pushing no values is allowed and leaves the array alone.
    Call("array_push", {a});
    EXPECT_EQ(Show(a), "[ \"a\",\"b\" ]");
    EXPECT_EQ(Text(Call("array_pop", {a})), "b");
    EXPECT_EQ(Show(a), "[ \"a\" ]");
    Call("array_push", {a, Str("b")});
    Call("array_insert", {a, Real(1), Str("x"), Str("y")});
    EXPECT_EQ(Show(a), "[ \"a\",\"x\",\"y\",\"b\" ]");
    Val short2 = ArrayOf({Str("a"), Str("b")});
    // An index past the end first fills the gap with 0: on length 2, index 5 adds three zeros
    // before "x".
    Call("array_insert", {short2, Real(5), Str("x")});
    EXPECT_EQ(Show(short2), "[ \"a\",\"b\",0,0,0,\"x\" ]");
    Call("array_insert", {short2, Real(0)});
    EXPECT_EQ(short2.v.arr->length, 6);

    // A count past the end is cut to what is left. Index 3, equal to the length, is still accepted
    // and deletes nothing; index 4 is an error further down.
    const struct {
        double index;
        double count;
        const char* expected;
    } deletions[] = {
        {1, 10, "[ \"a\" ]"}, {3, 1, "[ \"a\",\"b\",\"c\" ]"}, {0, 2, "[ \"c\" ]"}, {1, 0, "[ \"a\",\"b\",\"c\" ]"}};
    for (const auto& d : deletions) {
        Val abc = ArrayOf({Str("a"), Str("b"), Str("c")});
        Call("array_delete", {abc, Real(d.index), Real(d.count)});
        EXPECT_EQ(Show(abc), d.expected) << d.index << " " << d.count;
    }
    Val empty = ArrayOf({});
    // An empty array has nothing to return, so the result is undefined and no error is reported.
    EXPECT_EQ(Call("array_pop", {empty}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(empty.v.arr->length, 0);
    EXPECT_TRUE(m_errors.Messages().empty());

    Val abc = ArrayOf({Str("a"), Str("b"), Str("c")});
    // These calls share one array, which must come out unchanged at the end. Where both index and
    // count are negative, the index is the one reported.
    const struct {
        const char* builtin;
        std::vector<Val> args;
        const char* message;
    } failures[] = {
        {"array_delete", {abc, Real(4), Real(1)}, "array_delete :: index is not within the array bounds"},
        {"array_delete", {abc, Real(-1), Real(-1)}, "array_delete :: base index cannot be negative"},
        {"array_delete", {abc, Real(0), Real(-1)}, "array_delete :: count delete cannot be negative"},
        {"array_delete", {Real(0), Real(0), Real(1)}, "array_delete :: argument 0 is not an array"},
        {"array_insert", {abc, Real(-1), Real(1)}, "array_insert :: base index cannot be negative"},
        {"array_insert", {Real(0), Real(0), Real(1)}, "array_insert :: argument 0 is not an array"},
        {"array_insert", {abc}, "array_insert :: takes at least 2 arguments"},
        {"array_push", {Real(0), Real(1)}, "array_push :: argument 0 is not an array"},
        {"array_push", {}, "array_push :: argument 0 is not an array"},
        {"array_pop", {Str("s")}, "array_pop :: argument 0 is not an array"},
        {"array_resize", {Real(0), Real(1)}, "array_resize :: argument 0 is not an array"},
        {"array_resize", {abc, Real(-1)}, "array_resize :: size -1 cannot be negative"},
    };
    for (const auto& f : failures) {
        Call(f.builtin, f.args);
        EXPECT_EQ(m_errors.Last(), f.message) << f.builtin;
    }
    EXPECT_EQ(Show(abc), "[ \"a\",\"b\",\"c\" ]");
}

TEST_F(ArrayBuiltinsTest, ImmutableArraysRefuseEveryResize)
{
    Val a = ArrayOf({Real(3), Real(1), Real(2)});
    a.v.arr->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    // The first value of each row is the builtin's name and the rest its arguments, which the loop
    // separates with subspan. Sorting is refused as well, although it keeps the length.
    const std::vector<std::vector<Val>> calls = {{Str("array_resize"), a, Real(1)},
                                                 {Str("array_insert"), a, Real(0), Real(1)},
                                                 {Str("array_delete"), a, Real(0), Real(1)},
                                                 {Str("array_sort"), a, Bool(true)}};
    for (const std::vector<Val>& call : calls) {
        m_errors.Clear();
        Call(Text(call[0]).c_str(), std::span<const Val>(call).subspan(1));
        EXPECT_EQ(m_errors.Last(), "Unable to resize an immutable array") << Text(call[0]);
    }
    EXPECT_EQ(Show(a), "[ 3,1,2 ]");
    // array_pop is not refused and still returns the last element.
    EXPECT_EQ(Number(Call("array_pop", {a})), 2);
}

RValue& Descending(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue** args)
{
    // A positive answer places the second argument first, so subtracting the first from the second
    // sorts downwards.
    RValue_SetReal(&result, args[1]->real - args[0]->real);
    return result;
}

// Answers at random: no order at all.
RValue& Inconsistent(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    // The remainder 0 to 2 becomes -1, 0 or 1. The cast to int comes before the subtraction, so -1
    // is possible even if the remainder is unsigned.
    RValue_SetReal(&result, double(int(Random_Next() % 3) - 1));
    return result;
}

RValue& Throwing(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    // Leaves array_sort by an exception in the middle of a comparison.
    throw std::runtime_error("comparator failed");
    return result;
}

// Empties the array being sorted while the sort runs.
Val* g_Sorted = nullptr;
RValue& Meddling(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue** args)
{
    // g_Sorted has to point at the array being sorted before the sort begins, since the comparator
    // gets only the two elements.
    Array_Resize(g_Sorted->v.arr, 0);
    RValue_SetReal(&result, args[0]->real - args[1]->real);
    return result;
}

// Wraps a native function as a method value, the form in which array_sort takes a comparator.
Val MethodOf(CompiledScriptFunction function)
{
    Val method;
    RValue_NewMethod(&method.v, function, nullptr);
    return method;
}

TEST_F(ArrayBuiltinsTest, SortOrdersAscendingDescendingOrByAComparator)
{
    Val a = Numbers({2, 10, 1});
    Call("array_sort", {a, Bool(true)});
    EXPECT_EQ(Show(a), "[ 1,2,10 ]");
    Call("array_sort", {a, Bool(false)});
    EXPECT_EQ(Show(a), "[ 10,2,1 ]");
    // Neither a direction nor a method: the array keeps its order and no error is reported.
    Call("array_sort", {a, Undefined()});
    EXPECT_EQ(Show(a), "[ 10,2,1 ]");
    Val words = ArrayOf({Str("pear"), Str("apple"), Str("fig")});
    Call("array_sort", {words, Bool(true)});
    EXPECT_EQ(Show(words), "[ \"apple\",\"fig\",\"pear\" ]");

    Val b = Numbers({3, 9, 1, 7});
    Call("array_sort", {b, MethodOf(Descending)});
    EXPECT_EQ(Show(b), "[ 9,7,3,1 ]");

    // Numbers within the epsilon are equal, and equal elements keep their order.
    g_MathEpsilon = 0.5;
    // 1.2, 1.1 and 1.0 differ by 0.2 at most and count as equal, so they stay in the given order.
    // 0.1 is 0.9 below 1.0 and moves to the front.
    Val close = Numbers({1.2, 1.1, 1.0, 0.1});
    Call("array_sort", {close, Bool(true)});
    EXPECT_EQ(Show(close), "[ 0.10,1.20,1.10,1 ]");
    EXPECT_TRUE(m_errors.Messages().empty());

    Call("array_sort", {Real(3), Bool(true)});
    EXPECT_EQ(m_errors.Last(), "array_sort :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, SortComparatorsAgreeWithTheRuntimeComparison)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    const std::vector<Val> values = {Real(1),    Real(1.000001), Real(1.1),   Real(-3),   Real(inf),
                                     Real(-inf), Real(nan),      Int32(1),    Int64(-3),  Bool(true),
                                     Str("2"),   Str("b"),       Undefined(), ArrayOf({})};
    for (double epsilon : {0.00001, 0.5}) {
        // The sort comparators read the epsilon from this global, while RValue_Compare takes it as
        // an argument, so both must get the same value.
        g_MathEpsilon = epsilon;
        for (const Val& x : values) {
            for (const Val& y : values) {
                const int expected = RValue_Compare(&x.v, &y.v, epsilon, false);
                EXPECT_EQ(ArraySort_CompareAscending(&x.v, &y.v, nullptr), expected) << Show(x) << " " << Show(y);
                // Descending order has to be the exact negation for all pairs, including those
                // with NaN, undefined and mixed kinds.
                EXPECT_EQ(ArraySort_CompareDescending(&x.v, &y.v, nullptr), -expected) << Show(x) << " " << Show(y);
            }
        }
    }
}

// Random answers may leave any order, but no element may be lost or doubled. A comparator that
// throws must leave the order as it was, and one that empties the array must not spoil the sorted
// result.
TEST_F(ArrayBuiltinsTest, SortStaysSafeWithAnInconsistentOrThrowingComparator)
{
    std::vector<double> values;
    // The remainder by 101 repeats over 300 steps, so the values contain duplicates, and a lost
    // one would change the comparison below.
    for (int i = 0; i < 300; ++i)
        values.push_back(double((i * 37) % 101));
    Val a = ArrayOf({});
    for (size_t i = 0; i < values.size(); ++i) {
        const Val v = Real(values[i]);
        Array_SetElement(&a.v, &v.v, nullptr, int32_t(i));
    }
    Call("array_sort", {a, MethodOf(Inconsistent)});
    std::vector<double> after;
    for (int32_t i = 0; i < a.v.arr->length; ++i)
        after.push_back(a.v.arr->items[i].real);
    // Both lists are sorted before comparing, so only the contents count and not the order the
    // random comparator produced.
    std::sort(after.begin(), after.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(after, values);

    Val strings = ArrayOf({Str("c"), Str("a"), Str("b")});
    EXPECT_THROW(Call("array_sort", {strings, MethodOf(Throwing)}), std::runtime_error);
    EXPECT_EQ(Show(strings), "[ \"c\",\"a\",\"b\" ]");

    Val meddled = Numbers({3, 1, 2});
    g_Sorted = &meddled;
    Call("array_sort", {meddled, MethodOf(Meddling)});
    // The elements come back in full although each comparison emptied the array, so the sort
    // cannot depend on the array's own storage while it calls the comparator.
    EXPECT_EQ(Show(meddled), "[ 1,2,3 ]");
}

}  // namespace
