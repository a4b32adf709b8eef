#include "host/audio/sdl/SdlAudio.h"

#include <SDL.h>

#include <mutex>

namespace host {

namespace {

std::mutex g_SdlAudioLock;
int g_SdlAudioUsers = 0;

}  // namespace

bool SdlAudio_Acquire()
{
    std::lock_guard<std::mutex> guard(g_SdlAudioLock);
    if (g_SdlAudioUsers == 0) {
        // The runner's own crash handler owns the signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
    }
    ++g_SdlAudioUsers;
    return true;
}

void SdlAudio_Release()
{
    std::lock_guard<std::mutex> guard(g_SdlAudioLock);
    if (g_SdlAudioUsers == 0)
        return;
    if (--g_SdlAudioUsers == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioSpec SdlAudio_Spec(const SDL_AudioSpec& obtained)
{
    AudioSpec format;
    format.frequency = obtained.freq;
    format.channels = obtained.channels;
    format.bitsPerSample = int32_t(SDL_AUDIO_BITSIZE(obtained.format));
    format.isFloat = SDL_AUDIO_ISFLOAT(obtained.format);
    format.periodFrames = obtained.samples;
    return format;
}

}  // namespace host
