// The WAV reader: the chunk walk and the formats it takes.
#include "Files/Sound/AL_WAV.h"
#include "tests/sound/AudioTestSupport.h"
#include "tests/sound/SoundTestSupport.h"

namespace {

using soundtest::FormatChunk;
using soundtest::Riff;

class WavReaderTest : public AudioContextTest { };

// Filler for chunk bodies. The tests check how many bytes arrive, not what they hold.
std::vector<uint8_t> Bytes(size_t count, uint8_t value = 7)
{
    return std::vector<uint8_t>(count, value);
}

TEST_F(WavReaderTest, TheChunkWalkTakesPcmOnly)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int32_t size, bits, channels, rate;  // size 0: no buffer
    };
    std::vector<uint8_t> past = Riff({{"fmt ", FormatChunk(1, 1, 8000, 16)}, {"data", Bytes(8)}});
    // The data chunk comes last with a 4-byte id, a 4-byte size and 8 bytes of data, so its size
    // begins 12 bytes before the end.
    past[past.size() - 12] = 9;  // the data chunk claims one byte more than there is
    std::vector<uint8_t> longFormat = FormatChunk(1, 2, 44100, 16);
    // The format chunk grows to 20 bytes. The reader has to step over the four extra ones by the
    // chunk's own size to find the data chunk.
    longFormat.insert(longFormat.end(), {0xAA, 0xBB, 0xCC, 0xDD});
    // Chunks start at even positions, so the 3 bytes of junk are followed by a pad byte that the
    // walk must skip. The rate rows turn on float rounding: just below 2^31 floats are 128 apart,
    // so 0x7FFFFF80 is kept exactly, while 0x7FFFFFC0 lies half way and rounds up to 2^31, which
    // an int32 cannot hold.
    const Case cases[] = {
        {"mono 16", Riff({{"fmt ", FormatChunk(1, 1, 22050, 16)}, {"data", Bytes(10)}}), 10, 16, 1, 22050},
        {"stereo 8", Riff({{"fmt ", FormatChunk(1, 2, 11025, 8)}, {"data", Bytes(6)}}), 6, 8, 2, 11025},
        {"LIST before fmt", Riff({{"LIST", Bytes(12, 'x')}, {"fmt ", FormatChunk(1, 1, 8000, 16)}, {"data", Bytes(4)}}),
         4, 16, 1, 8000},
        {"odd chunk then its pad byte",
         Riff({{"junk", Bytes(3)}, {"fmt ", FormatChunk(1, 1, 8000, 8)}, {"data", Bytes(5)}}), 5, 8, 1, 8000},
        {"format chunk longer than 16", Riff({{"fmt ", longFormat}, {"data", Bytes(8)}}), 8, 16, 2, 44100},
        {"float", Riff({{"fmt ", FormatChunk(3, 1, 8000, 32)}, {"data", Bytes(8)}}), 0, 0, 0, 0},
        {"24-bit", Riff({{"fmt ", FormatChunk(1, 1, 8000, 24)}, {"data", Bytes(6)}}), 0, 0, 0, 0},
        {"three channels", Riff({{"fmt ", FormatChunk(1, 3, 8000, 16)}, {"data", Bytes(6)}}), 0, 0, 0, 0},
        {"data before fmt", Riff({{"data", Bytes(4)}, {"fmt ", FormatChunk(1, 1, 8000, 16)}}), 0, 0, 0, 0},
        {"short format chunk", Riff({{"fmt ", Bytes(14)}, {"data", Bytes(4)}}), 0, 0, 0, 0},
        {"a chunk past the end", past, 0, 0, 0, 0},
        {"no data chunk", Riff({{"fmt ", FormatChunk(1, 1, 8000, 16)}}), 0, 0, 0, 0},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0, 0, 0},
        {"not WAVE", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, 0, 0, 0, 0},
        {"three bytes", {'R', 'I', 'F'}, 0, 0, 0, 0},
        {"a rate past a float's int32", Riff({{"fmt ", FormatChunk(1, 1, 0x7FFFFFC0u, 16)}, {"data", Bytes(4)}}), 0, 0,
         0, 0},
        {"a rate of 2^32 - 1", Riff({{"fmt ", FormatChunk(1, 1, 0xFFFFFFFFu, 16)}, {"data", Bytes(4)}}), 0, 0, 0, 0},
        {"a rate of 0", Riff({{"fmt ", FormatChunk(1, 1, 0, 16)}, {"data", Bytes(4)}}), 0, 0, 0, 0},
        {"the highest rate a float keeps", Riff({{"fmt ", FormatChunk(1, 1, 0x7FFFFF80u, 16)}, {"data", Bytes(4)}}), 4,
         16, 1, 0x7FFFFF80},
    };
    for (const Case& c : cases) {
        const uint32_t buffer = AL_LoadWAV(c.image.data(), uint32_t(c.image.size()));
        // Rows with size 0 expect a refusal, which is buffer 0. There is nothing to query then, so
        // the loop moves on.
        if (c.size == 0) {
            EXPECT_EQ(buffer, 0u) << c.what;
            continue;
        }
        // Stops the test here, because the queries below need a real buffer.
        ASSERT_NE(buffer, 0u) << c.what;
        int32_t value = 0;
        alGetBufferi(buffer, AL_SIZE, &value);
        EXPECT_EQ(value, c.size) << c.what;
        alGetBufferi(buffer, AL_BITS, &value);
        EXPECT_EQ(value, c.bits) << c.what;
        alGetBufferi(buffer, AL_CHANNELS, &value);
        EXPECT_EQ(value, c.channels) << c.what;
        alGetBufferi(buffer, AL_FREQUENCY, &value);
        EXPECT_EQ(value, c.rate) << c.what;
    }
}

TEST_F(WavReaderTest, TheBufferPointsAtTheImage)
{
    // The image is a named vector that lives until the test ends, so its bytes stay valid while
    // the source plays.
    const std::vector<uint8_t> image = soundtest::SmallWave(4);
    const uint32_t buffer = AL_ParseWAV(image.data(), uint32_t(image.size()));
    ASSERT_NE(buffer, 0u);
    const uint32_t source = FlatSource(buffer);
    alSourcePlay(source);
    // Reaching the playing state without an AL error shows that the parsed buffer can be used by a
    // source, which the size and format queries above do not cover.
    EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), int32_t(AL_PLAYING));
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

}  // namespace
