/*
 * No slots are kept, so the input update gets no keys.
 */
#include "Files/IO/Input/VirtualKeys.h"

void IO_VirtualKeyCreateSlots() { }

void IO_VirtualKeyFreeSlots() { }

void IO_VirtualKeyUpdate() { }
