// The keyboard and mouse events of instances, raised in the step stage from
// the frame's input state.
#include "Files/Run/IO_Events.h"

#include "Files/Debug/Profiler.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Room/WindowView.h"
#include "Files/Run/Gesture.h"
#include "Lumbrix/GameHeader.h"
#include "Window/Window.h"
#include "host/window/Window.h"

namespace {

// Codes below this are never sent on their own.
constexpr int32_t kFirstEventKey = 8;
// Subtypes 0 and 1 lie below kFirstEventKey, so the key loop never raises them; HandleKeyboard
// sends one of the two for each form once the loop is done.
constexpr int32_t kNoKeySubtype = 0;
constexpr int32_t kAnyKeySubtype = 1;
// The input state's any-key flags: the keyboard, key-release and key-press forms.
constexpr int32_t kAnyHeld = 0;
constexpr int32_t kAnyReleased = 1;
constexpr int32_t kAnyPressed = 2;

// The event (type, subtype) on every eligible instance of the objects that have it.
void Event_RunForAll(int32_t type, int32_t subtype)
{
    Event_ForEachEligible(Event_TakeStamp(), type, subtype,
                          [type, subtype](CInstance* instance) { PerformOwnEvent(instance, instance, type, subtype); });
}

void Keyboard_RunEvent(int32_t subtype)
{
    Event_RunForAll(EVENT_KEYBOARD, subtype);
}

void Keyboard_RunPressEvent(int32_t subtype)
{
    Event_RunForAll(EVENT_KEY_PRESS, subtype);
}

void Keyboard_RunReleaseEvent(int32_t subtype)
{
    Event_RunForAll(EVENT_KEY_RELEASE, subtype);
}

// Mouse event subtypes.
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseGlobalAnyPressed = 12;
constexpr int32_t kMouseGlobalAnyReleased = 13;
constexpr int32_t kMouseWheelUp = 60;
constexpr int32_t kMouseWheelDown = 61;
// The low two bits of mouseOver hold the latest test, one of these two values; the next two bits
// tell which of them changed since the test before.
constexpr uint16_t kMouseInside = 1;
constexpr uint16_t kMouseOutside = 2;

// Device 0's room position, taken once at the start of HandleMouse.
int32_t g_MouseRoomX = 0;
int32_t g_MouseRoomY = 0;

bool UnderMouse(CInstance* instance)
{
    // Every test uses the stored position, so events that run in the middle of HandleMouse don't
    // shift the point for later instances.
    return instance->CollisionPoint(float(g_MouseRoomX), float(g_MouseRoomY), true);
}

}  // namespace

void Mouse_RunEventAll(int32_t subtype)
{
    Event_RunForAll(EVENT_MOUSE, subtype);
}

namespace {

// Only the instances whose shape holds the mouse.
void Mouse_RunEventAtPointer(int32_t subtype)
{
    Event_ForEachEligible(Event_TakeStamp(), EVENT_MOUSE, subtype, [subtype](CInstance* instance) {
        if (UnderMouse(instance))
            PerformOwnEvent(instance, instance, EVENT_MOUSE, subtype);
    });
}

// Held buttons 1-3 at the pointer and globally; the no-button event when none is.
void Mouse_HeldButtons()
{
    bool any = false;
    for (int32_t button = 1; button <= 3; ++button) {
        // A press counts as held even if the button is already up again, so a short click still
        // gets its held event.
        if (!IO_MouseButtonDown(button, 0) && !IO_MouseButtonPressed(button, 0))
            continue;
        any = true;
        Mouse_RunEventAtPointer(button - 1);
        Mouse_RunEventAll(button + 49);
    }
    if (!any)
        Mouse_RunEventAtPointer(kMouseNoButton);
}

void Mouse_UpdateEnterLeave()
{
    const int64_t pass = Event_TakeStamp();
    const auto update = [pass](CInstance* instance) {
        // An object with both events brings its instances here twice with the same stamp. A second
        // update would compare the new state with itself, clear the change bits and lose the
        // event.
        if (instance->mouseOverStamp >= pass)
            return;
        instance->mouseOverStamp = pass;
        const uint16_t now = UnderMouse(instance) ? kMouseInside : kMouseOutside;
        // From outside (2) to inside (1): 2 ^ 1 is 3, shifted to 12, plus 1 gives 13, and 13 & 5
        // is 5, an enter. Staying inside gives 1 and no event; leaving gives 14, and 14 & 10 is
        // 10.
        instance->mouseOver = uint16_t((((instance->mouseOver & 3) ^ now) << 2) | now);
    };
    Event_ForEachEligible(pass, EVENT_MOUSE, kMouseEnter, update);
    Event_ForEachEligible(pass, EVENT_MOUSE, kMouseLeave, update);
    // Both walks above are done before the first event runs, so enter code that moves an instance
    // doesn't alter who gets a leave in this pass.
    Event_ForEachEligible(Event_TakeStamp(), EVENT_MOUSE, kMouseEnter, [](CInstance* instance) {
        if ((instance->mouseOver & 5) == 5)
            PerformOwnEvent(instance, instance, EVENT_MOUSE, kMouseEnter);
    });
    Event_ForEachEligible(Event_TakeStamp(), EVENT_MOUSE, kMouseLeave, [](CInstance* instance) {
        if ((instance->mouseOver & 10) == 10)
            PerformOwnEvent(instance, instance, EVENT_MOUSE, kMouseLeave);
    });
}

bool WindowVisible()
{
    host::Window* window = Window_Handle();
    return window && window->IsVisible();
}

}  // namespace

void HandleKeyboard()
{
    const IOFrameInput& f = g_IOFrame;
    // A press counts as held here as well. The loop only raises these flags, so an any-key state
    // the frame brings stands even if no single key matches.
    bool anyHeld = f.anyKey[kAnyHeld] || f.anyKey[kAnyPressed];
    bool anyPressed = f.anyKey[kAnyPressed];
    bool anyReleased = f.anyKey[kAnyReleased];
    for (int32_t key = kFirstEventKey; key < IO_KEY_COUNT; ++key) {
        if (IO_KeyDown(key) || IO_KeyPressed(key)) {
            Keyboard_RunEvent(key);
            anyHeld = true;
        }
        if (IO_KeyPressed(key)) {
            Keyboard_RunPressEvent(key);
            anyPressed = true;
        }
        if (IO_KeyReleased(key)) {
            Keyboard_RunReleaseEvent(key);
            anyReleased = true;
        }
    }
    Keyboard_RunEvent(anyHeld ? kAnyKeySubtype : kNoKeySubtype);
    Keyboard_RunPressEvent(anyPressed ? kAnyKeySubtype : kNoKeySubtype);
    Keyboard_RunReleaseEvent(anyReleased ? kAnyKeySubtype : kNoKeySubtype);
}

void HandleJoystick()
{
    Joystick_Poll();
}

void HandleMouse()
{
    ProfilerScope section(PROFILE_HANDLE_MOUSE);
    // With no window or a hidden one, nothing below runs: no gestures, no mouse events, and
    // mouseOver keeps its last state.
    if (!WindowVisible())
        return;
    Gesture_Update();
    g_MouseRoomX = Window_GetMouseRoomX(0);
    g_MouseRoomY = Window_GetMouseRoomY(0);
    // The version decides the order on a click: button 1 gives 0 and 50 before 4, 12 and 53 here,
    // but after them when g_GameVersion2 is set.
    if (!g_GameVersion2)
        Mouse_HeldButtons();
    for (int32_t button = 1; button <= 3; ++button) {
        if (!IO_MouseButtonPressed(button, 0))
            continue;
        Mouse_RunEventAtPointer(button + 3);
        Mouse_RunEventAll(kMouseGlobalAnyPressed);
        Mouse_RunEventAll(button + 52);
    }
    if (g_GameVersion2)
        Mouse_HeldButtons();
    for (int32_t button = 1; button <= 3; ++button) {
        if (!IO_MouseButtonReleased(button, 0))
            continue;
        Mouse_RunEventAtPointer(button + 6);
        Mouse_RunEventAll(kMouseGlobalAnyReleased);
        Mouse_RunEventAll(button + 55);
    }
    // Comes after the button events, so it sees instances where those events left them, against
    // the point taken at the start.
    Mouse_UpdateEnterLeave();
    if (IO_WheelUp(0))
        Mouse_RunEventAll(kMouseWheelUp);
    if (IO_WheelDown(0))
        Mouse_RunEventAll(kMouseWheelDown);
}
