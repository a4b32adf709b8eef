// The builtin-variable registry's checked lookups, the global object, the
// global scope chain and the global marks.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

// This getter ignores the object and index it is given and reports success, so a 7 in the output
// proves that the registry called it.
bool ReadSeven(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, 7.0);
    return true;
}

// Each test begins with an empty registry, fresh name tables and a new global object, so builtin
// indexes start at 0 and the ids from one test mean nothing in the next.
class GlobalVariables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLoaderState();
        Variable_BuiltIn_Clear();
        // The name tables come before the global object, because that object holds a member that
        // is looked up by name.
        Variable_InitNameTables(0, 0, 0);
        Variable_CreateGlobalObject(4);
    }
    void TearDown() override
    {
        Variable_BuiltIn_Clear();
        g_pGlobalObject = nullptr;
        // A test may point the scope head at an object of its own, so both globals are cleared
        // here and the next test cannot follow an old pointer.
        g_pGlobalScopeHead = nullptr;
    }
};

// "var_120" and "var_22307" share their 31-bit hash.
TEST_F(GlobalVariables, BuiltinNamesThatShareAHashStayApart)
{
    Variable_BuiltIn_Add("var_120", ReadSeven, nullptr, false);
    EXPECT_EQ(Variable_BuiltIn_Find("var_120"), 0);
    // A lookup that compared only the hashes would return 0 here. The second name has to be turned
    // away by its text, and it then gets an ordinary variable id.
    EXPECT_EQ(Variable_BuiltIn_Find("var_22307"), -1);
    EXPECT_GE(Variable_FindOrAllocSlot(nullptr, "var_22307"), VARIABLE_ID_BASE);
}

TEST_F(GlobalVariables, BuiltinReadsAreCheckedAgainstTheCount)
{
    Variable_BuiltIn_Add("seven", ReadSeven, nullptr, false);
    RValue out;
    EXPECT_TRUE(Variable_BuiltIn_Get(nullptr, 0, int32_t(0x80000000), &out));
    EXPECT_EQ(out.real, 7.0);
    // With one builtin registered, 1 is the first index out of range. The failed read must also
    // reset the output, which still holds the 7 from the read before.
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, 1, int32_t(0x80000000), &out));
    EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_UNSET));
    EXPECT_FALSE(Variable_BuiltIn_Get(nullptr, 9999, int32_t(0x80000000), &out));
}

TEST_F(GlobalVariables, GlobalObjectHoldsItsContainerAndNewMembersGetFlags7)
{
    EXPECT_NE(VXObjectBase_FindMemberByName(g_pGlobalObject, "ObjectContainer"), nullptr);
    const int32_t id = Variable_FindOrAllocSlot(nullptr, "score");
    RValue value;
    RValue_SetReal(&value, 3.0);
    Variable_SetGlobal(id, int32_t(0x80000000), &value);
    RValue out;
    ASSERT_TRUE(Variable_GetGlobal(id, int32_t(0x80000000), &out, false, false));
    EXPECT_EQ(out.real, 3.0);
    EXPECT_EQ(g_pGlobalObject->FindMember(id)->flags, 7u);
}

TEST_F(GlobalVariables, UnsetGlobalNamedLikeABuiltinFunctionReadsAsAMethod)
{
    Function_Add("test_global_function", NoOpBuiltin, 0, false);
    const int32_t id = Variable_FindOrAllocSlot(nullptr, "test_global_function");
    RValue out;
    // The variable was given an id but never a value, so the read falls back to the builtin
    // function of the same name and wraps it in a method object.
    EXPECT_TRUE(Variable_GetInScope(id, int32_t(0x80000000), &out));
    ASSERT_EQ(RValue_Kind(&out), uint32_t(VALUE_OBJECT));
    EXPECT_TRUE(out.obj->IsMethod());
}

TEST_F(GlobalVariables, ScopeChainWritesWhereTheVariableIsAndDeletesConfigurableOnes)
{
    VXObjectBase* inner = VXObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The chain is searched from inner to the global object through prev, so inner is asked first.
    inner->prev = g_pGlobalObject;
    g_pGlobalScopeHead = inner;
    const int32_t id = Variable_FindOrAllocSlot(nullptr, "depth");
    RValue one;
    RValue_SetReal(&one, 1.0);
    Variable_SetGlobal(id, int32_t(0x80000000), &one);
    RValue two;
    RValue_SetReal(&two, 2.0);
    // Only the global object has depth, so the write has to go past inner and change the 1 there
    // to 2.
    Variable_SetInScope(id, int32_t(0x80000000), &two);
    EXPECT_EQ(g_pGlobalObject->FindMember(id)->real, 2.0);
    // FindOrAllocMember makes the member if it is missing, so an unset value shows that the scoped
    // write stored nothing in inner.
    EXPECT_EQ(RValue_Kind(inner->FindOrAllocMember(id)), uint32_t(VALUE_UNSET));
    EXPECT_TRUE(Variable_DeleteInScope(id, int32_t(0x80000000)));
    RValue out;
    RValue_SetUnset(&out);
    EXPECT_FALSE(Variable_GetInScope(id, int32_t(0x80000000), &out));
}

TEST_F(GlobalVariables, MarksCoverTenThousandNamedIds)
{
    Variable_InitGlobalMarks();
    // Marks are indexed by the id minus VARIABLE_ID_BASE. The checks below try the neighbour, a
    // bare 5 below the base, and the first id past the end.
    g_GlobalMarks[5] = 1;
    EXPECT_TRUE(Variable_IsGlobalMarked(VARIABLE_ID_BASE + 5));
    EXPECT_FALSE(Variable_IsGlobalMarked(VARIABLE_ID_BASE + 6));
    EXPECT_FALSE(Variable_IsGlobalMarked(5));
    EXPECT_FALSE(Variable_IsGlobalMarked(VARIABLE_ID_BASE + GLOBAL_MARK_COUNT));
    Variable_BuiltIn_Free();
    // Freeing the registry drops the marks too, and asking afterwards must still give false.
    EXPECT_FALSE(Variable_IsGlobalMarked(VARIABLE_ID_BASE + 5));
}

}  // namespace
