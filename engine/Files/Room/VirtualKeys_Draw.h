// The shown virtual keys, drawn once a frame after the frame body in window
// pixels over the application surface's place in the window.
#pragma once

void IO_VirtualKeyDraw();
