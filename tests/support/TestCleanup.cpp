#include "tests/support/TestCleanup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "Files/Camera/Camera_Load.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Code/Variable/Variable_BuiltIn.h"
#include "Files/Graphics/Graphics_LightTable.h"
#include "Files/Graphics/Graphics_Lights.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/TempDir.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Layer/Layer.h"
#include "Files/Physics/Box2D/Physics_Assert.h"
#include "Files/Run/Game_Save.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/MemoryManager.h"
#include "Window/WindowCaption.h"
#include "Window/WindowRequests.h"
#include "tests/support/TestConsole.h"
#include "video/VideoPlayer.h"

namespace {

// The rows and builtin variables the test environments registered before
// the first test.
int32_t g_BuiltinsAtStart = 0;
int32_t g_BuiltinVariablesAtStart = 0;
// The physics library's assertion hook before the first test: silent.
PhysicsAssertHook g_PhysicsAssertHookAtStart = nullptr;

// Fixtures register the families they call; the next test registers its own.
void RestoreBuiltinTable()
{
    if (g_BuiltinsAtStart == 0)
        Function_FreeTable();
    else
        g_FunctionCount = g_BuiltinsAtStart;
}

// Where no environment registered builtin variables, a fixture's would hide a
// struct member of the same name from the next test; an environment's table
// stays for every test.
void RestoreBuiltinVariables()
{
    if (g_BuiltinVariablesAtStart == 0 && g_BuiltinVariableCount != 0)
        Variable_BuiltIn_Free();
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

// A game's scripts outlive its data until the next load frees them, saying
// so: a death test's load would print that ahead of its own messages.
void ForgetScripts()
{
    if (Script_Count() == 0)
        return;
    TestConsole quiet(g_pOutputConsole);
    Script_Free();
}

// No script running, so no arguments: a count a test set by hand would have
// the next bytecode run copy that many values from nowhere.
void ForgetScriptArguments()
{
    g_pScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
    g_pArgumentsRun = nullptr;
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
    g_IOTouchPressed = IOTouchPoint{};
    g_IOClickPlace = IOClickPlace{};
    IO_ForgetDirectKeys();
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

// Lighting off, no light defined, the black ambient, in the table and in
// the device's state alike.
void ForgetLights()
{
    LightTable_Reset();
    for (GR_Light& light : g_Lights)
        light = GR_Light{};
    GR_D3D_SetAmbientLight(0);
}

// Start-up names the temporary folder; the tests make no start-up.
void ForgetTemporaryFolder()
{
    MemoryManager_Free(g_TempDirectory);
    g_TempDirectory = nullptr;
}

// No cursor code and no caption, as before a game has set any.
void ForgetCursorAndCaption()
{
    Window_SetCursor(-1);
    Window_SetCaption(nullptr);
}

// Saves as large as the largest buffer.
void ForgetSaveBound()
{
    g_GameSaveMaxSize = BUFFER_MAX_SIZE;
}

// Drawing at depth 0, where no layer or instance has put it.
void ForgetDrawDepth()
{
    g_DrawDepth = 0.0f;
}

// Layer ids count on from the largest made: the next test's rooms number
// theirs from its own game data.
void ForgetLayerIds()
{
    Layer_LastId = 0;
    Layer_DataLastId = 0;
}

// A test that starts in debug mode (options.ini, -debug) installs the
// assertion handler, which the next test's refusals would print through.
void ForgetPhysicsAssertHandler()
{
    g_PhysicsAssertHook = g_PhysicsAssertHookAtStart;
}

// After the fixture's own TearDown, in this order. A game load starts the
// collector's thread and a video its session's, which stop first: no thread
// outlives a test, nor the player that the next open would reuse with its loop
// flag. A game's sprites outlive its rooms until the next load; a skeleton
// sprite's atlas pages would be freed by page number long after. The cameras
// go as at a game's end: the next test's game numbers them from slot 0.
constexpr void (*kCleanups[])() = {
    GC_StopThread,          Video_Shutdown,
    RestoreBuiltinTable,    RestoreBuiltinVariables,
    ForgetScripts,          ForgetScriptArguments,
    ForgetGameHeader,       ForgetInput,
    ForgetSandboxPaths,     ForgetLights,
    ForgetTemporaryFolder,  ForgetCursorAndCaption,
    ForgetDrawDepth,        Sprite_FreeAll,
    CameraManager_Shutdown, ForgetSaveBound,
    ForgetLayerIds,         ForgetPhysicsAssertHandler,
};

// LX_GC_STRESS=full or incremental runs every test under that stress mode
// of the collector, unless the test sets its own.
GCStressMode StressModeOfEnvironment()
{
    const char* mode = getenv("LX_GC_STRESS");
    if (!mode)
        return GC_STRESS_OFF;
    if (strcmp(mode, "full") == 0)
        return GC_STRESS_FULL;
    if (strcmp(mode, "incremental") == 0)
        return GC_STRESS_TINY_BUDGET;
    return GC_STRESS_OFF;
}

class CleanupListener : public testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override
    {
        g_BuiltinsAtStart = g_FunctionCount;
        g_BuiltinVariablesAtStart = g_BuiltinVariableCount;
        g_PhysicsAssertHookAtStart = g_PhysicsAssertHook;
    }
    void OnTestStart(const testing::TestInfo&) override { GC_SetStressMode(StressModeOfEnvironment()); }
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
