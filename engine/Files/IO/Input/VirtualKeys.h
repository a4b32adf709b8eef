// The on-screen virtual keys as the input update calls them. Stand-ins until
// the virtual keys are built.
#pragma once

// IO_Init: the 128 slots, cleared.
void IO_VirtualKeyCreateSlots();
// IO_Shutdown.
void IO_VirtualKeyFreeSlots();
// IO_Update, after the gamepads: the touch points' hits become key and button input.
void IO_VirtualKeyUpdate();
