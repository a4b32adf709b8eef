/*
 * Runs one turn of the main loop and returns the frame rate. Run_Frame does the timing first and
 * then, under the global lock, the audio, a rendered frame unless the game is paused, and the
 * debugger. The frame body goes through input, step, drawing and collection in that order, or
 * hands all of it to an override, which can call the same pieces through the rollback functions. A
 * room change asked for during the step holds back drawing and collection and is dealt with after
 * the frame has ended.
 */
#include "Files/Run/Run_Frame.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Input/IO_Main.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/VirtualKeys_Draw.h"
#include "Files/Run/FramePacing.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Sound/Audio_Tick.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "Lumbrix/Options.h"
#include "Lumbrix/PendingRoom.h"
#include "Lumbrix/RunnerState.h"
#include "Platform/GlobalLock.h"
#include "Window/Window.h"
#include "Window/WindowDisplay.h"
#include "Window/WindowPause.h"
#include "video/VideoPlayer.h"

namespace {

constexpr int32_t kIdleRate = 60;

FrameOverride g_FrameOverride = nullptr;

// Frame start of the body: the delta time and the render states flushed.
void BodyStart()
{
    const int64_t now = g_FrameClock.now();
    // Measured from one body start to the next, so the time spent outside the body counts too.
    g_Frame.deltaTime = now - g_Frame.lastBodyTime;
    g_Frame.lastBodyTime = now;
    DebugOverlay_BeginMarker(BAR_GARBAGE_COLLECTOR, "Garbage Collector");
    DebugOverlay_EndMarker();
    g_RenderStateManager.FlushAll();
}

void BodyInput()
{
    OverlayMarker bar(BAR_IO, "IO&Vexa");
    IO_Update();
    VexaFunctions_Tick();
}

bool FrozenWhileInactive()
{
    return Option_Is(OPTION_FREEZE_INACTIVE) && !Window_SharedFlags.focus;
}

void BodyDraw()
{
    if (g_PendingRoom != PENDING_ROOM_NONE || !Room_Current)
        return;
    Room_Current->DeleteMarkedInstances(false);
    // With draw events off only the drawing is left out; scrolling, video and the frame counter go
    // on.
    if (Draw_EventsEnabled) {
        OverlayMarker bar(BAR_DRAW, "Draw");
        DrawRoom();
        UpdateActiveLists();
    }
    // Asked again, since code run while drawing may leave no room.
    if (!Room_Current)
        return;
    OverlayMarker bar(BAR_SCROLL, "Scroll");
    Room_Current->ScrollBackgrounds();
    Video_Tick();
    UpdateActiveLists();
    ++g_Frame.roomFrameCounter;
}

void BodyCollect()
{
    if (g_PendingRoom == PENDING_ROOM_NONE)
        GC_Collect(-1);
}

// The display reset waits some frames after a resize or a fullscreen change.
void CountDownDisplayReset()
{
    int32_t& countdown = g_WindowDisplay.resetCountdown;
    // A countdown of 3 applies the window size in two frames, resets the display in the third and
    // then rests at 0.
    if (countdown > 1) {
        Graphics_ApplyWindowSize();
        --countdown;
    } else if (countdown == 1) {
        Graphics_ResetDisplay();
        countdown = 0;
    }
}

int32_t FrameRateUsed()
{
    if (g_GameVersion2)
        return GameSpeed_GetWholeFPS();
    if (!Room_Current)
        return kIdleRate;
    // The room's own speed is raised to at least 1, not just the value returned.
    Room_Current->speed = Room_Current->speed < 1 ? 1 : Room_Current->speed;
    return Room_Current->speed;
}

// The rendered frame and the room change it asked for; false when the main loop must end.
bool RenderedFrame()
{
    CountDownDisplayReset();
    {
        ProfilerScope section(PROFILE_START_FRAME);
        Start_Frame();
    }
    if (g_Profiling)
        g_Profiler.BeginStep();
    Run_FrameBody();
    if (g_Profiling)
        g_Profiler.EndStep();
    IO_VirtualKeyDraw();
    {
        ProfilerScope section(PROFILE_END_FRAME);
        // g_PendingRoom is read after the body, so a room change asked for there already counts.
        End_Frame(g_PendingRoom < 0 && Draw_EventsEnabled);
    }
    return !Run_ProcessPendingRoom();
}

// Steps 9 to 13 of a frame; false when the main loop must end. The
// debugger is served also while it holds the game paused.
bool LockedFrame()
{
    bool held = true;
    GlobalLock_Take();
    // Gives the lock back on every way out, including a script exception on its way to Run_Frame.
    struct Release {
        bool* held;
        ~Release() { GlobalLock_Release(held); }
    } release{&held};
    Audio_Tick();
    if (!g_Frame.paused && !RenderedFrame())
        return false;
    g_Profiler.EndFrame();
    Debug_Poll();
    return true;
}

}  // namespace

int32_t Run_Frame()
{
    try {
        Arg_ResetScratch();
        g_Profiler.BeginFrame();
        Run_FrameTiming();
        if (g_RunFlag == 0) {
            g_Profiler.EndFrame();
            return kIdleRate;
        }
        Run_CountFrame(g_FrameClock.now());
        if (!LockedFrame())
            return kIdleRate;
    } catch (const VXLXLException& exception) {
        // Only the rest of this frame is lost: the counter still goes up and the usual rate is
        // returned.
        Exception_ReportUnhandled(&exception.value);
    }
    ++g_Frame.processFrameCounter;
    return FrameRateUsed();
}

void Run_FrameBody()
{
    if (g_FrameOverride) {
        g_FrameOverride(Run_GetFrameContext());
        return;
    }
    BodyStart();
    Game_ProcessQueuedLoad();
    BodyInput();
    // When frozen, the game still takes input and updates the delta time; step, drawing and
    // collection wait for the focus.
    if (FrozenWhileInactive())
        return;
    {
        OverlayMarker bar(BAR_UPDATE, "Update");
        Run_Step();
    }
    BodyDraw();
    BodyCollect();
}

void Run_SetFrameOverride(FrameOverride callback)
{
    g_FrameOverride = callback;
}

// The normal body calls these pieces in the order start, input, step, draw, collect, with the
// queued load right after the start; nothing here enforces that order on the driver.
void Run_FrameStartForRollback()
{
    BodyStart();
}

void Run_IOForRollback()
{
    BodyInput();
}

void Run_StepForRollback()
{
    Run_Step();
}

void Run_DrawForRollback()
{
    BodyDraw();
}

void Run_CollectForRollback()
{
    BodyCollect();
}

bool Run_ProcessPendingForRollback()
{
    return Run_ProcessPendingRoom();
}
