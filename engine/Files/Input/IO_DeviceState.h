// The input devices' part of a saved game: the virtual keys.
#pragma once

class IBuffer;

void IO_SaveDeviceState(IBuffer* buffer);
// False on a section that is not the virtual-key table or is not whole.
bool IO_LoadDeviceState(IBuffer* buffer);
// Reads the section without taking it in; false as for a load.
bool IO_SkipDeviceState(IBuffer* buffer);
