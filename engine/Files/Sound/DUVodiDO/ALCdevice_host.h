// The output device over host/audio: the host's audio thread calls back for
// every period, and the device mixes and advances the sources in it.
#pragma once

#include <atomic>

#include "Files/Sound/DUVodiDO/ALCdevice.h"

namespace host {
class AudioOutput;
}

class ALCdevice_host : public ALCdevice_struct {
public:
    ALCdevice_host() = default;
    ~ALCdevice_host() override;

    // The default output, asked for 32-bit float stereo at 48000 Hz; the rate
    // and channel count are the device's. The name is not used.
    void OpenOutput(const char* name) override;
    void StopOutput() override;
    void StartOutput() override;
    void StartMixingThread() override;
    void StopMixingThread() override;

private:
    static void Fill(void* user, void* memory, uint32_t frames);

    host::AudioOutput* m_output = nullptr;
    std::atomic<bool> m_mixing{false};
};

// Opens the host's output for the next host device on a thread of its own,
// so that probing the sound system overlaps other start-up work. False when
// no thread could be made: the device opens it itself.
bool ALC_PrepareOutput();
// Closes a prepared output no device took.
void ALC_DropPreparedOutput();
