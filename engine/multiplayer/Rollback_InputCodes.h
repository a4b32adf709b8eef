// The key codes of the rollback inputs: which device each one reads on the
// local machine (the first mouse, the keyboard, the pad in slot 0) and how
// many bits its value takes in an input block.
#pragma once

#include <cstdint>

// The devices the inputs read: the first mouse and the pad in slot 0.
constexpr int32_t ROLLBACK_MOUSE_DEVICE = 0;
constexpr int32_t ROLLBACK_PAD_SLOT = 0;

enum RollbackInputSource : int32_t {
    ROLLBACK_SOURCE_KEY,  // any code not named below
    ROLLBACK_SOURCE_MOUSE_BUTTON,  // 1 to 5
    ROLLBACK_SOURCE_PAD_BUTTON,  // 32769 to 32774, 32777 to 32784
    ROLLBACK_SOURCE_PAD_ANALOGUE,  // 32775, 32776
    ROLLBACK_SOURCE_PAD_AXIS,  // 32785 to 32788
    ROLLBACK_SOURCE_ROOM_X,  // 40960
    ROLLBACK_SOURCE_ROOM_Y,  // 40961
    ROLLBACK_SOURCE_WINDOW_X,  // 40962
    ROLLBACK_SOURCE_WINDOW_Y,  // 40963
    ROLLBACK_SOURCE_WHEEL_UP,  // 40964
    ROLLBACK_SOURCE_WHEEL_DOWN,  // 40965
};

RollbackInputSource Rollback_InputSource(int32_t keyCode);
// 1, or 8, 9, 14 and 32 bits for the analogue buttons, the axes, the window
// and the room positions.
int32_t Rollback_InputWidth(int32_t keyCode);

// The value a code stores, read from its device now: 1 or 0 for a button or
// key, the scaled analogue value, a position. False, with nothing read, for
// a pad code when there is no pad in slot 0.
bool Rollback_ReadDevice(int32_t keyCode, uint32_t* value);
// The room position of the window mouse: x of the window point (mouse x, 0),
// y of (0, mouse y).
int32_t Rollback_MouseRoomX();
int32_t Rollback_MouseRoomY();
