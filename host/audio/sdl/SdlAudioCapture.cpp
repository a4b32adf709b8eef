// Capture through SDL2: SDL2's audio thread hands over every packet it read,
// converted to 32-bit float at the rate and channel count the device keeps.
#include <SDL.h>

#include "host/audio/sdl/SdlAudio.h"
#include "host/sdl/SdlLock.h"

namespace host {

namespace {

// In frames, not bytes: at 48000 Hz, 1024 frames are about 21 ms of sound a packet.
constexpr uint16_t kSdlCapturePeriod = 1024;

// Holds one use of the audio subsystem, acquired by OpenAudioCapture before construction and given
// back by the destructor.
class SdlAudioCapture final : public AudioCapture {
public:
    SdlAudioCapture(AudioCapturePacket packet, void* user) : m_packet(packet), m_user(user) { }

    ~SdlAudioCapture() override
    {
        // The device is closed before the release, which may shut the subsystem down. After a
        // failed open there is no device, but the use must still be given back.
        if (m_device != 0)
            SDL_CloseAudioDevice(m_device);
        SdlAudio_Release();
    }

    bool Open(const char* name, int32_t frequency, int32_t channels)
    {
        SDL_AudioSpec wanted{};
        wanted.freq = frequency;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = uint8_t(channels);
        wanted.samples = kSdlCapturePeriod;
        wanted.callback = Callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        std::lock_guard<std::mutex> sdl(Sdl_Lock());
        // The format is not among the allowed changes, so SDL2 converts to float itself when the
        // hardware differs.
        m_device = SDL_OpenAudioDevice(name, 1, &wanted, &obtained,
                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (m_device == 0)
            return false;
        // SDL2 opens devices paused, so these fields are filled before Start lets the first
        // callback read them.
        m_spec = SdlAudio_Spec(obtained);
        m_frameBytes = uint32_t(m_spec.channels) * uint32_t(m_spec.bitsPerSample / 8);
        // Callback divides by this size, so zero counts as a failed open. Stereo float gives 2 * 4
        // = 8 bytes.
        return m_frameBytes != 0;
    }

    const AudioSpec& Spec() const override { return m_spec; }
    void Start() override { SDL_PauseAudioDevice(m_device, 0); }
    // Pausing takes SDL2's device lock, so a callback already running finishes first.
    void Stop() override { SDL_PauseAudioDevice(m_device, 1); }

private:
    static void Callback(void* userdata, Uint8* stream, int length)
    {
        auto* capture = static_cast<SdlAudioCapture*>(userdata);
        const AudioSpec& format = capture->m_spec;
        // The length is in bytes: 8192 bytes of stereo float are 1024 frames. The silent flag is
        // never set on this path.
        capture->m_packet(capture->m_user, stream, uint32_t(length) / capture->m_frameBytes, format.channels,
                          format.bitsPerSample, false);
    }

    AudioCapturePacket m_packet;
    void* m_user;
    SDL_AudioDeviceID m_device = 0;
    AudioSpec m_spec{};
    uint32_t m_frameBytes = 0;
};

}  // namespace

std::vector<std::string> AudioCaptureDeviceNames()
{
    std::vector<std::string> names;
    if (!SdlAudio_Acquire())
        return names;
    const int count = SDL_GetNumAudioDevices(1);
    // A negative count, SDL2's answer when it cannot list the devices, simply skips the loop.
    for (int index = 0; index < count; ++index) {
        const char* name = SDL_GetAudioDeviceName(index, 1);
        if (name)
            names.emplace_back(name);
    }
    // The names are already copied into strings, so they outlast the subsystem.
    SdlAudio_Release();
    return names;
}

AudioCapture* OpenAudioCapture(const char* name, int32_t frequency, int32_t channels, AudioCapturePacket packet,
                               void* user)
{
    // The packet function is tested first, so a null one returns without taking a use that nobody
    // would release.
    if (!packet || !SdlAudio_Acquire())
        return nullptr;
    auto* capture = new SdlAudioCapture(packet, user);
    if (capture->Open(name, frequency, channels))
        return capture;
    // Deleting the object also releases the use acquired above; a separate release here would
    // count it twice.
    delete capture;
    return nullptr;
}

}  // namespace host
