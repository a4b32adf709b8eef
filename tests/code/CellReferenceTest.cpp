// What a pointer value is followed to: an element reference through its
// table, a cell that compiled code passes by reference while the reference
// lives and the cell stays, and nothing for any other word.
#include <gtest/gtest.h>

#include <cstdint>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_Reference.h"
#include "Files/Code/Value/PointerValue.h"

namespace cell_reference_test {

RValue Word(uintptr_t word)
{
    RValue v;
    v.ptr = reinterpret_cast<void*>(word);
    v.flags = 0;
    v.kind = VALUE_PTR;
    return v;
}

class CellReferenceTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_array = Array_Create();
        Array_Resize(m_array, 4);
    }
    void TearDown() override { VXObjectBase_Release(m_array, false); }

    RefDynamicArrayOfRValue* m_array = nullptr;
};

TEST_F(CellReferenceTest, AWordNobodyMadeNamesNothing)
{
    RValue cell;
    RValue_SetReal(&cell, 1.0);
    RValue real;
    RValue_SetReal(&real, 4096.0);
    const RValue words[] = {Word(0), Word(4096),          Word(reinterpret_cast<uintptr_t>(&cell)),
                            Word(5), Word(~uintptr_t(0)), real};
    for (const RValue& word : words)
        EXPECT_EQ(PointerValue_Cell(&word), nullptr) << word.v64;
}

TEST_F(CellReferenceTest, AnElementReferenceNamesItsElementWhileTheArrayReachesIt)
{
    RValue reference;
    RValue_SetUndefined(&reference);
    ElementReference_Set(&reference, m_array, 3);
    EXPECT_EQ(PointerValue_Cell(&reference), &m_array->items[3]);
    Array_Resize(m_array, 2);
    EXPECT_EQ(PointerValue_Cell(&reference), nullptr);
    Array_Resize(m_array, 4096);
    EXPECT_EQ(PointerValue_Cell(&reference), &m_array->items[3]);
}

TEST_F(CellReferenceTest, ACellPassedByReferenceIsFollowedWhileItStays)
{
    RValue* cell = &m_array->items[1];
    RValue kept;
    {
        const CellReference reference(cell);
        kept = reference.Value();
        EXPECT_EQ(PointerValue_Cell(&kept), cell);
    }
    EXPECT_EQ(PointerValue_Cell(&kept), nullptr) << "the call is over";

    const CellReference moved(&m_array->items[1]);
    Array_Resize(m_array, 4096);
    EXPECT_EQ(PointerValue_Cell(&moved.Value()), nullptr) << "the block moved";
}

// A cell freed under an outer call may be another variable's when an inner
// call passes it: the inner reference is followed, the outer one is not,
// before and after the inner call.
TEST_F(CellReferenceTest, TheInnermostReferenceToAWordDecides)
{
    RValue* cell = &m_array->items[0];
    const CellReference outer(cell);
    Reference_CellsReleased(cell, 1);
    EXPECT_EQ(PointerValue_Cell(&outer.Value()), nullptr);
    {
        const CellReference inner(cell);
        EXPECT_EQ(PointerValue_Cell(&inner.Value()), cell);
    }
    EXPECT_EQ(PointerValue_Cell(&outer.Value()), nullptr);
}

}  // namespace cell_reference_test
