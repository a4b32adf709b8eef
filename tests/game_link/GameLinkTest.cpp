// The compiled game's link record as the runner loads it: every table row
// gets its id, a builtin the runner lacks fails the load, and compiled code
// leaves no frame behind on the call stack.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Function/Game/Game_DirectCalls.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Math/Math_Direct.h"
#include "Files/Variable/Variable_Rows.h"
#include "game/GameCode.h"
#include "game/GameLink.h"
#include "game/GameSupport.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

// The code table's names in their order: code object i of the game data runs row i.
const char* const kCodeNames[] = {
    "lxl_GlobalScript_menu_add_sublist",
    "lxl_Script_menu_add_sublist",
    "lxl_GlobalScript_menu_close",
    "lxl_Script_menu_close",
    "lxl_GlobalScript_menu_check_option",
    "lxl_Script_menu_check_option",
    "lxl_GlobalScript_LoadData",
    "lxl_Script_LoadData",
    "lxl_GlobalScript_menu_init",
    "lxl_Script_menu_init",
    "lxl_GlobalScript_menu_handle",
    "lxl_Script_menu_handle",
    "lxl_Object_bHelp_Create_0",
    "lxl_Object_bHelp_Draw_73",
    "lxl_Object_objController_Create_0",
    "lxl_Object_objController_Draw_72",
    "lxl_Object_bModeDist_Step_1",
    "lxl_Object_bModeHmp_Step_1",
    "lxl_Object_b_sublist_Draw_73",
    "lxl_Object_b_sublist_Draw_0",
    "lxl_Object_bFile_Create_0",
    "lxl_Object_bFile_Draw_73",
    "lxl_Object_bLoad_Step_1",
    "lxl_Object_bView_Create_0",
    "lxl_Object_bView_Draw_73",
};
// Taken from the array itself, so the loops below follow the name list when a row is added; with
// the 25 names above it is 25.
constexpr int32_t kCodeCount = int32_t(sizeof(kCodeNames) / sizeof(kCodeNames[0]));

// Names the runner supplies itself. The id test expects these below 100000, while the game's own
// names start at 100000.
const char* const kBuiltinVariables[] = {"image_index", "x",       "sprite_index",      "y",
                                         "mouse_x",     "mouse_y", "working_directory", "id"};

// Gives each test a freshly filled link record whose rows are still unresolved. A test that needs
// real ids or indices must call Load() first, and a test that swaps a table in the record must do
// so before Load().
class GameLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLoaderState();
        // Start-up registers the builtin variables before any game is read.
        Variable_BuiltIn_Init();
        // The record is reached through this global by the loader as well as by the tests, so it
        // has to be in place before Load() runs.
        g_pGameLink = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
        // The result is kept for the first test, which expects false. The member starts out true,
        // so a false can only have come from this call.
        filled = Game_FillLinkRecord(g_pGameLink);
    }
    void TearDown() override { ResetLoaderState(); }

    // A data file with only a header: the builtins are registered by its
    // pre-scan, the link tables resolved after its chunks.
    bool Load()
    {
        // The image is local and is destroyed when Load() returns, so the tests look at the link
        // record and the runner's tables afterwards, not at the file.
        LoadedImage image(GameWith().Build());
        return LoadImage(image);
    }

    // Collects the rows by pointer, so an id read through the result is the current one, whether
    // the rows were gathered before or after a load.
    std::vector<LinkVariable*> Variables() const
    {
        std::vector<LinkVariable*> rows;
        // The table carries no count and ends at a null pointer. An empty table gives an empty
        // vector, but the table pointer itself must not be null.
        for (LinkVariable* const* at = g_pGameLink->variables; *at; ++at)
            rows.push_back(*at);
        return rows;
    }

    // Works like Variables(), on the builtin table. It must not be called once a test has set the
    // record's builtins to null.
    std::vector<LinkBuiltin*> Builtins() const
    {
        std::vector<LinkBuiltin*> rows;
        for (LinkBuiltin* const* at = g_pGameLink->builtins; *at; ++at)
            rows.push_back(*at);
        return rows;
    }

    ConsoleCapture consoles;
    bool filled = true;
};

TEST_F(GameLink, TheRecordDescribesTheGameAndLeavesTheDataToTheFile)
{
    // The false result goes with the null data pointer: the record knows the size of the data but
    // does not carry the bytes.
    EXPECT_FALSE(filled);
    EXPECT_EQ(g_pGameLink->embeddedData, nullptr);
    EXPECT_EQ(g_pGameLink->embeddedSize, 24716u);
    // Of the 21 variable rows the first 12 are the game's own and eight are in kBuiltinVariables,
    // which leaves one more.
    EXPECT_EQ(g_pGameLink->ownVariableCount, 12);
    EXPECT_EQ(g_pGameLink->ownVariableIdCount, 12);
    // The record holds the address of the head pointer, not its value, so a frame pushed later is
    // visible through it too.
    EXPECT_EQ(g_pGameLink->callStackHead, static_cast<void*>(&g_pCallStackHead));
    EXPECT_EQ(Variables().size(), 21u);
    EXPECT_EQ(Builtins().size(), 24u);
    // This stops the test on a mismatch, because the loop indexes the record's rows by the length
    // of the name list.
    ASSERT_EQ(g_pGameLink->codeCount, kCodeCount);
    for (int32_t i = 0; i < kCodeCount; ++i) {
        const LinkCode& row = g_pGameLink->code[i];
        SCOPED_TRACE(kCodeNames[i]);
        EXPECT_STREQ(row.name, kCodeNames[i]);
        EXPECT_NE(row.function, nullptr);
        ASSERT_NE(row.idRecord, nullptr);
        EXPECT_STREQ(row.idRecord->name, kCodeNames[i]);
        EXPECT_EQ(row.idRecord->reserved, 0);
    }
}

TEST_F(GameLink, EveryBuiltinNameResolvesToItsRowOnceTheBuiltinsAreRegistered)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    for (const LinkBuiltin* row : Builtins()) {
        SCOPED_TRACE(row->name);
        // Both bounds are asserted before the index is used on g_Functions. An index of 0 is also
        // what an unresolved row holds, so only the name comparison below tells the two apart.
        ASSERT_GE(row->index, 0);
        ASSERT_LT(row->index, g_FunctionCount);
        EXPECT_STREQ(g_Functions[row->index].name, row->name);
    }
}

TEST_F(GameLink, OwnNamesTakeTheFirstIdsAndOtherNamesResolveByName)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    const std::vector<LinkVariable*> rows = Variables();
    // Row 0 gets 100000 and row 11 gets 100011; the order of the rows decides the id.
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(rows[size_t(i)]->id, 100000 + i) << rows[size_t(i)]->name;
    for (const char* name : kBuiltinVariables) {
        // Searched by name, since only the game's own rows have a position that the test relies
        // on.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](LinkVariable* v) { return !strcmp(v->name, name); });
        ASSERT_NE(row, rows.end()) << name;
        EXPECT_EQ((*row)->id, Variable_BuiltIn_Find(name)) << name;
        // An unresolved row holds -1, so matching the lookup alone would not be enough if that
        // also gave -1. The range check rules this out.
        EXPECT_GE((*row)->id, 0) << name;
        EXPECT_LT((*row)->id, 100000) << name;
    }
    // No code uses Option, and it still gets a global id of its own.
    EXPECT_GE(g_Var_Option.id, 100012);
    EXPECT_STREQ(Variable_GetName(0, g_Var_Option.id), "Option");
}

TEST_F(GameLink, CodeRowsNotFoundByNameKeepTheirCompiledIds)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    // The header-only file brings no code names to match, so the rows keep 100000 to 100024.
    for (int32_t i = 0; i < kCodeCount; ++i)
        EXPECT_EQ(g_pGameLink->code[i].idRecord->id, 100000 + i) << kCodeNames[i];
}

TEST_F(GameLink, ASecondFillStartsFromTheCompiledIds)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    // Loading left this id at 100003 already, so it is changed first; otherwise the last check
    // would pass even if the fill never wrote it.
    g_pGameLink->code[3].idRecord->id = 7;
    Game_FillLinkRecord(g_pGameLink);
    // The load had given these rows real ids. The fill puts back the unresolved values, which are
    // -1 for variables and 0 for builtins.
    for (const LinkVariable* row : Variables())
        EXPECT_EQ(row->id, -1) << row->name;
    for (const LinkBuiltin* row : Builtins())
        EXPECT_EQ(row->index, 0) << row->name;
    EXPECT_EQ(g_pGameLink->code[3].idRecord->id, 100003);
}

TEST_F(GameLink, ABuiltinTheRunnerLacksFailsTheLoadNamingIt)
{
    LinkBuiltin missing{"no_such_builtin", 0};
    // One builtin the runner has stands beside the missing one, so the test can also check that
    // the error leaves the good name out.
    LinkBuiltin* builtins[] = {&g_Fn_show_message, &missing, nullptr};
    g_pGameLink->builtins = builtins;
    EXPECT_FALSE(Load());
    EXPECT_NE(consoles.error.Text().find("\"no_such_builtin\""), std::string::npos) << consoles.error.Text();
    EXPECT_EQ(consoles.error.Text().find("show_message"), std::string::npos) << consoles.error.Text();
    // The array ends with this function while TearDown still runs afterwards, so the record must
    // not go on pointing at it.
    g_pGameLink->builtins = nullptr;
}

TEST_F(GameLink, ABuiltinNameThatFindsAScriptFirstFailsTheLoad)
{
    // The runner does have this builtin, as the test above shows. What makes the load fail here is
    // the script of the same name added to the file.
    LinkBuiltin shadowed{"show_message", 0};
    LinkBuiltin* builtins[] = {&shadowed, nullptr};
    g_pGameLink->builtins = builtins;
    lxdata::GameDataFile file = GameWith();
    file.Add("SCPT", lxdata::BuildScripts({{"show_message", 0, false}}));
    LoadedImage image(file.Build());
    EXPECT_FALSE(LoadImage(image));
    EXPECT_NE(consoles.error.Text().find("\"show_message\""), std::string::npos) << consoles.error.Text();
    g_pGameLink->builtins = nullptr;
}

// Compiled code calls these directly, without a table row.
TEST(GameLinkDirectEntries, AreLinkedIntoTheRunner)
{
    // Taking an address forces the linker to find the function, so a missing entry already breaks
    // the build. The casts bring differing signatures into one list.
    const std::vector<const void*> entries = {
        reinterpret_cast<const void*>(&LXL_draw_self),
        reinterpret_cast<const void*>(&LXL_draw_sprite_ext),
        reinterpret_cast<const void*>(&LXL_draw_set_font),
        reinterpret_cast<const void*>(&LXL_make_colour_rgb),
        reinterpret_cast<const void*>(&LXL_surface_set_target),
        reinterpret_cast<const void*>(&LXL_surface_reset_target),
        reinterpret_cast<const void*>(&LXL_abs),
        reinterpret_cast<const void*>(&LXL_min),
        reinterpret_cast<const void*>(&LXL_instance_exists),
        reinterpret_cast<const void*>(&LXL_instance_destroy),
        reinterpret_cast<const void*>(&LXL_position_meeting),
        reinterpret_cast<const void*>(&LXL_game_end),
        reinterpret_cast<const void*>(&LXL_array_get),
    };
    for (const void* entry : entries)
        EXPECT_NE(entry, nullptr);
}

TEST_F(GameLink, AScriptThatReturnsEarlyLeavesNoFrameBehind)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    GameTemp button;
    RValue_NewStruct(&button);
    const RValue closed = Game_Bool(false);
    // The variable's id is -1 until the load resolves it, so this write has to come after Load().
    // A false IsOpened sends the script down its early return.
    Game_WriteOwnPlain(button.obj, g_Var_IsOpened.id, &closed);

    // Puts one known frame on the stack. If the script left its own behind, the head would name
    // the script instead of this caller.
    CallStackScope caller("test_caller", 7);
    GameTemp result;
    RValue entry = Game_Real(1.0);
    RValue* args[] = {&entry};
    lxl_Script_menu_add_sublist(button.obj, button.obj, result, 1, args);
    ASSERT_NE(g_pCallStackHead, nullptr);
    EXPECT_STREQ(g_pCallStackHead->name, "test_caller");
    EXPECT_EQ(g_pCallStackHead->previous, nullptr);
    // The early return hands back no value, so the result reads as undefined.
    EXPECT_EQ(RValue_Kind(&result), VALUE_UNDEFINED);
}

// What the call stack held while the builtin ran, innermost first.
std::vector<std::string> g_StackSeen;

// Has the signature of a builtin so it can stand in for one. It copies names and lines into
// strings because the frames are gone by the time the test compares them.
void RecordStack(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_StackSeen.clear();
    for (const CallStackFrame* frame = g_pCallStackHead; frame; frame = frame->previous)
        g_StackSeen.push_back(std::string(frame->name) + ":" + std::to_string(frame->line));
    // Answers 0, so the calling script sees the button as not pressed.
    RValue_SetReal(&result, 0.0);
}

TEST_F(GameLink, ARunningScriptIsOnTheCallStackAtItsStatementLineAndGoneWhenItReturns)
{
    ASSERT_TRUE(Load()) << consoles.error.Text();
    RFunction* row = nullptr;
    BuiltinFunction pressed = nullptr;
    int32_t argc = 0;
    // Keeps the real function so that it can be put back. The index is valid only after the load
    // has resolved it.
    ASSERT_TRUE(Function_GetInfo(g_Fn_mouse_check_button_pressed.index, &row, &pressed, &argc));
    Function_Replace("mouse_check_button_pressed", RecordStack);
    GameTemp controller;
    RValue_NewStruct(&controller);
    GameTemp result;
    lxl_Script_LoadData(controller.obj, controller.obj, result, 0, nullptr);
    // Put back right after the script has run, so that later calls by this name do not reach
    // RecordStack.
    Function_Replace("mouse_check_button_pressed", pressed);
    EXPECT_EQ(g_StackSeen, (std::vector<std::string>{"lxl_Script_LoadData:3"}));
    // No outer CallStackScope exists in this test, so an even stack means a null head.
    EXPECT_EQ(g_pCallStackHead, nullptr);
}

}  // namespace
