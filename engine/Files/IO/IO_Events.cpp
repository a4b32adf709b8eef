// The keyboard and mouse events of instances, raised in the step stage from
// the frame's input state.
#include "Files/IO/IO_Events.h"

#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_State.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Run/Run_Eligible.h"

namespace {

// Codes below this are never sent on their own.
constexpr int32_t kFirstEventKey = 8;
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

}  // namespace

void HandleKeyboard()
{
    const IOFrameInput& f = g_IOFrame;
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

void HandleJoystick() {}

void HandleMouse() {}
