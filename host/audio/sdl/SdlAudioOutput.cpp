// Output through SDL2: SDL2's audio thread calls back for every period and
// converts nothing but the rate and channel count it was allowed to keep.
#include <SDL.h>

#include <cstring>
#include <thread>

#include "host/audio/sdl/SdlAudio.h"
#include "host/sdl/SdlLock.h"

namespace host {

namespace {

constexpr uint16_t kSdlOutputPeriod = 1024;

class SdlAudioOutput final : public AudioOutput {
public:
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
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, allowed);
        if (m_device == 0)
            return false;
        m_spec = SdlAudio_Spec(obtained);
        m_frameBytes = uint32_t(m_spec.channels) * uint32_t(m_spec.bitsPerSample / 8);
        return m_frameBytes != 0;
    }

    // The device stays paused until Start, so its callback first runs after this.
    void Bind(AudioOutputFill fill, void* user)
    {
        m_fill = fill;
        m_user = user;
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

    AudioOutputFill m_fill = nullptr;
    void* m_user = nullptr;
    SDL_AudioDeviceID m_device = 0;
    AudioSpec m_spec{};
    uint32_t m_frameBytes = 0;
};

// The default output, opened and not yet bound; null when it cannot be opened.
SdlAudioOutput* OpenDefaultOutput(int32_t frequency, int32_t channels, bool allowChannelChange)
{
    if (!SdlAudio_Acquire())
        return nullptr;
    auto* output = new SdlAudioOutput();
    if (output->Open(frequency, channels, allowChannelChange))
        return output;
    delete output;
    return nullptr;
}

// An output opened on a thread of its own. Only the thread that starts the
// opener reads or changes this, and only once the opener has ended.
struct PreparedOutput {
    std::thread opener;
    bool pending = false;
    int32_t frequency = 0;
    int32_t channels = 0;
    bool allowChannelChange = false;
    SdlAudioOutput* output = nullptr;

    void Finish()
    {
        if (opener.joinable())
            opener.join();
    }

    void Drop()
    {
        Finish();
        delete output;
        output = nullptr;
        pending = false;
    }

    ~PreparedOutput() { Drop(); }
};

PreparedOutput g_Prepared;

// The prepared output (or its failure, as null) when it was asked for with
// the same request; a prepared output of another request is closed.
SdlAudioOutput* TakePreparedOutput(int32_t frequency, int32_t channels, bool allowChannelChange, bool* answered)
{
    g_Prepared.Finish();
    const bool same = g_Prepared.frequency == frequency && g_Prepared.channels == channels &&
        g_Prepared.allowChannelChange == allowChannelChange;
    *answered = g_Prepared.pending && same;
    if (!*answered) {
        g_Prepared.Drop();
        return nullptr;
    }
    SdlAudioOutput* taken = g_Prepared.output;
    g_Prepared.output = nullptr;
    g_Prepared.pending = false;
    return taken;
}

}  // namespace

AudioOutput* OpenAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange, AudioOutputFill fill,
                             void* user)
{
    if (!fill)
        return nullptr;
    bool answered = false;
    SdlAudioOutput* output = TakePreparedOutput(frequency, channels, allowChannelChange, &answered);
    if (!answered)
        output = OpenDefaultOutput(frequency, channels, allowChannelChange);
    if (output)
        output->Bind(fill, user);
    return output;
}

void PrepareAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange)
{
    if (g_Prepared.opener.joinable() || g_Prepared.pending)
        return;
    {
        // Set here so that the opener writes no hint while this thread reads them.
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        SdlAudio_SetHints();
    }
    g_Prepared.pending = true;
    g_Prepared.frequency = frequency;
    g_Prepared.channels = channels;
    g_Prepared.allowChannelChange = allowChannelChange;
    g_Prepared.opener = std::thread([frequency, channels, allowChannelChange] {
        g_Prepared.output = OpenDefaultOutput(frequency, channels, allowChannelChange);
        // SDL2 frees its per-thread error text only on threads it made itself.
        SDL_TLSCleanup();
    });
}

void DropPreparedAudioOutput()
{
    g_Prepared.Drop();
}

}  // namespace host
