// The keyboard and mouse state of the runner, in two copies: the message
// side, written only by the window procedure's handlers, and the frame side,
// which everyone else reads. IO_StartFrame moves one into the other at the
// start of each frame. Main thread only.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t IO_KEY_COUNT = 256;
constexpr int32_t IO_MOUSE_DEVICES = 10;
constexpr int32_t IO_MOUSE_BUTTONS = 5;
// 1024 characters and the terminating zero.
constexpr int32_t IO_KEYBOARD_STRING_SIZE = 1025;
constexpr int32_t IO_TOUCH_POINTS = 128;

// One point of the touch table; record 0 is the mouse.
struct IOTouchPoint {
    uint32_t flags;  // bit 31 while the point is down
    int32_t x;
    int32_t y;
    int32_t word4;
    int32_t word5;
};
static_assert(sizeof(IOTouchPoint) * IO_TOUCH_POINTS == 2560, "the touch table is the 2560-byte input block");

struct IOFrameInput {
    int32_t lastChar;
    int32_t keyboardString[IO_KEYBOARD_STRING_SIZE];
    int32_t lastKey;
    int32_t currentKey;
    // Force the any-key forms of the keyboard, key-release and key-press events.
    uint8_t anyKey[3];
    uint8_t keyHeld[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    int32_t mouseLastButton[IO_MOUSE_DEVICES];
    int32_t mouseButton[IO_MOUSE_DEVICES];
    // Index device * 5 + button - 1.
    uint8_t mouseHeld[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t mouseReleased[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t mousePressed[IO_MOUSE_DEVICES * IO_MOUSE_BUTTONS];
    uint8_t wheelUp[IO_MOUSE_DEVICES];
    uint8_t wheelDown[IO_MOUSE_DEVICES];
    int32_t deviceX[IO_MOUSE_DEVICES];
    int32_t deviceY[IO_MOUSE_DEVICES];
    // Device 0's window position once more.
    int32_t mouseX;
    int32_t mouseY;
    int32_t cursorScreenX;
    int32_t cursorScreenY;
};

// The message side: the keyboard and mouse device 0 only.
struct IOMessageInput {
    int32_t lastChar;
    int32_t keyboardString[IO_KEYBOARD_STRING_SIZE];
    int32_t lastKey;
    int32_t currentKey;
    // The current key before the last key-down.
    int32_t previousKey;
    uint8_t keyHeld[IO_KEY_COUNT];
    uint8_t keyReleased[IO_KEY_COUNT];
    uint8_t keyPressed[IO_KEY_COUNT];
    // Per incoming code: the code its key-down set, plus one; 0 while it is up.
    // Its key-up releases that code whatever the key map became meanwhile.
    uint16_t keyDownCode[IO_KEY_COUNT];
    int32_t mouseLastButton;
    int32_t mouseButton;
    uint8_t mouseHeld[IO_MOUSE_BUTTONS];
    uint8_t mouseReleased[IO_MOUSE_BUTTONS];
    uint8_t mousePressed[IO_MOUSE_BUTTONS];
    uint8_t wheelUp;
    uint8_t wheelDown;
    int32_t x;
    int32_t y;
};

extern IOFrameInput g_IOFrame;
extern IOMessageInput g_IOMessage;
// Characters in the keyboard string: one counter for both sides.
extern int32_t g_IOKeyboardStringLength;
// The code each incoming virtual-key code becomes; the identity from the start.
extern std::array<int32_t, IO_KEY_COUNT> g_IOKeyMap;
// The touch table: filled by the handlers, copied to the frame side before each frame.
extern IOTouchPoint g_IOTouchMessage[IO_TOUCH_POINTS];
extern IOTouchPoint g_IOTouchFrame[IO_TOUCH_POINTS];
// The mouse's record as its last button-1 down left it, until the next
// snapshot: a click that ends before the snapshot is down in that one.
extern IOTouchPoint g_IOTouchPressed;
// Where the mouse's button 1 went down in a click that came and went since the
// last frame: the place of its touch in this frame, which the mouse itself has
// left. Set by IO_StartFrame, cleared by every input update.
struct IOClickPlace {
    bool made;
    int32_t x, y;
};
extern IOClickPlace g_IOClickPlace;
// Set until the first IO_StartFrame copies the frame side back to the message side.
extern bool g_IOCopyBack;
