#include "Files/Debug/Overlay/VirtualKeys_Draw.h"

// The virtual keys' outlines and labels: none are shown.
void IO_DrawVirtualKeys() { }
