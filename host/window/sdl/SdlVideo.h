// SDL2's video subsystem for the windows: started with the first window (or
// screen query) and stopped with the last, so that no connection to the
// display outlives the windows; and the system cursors.
#pragma once

#include <SDL_mouse.h>

#include "host/window/Window.h"

namespace host {

// True when the environment names a display (or a video driver) to open.
bool SdlVideo_DisplayNamed();
// True when a display is there and SDL2's video started; pair with SdlVideo_Release.
bool SdlVideo_Acquire();
void SdlVideo_Release();
// Why the last start of the video or of a window failed while a display was
// named; empty when none failed.
const char* SdlVideo_Error();
void SdlVideo_SetError(const char* text);
// The SDL cursor for a system cursor (none for SystemCursor::None); loaded once.
SDL_Cursor* SdlVideo_Cursor(SystemCursor cursor);

}  // namespace host
