// Offsets and lengths of buffer sounds and play queues past 32 bits are held
// at the nearest end, so that they ask for more than the buffer holds rather
// than wrap to a small part of it.
#include <string>

#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace buffersoundsize {

using namespace soundtest;

class BufferSoundSizeTest : public SoundTest { };

TEST_F(BufferSoundSizeTest, OffsetsAndLengthsPast32BitsAreHeldNotWrapped)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const Val buffer = Real(Number(Call("buffer_create", {Real(50), Real(0), Real(1)})));
    const Val u8 = Real(1);
    const Val rate = Real(8000);
    const Val mono = Real(0);
    const struct {
        Val offset;
        Val length;
    } cases[] = {
        {Real(4294967306.0), Real(0)},
        {Real(0), Real(4294967316.0)},
        {Real(1e300), Real(0)},
        {Real(0), Real(INFINITY)},
        {Int64((int64_t(1) << 32) + 10), Real(0)},
    };
    for (const auto& c : cases) {
        consoles.error.Clear();
        EXPECT_EQ(Number(Call("audio_create_buffer_sound", {buffer, u8, rate, c.offset, c.length, mono})), -1)
            << Number(c.offset) << " " << Number(c.length);
        EXPECT_NE(consoles.error.Text().find("not enough data in buffer to create sound with offset"),
                  std::string::npos)
            << consoles.error.Text();
    }
    const Val queue = Call("audio_create_play_queue", {u8, rate, mono});
    EXPECT_EQ(Number(Call("audio_queue_sound", {queue, buffer, Real(4294967306.0), Real(0)})), -1);
    EXPECT_EQ(Number(Call("audio_queue_sound", {queue, buffer, Real(0), Real(4294967316.0)})), -1);
    EXPECT_EQ(g_AudioBufferSounds.length, 0u) << "no sound made of a wrapped part";
    // Within 32 bits they go on as they were.
    EXPECT_GE(Number(Call("audio_create_buffer_sound", {buffer, u8, rate, Real(10), Real(20), mono})), 0);
}

}  // namespace buffersoundsize
