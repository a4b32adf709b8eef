// References the array builtins follow: the one array_get hands out for
// writing, which the game may keep while the array is resized or freed, and
// the pointer to a variable's cell that compiled code passes, which an
// argument's conversion may free. Neither reaches memory that is no longer
// its target: a reference is followed after every other argument is read,
// to the element its array now holds at its index, and one that names
// nothing any more is no array.
#include <string>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/PointerValue.h"
#include "Files/Code/Variable/Variable_Named.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/ConvertingStruct.h"

namespace {

class ArrayReferenceTest : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        g_pCurrentSelf = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    }

    // [[1, 2], [3, 4]]: every index 0 and 1 reaches an element.
    static Val Grid() { return ArrayOf({ArrayOf({Real(1), Real(2)}), ArrayOf({Real(3), Real(4)})}); }

    // The last error, cleared for the next call.
    std::string TakeError()
    {
        const std::string last = m_errors.Messages().empty() ? "" : m_errors.Last();
        m_errors.Clear();
        return last;
    }
};

TEST_F(ArrayReferenceTest, AKeptReferenceFollowsItsArrayByIndex)
{
    Val outer = ArrayOf({ArrayOf({Real(1), Real(2)}), Real(5)});
    const Val reference = Call("array_get", {outer, Real(0), Bool(true)});
    ASSERT_EQ(reference.Kind(), VALUE_PTR);
    EXPECT_EQ(Call("array_get", {outer, Real(0), Bool(true)}).v.ptr, reference.v.ptr);

    // Growing the array moves its block; the reference finds element 0 there.
    Call("array_resize", {outer, Real(4096)});
    Call("array_set", {reference, Real(1), Real(9)});
    EXPECT_EQ(Number(Call("array_get", {reference, Real(1)})), 9.0);
    EXPECT_EQ(Show(Call("array_get", {outer, Real(0)})), "[ 1,9 ]");
    Call("array_get_2D", {reference, Real(0), Real(0)});
    EXPECT_EQ(TakeError(), "array_get_2D :: first referenced entry is not an array");

    // An element that is no array any more is no array to the reference either.
    Call("array_set", {outer, Real(0), Real(3)});
    Call("array_get", {reference, Real(0)});
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 0(00000000)");
}

TEST_F(ArrayReferenceTest, AReferencePastItsArraysEndNamesNothing)
{
    Val outer = ArrayOf({ArrayOf({Real(7), Real(8), Real(9)})});
    const Val reference = Call("array_get", {outer, Real(0), Bool(true)});
    Call("array_resize", {outer, Real(0)});

    EXPECT_TRUE(Call("array_get", {reference, Real(1)}).IsUndefined());
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 3(00000003)");

    // The freed block's place taken by another array's: the reference writes nothing there.
    Val victim = Call("array_create", {Real(2), Real(5)});
    Call("array_set", {victim, Real(0), ArrayOf({Real(7), Real(8), Real(9)})});
    Call("array_set", {reference, Real(1), Real(999)});
    EXPECT_EQ(TakeError(), "array_set :: argument 0 is not an array");
    EXPECT_EQ(Show(victim), "[ [ 7,8,9 ],5 ]");

    // Grown back, the array reaches the index again and the reference follows.
    Call("array_resize", {outer, Real(1)});
    Call("array_set", {outer, Real(0), ArrayOf({Real(4)})});
    EXPECT_EQ(Number(Call("array_get", {reference, Real(0)})), 4.0);
}

TEST_F(ArrayReferenceTest, AReferenceToAFreedArrayNamesNothing)
{
    Val reference;
    {
        Val outer = ArrayOf({ArrayOf({Real(1)})});
        reference = Call("array_get", {outer, Real(0), Bool(true)});
    }
    FreeArraysMade();
    // A later array may be made where the freed one was.
    Val later = ArrayOf({ArrayOf({Real(1)})});
    EXPECT_TRUE(Call("array_get", {reference, Real(0)}).IsUndefined());
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 3(00000003)");
    Call("array_set", {reference, Real(0), Real(6)});
    EXPECT_EQ(TakeError(), "array_set :: argument 0 is not an array");
    EXPECT_EQ(Show(later), "[ [ 1 ] ]");

    // A pointer word no reference was given is no reference either.
    Call("array_get", {Typed(VALUE_PTR, 0x12345), Real(0)});
    EXPECT_EQ(TakeError(), "array_get :: argument 0 is not an array 3(00000003)");
}

TEST_F(ArrayReferenceTest, AReferenceIsFollowedAfterTheOtherArguments)
{
    const struct {
        const char* builtin;
        int argc;
        int converted;  // the position of the struct
        const char* message;
    } rows[] = {
        {"array_get", 2, 1, "array_get :: argument 0 is not an array 3(00000003)"},
        {"array_set", 3, 1, "array_set :: argument 0 is not an array"},
        {"array_set_pre", 3, 1, "array_set_pre :: argument 0 is not an array"},
        {"array_set_post", 3, 1, "trying to index a variable which is not an array"},
        {"array_get_2D", 3, 2, "array_get_2D :: argument 0 is not an array"},
        {"array_set_2D", 4, 1, "array_set_2d :: argument 0 is not an array"},
        {"array_set_2D_pre", 4, 2, "array_set_2d_pre :: argument 0 is not an array"},
        {"array_set_2D_post", 4, 1, "array_set_2d_post :: argument 0 is not an array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.builtin));
        // The struct empties the array the reference names.
        Val outer = ArrayOf({Grid()});
        const ConvertingStruct emptying("valueOf", [&] {
            Call("array_resize", {outer, Real(0)});
            return Val(1.0);
        });
        std::vector<Val> args(size_t(row.argc), Real(0));
        args[0] = Call("array_get", {outer, Real(0), Bool(true)});
        args[size_t(row.converted)] = emptying;
        m_errors.Clear();
        const Val result = Call(row.builtin, args);
        EXPECT_NE(result.Kind(), VALUE_ARRAY);
        EXPECT_EQ(TakeError(), row.message);
        EXPECT_EQ(Show(outer), "[  ]");

        // The struct grows the array instead: the write lands in element 0 where the array now keeps it.
        Val grown = ArrayOf({Grid()});
        const ConvertingStruct growing("valueOf", [&] {
            Call("array_resize", {grown, Real(4096)});
            return Val(1.0);
        });
        args[0] = Call("array_get", {grown, Real(0), Bool(true)});
        args[size_t(row.converted)] = growing;
        Call(row.builtin, args);
        EXPECT_EQ(TakeError(), "");
        EXPECT_EQ(Number(Call("array_length", {grown})), 4096.0);
    }
}

// Compiled code passes a pointer to a struct member's cell; the index's
// valueOf removes the member and makes another struct, whose member takes
// the freed cell.
TEST_F(ArrayReferenceTest, APointerToARemovedMemberIsNoArray)
{
    const struct {
        const char* builtin;
        int argc;
        const char* message;
    } rows[] = {
        {"array_set", 3, "array_set :: argument 0 is not an array"},
        {"array_set_pre", 3, "array_set_pre :: argument 0 is not an array"},
        {"array_set_post", 3, "trying to index a variable which is not an array"},
        {"array_get", 2, "array_get :: argument 0 is not an array 3(00000003)"},
        {"array_set_2D", 4, "array_set_2d :: argument 0 is not an array"},
        {"array_get_2D", 3, "array_get_2D :: argument 0 is not an array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.builtin));
        Val holder;
        JS_NewPlainObject(&holder.v);
        Val member = ArrayOf({ArrayOf({Real(1)}), Real(2)});
        JS_PutProperty(holder.v.obj, &member.v, "a", false);
        RValue* cell = VXObjectBase_FindMemberByName(holder.v.obj, "a");
        ASSERT_NE(cell, nullptr);
        Val other;
        const ConvertingStruct removing("valueOf", [&] {
            Variable_StructRemove(holder.v.obj, "a");
            JS_NewPlainObject(&other.v);
            Val fresh = ArrayOf({ArrayOf({Real(0)}), Real(0)});
            JS_PutProperty(other.v.obj, &fresh.v, "b", false);
            return Val(0.0);
        });
        const CellReference reference(cell);
        std::vector<Val> args(size_t(row.argc), Real(0));
        args[0] = Val(reference.Value());
        args[1] = removing;
        args.back() = row.argc == 2 ? Val(removing) : Real(999);
        m_errors.Clear();
        Call(row.builtin, args);
        EXPECT_EQ(TakeError(), row.message);
        Val written;
        RValue_Copy(&written.v, VXObjectBase_FindMemberByName(other.v.obj, "b"));
        EXPECT_EQ(Show(written), "[ [ 0 ],0 ]");
    }
}

// A pointer to a cell that the conversion leaves where it was is followed
// as before; one to an element of an array the conversion grows is no array.
TEST_F(ArrayReferenceTest, APointerIntoAnArrayIsFollowedWhileItsCellStays)
{
    Val variable = ArrayOf({Real(1), Real(2)});
    const ConvertingStruct reading("valueOf", [] { return Val(1.0); });
    Call("array_set", {Ref(variable), reading, Real(7)});
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(Show(variable), "[ 1,7 ]");

    Val outer = ArrayOf({ArrayOf({Real(1)})});
    RValue* element = &outer.v.arr->items[0];
    const ConvertingStruct growing("valueOf", [&] {
        Call("array_resize", {outer, Real(4096)});
        return Val(0.0);
    });
    const CellReference reference(element);
    Call("array_set", {Val(reference.Value()), growing, Real(7)});
    EXPECT_EQ(TakeError(), "array_set :: argument 0 is not an array");
    EXPECT_EQ(Show(Call("array_get", {outer, Real(0)})), "[ 1 ]");
}

}  // namespace
