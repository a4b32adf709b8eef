/*
 * Checks how script arrays behave when read, written, grown, shared and released through RValue
 * variables, and how property objects stand in for plain values. The fixture makes two instances,
 * P and Q, and sets P as the running one; whether a write copies a shared array depends on which
 * instance owns it, so tests switch to Q to provoke a copy. Variables live in the fixture, and
 * indexed reads and writes report through their return value, the global error record, the current
 * array container and captured script errors. Teardown frees the variables first, then empties the
 * arrays, then releases the objects, since elements can refer to other arrays.
 */
#include <gtest/gtest.h>

#include <deque>
#include <unordered_set>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "tests/code/ScriptValues.h"
#include "tests/support/ScriptTestSupport.h"

namespace {

using namespace scripttest;

const RValue& Element(const RValue& array, int32_t i)
{
    return array.arr->items[i];
}

// What the test accessors saw on their last call. The values start on an
// 8-byte boundary, as the checks bind references to their payloads.
struct AccessorCalls {
    int count;
    VXObjectBase* self;
    VXObjectBase* other;
    int argc;
    alignas(8) RValue value;
    RValue index;
};
AccessorCalls g_Calls;

RValue& TestGetter(VXObjectBase* self, VXObjectBase* other, RValue& result, int argc, RValue** args)
{
    // The right side is built before the assignment, so the old count is read and raised by one
    // while the other fields are replaced. A read carries no value, so that field is left zeroed.
    g_Calls = {g_Calls.count + 1, self, other, argc, {}, *args[0]};
    // The result encodes the index, so a test can tell which one arrived: index 4 gives 104.
    RValue_SetReal(&result, 100.0 + double(args[0]->v64));
    return result;
}

// Expects the value in args[0] and the index in args[1], whereas a getter finds the index in
// args[0]. The tests expect argc to be 1 here too, so it does not count the index.
RValue& TestSetter(VXObjectBase* self, VXObjectBase* other, RValue& result, int argc, RValue** args)
{
    g_Calls = {g_Calls.count + 1, self, other, argc, *args[0], *args[1]};
    return result;
}

// P and Q stand for two instances whose code runs; P runs unless a test switches.
// Every object a test makes is released at the end, so the sanitizer build sees
// each string and element block freed exactly once.
class ArrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The snapshot is taken before P and Q are made, so both count as the test's own objects
        // and TearDown releases them.
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            if (g_GC.table.objects && g_GC.table.objects[i])
                m_before.insert(g_GC.table.objects[i]);
        }
        P = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        Q = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        m_savedSelf = g_pCurrentSelf;
        g_pCurrentSelf = P;
        // These records are globals that outlive a test; without the reset a failure or call count
        // from the test before could satisfy a check in this one.
        g_ArrayIndexError = {};
        g_pCurrentArrayContainer = nullptr;
        g_Calls = {};
    }

    void TearDown() override
    {
        // Variables go first, while the arrays and strings they refer to still exist. The objects
        // are looked up afterwards, so the list holds only what is still in the table.
        for (RValue& v : m_vars)
            RValue_Free(&v);
        g_pCurrentSelf = m_savedSelf;
        std::vector<VXObjectBase*> made;
        for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
            // Pointers are gathered into a list before anything is released, so the walk does not
            // depend on a table that the releases change.
            VXObjectBase* object = g_GC.table.objects[i];
            if (object && !m_before.count(object))
                made.push_back(object);
        }
        // Elements first, while every array is still alive.
        for (VXObjectBase* object : made) {
            // An element may itself be an array, as a row in the two-dimensional test is. Emptying
            // one array after another had been released could touch a row that is already gone.
            if (object->objectKind == OBJECT_KIND_ARRAY)
                Array_Resize(static_cast<RefDynamicArrayOfRValue*>(object), 0);
        }
        for (VXObjectBase* object : made)
            VXObjectBase_Release(object, false);
    }

    // A variable cell owned by the fixture: unset until written.
    RValue& Var()
    {
        // A deque keeps references to its elements valid when more are added at the end. Tests
        // hold several of these cells at once, which a vector would break when it reallocates.
        RValue& v = m_vars.emplace_back();
        RValue_SetUnset(&v);
        return v;
    }

    RValue& StringVar(const char* text)
    {
        RValue& v = Var();
        RValue_SetString(&v, text);
        return v;
    }

    // Builds the array through ordinary indexed writes: the first turns the unset cell into an
    // array and each later one lands just past the end. The running instance becomes the writer,
    // so call this before switching to Q if P should own the array. An empty list leaves the cell
    // unset.
    RValue& ArrayVar(std::initializer_list<double> reals)
    {
        RValue& a = Var();
        int32_t i = 0;
        for (double d : reals) {
            const RValue v = Real(d);
            RValue_SetIndexed(&a, &v, g_pCurrentSelf, i++);
        }
        return a;
    }

    VXObjectBase* P = nullptr;
    VXObjectBase* Q = nullptr;
    ErrorCapture m_errors;

private:
    std::unordered_set<VXObjectBase*> m_before;
    std::deque<RValue> m_vars;
    VXObjectBase* m_savedSelf = nullptr;
};

// A write at index 5 to an unset variable makes six cells. Cells 0 to 4 must be real zeros, not
// unset values, and the new array belongs to the writer with a count of 1.
TEST_F(ArrayTest, WriteBeyondTheEndGrowsToExactlyIndexPlusOneWithZeros)
{
    RValue& a = Var();
    const RValue seven = Real(7);
    RValue_SetIndexed(&a, &seven, P, 5);

    ASSERT_EQ(RValue_Kind(&a), VALUE_ARRAY);
    ASSERT_EQ(a.arr->length, 6);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(RValue_Kind(&Element(a, i)), VALUE_REAL) << i;
        EXPECT_EQ(Element(a, i).real, 0.0) << i;
    }
    EXPECT_EQ(Element(a, 5).real, 7.0);
    EXPECT_EQ(a.arr->owner, P);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(a.arr->objectKind, OBJECT_KIND_ARRAY);
    EXPECT_GE(a.arr->tableIndex, 0);
}

TEST_F(ArrayTest, AWriteFromCodeThatDoesNotOwnTheArrayCopiesIt)
{
    RValue& a = ArrayVar({1, 2});
    RValue& b = Var();
    g_pCurrentSelf = Q;
    // With ARRAY_INDEX_NO_INDEX the variable is assigned as a whole, so b shares the array and its
    // count rises to 2; nothing is copied yet.
    RValue_SetIndexed(&b, &a, Q, ARRAY_INDEX_NO_INDEX);
    ASSERT_EQ(b.arr, a.arr);
    EXPECT_EQ(a.arr->refCount, 2);

    const RValue nine = Real(9);
    // The array belongs to P and Q writes, so b gets its own copy before the store: a stays {1,
    // 2}, b becomes {9, 2}, and each array is left with one reference. Both the running instance
    // and the argument are Q here, so this test does not show which of them decides.
    RValue_SetIndexed(&b, &nine, Q, 0);

    ASSERT_NE(b.arr, a.arr);
    EXPECT_EQ(Element(a, 0).real, 1.0);
    EXPECT_EQ(Element(a, 1).real, 2.0);
    EXPECT_EQ(Element(b, 0).real, 9.0);
    EXPECT_EQ(Element(b, 1).real, 2.0);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(b.arr->refCount, 1);
    EXPECT_EQ(a.arr->owner, P);
    EXPECT_EQ(b.arr->owner, Q);
}

// Sharing alone does not cause a copy. P owns the array, so its write is seen through b as well,
// and the count stays at 2.
TEST_F(ArrayTest, TheOwnerWritesInPlaceEvenWhileTheArrayIsShared)
{
    RValue& a = ArrayVar({1, 2});
    RValue& b = Var();
    RValue_SetIndexed(&b, &a, Q, ARRAY_INDEX_NO_INDEX);

    const RValue nine = Real(9);
    RValue_SetIndexed(&a, &nine, P, 0);

    EXPECT_EQ(b.arr, a.arr);
    EXPECT_EQ(Element(b, 0).real, 9.0);
    EXPECT_EQ(a.arr->refCount, 2);
}

TEST_F(ArrayTest, AWriteThroughTheHandedOutCellCopiesForAnotherOwner)
{
    RValue& a = ArrayVar({1, 2});
    RValue& b = Var();
    RValue_SetIndexed(&b, &a, Q, ARRAY_INDEX_NO_INDEX);
    g_pCurrentSelf = Q;

    RValue cell;
    RValue_SetUnset(&cell);
    // A later store through the returned pointer bypasses the ownership check, so the copy has to
    // happen before the pointer is handed out. The pointer must therefore lead into the new array
    // of b, which is also the one recorded as the current container.
    ASSERT_TRUE(RValue_GetIndexed(&cell, &b, Q, 1, true, true));

    ASSERT_NE(b.arr, a.arr);
    EXPECT_EQ(b.arr->owner, Q);
    EXPECT_EQ(a.arr->refCount, 1);
    EXPECT_EQ(RValue_Kind(&cell), VALUE_PTR);
    EXPECT_EQ(cell.ptr, &b.arr->items[1]);
    EXPECT_EQ(g_pCurrentArrayContainer, b.arr);
}

TEST_F(ArrayTest, TwoDimensionalWriteMakesTheRowsItNeeds)
{
    RValue& m = Var();
    RValue cell;
    RValue_SetUnset(&cell);
    // Asking for a writable cell at index 2 of an unset variable creates an array of three and
    // yields a pointer to its last cell.
    ASSERT_TRUE(RValue_GetIndexed(&cell, &m, P, 2, true, true));
    ASSERT_EQ(RValue_Kind(&cell), VALUE_PTR);
    EXPECT_EQ(g_pCurrentArrayContainer, m.arr);

    const RValue one = Real(1);
    // The cell holds a real zero until this write, which turns it into a row of four. The pointer
    // leads into the element block of m, so it must be used before m grows and the block can move.
    RValue_SetIndexed(static_cast<RValue*>(cell.ptr), &one, P, 3);

    ASSERT_EQ(RValue_Kind(&m), VALUE_ARRAY);
    ASSERT_EQ(m.arr->length, 3);
    EXPECT_EQ(RValue_Kind(&Element(m, 0)), VALUE_REAL);
    EXPECT_EQ(RValue_Kind(&Element(m, 1)), VALUE_REAL);
    const RValue& row = Element(m, 2);
    ASSERT_EQ(RValue_Kind(&row), VALUE_ARRAY);
    ASSERT_EQ(row.arr->length, 4);
    EXPECT_EQ(Element(row, 3).real, 1.0);
    EXPECT_EQ(Element(row, 0).real, 0.0);
}

// A failed read returns false and replaces the output with a real zero; a failed write changes
// neither the length nor the elements. Only a negative index makes a write fail here, since one
// past the end would grow the array.
TEST_F(ArrayTest, FailedAccessesRecordTheIndexAndLength)
{
    struct Case {
        const char* name;
        bool write;
        int32_t index;
        int32_t expectedLength;
    };
    // The highest index is included because adding one to it overflows an int32_t, so a bounds
    // check written as index + 1 would go wrong there.
    const Case cases[] = {
        {"read at the length", false, 3, 3},
        {"read far past the end", false, 1000, 3},
        {"negative read", false, -1, 3},
        {"negative write", true, -2, 3},
        {"read of the highest index", false, INT32_MAX, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RValue& a = ArrayVar({1, 2, 3});
        g_ArrayIndexError = {};
        if (c.write) {
            const RValue nine = Real(9);
            RValue_SetIndexed(&a, &nine, P, c.index);
        } else {
            // Starts at 55 so that the zero checked below can only come from the failed read.
            RValue out = Real(55);
            EXPECT_FALSE(RValue_GetIndexed(&out, &a, P, c.index, false, false));
            EXPECT_EQ(RValue_Kind(&out), VALUE_REAL);
            EXPECT_EQ(out.real, 0.0);
        }
        EXPECT_TRUE(g_ArrayIndexError.failed);
        EXPECT_EQ(g_ArrayIndexError.index, c.index);
        EXPECT_EQ(g_ArrayIndexError.length, c.expectedLength);
        ASSERT_EQ(a.arr->length, 3);
        EXPECT_EQ(Element(a, 0).real, 1.0);
        EXPECT_EQ(Element(a, 2).real, 3.0);
    }
}

TEST_F(ArrayTest, AnArrayValueWithNoArrayRecordsLengthZero)
{
    RValue& a = Var();
    // The fields are set by hand to get an array kind with a null pointer. Reading must treat that
    // as length 0, and a write at index 1 must create a fresh array of two.
    a.arr = nullptr;
    a.flags = 0;
    a.kind = VALUE_ARRAY;
    RValue out;
    RValue_SetUnset(&out);
    EXPECT_FALSE(RValue_GetIndexed(&out, &a, P, 0, false, false));
    EXPECT_TRUE(g_ArrayIndexError.failed);
    EXPECT_EQ(g_ArrayIndexError.length, 0);

    const RValue one = Real(1);
    RValue_SetIndexed(&a, &one, P, 1);
    ASSERT_NE(a.arr, nullptr);
    EXPECT_EQ(a.arr->length, 2);
}

TEST_F(ArrayTest, InRangeReadCopiesTheElementAndClearsTheArrayContainer)
{
    RValue& a = ArrayVar({4, 5});
    // Set beforehand, so the null checked below shows that a plain read clears it.
    g_pCurrentArrayContainer = a.arr;
    RValue out;
    RValue_SetUnset(&out);
    EXPECT_TRUE(RValue_GetIndexed(&out, &a, P, 1, false, false));
    EXPECT_EQ(out.real, 5.0);
    EXPECT_EQ(g_pCurrentArrayContainer, nullptr);
    EXPECT_FALSE(g_ArrayIndexError.failed);
}

TEST_F(ArrayTest, AssigningAnArrayToItselfKeepsItsCount)
{
    RValue& a = ArrayVar({1});
    // The count is 1 here, so releasing the old value before taking the new one would free the
    // array in the middle of the assignment. The second half does the same through another
    // variable, where the count must stay at 2.
    RValue_SetIndexed(&a, &a, P, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(a.arr->refCount, 1);

    RValue& b = Var();
    RValue_SetIndexed(&b, &a, P, ARRAY_INDEX_NO_INDEX);
    RValue_SetIndexed(&a, &b, P, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(a.arr, b.arr);
    EXPECT_EQ(a.arr->refCount, 2);
}

TEST_F(ArrayTest, StringsInArraysKeepTheirReferenceCounts)
{
    RValue& s = StringVar("hello");
    RefString* record = s.str;
    RValue& a = Var();
    RValue_SetIndexed(&a, &s, P, 0);
    RValue_SetIndexed(&a, &s, P, 1);
    // The three references are s and the two cells of a.
    EXPECT_EQ(record->refCount, 3);

    RValue& b = Var();
    RValue_SetIndexed(&b, &a, Q, ARRAY_INDEX_NO_INDEX);
    g_pCurrentSelf = Q;
    const RValue zero = Real(0);
    // Sharing the array adds no string references, but the copy made for Q does. Once b[1] is
    // overwritten, four remain: s, a[0], a[1] and b[0].
    RValue_SetIndexed(&b, &zero, Q, 1);
    ASSERT_NE(a.arr, b.arr);
    EXPECT_EQ(record->refCount, 4);
    EXPECT_EQ(Element(b, 0).str, record);

    g_pCurrentSelf = P;
    RValue_SetIndexed(&a, &zero, P, 0);
    // Storing a cell into itself must not lose its string. Overwriting a[0] took the count from 4
    // to 3, and this store leaves it there.
    RValue_SetIndexed(&a, &Element(a, 1), P, 1);
    EXPECT_EQ(record->refCount, 3);
    EXPECT_STREQ(RValue_Text(&Element(a, 1)), "hello");
}

TEST_F(ArrayTest, AValueInsideTheBlockBeingEnlargedIsStoredFromItsNewPlace)
{
    RValue& s = StringVar("inside");
    RefString* record = s.str;
    RValue& a = Var();
    RValue_SetIndexed(&a, &s, P, 0);
    // The source is a reference into the block that has to grow from 1 to 41 cells. If the block
    // moves, that reference points at the old place, so the store has to find the value again. The
    // count of 3 stands for s, a[0] and a[40].
    RValue_SetIndexed(&a, &Element(a, 0), P, 40);

    ASSERT_EQ(a.arr->length, 41);
    EXPECT_EQ(Element(a, 40).str, record);
    EXPECT_EQ(record->refCount, 3);
}

TEST_F(ArrayTest, ResizeReleasesTheTailAndRegrowsWithZeros)
{
    RValue& s = StringVar("tail");
    RefString* record = s.str;
    RValue& a = Var();
    for (int32_t i = 0; i < 4; ++i)
        RValue_SetIndexed(&a, &s, P, i);
    EXPECT_EQ(record->refCount, 5);

    // Cutting four cells to three drops one string reference, from 5 to 4. Growing again must give
    // a real zero rather than the old string, and a negative size is refused with the length
    // unchanged.
    EXPECT_TRUE(Array_Resize(a.arr, 3));
    EXPECT_EQ(record->refCount, 4);
    EXPECT_TRUE(Array_Resize(a.arr, 4));
    EXPECT_EQ(RValue_Kind(&Element(a, 3)), VALUE_REAL);
    EXPECT_EQ(Element(a, 3).real, 0.0);
    EXPECT_FALSE(Array_Resize(a.arr, -1));
    EXPECT_EQ(a.arr->length, 4);
}

TEST_F(ArrayTest, AppendAddsARealZeroAfterTheLastAndKeepsTheRest)
{
    RValue& s = StringVar("kept");
    RValue& a = Var();
    for (int32_t i = 0; i < 3; ++i)
        RValue_SetIndexed(&a, &s, P, i);
    // Dropped cells hold stale bytes until an append writes them.
    ASSERT_TRUE(Array_Resize(a.arr, 1));
    for (int32_t i = 1; i < 2000; ++i) {
        // Cells 1 and 2 still carry the bytes of strings already released. Append must overwrite
        // them without releasing them again, or the count checked at the end would fall below the
        // two held by s and a[0].
        RValue* cell = Array_Append(a.arr);
        ASSERT_NE(cell, nullptr);
        // The pointer is compared and written before the next append, which may move the block.
        EXPECT_EQ(cell, &Element(a, i));
        ASSERT_EQ(RValue_Kind(cell), VALUE_REAL) << i;
        ASSERT_EQ(cell->real, 0.0) << i;
        RValue_SetReal(cell, i);
    }
    EXPECT_EQ(a.arr->length, 2000);
    EXPECT_EQ(Element(a, 0).str, s.str);
    EXPECT_EQ(s.str->refCount, 2);
    for (int32_t i = 1; i < 2000; ++i)
        ASSERT_EQ(Element(a, i).real, i);
}

TEST_F(ArrayTest, SetElementWritesInPlaceWithoutCopying)
{
    RValue& a = ArrayVar({1});
    RValue& b = Var();
    RValue_SetIndexed(&b, &a, Q, ARRAY_INDEX_NO_INDEX);
    g_pCurrentSelf = Q;
    const RValue two = Real(2);
    // Unlike RValue_SetIndexed, this call ignores who owns the array: Q writes into the array of
    // P, it grows from one cell to three, and both variables still share it.
    Array_SetElement(&b, &two, Q, 2);
    EXPECT_EQ(a.arr, b.arr);
    ASSERT_EQ(a.arr->length, 3);
    EXPECT_EQ(Element(a, 2).real, 2.0);

    RValue& notArray = Var();
    // An unset variable is reported and left unset here, while RValue_SetIndexed would turn it
    // into an array.
    Array_SetElement(&notArray, &two, Q, 0);
    EXPECT_EQ(m_errors.Last(), "trying to index a variable which is not an array");
    EXPECT_EQ(RValue_Kind(&notArray), VALUE_UNSET);
}

TEST_F(ArrayTest, ScriptErrorsOfIndexedAccess)
{
    RValue& number = Var();
    RValue_SetReal(&number, 3);
    RValue out;
    RValue_SetUnset(&out);
    // Indexing a plain number reports an error yet returns true and yields the number itself, so
    // the return value alone does not reveal the mistake.
    EXPECT_TRUE(RValue_GetIndexed(&out, &number, P, 0, false, false));
    EXPECT_EQ(m_errors.Last(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.real, 3.0);

    RValue& a = ArrayVar({1});
    a.arr->arrayFlags |= ARRAY_FLAG_IMMUTABLE;
    const RValue five = Real(5);
    // The flag produces a message but does not stop the store, so the element still becomes 5.
    RValue_SetIndexed(&a, &five, P, 0);
    EXPECT_EQ(m_errors.Last(), "Unable to write to immutable array");
    EXPECT_EQ(Element(a, 0).real, 5.0);

    RValue& unset = Var();
    m_errors.Clear();
    // An unset variable gives null and a message; for a real array, an index outside its single
    // cell also gives null.
    EXPECT_EQ(RValue_GetArrayElementPtr(&unset, 0), nullptr);
    EXPECT_EQ(m_errors.Last(), "ARRAY argument is unset");
    EXPECT_EQ(RValue_GetArrayElementPtr(&a, 0), &a.arr->items[0]);
    EXPECT_EQ(RValue_GetArrayElementPtr(&a, 1), nullptr);
    EXPECT_EQ(RValue_GetArrayElementPtr(&a, -1), nullptr);
}

TEST_F(ArrayTest, PropertyObjectShape)
{
    VXObjectBase* property = Property_Create(Q, TestGetter, nullptr);
    EXPECT_EQ(property->objectKind, OBJECT_KIND_PROPERTY);
    EXPECT_STREQ(property->className, "Property");
    EXPECT_EQ(property->prototype, nullptr);
    EXPECT_TRUE(property->flags & OBJECT_FLAG_EXTENSIBLE);
    EXPECT_EQ(property->getOwnProperty, JS_GetOwnPropertyDefault);
    EXPECT_EQ(property->deleteProperty, JS_DeletePropertyDefault);
    EXPECT_EQ(property->defineOwnProperty, JS_DefineOwnPropertyDefault);
    // The slots hold the bound instance, the getter and the setter, in that order. An absent
    // function is still stored as a pointer value, with null in it.
    const void* expected[] = {Q, reinterpret_cast<void*>(TestGetter), nullptr};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_EQ(RValue_Kind(&property->slots[slot]), VALUE_PTR) << slot;
        EXPECT_EQ(property->slots[slot].flags, 0u) << slot;
        EXPECT_EQ(property->slots[slot].ptr, expected[slot]) << slot;
    }
}

TEST_F(ArrayTest, AccessorValuesCallTheirFunctionsWithTheIndexAsInt64)
{
    RValue& unbound = Var();
    unbound = ObjectValue(Property_Create(nullptr, TestGetter, TestSetter));
    RValue out;
    RValue_SetUnset(&out);

    // With no bound instance, the caller's instance is passed as both self and other.
    ASSERT_TRUE(RValue_GetIndexed(&out, &unbound, P, 4, false, false));
    EXPECT_EQ(g_Calls.count, 1);
    EXPECT_EQ(g_Calls.self, P);
    EXPECT_EQ(g_Calls.other, P);
    EXPECT_EQ(g_Calls.argc, 1);
    EXPECT_EQ(RValue_Kind(&g_Calls.index), VALUE_INT64);
    EXPECT_EQ(g_Calls.index.v64, 4);
    EXPECT_EQ(out.real, 104.0);

    // Access without an index still calls the getter, which receives INT32_MIN widened to 64 bits
    // with its sign kept.
    RValue_GetIndexed(&out, &unbound, P, ARRAY_INDEX_NO_INDEX, false, false);
    EXPECT_EQ(g_Calls.index.v64, int64_t(INT32_MIN));

    RValue& bound = Var();
    bound = ObjectValue(Property_Create(Q, TestGetter, TestSetter));
    const RValue seven = Real(7);
    // The bound instance Q replaces the caller P as self. This is the third accessor call after
    // two reads, and the variable keeps its property object instead of taking the 7.
    RValue_SetIndexed(&bound, &seven, P, 2);
    EXPECT_EQ(g_Calls.count, 3);
    EXPECT_EQ(g_Calls.self, Q);
    EXPECT_EQ(g_Calls.argc, 1);
    EXPECT_EQ(g_Calls.value.real, 7.0);
    EXPECT_EQ(RValue_Kind(&g_Calls.index), VALUE_INT64);
    EXPECT_EQ(g_Calls.index.v64, 2);
    EXPECT_EQ(bound.obj->objectKind, OBJECT_KIND_PROPERTY);
    EXPECT_TRUE(m_errors.Messages().empty());
}

TEST_F(ArrayTest, ArrayElementsHoldingAnAccessorCallIt)
{
    RValue& a = ArrayVar({0, 0});
    const RValue accessor = ObjectValue(Property_Create(nullptr, TestGetter, TestSetter));
    // Storing an accessor into a plain cell is an ordinary write and must not call it. Once it is
    // there, reads and writes of that cell go through it and the cell keeps the accessor.
    RValue_SetIndexed(&a, &accessor, P, 1);
    ASSERT_EQ(g_Calls.count, 0);

    RValue out;
    RValue_SetUnset(&out);
    ASSERT_TRUE(RValue_GetIndexed(&out, &a, P, 1, false, false));
    EXPECT_EQ(g_Calls.count, 1);
    EXPECT_EQ(g_Calls.index.v64, 1);
    EXPECT_EQ(out.real, 101.0);

    const RValue five = Real(5);
    RValue_SetIndexed(&a, &five, P, 1);
    EXPECT_EQ(g_Calls.count, 2);
    EXPECT_EQ(g_Calls.value.real, 5.0);
    EXPECT_EQ(g_Calls.index.v64, 1);
    EXPECT_EQ(Element(a, 1).obj, accessor.obj);
}

TEST_F(ArrayTest, AccessorsThatCannotRunReportAndCallNothing)
{
    struct Case {
        const char* name;
        bool bound;
        bool withGetter;
        bool withSetter;
        bool write;
        VXObjectBase* self;
        const char* message;
    };
    // The caller's instance is null in each case. The bound rows have Q to run on, so only the
    // absent function stops them; the unbound rows have both functions but no instance.
    const Case cases[] = {
        {"no getter", true, false, true, false, nullptr, "Unable to get property"},
        {"no setter", true, true, false, true, nullptr, "Unable to set property"},
        {"null self on read", false, true, true, false, nullptr, "Dynamically bound property called with NULL self"},
        {"null self on write", false, true, true, true, nullptr, "Dynamically bound property called with NULL self"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_Calls = {};
        m_errors.Clear();
        RValue& v = Var();
        v = ObjectValue(Property_Create(c.bound ? Q : nullptr, c.withGetter ? TestGetter : nullptr,
                                        c.withSetter ? TestSetter : nullptr));
        // Serves as the value to store in the write cases and as the destination in the read
        // cases, where the 3 must give way to undefined.
        RValue out = Real(3);
        if (c.write) {
            RValue_SetIndexed(&v, &out, c.self, 0);
        } else {
            // A read that could not run its getter still returns true, so the undefined result and
            // the single message are what mark the failure.
            EXPECT_TRUE(RValue_GetIndexed(&out, &v, c.self, 0, false, false));
            EXPECT_EQ(RValue_Kind(&out), VALUE_UNDEFINED);
        }
        EXPECT_EQ(g_Calls.count, 0);
        ASSERT_EQ(m_errors.Messages().size(), 1u);
        EXPECT_EQ(m_errors.Last(), c.message);
    }
}

}  // namespace
