/*
 * Runs one host input and keeps its samples for the game. OpenCapture makes the ring and opens the
 * input, StartCapture sets it running, Packet fills the ring on the host's audio thread, and the
 * game empties it through CaptureSamples. Opening must come before starting, as a start without an
 * input only sets the flag.
 */
#include "Files/Sound/DUVodiDO/ALCdevice_capture_host.h"

#include "host/audio/AudioDevice.h"

ALCdevice_capture_host::ALCdevice_capture_host(const char* name) : m_name(name)
{
    m_state.rate = kALCaptureRate;
}

ALCdevice_capture_host::~ALCdevice_capture_host()
{
    // The input must end first, as its packets write into the ring.
    CloseCapture();
    if (m_state.ring.data)
        RingBuffer_Destroy(&m_state.ring);
}

void ALCdevice_capture_host::OpenCapture(int32_t rate, int32_t size)
{
    if (m_capture || size < 1)
        return;
    // With size 32000 this is 64000 bytes, 32000 samples or two seconds at 16000 Hz.
    RingBuffer_Create(&m_state.ring, uint64_t(size) * 2);
    m_capture = host::OpenAudioCapture(m_name.c_str(), rate, 1, Packet, this);
    if (m_capture)
        m_state.rate = m_capture->Spec().frequency;
}

void ALCdevice_capture_host::CloseCapture()
{
    if (!m_capture)
        return;
    // Once stopped, no packet arrives any more; deleting closes the input.
    m_capture->Stop();
    delete m_capture;
    m_capture = nullptr;
    m_running = false;
}

void ALCdevice_capture_host::StartCapture()
{
    // Set before the input starts, so that the first packet is kept.
    m_state.capturing = true;
    if (m_capture && !m_running) {
        m_capture->Start();
        m_running = true;
    }
}

void ALCdevice_capture_host::StopCapture()
{
    m_state.capturing = false;
}

void ALCdevice_capture_host::CaptureSamples(void* out, int32_t count)
{
    if (m_state.ring.data && count > 0)
        RingBuffer_Read(&m_state.ring, out, uint64_t(count) * sizeof(int16_t));
}

int32_t ALCdevice_capture_host::AvailableSamples()
{
    return m_state.ring.data ? int32_t(RingBuffer_Available(&m_state.ring) / sizeof(int16_t)) : 0;
}

void ALCdevice_capture_host::Packet(void* user, const void* data, uint32_t frames, int32_t channels, int32_t bits,
                                    bool silent)
{
    auto* device = static_cast<ALCdevice_capture_host*>(user);
    ALCcapture_Packet(&device->m_state, data, frames, channels, bits, silent);
}
