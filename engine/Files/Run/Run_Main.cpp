/*
 * Brings a game into its running state and takes it out again. Run_Start runs Run_StartGame once,
 * guarded by g_RunFlag, and then resets the frame clock for the main loop. Run_StartGame turns the
 * code in g_PendingRoom into a room index and starts that room. A restart doesn't pass through
 * Run_Start: it calls Run_EndGame and then Run_StartGame while g_RunFlag stays set.
 */
#include "Files/Run/Run_Main.h"

#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Start.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/IO/Files/FileBinSlots.h"
#include "Files/Layer/Layer_Effects.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/FramePacing.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/VertexBuffer/VertexFormat.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/PendingRoom.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Window/MessagePump.h"
#include "Window/WindowRequests.h"

namespace {

constexpr int32_t kDefaultCursor = 0;

}  // namespace

void Run_StartGame()
{
    EffectsManager_Reset();
    Object_CreateEventLists();
    // When this fails, no room is chosen or started and g_PendingRoom keeps its value.
    if (!Extension_CallInitFunctions())
        return;
    Run_FreeCarriedInstances();
    // The restart code is still pending when a restart gets here. It is negative like the other
    // codes, so without this step no room would start.
    if (g_PendingRoom == PENDING_ROOM_NONE || g_PendingRoom == PENDING_ROOM_RESTART)
        g_PendingRoom = Room_First();
    // The room order of a file without rooms was never checked against them.
    if (g_PendingRoom >= 0 && !Room_Exists(g_PendingRoom)) {
        g_pErrorConsole->Output("Cannot go to room %d: there is no such room\n", g_PendingRoom);
        g_PendingRoom = PENDING_ROOM_NONE;
    }
    if (g_PendingRoom >= 0) {
        Run_StartRoom(g_PendingRoom, true);
        // The first room's own events may already have asked for another room.
        if (g_PendingRoom >= 0)
            SwitchRoom(g_PendingRoom);
    }
    MemoryManager_DumpUsage(nullptr, nullptr, false);
}

void Run_EndGame()
{
    // An exception thrown in any of these steps is reported below, and the steps after it are
    // skipped.
    try {
        Run_EndRoom(true);
        Run_FreeRoomCopies();
        if (!Extension_CallFinalFunctions())
            return;
        Window_SetCursor(kDefaultCursor);
        Audio_StopAll(true);
        Graphics_ResetRenderState();
        VertexFormat_FreeAll();
        GR_Text_Reset();
        DrawStage_Reset();
        CollisionTree_Reset();
        File_EndGame();
        DS_FreeAll();
        GC_Collect(4);
    } catch (const VXLXLException& exception) {
        Exception_ReportUnhandled(&exception.value);
    }
}

void Run_Start()
{
    // The flag is raised first, so code run by Run_StartGame already sees a running game.
    if (g_RunFlag == 0) {
        g_RunFlag = 1;
        Run_StartGame();
    }
    // Read after the first room has started, so that loading it doesn't count towards the first
    // frame or the first second of the frame rate.
    const int64_t now = g_FrameClock.now();
    g_Frame.paused = 0;
    g_Frame.frameStart = now;
    g_Frame.bodyStart = now;
    g_Frame.secondStart = now;
    g_Frame.fps = 0;
    g_Frame.framesInSecond = 0;
    ProcessMessages();
    g_pOutputConsole->Output("**********************************.\n");
    g_pOutputConsole->Output("Entering main loop.\n");
    g_pOutputConsole->Output("**********************************.\n");
    g_Frame.lastBodyTime = g_FrameClock.now();
    if (g_GameHeader.debug == 0)
        g_Profiler.Init(g_CommandLine.profileDumpFile, g_CommandLine.profileDumpInterval);
}
