// Output through SDL2: SDL2's audio thread calls back for every period and
// converts nothing but the rate and channel count it was allowed to keep.
#include <SDL.h>

#include <cstring>

#include "host/audio/sdl/SdlAudio.h"

namespace host {

namespace {

constexpr uint16_t kSdlOutputPeriod = 1024;

class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput(AudioOutputFill fill, void* user) : m_fill(fill), m_user(user) { }

    ~SdlAudioOutput() override
    {
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        SdlAudio_Release();
    }

    bool Open(int32_t frequency, int32_t channels, bool allowChannelChange)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = frequency;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = uint8_t(channels);
        wanted.samples = kSdlOutputPeriod;
        wanted.callback = Callback;
        wanted.userdata = this;
        int allowed = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
        if (allowChannelChange)
            allowed |= SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
        SDL_AudioSpec obtained{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, allowed);
        if (m_device == 0)
            return false;
        m_spec = SdlAudio_Spec(obtained);
        m_frameBytes = uint32_t(m_spec.channels) * uint32_t(m_spec.bitsPerSample / 8);
        return m_frameBytes != 0;
    }

    const AudioSpec& Spec() const override { return m_spec; }
    void Start() override { SDL_PauseAudioDevice(m_device, 0); }
    void Stop() override { SDL_PauseAudioDevice(m_device, 1); }

private:
    static void Callback(void* userdata, Uint8* stream, int length)
    {
        auto* output = static_cast<SdlAudioOutput*>(userdata);
        memset(stream, 0, size_t(length));
        output->m_fill(output->m_user, stream, uint32_t(length) / output->m_frameBytes);
    }

    AudioOutputFill m_fill;
    void* m_user;
    SDL_AudioDeviceID m_device = 0;
    AudioSpec m_spec{};
    uint32_t m_frameBytes = 0;
};

}  // namespace

AudioOutput* OpenAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange, AudioOutputFill fill,
                             void* user)
{
    if (!fill || !SdlAudio_Acquire())
        return nullptr;
    auto* output = new SdlAudioOutput(fill, user);
    if (output->Open(frequency, channels, allowChannelChange))
        return output;
    delete output;
    return nullptr;
}

}  // namespace host
