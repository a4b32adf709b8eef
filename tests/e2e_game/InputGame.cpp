/*
 * Plays a fixed script of keys, text, clicks and wheel turns into the game's own window and
 * reports what the runner made of it. The step event is both player and observer: it counts the
 * frame, moves the instance by the input state, prints that state, and only then sends the next
 * input through Act. What is sent in one frame therefore shows up in the line of the next. The
 * frame counter drives both the script and the end of the game, and main registers the table with
 * this step before WinMain starts the runner.
 */
#include <cstdlib>
#include <string>

#include "Files/Code/CallStack.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Object/Instance.h"
#include "Files/Runner/Runner_Form.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/RunnerExit.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/WinMain.h"
#include "Window/Window.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"
#include "tests/e2e_game/InputGame.h"

namespace {

// Raised at the start of Step, so the first line and the first case of Act are frame 1. It counts
// calls of Step, which equals frames only while one instance runs it.
int32_t g_Frame = 0;

// What the player does in the step of a frame; seen by the next frame.
void Act(int32_t frame)
{
    // Without a window, or with the variable set to anything at all, even "0", no input is sent;
    // the game still prints its lines and ends on time.
    host::Window* window = Window_Handle();
    if (!window || getenv("LX_INPUT_GAME_IDLE"))
        return;
    switch (frame) {
    case 1:
        window->InputMouseMove(40, 30);
        // The key stays down until frame 5 lets it go. With input seen one frame later, it is down
        // in frames 2 to 5, and x grows by 4 * 2 = 8.
        window->InputKey(host::VK_RIGHT, true);
        break;
    case 3:
        window->InputText("hi");
        window->InputMouseButton(1, true, 40, 30);
        break;
    case 4:
        window->InputMouseButton(1, false, 41, 31);
        window->InputMouseMove(41, 31);
        break;
    case 5:
        window->InputKey(host::VK_RIGHT, false);
        // Down and up go out in the same step, so both changes reach one frame's input together.
        window->InputKey('Z', true);
        window->InputKey('Z', false);
        window->InputWheel(-120);
        break;
    case 7:
        window->InputMouseButton(2, true, 70, 80);
        window->InputMouseButton(2, false, 70, 80);
        break;
    default:
        break;
    }
}

// The flags set for the keys in a row of 256, as a list of codes.
std::string Keys(const uint8_t* flags)
{
    // Codes are joined by commas: flags at 39 and 90 give "39,90".
    std::string list;
    for (int32_t k = 0; k < IO_KEY_COUNT; ++k) {
        if (flags[k])
            list += (list.empty() ? "" : ",") + std::to_string(k);
    }
    return list.empty() ? "-" : list;
}

std::string Buttons(const uint8_t* flags)
{
    // Buttons are numbered from 1 and written without a separator: flags at 0 and 1 give "12".
    std::string list;
    for (int32_t b = 0; b < IO_MOUSE_BUTTONS; ++b) {
        if (flags[b])
            list += std::to_string(b + 1);
    }
    return list.empty() ? "-" : list;
}

void Step(VXObjectBase* self, VXObjectBase*)
{
    CInstance* instance = Instance_FromObject(self);
    ++g_Frame;
    const IOFrameInput& f = g_IOFrame;
    if (IO_KeyDown(host::VK_RIGHT))
        instance->x += 2;
    if (IO_MouseButtonPressed(1, 0))
        instance->y = float(f.deviceY[0]);
    // Comes after the click has set y, so a wheel turn adds to it: a click at a deviceY of 30 and
    // a later turn give 130.
    if (IO_WheelDown(0))
        instance->y += 100;
    // Printed before Act, so the line holds only input from before this step. The temporary
    // strings behind the c_str pointers live until the call has returned.
    g_pOutputConsole->Output(
        "frame %d keys %s/%s/%s last %d current %d char %d string %s mouse %d,%d buttons %s/%s/%s button %d "
        "wheel %d%d at %g,%g\n",
        g_Frame, Keys(f.keyHeld).c_str(), Keys(f.keyPressed).c_str(), Keys(f.keyReleased).c_str(), f.lastKey,
        f.currentKey, f.lastChar, IO_GetKeyboardString(), f.deviceX[0], f.deviceY[0], Buttons(f.mouseHeld).c_str(),
        Buttons(f.mousePressed).c_str(), Buttons(f.mouseReleased).c_str(), f.mouseButton[0], f.wheelUp[0],
        f.wheelDown[0], double(instance->x), double(instance->y));
    Act(g_Frame);
    if (g_Frame == kInputGameFrames)
        g_PendingRoom = PENDING_ROOM_END;
}

// The static_cast makes the compiler check Step's signature, which the reinterpret_cast alone
// would not.
LinkCode g_Rows[] = {
    LinkCode{"lxl_Object_input_step", reinterpret_cast<void (*)()>(static_cast<CompiledEventFunction>(Step)), nullptr},
};
static_assert(sizeof(g_Rows) / sizeof(g_Rows[0]) == INPUT_ROW_COUNT);

bool FillLinkRecord(GameLinkRecord* record)
{
    *record = GameLinkRecord{};
    record->callStackHead = &g_pCallStackHead;
    record->codeCount = INPUT_ROW_COUNT;
    record->code = g_Rows;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    char* commandLine = CommandLine_FromArgv(argc, argv);
    Runner_SetGameLinkFiller(FillLinkRecord);
    const int code = WinMain(commandLine);
    GC_StopThread();
    Runner_Exit(code);
}
