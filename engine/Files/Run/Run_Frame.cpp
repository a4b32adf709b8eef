#include "Files/Run/Run_Frame.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/IO/Input/IO_Main.h"
#include "Files/Object/Instance_Lists.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Run.h"
#include "Files/Run/FramePacing.h"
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
#include "Win32/Window/Window.h"
#include "Win32/Window/WindowDisplay.h"
#include "Win32/Window/WindowPause.h"

namespace {

constexpr int32_t kIdleRate = 60;

FrameOverride g_FrameOverride = nullptr;

// Frame start of the body: the delta time and the render states flushed.
void BodyStart()
{
    const int64_t now = g_FrameClock.now();
    g_Frame.deltaTime = now - g_Frame.lastBodyTime;
    g_Frame.lastBodyTime = now;
    g_RenderStateManager.FlushAll();
}

void BodyInput()
{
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
    if (Draw_EventsEnabled) {
        DrawRoom();
        UpdateActiveLists();
    }
    if (!Room_Current)
        return;
    Room_Current->ScrollBackgrounds();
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
        return int32_t(GameSpeed_GetFPS());
    if (!Room_Current)
        return kIdleRate;
    Room_Current->speed = Room_Current->speed < 1 ? 1 : Room_Current->speed;
    return Room_Current->speed;
}

// Steps 9 to 13 of a frame; false when the main loop must end.
bool LockedFrame()
{
    bool held = true;
    GlobalLock_Take();
    struct Release {
        bool* held;
        ~Release() { GlobalLock_Release(held); }
    } release{&held};
    Audio_Tick();
    if (g_Frame.paused)
        return true;
    CountDownDisplayReset();
    Start_Frame();
    Run_FrameBody();
    End_Frame(g_PendingRoom < 0 && Draw_EventsEnabled);
    return !Run_ProcessPendingRoom();
}

}  // namespace

int32_t Run_Frame()
{
    try {
        Arg_ResetScratch();
        Run_FrameTiming();
        if (g_RunFlag == 0)
            return kIdleRate;
        Run_CountFrame(g_FrameClock.now());
        if (!LockedFrame())
            return kIdleRate;
    } catch (const VXLXLException& exception) {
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
    BodyInput();
    if (FrozenWhileInactive())
        return;
    Run_Step();
    BodyDraw();
    BodyCollect();
}

void Run_SetFrameOverride(FrameOverride callback)
{
    g_FrameOverride = callback;
}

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
