// The compiled game's link record: its own variables get ids before the
// chunks, everything else is resolved by name after them.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Script/Script.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

using namespace lxdata;

bool ReadNothing(VXObjectBase*, int32_t, RValue*)
{
    return true;
}

// A stand-in for the compiled game's record: two own names, then a builtin
// variable and a name no code uses; one builtin; three code rows.
struct TestLink {
    LinkVariable own0{"ActiveMenu", -1}, own1{"Mode", -1}, builtinVariable{"test_x", -1}, other{"Option", -1};
    LinkVariable* variables[5] = {&own0, &own1, &builtinVariable, &other, nullptr};
    LinkBuiltin known{"test_builtin", 0};
    LinkBuiltin* builtins[2] = {&known, nullptr};
    LinkCodeId ids[3] = {{"lxl_GlobalScript_a", 100000, 0}, {"lxl_Script_a", 100001, 0}, {"lxl_Object_b", 100002, 0}};
    LinkCode code[3] = {
        {ids[0].name, nullptr, &ids[0]}, {ids[1].name, nullptr, &ids[1]}, {ids[2].name, nullptr, &ids[2]}};

    GameLinkRecord* Record()
    {
        auto* record = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
        *record = {nullptr, 0, 2, 2, 3, variables, builtins, code, nullptr};
        return record;
    }
};

class LinkTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLoaderState();
        Variable_BuiltIn_Clear();
        Variable_BuiltIn_Add("test_x", ReadNothing, nullptr, false);
        Function_Add("test_builtin", NoOpBuiltin, 0, false);
        g_pGameLink = link.Record();
    }
    void TearDown() override
    {
        ResetLoaderState();
        Variable_BuiltIn_Clear();
    }
    ConsoleCapture consoles;
    TestLink link;
};

TEST_F(LinkTable, OwnNamesFirstThenBuiltinsAndGlobalsByName)
{
    GameDataFile file = GameWith();
    file.Add("SCPT", BuildScripts({{"lxl_Script_a", 1, false}}));
    LoadedImage image(file.Build());
    ASSERT_TRUE(LoadImage(image));

    EXPECT_EQ(link.own0.id, 100000);
    EXPECT_EQ(link.own1.id, 100001);
    EXPECT_EQ(link.builtinVariable.id, Variable_BuiltIn_Find("test_x"));
    EXPECT_GT(link.other.id, 100001);
    EXPECT_STREQ(Variable_GetName(0, link.other.id), "Option");
    EXPECT_STREQ(Variable_GetName(0, 100001), "Mode");
    EXPECT_EQ(Variable_FindSlotId("ActiveMenu"), 100000);

    int32_t builtin;
    ASSERT_TRUE(Function_Find("test_builtin", &builtin));
    EXPECT_EQ(link.known.index, builtin);

    // A script found by name gives its id; a name nobody knows keeps the compiled one.
    EXPECT_EQ(link.ids[1].id, FUNCTION_ID_SCRIPT_BASE + 0);
    EXPECT_EQ(link.ids[2].id, 100002);

    EXPECT_NE(g_pGlobalObject, nullptr);
    EXPECT_EQ(g_pGlobalObject->slotCount, 2);
}

// Its first call would fail: the load fails instead, naming it, and the
// other rows are still resolved.
TEST_F(LinkTable, ABuiltinTheRunnerDoesNotHaveFailsTheLoad)
{
    LinkBuiltin unknown{"no_such_builtin", 0};
    LinkBuiltin* builtins[] = {&unknown, &link.known, nullptr};
    g_pGameLink->builtins = builtins;
    LoadedImage image(GameWith().Build());
    EXPECT_FALSE(LoadImage(image));
    EXPECT_NE(consoles.error.Text().find("\"no_such_builtin\""), std::string::npos) << consoles.error.Text();
    int32_t builtin;
    ASSERT_TRUE(Function_Find("test_builtin", &builtin));
    EXPECT_EQ(link.known.index, builtin);
    EXPECT_EQ(link.own1.id, 100001);
    g_pGameLink->builtins = nullptr;
}

TEST_F(LinkTable, CodeIndexesOutsideTheCompiledFunctionsFailTheLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GameDataFile file = GameWith();
    file.Add("GLOB", BuildCodeIndexList({0, 3}));
    const std::vector<uint8_t> bytes = file.Build();
    EXPECT_EXIT(
        {
            RouteConsolesToStderr();
            GameLinkRecord* record = link.Record();
            ResetLoaderState();
            g_pGameLink = record;
            LoadedImage image(bytes);
            LoadImage(image);
        },
        ::testing::ExitedWithCode(1), "\\(GLOB\\): global initialisers: code index 3 outside the 3 compiled functions");
}

}  // namespace
