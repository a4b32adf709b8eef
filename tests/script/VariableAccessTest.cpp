/*
 * Reads variables of an instance by its id through the checked getter and compares the error text
 * of each way a read can go wrong. One instance is filled step by step: a plain number first, then
 * an array. The cases run from a good read through an unknown instance and an unset variable to
 * indexes that don't fit.
 */
#include <gtest/gtest.h>

#include "Files/Code/Array.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "ScriptTestSupport.h"

namespace {

TEST(VariableAccess, CheckedReadsOfInstancesReportWhatWentWrong)
{
    ErrorCapture errors;
    CInstance instance(0, 100500);
    const int32_t score = Variable_FindOrAllocSlot(nullptr, "score");
    RValue value;
    RValue_SetReal(&value, 12);
    ASSERT_TRUE(Variable_SetOnObject(&instance, score, ARRAY_INDEX_NO_INDEX, &value));

    RValue out;
    RValue_SetUndefined(&out);
    ASSERT_TRUE(Variable_GetChecked(100500, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(out.real, 12.0);
    EXPECT_TRUE(errors.Messages().empty());

    EXPECT_FALSE(Variable_GetChecked(100501, score, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(errors.Last(), "Unable to find any instance for object index '100501' name '<undefined>'");

    const int32_t missing = Variable_FindOrAllocSlot(nullptr, "neverSet");
    EXPECT_FALSE(Variable_GetChecked(100500, missing, ARRAY_INDEX_NO_INDEX, &out));
    // The second number is ARRAY_INDEX_NO_INDEX as it prints, the smallest int32.
    EXPECT_EQ(errors.Last(), "Variable Get 100500 (" + std::to_string(missing) + ", -2147483648)");

    Variable_GetChecked(100500, score, 3, &out);
    EXPECT_EQ(errors.Last(), "trying to index a variable which is not an array");
    RValue list;
    RValue_SetUndefined(&list);
    const int32_t items = Variable_FindOrAllocSlot(nullptr, "items");
    RValue_SetReal(&value, 1);
    // Writing index 2 to an unset variable makes an array of three entries, so index 3 is the
    // first one out of range.
    Variable_SetOnObject(&instance, items, 2, &value);
    EXPECT_FALSE(Variable_GetChecked(100500, items, 3, &out));
    EXPECT_EQ(errors.Last(), "Variable Index [3] out of range [3] - 100500." + std::to_string(items) + "(" +
                                 std::to_string(items) + ",3)");
    instance.FreeMembers(false, nullptr);
}

}  // namespace
