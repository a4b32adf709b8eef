#include "tests/support/TestCleanup.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"

namespace {

// The rows the test environments registered before the first test.
int32_t g_BuiltinsAtStart = 0;

// Fixtures register the families they call; the next test registers its own.
void RestoreBuiltinTable()
{
    if (g_BuiltinsAtStart == 0)
        Function_FreeTable();
    else
        g_FunctionCount = g_BuiltinsAtStart;
}

// A game's header outlives its data on purpose (a restricted game stays
// restricted); the next test starts from no game at all.
void ForgetGameHeader()
{
    GameHeader_Free();
    g_GameHeader = GameHeader{};
    // Read from the header with it: skeletons and sprites time their frames by it.
    g_GameVersion2 = false;
}

// Keys, buttons, positions and touches as no device has reported any.
void ForgetInput()
{
    g_IOFrame = IOFrameInput{};
    g_IOMessage = IOMessageInput{};
    g_IOKeyboardStringLength = 0;
    IO_ResetKeyMap();
    memset(g_IOTouchMessage, 0, sizeof(g_IOTouchMessage));
    memset(g_IOTouchFrame, 0, sizeof(g_IOTouchFrame));
    g_IOCopyBack = true;
}

// The paths dialogs and the engine's own work added outside the sandbox,
// which only grow while a game runs.
void ForgetSandboxPaths()
{
    for (FileSandboxList* list : {&g_FileSandboxRead, &g_FileSandboxWrite}) {
        FileSandboxEntry* entry = list->head.exchange(nullptr);
        while (entry) {
            FileSandboxEntry* next = entry->next;
            MemoryManager_Free(entry->path);
            MemoryManager_Free(entry);
            entry = next;
        }
    }
}

// After the fixture's own TearDown, in this order.
constexpr void (*kCleanups[])() = {
    RestoreBuiltinTable,
    ForgetGameHeader,
    ForgetInput,
    ForgetSandboxPaths,
    // Lighting off, no light defined, the black ambient.
    LightTable_Reset,
    // A game's sprites outlive its rooms until the next load; a skeleton
    // sprite's atlas pages would be freed by page number long after.
    Sprite_FreeAll,
};

class CleanupListener : public testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override { g_BuiltinsAtStart = g_FunctionCount; }
    void OnTestEnd(const testing::TestInfo&) override
    {
        for (auto cleanup : kCleanups)
            cleanup();
    }
};

}  // namespace

void TestCleanup_Install()
{
    testing::UnitTest::GetInstance()->listeners().Append(new CleanupListener);
}
