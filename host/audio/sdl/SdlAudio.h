// SDL2's audio subsystem: started with the first device (or device list) and
// stopped with the last, so that a later open reads SDL_AUDIODRIVER afresh.
#pragma once

#include <SDL_audio.h>

#include "host/audio/AudioDevice.h"

namespace host {

// True when SDL2's audio started; pair with SdlAudio_Release.
bool SdlAudio_Acquire();
// The hints audio relies on; called with the SDL lock held.
void SdlAudio_SetHints();
void SdlAudio_Release();

// The format SDL2 obtained, as the device's callers see it.
AudioSpec SdlAudio_Spec(const SDL_AudioSpec& obtained);

}  // namespace host
