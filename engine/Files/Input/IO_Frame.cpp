// The frame side: start-up, the once-a-frame update and shutdown.
#include <cstring>

#include "Files/Input/Gamepad.h"
#include "Files/Input/IO_Main.h"
#include "Files/Input/IO_State.h"
#include "Files/Input/InputRecording.h"
#include "Files/Input/VirtualKeys.h"
#include "Window/Window.h"
#include "host/window/KeyState.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"

namespace {

// Tested as a bit, since the button-down handler stores 0x80000003 in the flags, not this value
// alone.
constexpr uint32_t kTouchDownBit = 0x80000000u;

// Message side to frame side for one edge array: an edge seen by either stays.
void MergeEdges(uint8_t* frame, const uint8_t* message, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (message[i])
            frame[i] = 1;
    }
}

// Runs once, from the first IO_StartFrame. Only what is listed here is overwritten: the message
// side's mouse position, previousKey and keyDownCode stay as the handlers left them.
void CopyFrameToMessage()
{
    const IOFrameInput& f = g_IOFrame;
    IOMessageInput& m = g_IOMessage;
    m.lastChar = f.lastChar;
    memcpy(m.keyboardString, f.keyboardString, sizeof(m.keyboardString));
    m.lastKey = f.lastKey;
    m.currentKey = f.currentKey;
    memcpy(m.keyHeld, f.keyHeld, sizeof(m.keyHeld));
    memcpy(m.keyPressed, f.keyPressed, sizeof(m.keyPressed));
    memcpy(m.keyReleased, f.keyReleased, sizeof(m.keyReleased));
    m.mouseLastButton = f.mouseLastButton[0];
    m.mouseButton = f.mouseButton[0];
    // The size is the message side's 5 bytes, which line up with device 0's slots at the front of
    // the frame side's 50.
    memcpy(m.mouseHeld, f.mouseHeld, sizeof(m.mouseHeld));
    memcpy(m.mousePressed, f.mousePressed, sizeof(m.mousePressed));
    memcpy(m.mouseReleased, f.mouseReleased, sizeof(m.mouseReleased));
    m.wheelUp = f.wheelUp[0];
    m.wheelDown = f.wheelDown[0];
}

void ReadCursorPosition()
{
    host::Window* window = Window_Handle();
    int32_t x = 0;
    int32_t y = 0;
    if (window)
        window->GetCursorScreenPosition(&x, &y);
    g_IOFrame.cursorScreenX = x;
    g_IOFrame.cursorScreenY = y;
}

// The shift messages carry only VK_SHIFT; the side keys come from the key state.
void UpdateSideShift(int32_t vk)
{
    IOMessageInput& m = g_IOMessage;
    // Both conditions count: once VK_SHIFT is no longer held on the message side, the side key is
    // up whatever the key state says.
    const bool down = (host::GetKeyState(vk) & 0x80) && m.keyHeld[host::VK_SHIFT];
    if (down) {
        m.keyHeld[vk] = 1;
        m.keyReleased[vk] = 0;
        // The frame side still holds the last frame's state here, so the edge is the difference: 0
        // then down gives pressed 1, and the next frame, with 1 already there, gives 0.
        m.keyPressed[vk] = g_IOFrame.keyHeld[vk] ? 0 : 1;
        return;
    }
    m.keyHeld[vk] = 0;
    m.keyPressed[vk] = 0;
    m.keyReleased[vk] = g_IOFrame.keyHeld[vk] ? 1 : 0;
}

// MergeEdges only ever sets flags, so without this clear a press would stay pressed in later
// frames. Held keys and positions are left alone.
void ClearFrameEdges()
{
    IOFrameInput& f = g_IOFrame;
    memset(f.keyPressed, 0, sizeof(f.keyPressed));
    memset(f.keyReleased, 0, sizeof(f.keyReleased));
    memset(f.mousePressed, 0, sizeof(f.mousePressed));
    memset(f.mouseReleased, 0, sizeof(f.mouseReleased));
    memset(f.wheelUp, 0, sizeof(f.wheelUp));
    memset(f.wheelDown, 0, sizeof(f.wheelDown));
    g_IOClickPlace = IOClickPlace{};
}

}  // namespace

void IO_StartFrame()
{
    IOFrameInput& f = g_IOFrame;
    IOMessageInput& m = g_IOMessage;
    if (g_IOCopyBack) {
        // Input that arrived before the first frame is dropped.
        g_IOCopyBack = false;
        CopyFrameToMessage();
    }
    ReadCursorPosition();
    f.deviceX[0] = m.x;
    f.deviceY[0] = m.y;
    f.mouseX = m.x;
    f.mouseY = m.y;
    // The mouse's touch follows it while the button is down; a click that came
    // and went since the last frame stays where it was made.
    const bool clickCameAndWent = (g_IOTouchFrame[0].flags & kTouchDownBit) &&
        !(g_IOTouchMessage[0].flags & kTouchDownBit);
    // Example: a press at (10, 20) is released before the snapshot and the mouse moves on to (50,
    // 60). IO_CopyTouchSnapshot put the press in the frame record, the message record is up, and
    // so the touch stays at (10, 20).
    if (!clickCameAndWent) {
        g_IOTouchFrame[0].x = m.x;
        g_IOTouchFrame[0].y = m.y;
    }
    g_IOClickPlace = {clickCameAndWent, g_IOTouchFrame[0].x, g_IOTouchFrame[0].y};
    g_IOTouchFrame[0].word5 = 0;
    // Must come before keyHeld is copied below, because the edges are found by comparing with the
    // previous frame's keyHeld.
    UpdateSideShift(host::VK_LSHIFT);
    UpdateSideShift(host::VK_RSHIFT);

    f.lastChar = m.lastChar;
    memcpy(f.keyboardString, m.keyboardString, sizeof(f.keyboardString));
    f.lastKey = m.lastKey;
    f.currentKey = m.currentKey;
    memcpy(f.keyHeld, m.keyHeld, sizeof(f.keyHeld));
    MergeEdges(f.keyPressed, m.keyPressed, IO_KEY_COUNT);
    MergeEdges(f.keyReleased, m.keyReleased, IO_KEY_COUNT);

    f.mouseLastButton[0] = m.mouseLastButton;
    f.mouseButton[0] = m.mouseButton;
    // Fills device 0's five slots only; the other devices keep what they had.
    memcpy(f.mouseHeld, m.mouseHeld, sizeof(m.mouseHeld));
    f.wheelUp[0] = m.wheelUp;
    f.wheelDown[0] = m.wheelDown;
    MergeEdges(f.mousePressed, m.mousePressed, IO_MOUSE_BUTTONS);
    MergeEdges(f.mouseReleased, m.mouseReleased, IO_MOUSE_BUTTONS);

    // The edges are used up by this frame; left set, they would be merged again into the next one.
    // The held flags stay, as they last until a key or button goes up.
    memset(m.keyPressed, 0, sizeof(m.keyPressed));
    memset(m.keyReleased, 0, sizeof(m.keyReleased));
    memset(m.mousePressed, 0, sizeof(m.mousePressed));
    memset(m.mouseReleased, 0, sizeof(m.mouseReleased));
    m.wheelUp = 0;
    m.wheelDown = 0;
}

// The edges go first, whichever branch fills the frame side. During raw playback the live messages
// are not moved over, and the raw recorder runs last in both cases.
void IO_Update()
{
    ClearFrameEdges();
    IO_ForgetDirectKeys();
    if (IO_RawPlaybackOn()) {
        IO_RawPlaybackFrame();
    } else {
        IO_StartFrame();
        Gamepad_Update();
        IO_VirtualKeyUpdate();
        InputRecorder_Frame();
    }
    IO_RawRecordFrame();
}

void IO_Init()
{
    memset(g_IOTouchFrame, 0, sizeof(g_IOTouchFrame));
    IO_Clear();
    IO_ResetKeyMap();
    // Set again here so that a repeated start-up also drops the input that was waiting on the
    // message side.
    g_IOCopyBack = true;
    IO_RawOpen();
    IO_VirtualKeyCreateSlots();
}

void IO_Shutdown()
{
    Gamepad_Shutdown();
    IO_FinishRecording();
    IO_VirtualKeyFreeSlots();
}

void IO_CopyTouchSnapshot()
{
    memcpy(g_IOTouchFrame, g_IOTouchMessage, sizeof(g_IOTouchFrame));
    // A click down and up since the last snapshot touches for this one frame.
    if ((g_IOTouchPressed.flags & kTouchDownBit) && !(g_IOTouchFrame[0].flags & kTouchDownBit))
        g_IOTouchFrame[0] = g_IOTouchPressed;
    // Without this, a press already seen as down in one snapshot would come back as a new touch in
    // the snapshot after its release.
    g_IOTouchPressed = IOTouchPoint{};
}

// The stored press is emptied with the table, or the next snapshot would bring the forgotten click
// back. The frame side keeps its records until that snapshot.
void IO_ClearTouchMessages()
{
    memset(g_IOTouchMessage, 0, sizeof(g_IOTouchMessage));
    g_IOTouchPressed = IOTouchPoint{};
}
