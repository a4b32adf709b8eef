// The layer's entry points: ranges and codes, buffers, queues, the free list.
#include <cmath>
#include <cstdint>
#include <limits>

#include "AudioTestSupport.h"

namespace {

using AlLayerTest = AudioContextTest;

// One row sets a value on a new source and then checks the error word and the value read back. For
// an accepted value readBack is what the layer stored, and for a refused one it is the value the
// source had before the call.
struct FloatSetterCase {
    const char* rule;
    uint32_t key;
    float value;
    uint32_t error;
    float readBack;
};

TEST_F(AlLayerTest, FloatSettersCheckTheirRangesAndKeepTheValueOnFailure)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A pitch of 0.0005 is raised to 0.001 without an error, while a pitch of -1 is an error and
    // leaves 1. NaN is refused for the gain, the cone angles and the distances alike, although an
    // ordinary "less than" or "greater than" test lets it through.
    const FloatSetterCase cases[] = {
        {"pitch below 0.001 is stored as 0.001", AL_PITCH, 0.0005f, AL_NO_ERROR, 0.001f},
        {"negative pitch", AL_PITCH, -1.0f, AL_INVALID_VALUE, 1.0f},
        {"negative gain keeps the gain", AL_GAIN, -1.0f, AL_INVALID_VALUE, 1.0f},
        {"NaN gain", AL_GAIN, nan, AL_INVALID_VALUE, 1.0f},
        {"cone angle above 360", AL_CONE_INNER_ANGLE, 361.0f, AL_INVALID_VALUE, 360.0f},
        {"NaN cone angle", AL_CONE_OUTER_ANGLE, nan, AL_INVALID_VALUE, 360.0f},
        {"cone angle in range", AL_CONE_OUTER_ANGLE, 90.0f, AL_NO_ERROR, 90.0f},
        {"min gain above 1", AL_MIN_GAIN, 1.5f, AL_INVALID_VALUE, 0.0f},
        {"max gain in range", AL_MAX_GAIN, 0.25f, AL_NO_ERROR, 0.25f},
        {"negative reference distance", AL_REFERENCE_DISTANCE, -2.0f, AL_INVALID_VALUE, 1.0f},
        {"NaN max distance", AL_MAX_DISTANCE, nan, AL_INVALID_VALUE, std::numeric_limits<float>::max()},
        {"source doppler factor", AL_SOURCE_DOPPLER_FACTOR, 0.5f, AL_NO_ERROR, 0.5f},
        {"source doppler factor above 1", AL_SOURCE_DOPPLER_FACTOR, 2.0f, AL_INVALID_VALUE, 1.0f},
    };
    for (const FloatSetterCase& c : cases) {
        SCOPED_TRACE(c.rule);
        // Each row needs its own source. The row that stores a doppler factor of 0.5 is followed
        // by one whose refused 2.0 must read back 1; on a shared source it would read 0.5.
        const uint32_t source = NewSource();
        alSourcef(source, c.key, c.value);
        // Reading the error also clears it, so one row's failure does not show up in the next.
        EXPECT_EQ(alGetError(), c.error);
        EXPECT_FLOAT_EQ(SourceFloat(source, c.key), c.readBack);
    }
    // The key is checked apart from the value: an unknown key gives AL_INVALID_ENUM, even with a
    // harmless value such as 1.
    alSourcef(NewSource(), 0x9999, 1.0f);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    // The word resets once read.
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// Reading AL_GAIN gives the gain the mixer last used, not the one last set. The 0.5 set here
// therefore still reads as 1 until a period has been mixed.
TEST_F(AlLayerTest, GainReadsBackTheAppliedGainUntilAMix)
{
    const std::vector<int16_t> samples(4800, 1000);
    const uint32_t source = NewSource();
    alSourcei(source, AL_BUFFER, NewBuffer(AL_FORMAT_MONO16, samples));
    alSourcef(source, AL_GAIN, 0.5f);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 1.0f);
    alSourcePlay(source);
    Period(480);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_GAIN), 0.5f);
}

TEST_F(AlLayerTest, BufferReadsOneAndCannotChangeWhilePlaying)
{
    const std::vector<int16_t> samples(480, 0);
    // This buffer takes the first name, so that the ones below are not called 1. AL_BUFFER reads 1
    // for an attached buffer whatever its name, and a buffer really named 1 would hide that.
    NewBuffer(AL_FORMAT_MONO16, samples);
    const uint32_t first = NewBuffer(AL_FORMAT_MONO16, samples);
    const uint32_t second = NewBuffer(AL_FORMAT_MONO16, samples);
    ASSERT_NE(first, 1u);
    const uint32_t source = NewSource();
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
    alSourcei(source, AL_BUFFER, first);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);

    // While the source plays, attaching another buffer and detaching with 0 are both refused with
    // AL_INVALID_VALUE, and the old buffer stays attached.
    alSourcePlay(source);
    alSourcei(source, AL_BUFFER, second);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);

    // Once the source is stopped, the same detaching call that failed above succeeds.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 0);
}

// With realName false the call gets a name that was not generated, and with data false it gets a
// null pointer; the other fields are passed on as they stand.
struct BufferDataCase {
    const char* rule;
    bool realName;
    uint32_t format;
    int32_t size;
    bool data;
    uint32_t error;
};

TEST_F(AlLayerTest, BufferDataChecksNameSizeFormatAndWholeFrames)
{
    // Three bytes are one and a half frames of 16-bit mono and are refused, while four bytes are
    // two frames and pass. The quad row has one whole frame of 8 bytes, so its error can come from
    // the format alone.
    const BufferDataCase cases[] = {
        {"three bytes of 16-bit mono", true, AL_FORMAT_MONO16, 3, true, AL_INVALID_VALUE},
        {"a quad format", true, AL_FORMAT_QUAD16, 8, true, AL_INVALID_ENUM},
        {"no bytes", true, AL_FORMAT_MONO16, 0, true, AL_INVALID_VALUE},
        {"no data", true, AL_FORMAT_MONO16, 4, false, AL_INVALID_VALUE},
        {"a name that is no buffer", false, AL_FORMAT_MONO16, 4, true, AL_INVALID_NAME},
        {"doubles are taken", true, AL_FORMAT_STEREO_DOUBLE_EXT, 16, true, AL_NO_ERROR},
        {"two frames of 16-bit mono", true, AL_FORMAT_MONO16, 4, true, AL_NO_ERROR},
    };
    // Sixteen bytes cover the largest size in the table, one stereo frame of two 8-byte doubles.
    static const uint8_t bytes[16] = {};
    for (const BufferDataCase& c : cases) {
        SCOPED_TRACE(c.rule);
        uint32_t name = 777;
        if (c.realName)
            alGenBuffers(1, &name);
        alBufferData(name, c.format, c.data ? bytes : nullptr, c.size, 22050);
        EXPECT_EQ(alGetError(), c.error);
    }
    uint32_t name = 0;
    alGenBuffers(1, &name);
    // Sixteen bytes of 16-bit stereo are four frames. AL_SIZE reads back in bytes, and AL_BITS is
    // the width of one sample, not of a frame.
    alBufferData(name, AL_FORMAT_STEREO16, bytes, 16, 22050);
    int32_t value = 0;
    alGetBufferi(name, AL_BITS, &value);
    EXPECT_EQ(value, 16);
    alGetBufferi(name, AL_CHANNELS, &value);
    EXPECT_EQ(value, 2);
    alGetBufferi(name, AL_SIZE, &value);
    EXPECT_EQ(value, 16);
    alGetBufferi(name, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 22050);
    alGetBufferi(name + 100, AL_SIZE, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);
}

// Unqueueing is all or nothing: a count above the processed buffers fails as a whole and does not
// hand back those that are ready.
TEST_F(AlLayerTest, UnqueueingMoreThanProcessedRemovesNone)
{
    const std::vector<int16_t> samples(100, 0);
    const uint32_t buffers[3] = {NewBuffer(AL_FORMAT_MONO16, samples), NewBuffer(AL_FORMAT_MONO16, samples),
                                 NewBuffer(AL_FORMAT_MONO16, samples)};
    const uint32_t source = NewSource();
    alSourceQueueBuffers(source, 3, buffers);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(SourceInt(source, AL_BUFFER), 1);
    alSourcePlay(source);
    // 150 frames run past the first buffer of 100 samples and end inside the second, so one buffer
    // is processed.
    Period(150);
    ASSERT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 1);

    // The zeros show whether a refused call wrote a name into the array.
    uint32_t out[3] = {};
    alSourceUnqueueBuffers(source, 2, out);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 3);
    EXPECT_EQ(out[0], 0u);

    // Buffers come back oldest first, and both counts drop by the number taken: queued from 3 to
    // 2, processed from 1 to 0.
    alSourceUnqueueBuffers(source, 1, out);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_EQ(out[0], buffers[0]);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_QUEUED), 2);
    EXPECT_EQ(SourceInt(source, AL_BUFFERS_PROCESSED), 0);
}

// The next source generated takes over a deleted name, and its properties are not reset. Code that
// needs default values on a new source has to set them itself.
TEST_F(AlLayerTest, ADeletedSourceComesBackWithItsNameAndProperties)
{
    const uint32_t first = NewSource();
    const uint32_t second = NewSource();
    alSourcef(first, AL_PITCH, 1.5f);
    alSourcei(first, AL_LOOPING, 1);
    alDeleteSources(1, &first);
    // The null pointer is an error too, but the name is checked first, so AL_INVALID_NAME is
    // reported.
    alGetSourcei(first, AL_LOOPING, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME);

    const uint32_t again = NewSource();
    EXPECT_EQ(again, first);
    EXPECT_FLOAT_EQ(SourceFloat(again, AL_PITCH), 1.5f);
    EXPECT_EQ(SourceInt(again, AL_LOOPING), 1);
    // The free name has been used up, so numbering goes on after the highest name given out.
    EXPECT_EQ(NewSource(), second + 1);
}

TEST_F(AlLayerTest, ABufferInUseIsNotDeleted)
{
    const std::vector<int16_t> samples(100, 0);
    const uint32_t current = NewBuffer(AL_FORMAT_MONO16, samples);
    const uint32_t queued[2] = {NewBuffer(AL_FORMAT_MONO16, samples), NewBuffer(AL_FORMAT_MONO16, samples)};
    const uint32_t spare = NewBuffer(AL_FORMAT_MONO16, samples);
    alSourcei(NewSource(), AL_BUFFER, current);
    alSourceQueueBuffers(NewSource(), 2, queued);

    // The spare buffer comes first on purpose. A delete that worked through the list one by one
    // would remove it before reaching the one in use; the loop below expects it to be still there.
    const uint32_t withCurrent[2] = {spare, current};
    alDeleteBuffers(2, withCurrent);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    // A buffer waiting further back in a queue counts as in use, just like the one at the front.
    alDeleteBuffers(1, &queued[1]);
    EXPECT_EQ(alGetError(), AL_INVALID_OPERATION);
    for (uint32_t name : {current, queued[0], queued[1], spare})
        EXPECT_TRUE(alIsBuffer(name)) << name;

    alDeleteBuffers(1, &spare);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_FALSE(alIsBuffer(spare));
}

// A buffer already in a queue is not added again, neither to another source nor a second time to
// its own, and the counts stay at 1 and 0.
TEST_F(AlLayerTest, ABufferJoinsOneQueueOnly)
{
    const std::vector<int16_t> samples(100, 0);
    const uint32_t buffer = NewBuffer(AL_FORMAT_MONO16, samples);
    const uint32_t first = NewSource();
    const uint32_t second = NewSource();
    alSourceQueueBuffers(first, 1, &buffer);
    alSourceQueueBuffers(second, 1, &buffer);
    alSourceQueueBuffers(first, 1, &buffer);
    EXPECT_EQ(SourceInt(first, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(SourceInt(second, AL_BUFFERS_QUEUED), 0);
}

TEST_F(AlLayerTest, FloatKeysReadAsIntegersTruncateAndSaturate)
{
    const uint32_t source = NewSource();
    alSourcef(source, AL_REFERENCE_DISTANCE, 2.9f);
    EXPECT_EQ(SourceInt(source, AL_REFERENCE_DISTANCE), 2);
    // The default max distance is the largest float, far outside the integer range. It has to be
    // clamped, since converting such a value with a plain cast is undefined in C++.
    EXPECT_EQ(SourceInt(source, AL_MAX_DISTANCE), INT32_MAX);
    EXPECT_EQ(SourceInt(source, AL_SOURCE_TYPE), int32_t(AL_UNDETERMINED));
    EXPECT_EQ(SourceInt(source, AL_SOURCE_DISTANCE_MODEL), int32_t(AL_INVERSE_DISTANCE_CLAMPED));
    // A null pointer is reported before the key is looked at. With a valid pointer AL_PITCH turns
    // out to be no integer key at all, unlike the distances above.
    alGetSourcei(source, AL_PITCH, nullptr);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    int32_t value = 0;
    alGetSourcei(source, AL_PITCH, &value);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
}

TEST_F(AlLayerTest, SampleOffsetMovesThePlayPositionAndReadsOnlyWhilePlaying)
{
    const std::vector<int16_t> samples(48000, 0);
    const uint32_t source = NewSource();
    // Without a buffer there is no sample rate to turn seconds into samples, yet the call raises
    // no error.
    alSourcef(source, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    alSourcei(source, AL_BUFFER, NewBuffer(AL_FORMAT_MONO16, samples, 24000));
    // Half a second at 24000 Hz is sample 12000. The position is kept while the source is not
    // playing, but reads as 0 until the play call.
    alSourcef(source, AL_SEC_OFFSET, 0.5f);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 0);
    alSourcePlay(source);
    EXPECT_EQ(SourceInt(source, AL_SAMPLE_OFFSET), 12000);
    EXPECT_FLOAT_EQ(SourceFloat(source, AL_SEC_OFFSET), 0.5f);
    // The byte offset reads 0 even here, where sample 12000 of 16-bit mono lies 24000 bytes in.
    EXPECT_EQ(SourceInt(source, AL_BYTE_OFFSET), 0);
}

TEST_F(AlLayerTest, ListenerAndDistanceModelCheckTheirKeys)
{
    alListenerf(AL_GAIN, -0.5f);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    // An orientation takes six floats, so the setter with three values does not know the key. In
    // the array form the first three are the "at" vector and the last three the "up" vector.
    alListener3f(AL_ORIENTATION, 0, 0, 0);
    EXPECT_EQ(alGetError(), AL_INVALID_ENUM);
    const float orientation[6] = {1, 0, 0, 0, 0, 1};
    alListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    EXPECT_FLOAT_EQ(context->listenerAt[0], 1.0f);
    EXPECT_FLOAT_EQ(context->listenerUp[2], 1.0f);
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED_FADE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    // A refused model gives AL_INVALID_VALUE and leaves the one set before in place.
    alDistanceModel(0xD009);
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE);
    EXPECT_EQ(context->distanceModel, AL_EXPONENT_DISTANCE_CLAMPED_FADE);
}

TEST(AlLayerWithoutContextTest, EntryPointsDoNothing)
{
    alcMakeContextCurrent(nullptr);
    // The 99 shows that neither generating call writes a name without a context.
    uint32_t name = 99;
    alGenSources(1, &name);
    alGenBuffers(1, &name);
    EXPECT_EQ(name, 99u);
    EXPECT_FALSE(alIsBuffer(1));
    // With a context a gain of -1 raises AL_INVALID_VALUE; here not even the error word changes.
    alSourcef(1, AL_GAIN, -1.0f);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
