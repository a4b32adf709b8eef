// Shared by the audio tests: a device on memory with the one context made
// current, sources and buffers made in one call, periods mixed into vectors,
// and the error console collected.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Sound/DUVodiDO/ALCdevice.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Files/Sound/DUVodiDO/ALu.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "tests/support/TestConsole.h"

// A device on memory (the base kind, which does nothing itself) in the given
// format, with its context current for the test.
class AudioContextTest : public testing::Test {
protected:
    void MakeDevice(uint32_t format)
    {
        device.format = format;
        ALu_BuildPanningTable(&device);
    }

    void SetUp() override
    {
        g_ALuLastMixTime = 0;
        g_AudioTickTime = 0;
        MakeDevice(AL_FORMAT_STEREO_FLOAT32);
        context = alcCreateContext(&device);
        ASSERT_NE(context, nullptr);
        alcMakeContextCurrent(context);
        alGetError();
    }

    void TearDown() override
    {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        AL_SetClock(nullptr, nullptr);
    }

    uint32_t NewSource()
    {
        uint32_t name = 0;
        alGenSources(1, &name);
        return name;
    }

    // A buffer over data the test keeps alive.
    uint32_t NewBuffer(uint32_t format, const void* data, size_t bytes, int32_t frequency = 48000)
    {
        uint32_t name = 0;
        alGenBuffers(1, &name);
        alBufferData(name, format, data, int32_t(bytes), frequency);
        EXPECT_EQ(alGetError(), AL_NO_ERROR);
        return name;
    }

    template <typename T>
    uint32_t NewBuffer(uint32_t format, const std::vector<T>& data, int32_t frequency = 48000)
    {
        return NewBuffer(format, data.data(), data.size() * sizeof(T), frequency);
    }

    // A source that plays the buffer at the same gain on every channel.
    uint32_t FlatSource(uint32_t buffer)
    {
        const uint32_t source = NewSource();
        alSourcei(source, AL_SOURCE_FLAT, 1);
        alSourcei(source, AL_BUFFER, buffer);
        return source;
    }

    // One period of a float device, mixed and advanced.
    std::vector<float> Period(uint32_t frames)
    {
        std::vector<float> out(size_t(frames) * AL_FormatChannels(device.format));
        ALu_MixData(&device, out.data(), frames, true);
        ALu_AdvanceSources(&device, frames);
        return out;
    }

    int32_t SourceInt(uint32_t source, uint32_t key)
    {
        int32_t value = -12345;
        alGetSourcei(source, key, &value);
        return value;
    }

    float SourceFloat(uint32_t source, uint32_t key)
    {
        float value = -12345.0f;
        alGetSourcef(source, key, &value);
        return value;
    }

    ALCdevice_struct device;
    VXALContext* context = nullptr;
};
