// Output through SDL2: SDL2's audio thread calls back for every period and
// converts nothing but the rate and channel count it was allowed to keep.
#include <SDL.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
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
// When asked for, a failed open's output (whose deletion stops SDL2's audio
// again) goes to *failed instead, for the caller to delete when it suits.
SdlAudioOutput* OpenDefaultOutput(int32_t frequency, int32_t channels, bool allowChannelChange,
                                  SdlAudioOutput** failed = nullptr)
{
    if (!SdlAudio_Acquire())
        return nullptr;
    auto* output = new SdlAudioOutput();
    if (output->Open(frequency, channels, allowChannelChange))
        return output;
    if (failed)
        *failed = output;
    else
        delete output;
    return nullptr;
}

// An output opened on a thread of its own. The opener answers under the lock
// and may run on after it: stopping SDL2's audio after a failed open can wait
// a tenth of a second for a driver's device watcher, which nobody needs to
// wait for. The request and `pending` belong to the thread that starts the
// opener.
struct PreparedOutput {
    std::thread opener;
    std::mutex lock;
    std::condition_variable answered;
    bool ready = false;
    SdlAudioOutput* output = nullptr;
    bool pending = false;
    int32_t frequency = 0;
    int32_t channels = 0;
    bool allowChannelChange = false;

    void Answer(SdlAudioOutput* opened)
    {
        std::lock_guard<std::mutex> guard(lock);
        output = opened;
        ready = true;
        answered.notify_all();
    }

    SdlAudioOutput* Take()
    {
        std::unique_lock<std::mutex> guard(lock);
        answered.wait(guard, [this] { return ready; });
        SdlAudioOutput* taken = output;
        output = nullptr;
        return taken;
    }

    // Waits for the opener to end, then closes what nobody took.
    void Drop()
    {
        if (opener.joinable())
            opener.join();
        delete output;
        output = nullptr;
        ready = false;
        pending = false;
    }

    ~PreparedOutput() { Drop(); }
};

PreparedOutput g_Prepared;

// The prepared output (or its failure, as null) when it was asked for with
// the same request; a prepared output of another request is closed.
SdlAudioOutput* TakePreparedOutput(int32_t frequency, int32_t channels, bool allowChannelChange, bool* answered)
{
    const bool same = g_Prepared.frequency == frequency && g_Prepared.channels == channels &&
        g_Prepared.allowChannelChange == allowChannelChange;
    *answered = g_Prepared.pending && same;
    if (!*answered) {
        g_Prepared.Drop();
        return nullptr;
    }
    g_Prepared.pending = false;
    return g_Prepared.Take();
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

bool PrepareAudioOutput(int32_t frequency, int32_t channels, bool allowChannelChange)
{
    if (g_Prepared.pending)
        return true;
    g_Prepared.Drop();
    {
        // Set here so that the opener writes no hint while this thread reads them.
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        SdlAudio_SetHints();
    }
    g_Prepared.pending = true;
    g_Prepared.frequency = frequency;
    g_Prepared.channels = channels;
    g_Prepared.allowChannelChange = allowChannelChange;
    try {
        g_Prepared.opener = std::thread([frequency, channels, allowChannelChange] {
            SdlAudioOutput* failed = nullptr;
            g_Prepared.Answer(OpenDefaultOutput(frequency, channels, allowChannelChange, &failed));
            delete failed;
            // SDL2 frees its per-thread error text only on threads it made itself.
            SDL_TLSCleanup();
        });
    } catch (const std::system_error&) {
        // Nothing is prepared: the output is opened when it is asked for.
        g_Prepared.pending = false;
        return false;
    }
    return true;
}

void DropPreparedAudioOutput()
{
    g_Prepared.Drop();
}

}  // namespace host
