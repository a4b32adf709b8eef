// The visible virtual keys, drawn after the frame body with the debug
// overlay's helpers.
#pragma once

void IO_DrawVirtualKeys();
