// The legacy joysticks' directions and buttons as mouse events (type 6).
#include <initializer_list>

#include "Files/Input/Joystick.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Run/IO_Events.h"
#include "Lumbrix/CommandLine.h"
#include "host/input/Joysticks.h"

namespace {

// Readings from 20000 to 44000, both ends included, count as centred and raise nothing.
constexpr uint32_t kLow = 20000;
constexpr uint32_t kHigh = 44000;

// Left, right, up, down, then buttons 1 to 8, for each joystick.
struct JoystickSubtypes {
    int32_t left, right, up, down, firstButton;
};
// The second joystick's numbers are the first's plus 15; buttons 1 to 8 become 21 to 28 and 36 to
// 43.
constexpr JoystickSubtypes kSubtypes[2] = {{16, 17, 18, 19, 21}, {31, 32, 33, 34, 36}};

bool AnyObjectUses()
{
    int32_t total = 0;
    for (const JoystickSubtypes& s : kSubtypes) {
        for (int32_t subtype : {s.left, s.right, s.up, s.down})
            total += Event_ListCount(EVENT_MOUSE, subtype);
        for (int32_t b = 0; b < 8; ++b)
            total += Event_ListCount(EVENT_MOUSE, s.firstButton + b);
    }
    return total > 0;
}

void RaiseFor(uint32_t id, const JoystickSubtypes& subtypes)
{
    host::JoyInfoEx info;
    if (host::JoyGetPosEx(id, &info) != host::JOYERR_NOERROR)
        return;
    // The axes are tested apart, so a diagonal raises two events, and they come again on every
    // poll while the stick is held over.
    if (info.x < kLow)
        Mouse_RunEventAll(subtypes.left);
    if (info.x > kHigh)
        Mouse_RunEventAll(subtypes.right);
    if (info.y < kLow)
        Mouse_RunEventAll(subtypes.up);
    if (info.y > kHigh)
        Mouse_RunEventAll(subtypes.down);
    for (int32_t b = 0; b < 8; ++b) {
        if (info.buttons & (1u << b))
            Mouse_RunEventAll(subtypes.firstButton + b);
    }
}

}  // namespace

void Joystick_Poll()
{
    if (g_CommandLine.noDirectInput)
        return;
    // The object lists are counted once. While decided stays set, events that objects gain later
    // don't change the answer.
    if (!g_Joystick.decided) {
        g_Joystick.decided = true;
        g_Joystick.used = AnyObjectUses();
    }
    if (!g_Joystick.used)
        return;
    if (g_Joystick.presence & JOYSTICK_RETEST) {
        // The request is cleared before the test, so one made during the test stays for the next
        // poll.
        g_Joystick.presence &= ~JOYSTICK_RETEST;
        Joystick_TestPresence();
    }
    if (g_Joystick.presence & JOYSTICK_PRESENT_1)
        RaiseFor(0, kSubtypes[0]);
    if (g_Joystick.presence & JOYSTICK_PRESENT_2)
        RaiseFor(1, kSubtypes[1]);
}
