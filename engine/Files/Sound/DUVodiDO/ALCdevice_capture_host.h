// A capture device over host/audio: the host's audio thread hands over every
// packet, which becomes 16-bit mono samples at 16000 Hz in a ring buffer that
// the game reads.
#pragma once

#include <string>

#include "Files/Sound/DUVodiDO/ALC_CaptureConvert.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"

namespace host {
class AudioCapture;
}

class ALCdevice_capture_host : public ALCdevice_struct {
public:
    explicit ALCdevice_capture_host(const char* name);
    ~ALCdevice_capture_host() override;

    // Asks for mono float at rate; size is the ring buffer's half in bytes.
    void OpenCapture(int32_t rate, int32_t size) override;
    void CloseCapture() override;
    // The input runs from the first start on; while capturing is off its
    // packets become zeros.
    void StartCapture() override;
    void StopCapture() override;
    void CaptureSamples(void* out, int32_t count) override;
    int32_t AvailableSamples() override;

    bool IsOpen() const { return m_capture != nullptr; }

private:
    static void Packet(void* user, const void* data, uint32_t frames, int32_t channels, int32_t bits, bool silent);

    std::string m_name;
    host::AudioCapture* m_capture = nullptr;
    bool m_running = false;
    ALCcaptureState m_state{};
};

// Builds the list of capture device names (each ended by a NUL, then an
// empty name) that alcCaptureOpenDevice looks names up in.
const char* ALC_CaptureDeviceList();
