/*
 * Checks how variable names turn into ids and back. Built-in names use their index in a registry,
 * while other names draw ids from VARIABLE_ID_BASE upwards, shared by the global, instance and
 * slot lookups. The fixture refills the registry with the same two names and resets the name
 * tables before each test, so the expected indexes hold in whatever order the tests run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Names.h"

namespace {

bool GetNothing(VXObjectBase*, int32_t, RValue*)
{
    return true;
}
// Its presence is what counts: an entry added with a null setter is not writable.
bool SetNothing(VXObjectBase*, int32_t, const RValue*)
{
    return true;
}

class VariableNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries are numbered in the order they are added, so after the clear "x" is 0 and "id"
        // is 1.
        Variable_BuiltIn_Clear();
        Variable_BuiltIn_Add("x", GetNothing, SetNothing, false);
        Variable_BuiltIn_Add("id", GetNothing, nullptr, true);
        Variable_InitNameTables(0, 0, 0);
    }
};

TEST_F(VariableNames, EveryNameGetsOneIdWhicheverTableAsks)
{
    const int32_t a = Variable_GlobalNameToId("alpha");
    const int32_t b = Variable_GlobalNameToId("beta");
    EXPECT_GE(a, VARIABLE_ID_BASE);
    EXPECT_NE(a, b);
    EXPECT_EQ(Variable_GlobalNameToId("alpha"), a);
    // Ids come from one allocator, so the other tables never reuse them.
    const int32_t c = Variable_InstanceNameToId("gamma", 0);
    const int32_t d = Variable_FindOrAllocSlot(nullptr, "delta");
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_NE(d, c);
    EXPECT_EQ(Variable_InstanceNameToId("alpha", 0), a);
    EXPECT_EQ(Variable_FindOrAllocSlot(nullptr, "beta"), b);
    EXPECT_EQ(std::string(Variable_GetName(0, c)), "gamma");
    EXPECT_EQ(Variable_FindSlotId("delta"), d);
    // A pure lookup: an unknown name gives -1 and is not allocated an id.
    EXPECT_EQ(Variable_FindSlotId("never"), -1);
}

TEST_F(VariableNames, BuiltinNamesKeepTheirIndex)
{
    EXPECT_EQ(Variable_FindOrAllocSlot(nullptr, "x"), 0);
    EXPECT_EQ(Variable_GlobalNameToId("id"), 1);
    EXPECT_EQ(Variable_InstanceNameToId("x", 0), 0);
    EXPECT_EQ(std::string(Variable_GetName(0, 1)), "id");
    // 77 lies below VARIABLE_ID_BASE, so it is taken as a registry index, past the two entries;
    // the next id lies above the base but was given to no name. The two misses have different
    // texts.
    EXPECT_EQ(std::string(Variable_GetName(0, 77)), "<unknown built-in variable>");
    EXPECT_EQ(std::string(Variable_GetName(0, VARIABLE_ID_BASE + 999)), "<unknown variable>");
}

TEST_F(VariableNames, MappedNamesAreFoundByIdToo)
{
    Variable_MapName("late", VARIABLE_ID_BASE + 5000);
    EXPECT_EQ(Variable_FindSlotId("late"), VARIABLE_ID_BASE + 5000);
    EXPECT_EQ(std::string(Variable_GetName(0, VARIABLE_ID_BASE + 5000)), "late");
    EXPECT_EQ(Variable_FindIdForDebugger("late", 1), VARIABLE_ID_BASE + 5000);
    // The second argument limits where "late" is found, yet the built-in "x" is still found with
    // the same 3.
    EXPECT_EQ(Variable_FindIdForDebugger("late", 3), -1);
    EXPECT_EQ(Variable_FindIdForDebugger("x", 3), 0);
}

TEST_F(VariableNames, RegistryHoldsAtMostFiveHundred)
{
    Variable_BuiltIn_Clear();
    static char names[BUILTIN_VARIABLE_MAX + 1][16];
    // Runs one step past the capacity: var0 to var499 fill the 500 places, and var500 is dropped
    // without disturbing the count.
    for (int i = 0; i <= BUILTIN_VARIABLE_MAX; ++i) {
        snprintf(names[i], sizeof(names[i]), "var%d", i);
        Variable_BuiltIn_Add(names[i], GetNothing, i % 2 ? SetNothing : nullptr, false);
    }
    EXPECT_EQ(g_BuiltinVariableCount, BUILTIN_VARIABLE_MAX);
    EXPECT_EQ(Variable_BuiltIn_Find("var499"), 499);
    EXPECT_EQ(Variable_BuiltIn_Find("var500"), -1);
    EXPECT_TRUE(g_BuiltinVariables[1].writable);
    EXPECT_FALSE(g_BuiltinVariables[2].writable);
    EXPECT_EQ(std::string(Variable_BuiltIn_GetName(-1)), "<unknown built-in variable>");
}

}  // namespace
