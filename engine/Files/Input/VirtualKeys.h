// The on-screen virtual keys: rectangles in GUI coordinates that act as a
// keyboard key, or a mouse button of device 0, while a touch point is down
// inside them. Main thread only.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t VIRTUAL_KEY_SLOTS = 128;
constexpr int16_t VIRTUAL_KEY_IN_USE = 1;
constexpr int16_t VIRTUAL_KEY_SHOWN = 2;
// The first word of the table in a saved state.
constexpr int32_t VIRTUAL_KEY_SAVE_MARK = 852;

struct VirtualKey {
    int16_t flags;
    int16_t id;
    int32_t left, top, right, bottom;
    int32_t width, height;
    int32_t reserved[2];
    // 0: the key acts on button of mouse device 0.
    int32_t key;
    int32_t button;
};

struct VirtualKeyTable {
    VirtualKey* slots = nullptr;
    // The slots that the search, the hit test, the drawing and the handle checks use.
    int32_t count = 0;
    // One bit per slot 0..31: the slots hit in the last update.
    uint32_t previousHits = 0;
    // Window pixels to GUI coordinates; the GUI layer installs its matrix.
    void (*windowToGui)(float x, float y, float* guiX, float* guiY) = nullptr;
};
extern VirtualKeyTable g_VirtualKeys;

// IO_Init: the 128 slots, cleared.
void IO_VirtualKeyCreateSlots();
// IO_Shutdown.
void IO_VirtualKeyFreeSlots();
// IO_Update, after the gamepads: the touch points' hits become key and button input.
void IO_VirtualKeyUpdate();

// The first free slot, or null.
VirtualKey* IO_VirtualKeyFindFree();
// Out-of-range slots are ignored.
void IO_VirtualKeyDelete(int32_t slot);
// At room end: no key outlives its room.
void IO_VirtualKeyClearAll();

// The table in a saved state.
void IO_SaveVirtualKeys(IBuffer* buffer);
// False, reading no further, when the buffer does not start with the table.
bool IO_LoadVirtualKeys(IBuffer* buffer);
// Reads the table without taking it in; false as for a load.
bool IO_SkipVirtualKeys(IBuffer* buffer);
