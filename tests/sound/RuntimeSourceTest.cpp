// Buffer sounds and streams made by scripts, and the buffers they hold.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/Files/FileSandbox.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;

// Script arguments are passed as doubles, so these are doubles too. kBufferFixed is a buffer type
// for buffer_create, while the other two are sample formats for audio_create_buffer_sound. The
// literal 1 that a test below passes to buffer_create is the grow type, not kBufferU8.
constexpr double kBufferFixed = 0;
constexpr double kBufferU8 = 1;
constexpr double kBufferS16 = 4;

class RuntimeSourceTest : public SoundTest {
protected:
    // A failed ASSERT_TRUE returns from this helper alone: the load error is recorded and Start is
    // skipped, but the test that called it carries on.
    void StartGame()
    {
        ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
        Start();
    }

    static int32_t MakeBuffer(int32_t size)
    {
        return int32_t(Number(Call("buffer_create", {Real(size), Real(kBufferFixed), Real(1)})));
    }

    // Goes through the script builtin, so the argument checks run as they would for a game. A
    // length of 0 takes the rest of the buffer after the offset, channels is 0 for mono and 1 for
    // stereo, and a refused call gives -1.
    static int32_t MakeSound(int32_t buffer, double type, double rate, double offset, double length, double channels)
    {
        return int32_t(
            Number(Call("audio_create_buffer_sound",
                        {Real(buffer), Real(type), Real(rate), Real(offset), Real(length), Real(channels)})));
    }
};

TEST_F(RuntimeSourceTest, ABufferSoundsLengthFollowsItsFormat)
{
    StartGame();
    const int32_t buffer = MakeBuffer(192000);
    // A stereo frame of 16-bit samples is 4 bytes, so 192000 bytes are 48000 frames, exactly one
    // second at 48000 Hz.
    const int32_t stereo = MakeSound(buffer, kBufferS16, 48000, 0, 192000, 1);
    EXPECT_EQ(stereo, AUDIO_BUFFER_SOUND_BASE);
    EXPECT_DOUBLE_EQ(Number(Call("audio_sound_length", {Real(stereo)})), 1.0);
    // Length 0 leaves 192000 - 100 = 191900 bytes, and with one byte per mono sample that is about
    // 3.998 seconds.
    const int32_t rest = MakeSound(buffer, kBufferU8, 48000, 100, 0, 0);
    EXPECT_NEAR(Number(Call("audio_sound_length", {Real(rest)})), (192000.0 - 100.0) / 48000.0, 1e-6);
    // Both sounds were made over the same buffer and each holds one reference to it.
    EXPECT_EQ(Buffer_Get(buffer)->refCount, 2);
    EXPECT_NE(Number(Call("audio_play_sound", {Real(stereo), Real(1), Real(0)})), -1.0);
}

TEST_F(RuntimeSourceTest, RatesAreRaisedAndCapped)
{
    StartGame();
    const int32_t buffer = MakeBuffer(4000);
    // 500 Hz is below the lowest rate used and becomes 1000; 96000 Hz is above the highest and
    // becomes 48000.
    const std::pair<double, int32_t> cases[] = {{500, 1000}, {96000, 48000}};
    for (const auto& [given, used] : cases) {
        const int32_t id = MakeSound(buffer, kBufferU8, given, 0, 0, 0);
        int32_t frequency = 0;
        alGetBufferi(uint32_t(Audio_GetSound(id)->alBuffer), AL_FREQUENCY, &frequency);
        EXPECT_EQ(frequency, used) << given;
    }
}

TEST_F(RuntimeSourceTest, BadArgumentsFailInTheirOrder)
{
    StartGame();
    const int32_t small = MakeBuffer(50);
    const int32_t grow = int32_t(Number(Call("buffer_create", {Real(50), Real(1), Real(1)})));
    struct Case {
        int32_t buffer;
        double type, channels, offset, length;
        const char* message;
    };
    // Each row spoils one argument and keeps the others good, so the message shows which check
    // refused it: 2 is neither format, no buffer has id 999, channels end at 2, and offset 100
    // lies past the 50 bytes.
    const Case cases[] = {
        {small, 2, 0, 0, 0, "unsupported format (use buffer_u8,buffer_s16)"},
        {999, kBufferU8, 0, 0, 0, "Invalid buffer id: 999\n"},
        {grow, kBufferU8, 0, 0, 0, "unsupported buffer type (buffer_grow)\n"},
        {small, kBufferU8, 3, 0, 0, "channels should be audio_mono, audio_stereo, or audio_3d"},
        {small, kBufferU8, 0, 100, 0, "not enough data in buffer to create sound with offset 100 length 0"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier row could satisfy the search below.
        consoles.error.Clear();
        EXPECT_EQ(MakeSound(c.buffer, c.type, 8000, c.offset, c.length, c.channels), -1) << c.message;
        EXPECT_NE(consoles.error.Text().find(c.message), std::string::npos) << consoles.error.Text();
    }
    // A refused call must not take a slot, so the table is still empty after the whole list.
    EXPECT_EQ(g_AudioBufferSounds.length, 0u);
}

TEST_F(RuntimeSourceTest, ABufferInUseCannotBeResizedUntilItsSoundIsFreed)
{
    StartGame();
    const int32_t buffer = MakeBuffer(400);
    const int32_t id = MakeSound(buffer, kBufferS16, 8000, 0, 0, 0);
    // 400 bytes are 200 mono samples, just 25 ms at 8000 Hz, so the last argument asks for looping
    // to keep the voice from running out.
    Call("audio_play_sound", {Real(id), Real(1), Real(1)});
    Call("buffer_resize", {Real(buffer), Real(40)});
    EXPECT_EQ(Buffer_Get(buffer)->size, 400);
    EXPECT_NE(consoles.error.Text().find("Cannot resize buffer, it's in use by 1 others"), std::string::npos);
    // The first call frees the sound and drops its hold on the buffer. The second finds nothing
    // under that id and returns 0.
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_buffer_sound", {Real(id)})), 1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_buffer_sound", {Real(id)})), 0.0);
    EXPECT_FALSE(Number(Call("audio_is_playing", {Real(id)})));
    // The same call that was refused above now goes through, because no sound refers to the buffer
    // any more.
    Call("buffer_resize", {Real(buffer), Real(40)});
    EXPECT_EQ(Buffer_Get(buffer)->size, 40);
}

TEST_F(RuntimeSourceTest, StreamsNeedAFileAndAValidId)
{
    StartGame();
    EXPECT_DOUBLE_EQ(Number(Call("audio_create_stream", {Str("no_such.ogg")})), -1.0);
    EXPECT_NE(consoles.error.Text().find("audio_create_stream : could not file file 'no_such.ogg'\n"),
              std::string::npos);
    // 299999 is one below the first stream id, so it can never name a stream.
    EXPECT_DOUBLE_EQ(Number(Call("audio_destroy_stream", {Real(299999)})), -1.0);
    EXPECT_NE(consoles.error.Text().find("audio_destroy_stream : Invalid stream id: 299999\n"), std::string::npos);
    // Outside the program's folder, whatever the working directory: readable
    // as a file a dialog chose.
    const std::string path = std::string(LX_OGG_FIXTURES) + "/mono.ogg";
    FileSandbox_AddPath(&g_FileSandboxRead, path.c_str(), false);
    const int32_t stream = int32_t(Number(Call("audio_create_stream", {Str(path.c_str())})));
    ASSERT_EQ(stream, AUDIO_STREAM_BASE);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_type", {Real(stream)})), 1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_destroy_stream", {Real(stream)})), 1.0);
    // Destroying twice gives 1 both times. The id still counts as existing afterwards, but its
    // type can no longer be read and comes back as -1.
    EXPECT_DOUBLE_EQ(Number(Call("audio_destroy_stream", {Real(stream)})), 1.0);
    EXPECT_TRUE(Number(Call("audio_exists", {Real(stream)})));
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_type", {Real(stream)})), -1.0);
}

}  // namespace
