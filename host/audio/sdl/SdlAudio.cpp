#include "host/audio/sdl/SdlAudio.h"

#include <SDL.h>

#include <mutex>

#include "host/sdl/SdlLock.h"

namespace host {

namespace {

std::mutex g_SdlAudioLock;
int g_SdlAudioUsers = 0;

}  // namespace

void SdlAudio_SetHints()
{
    // The runner's own crash handler owns the signals. Set once: a thread
    // that opens a device only reads it then.
    if (!SDL_GetHintBoolean(SDL_HINT_NO_SIGNAL_HANDLERS, SDL_FALSE))
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

bool SdlAudio_Acquire()
{
    std::lock_guard<std::mutex> guard(g_SdlAudioLock);
    if (g_SdlAudioUsers == 0) {
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        SdlAudio_SetHints();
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
    // Stopping touches only the audio subsystem's own state, and it can wait
    // a tenth of a second for a driver's device watcher: the SDL lock is not
    // held so that input and video may start meanwhile.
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
