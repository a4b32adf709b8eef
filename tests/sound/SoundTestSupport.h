// Shared by the sound manager's tests: writer-made games loaded with their
// sounds on the silent device, WAVE images, the Ogg fixtures and voices made
// by hand.
#pragma once

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Tick.h"
#include "Files/Sound/Sound_Load.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameData.h"
#include "tests/support/AudioTestSupport.h"
#include "tests/support/DataFileTestSupport.h"

namespace soundtest {

struct LoadEnded { };

[[noreturn]] inline void ThrowInsteadOfExit(int)
{
    throw LoadEnded{};
}

inline std::vector<uint8_t> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(LX_OGG_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<int16_t> ReadSamples(const std::string& name)
{
    const std::vector<uint8_t> bytes = ReadFixture(name);
    std::vector<int16_t> samples(bytes.size() / 2);
    memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// The Ogg data with its identification header's channel count and rate
// rewritten and its first page's checksum made again.
inline std::vector<uint8_t> WithOggHeader(std::vector<uint8_t> ogg, int channels, uint32_t rate)
{
    const size_t packet = 27 + size_t(ogg[26]);
    size_t body = 0;
    for (size_t i = 0; i < ogg[26]; ++i)
        body += ogg[27 + i];
    // After the packet type, "vorbis" and the 32-bit version.
    ogg[packet + 11] = uint8_t(channels);
    memcpy(&ogg[packet + 12], &rate, 4);
    ogg_page page{ogg.data(), long(packet), ogg.data() + packet, long(body)};
    ogg_page_checksum_set(&page);
    return ogg;
}

using audiotest::FormatChunk;
using audiotest::Riff;
using audiotest::SmallWave;
using audiotest::Sound;

// The game, its sounds and the audio back end, with the consoles collected
// and the silent device standing in for an output.
class SoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
        ResetLoaderState();
        GameData_SetExitFunction(ThrowInsteadOfExit);
        g_CommandLine.noAudio = false;
    }

    void TearDown() override
    {
        Audio_Shutdown();
        g_OggThreadsDisabled = false;
        image.reset();
        ResetLoaderState();
        GameData_SetExitFunction(nullptr);
        g_CommandLine.noAudio = false;
        unsetenv("SDL_AUDIODRIVER");
    }

    // A game of these sounds and entries, and groups, which switch the
    // audio-group option on.
    static std::vector<uint8_t> BuildGame(const std::vector<std::optional<lxdata::SoundDesc>>& sounds,
                                          const std::vector<lxdata::AudioEntry>& entries,
                                          const std::vector<std::string>& groups = {})
    {
        lxdata::GameDataFile file = GameWith();
        if (!groups.empty()) {
            lxdata::OptionsDesc options;
            options.flags |= 4;
            file.Add("OPTN", lxdata::BuildOptions(options));
            file.Add("AGRP", lxdata::BuildAudioGroups(groups));
        }
        file.Add("SOND", lxdata::BuildSounds(sounds));
        file.Add("AUDO", lxdata::BuildAudio(entries));
        return file.Build();
    }

    // False when the load failed.
    bool LoadGame(const std::vector<std::optional<lxdata::SoundDesc>>& sounds,
                  const std::vector<lxdata::AudioEntry>& entries, const std::vector<std::string>& groups = {})
    {
        return LoadBytes(BuildGame(sounds, entries, groups));
    }

    bool LoadBytes(const std::vector<uint8_t>& bytes)
    {
        image = std::make_unique<LoadedImage>(bytes);
        try {
            return LoadImage(*image);
        } catch (const LoadEnded&) {
            return false;
        }
    }

    void Start()
    {
        Audio_Init();
        Audio_Prepare();
    }

    // A voice in slot i of the voice table, as playing a sound makes it.
    CNoise* MakeVoice(int32_t slot, int32_t soundId)
    {
        if (g_AudioVoices.length <= uint64_t(slot))
            g_AudioVoices.SetLength(uint64_t(slot) + 1);
        g_AudioVoices.ClearElement(uint64_t(slot));
        auto* voice = new CNoise();
        voice->sourceIndex = slot;
        voice->soundId = soundId;
        voice->instanceId = Audio_NewInstanceId();
        g_AudioVoices.data[slot] = voice;
        return voice;
    }

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> image;
};

}  // namespace soundtest
