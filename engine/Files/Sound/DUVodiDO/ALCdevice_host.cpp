/*
 * Plays the mix through the host's audio output. OpenOutput opens it and copies its rate, channel
 * count and period into the base's fields; the output then calls Fill on its own thread, which
 * mixes only while m_mixing is set. Bring-up goes open, start output, start mixing, and shutdown
 * clears the flag before it stops the output.
 */
#include "Files/Sound/DUVodiDO/ALCdevice_host.h"

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "host/audio/AudioDevice.h"

namespace {

constexpr int32_t kHostOutputFrequency = 48000;
constexpr int32_t kHostOutputChannels = 2;

// Channel counts the float formats describe; any other would be taken for
// mono and mixed as mono frames into wider ones.
bool HostOutput_Describable(int32_t channels)
{
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

uint32_t HostOutput_FloatFormat(int32_t channels)
{
    switch (channels) {
    case 2:
        return AL_FORMAT_STEREO_FLOAT32;
    case 4:
        return AL_FORMAT_QUAD32;
    case 6:
        return AL_FORMAT_51CHN32;
    case 7:
        return AL_FORMAT_61CHN32;
    case 8:
        return AL_FORMAT_71CHN32;
    default:
        return AL_FORMAT_MONO_FLOAT32;
    }
}

}  // namespace

ALCdevice_host::~ALCdevice_host()
{
    // Closing the output ends its thread.
    delete m_output;
}

void ALCdevice_host::OpenOutput(const char*)
{
    m_output = host::OpenAudioOutput(kHostOutputFrequency, kHostOutputChannels, true, Fill, this);
    // A count such as 3 or 5 has no float format, so that output is closed and another is asked
    // for with the third argument false.
    if (m_output && !HostOutput_Describable(m_output->Spec().channels)) {
        delete m_output;
        m_output = host::OpenAudioOutput(kHostOutputFrequency, kHostOutputChannels, false, Fill, this);
    }
    if (!m_output) {
        // No context is needed: the global error word alone tells Device_BringUp to give this
        // device up.
        AL_SetError(nullptr, AL_INVALID_VALUE);
        return;
    }
    const host::AudioSpec& output = m_output->Spec();
    frequency = output.frequency;
    outputChannels = output.channels;
    updateCount = 1;
    updateSize = output.periodFrames;
    format = HostOutput_FloatFormat(output.channels);
}

void ALCdevice_host::StopOutput()
{
    if (m_output)
        m_output->Stop();
}

void ALCdevice_host::StartOutput()
{
    if (m_output)
        m_output->Start();
}

void ALCdevice_host::StartMixingThread()
{
    if (m_output)
        m_mixing = true;
}

void ALCdevice_host::StopMixingThread()
{
    // Does not wait: a callback already past its check still finishes its mix.
    m_mixing = false;
}

void ALCdevice_host::Fill(void* user, void* memory, uint32_t frames)
{
    auto* device = static_cast<ALCdevice_host*>(user);
    if (!device->m_mixing)
        return;
    ALu_MixData(device, memory, frames, true);
    ALu_AdvanceSources(device, frames);
}

bool ALC_PrepareOutput()
{
    // The same arguments as OpenOutput's first attempt, so that what is prepared is what it asks
    // for.
    return host::PrepareAudioOutput(kHostOutputFrequency, kHostOutputChannels, true);
}

void ALC_DropPreparedOutput()
{
    host::DropPreparedAudioOutput();
}
