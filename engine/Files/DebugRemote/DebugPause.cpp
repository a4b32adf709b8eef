// Pause, resume and step for the IDE, the loop the game waits in while
// paused, and the instance the IDE picks with the mouse meanwhile.
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugLink.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Input/IO_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Room/WindowView.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/RunnerState.h"
#include "Window/MessagePump.h"
#include "Window/Window.h"
#include "host/system/Clock.h"

namespace {

constexpr int64_t kWaitTurnMicroseconds = 1000;
constexpr uint32_t kNotPickable = INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DEACTIVATED;

int32_t g_Hover = -1;
uint8_t g_LastButton = 0;

// The first hit in the order of the room's active list wins; deleted and deactivated instances are
// passed over.
int32_t InstanceAt(int32_t x, int32_t y)
{
    if (!Room_Current)
        return -1;
    for (CInstance* instance = Room_Current->activeHead; instance; instance = instance->nextInstance) {
        if (!(instance->instanceFlags & kNotPickable) && instance->CollisionPoint(float(x), float(y), true))
            return instance->id;
    }
    return -1;
}

}  // namespace

void DebugPause_UpdateHover()
{
    const uint8_t button = IO_MouseButtonDown(1, 0);
    // A pick is made when the button reading changes to one that is not 0: readings of 0, 1, 1, 0
    // pick once, at the first 1. A press over nothing sets the pick to -1.
    const bool changed = button != g_LastButton;
    g_LastButton = button;
    if (!changed || button == 0)
        return;
    int32_t x = 0;
    int32_t y = 0;
    Window_ToRoomPosition(IO_DeviceRawX(0), IO_DeviceRawY(0), &x, &y);
    g_Hover = InstanceAt(x, y);
}

void DebugPause_ResetHover()
{
    g_Hover = -1;
    g_LastButton = 0;
}

int32_t Debug_HoverInstance()
{
    return g_Hover;
}

// The loop turns once a millisecond: each turn serves the window and the IDE.
int32_t DebugPause_Wait()
{
    g_VMBreakRequest = 0;
    Debug_SetPaused(true);
    for (;;) {
        DebugPause_UpdateHover();
        g_VMLastPollTime = Debug_Clock();
        ProcessMessages();
        DebugServer_PollServer();
        // 1 tells the caller to step, 0 that the game was resumed or is quitting. The step is
        // tested first, because DebugPause_Step clears the frame's paused flag too and a step must
        // not pass for a plain resume.
        if (g_VMStep.mode >= 0)
            return 1;
        if (!Debug_IsPaused() || g_QuitSeen)
            return 0;
        host::SleepMicroseconds(kWaitTurnMicroseconds);
    }
}

void DebugPause_Step(int32_t kind)
{
    // The request is placed before the pause is lifted, so that the wait loop finds its mode set.
    VMStep_Request(kind);
    g_Frame.paused = 0;
}

void DebugPause_BringToFront()
{
    // A fullscreen window is left as it is.
    if (!Window_SharedFlags.fullscreen)
        Win32_BringWindowToFront();
}
