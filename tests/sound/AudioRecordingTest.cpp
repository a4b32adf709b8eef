// Recording through SDL2's disk driver: the device list, starting and
// stopping, and event 73 with the captured samples.
#include <cstddef>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;
namespace fs = std::filesystem;

// Map nodes are packed: a value is read by copy.
double MapReal(const CDS_Map* map, const char* name)
{
    // The key owns its string, so it is freed as soon as the lookup is done; the node found
    // belongs to the map and stays readable after that.
    RValue key;
    RValue_SetUndefined(&key);
    RValue_SetString(&key, name);
    const DsMapNode* node = map->Find(&key);
    RValue_Free(&key);
    // A name the map lacks reads as -999, which fails the callers' checks: it is not above 3200 as
    // a length and not 0 as a channel.
    double value = -999.0;
    // The real field is copied out byte by byte, since in a packed node it may sit at an address a
    // double cannot be loaded from. The value's kind is not looked at, so ask only for entries
    // that hold reals.
    if (node)
        memcpy(&value, reinterpret_cast<const uint8_t*>(&node->value) + offsetof(RValue, real), sizeof(value));
    return value;
}

// Gives each test its own folder and points SDL's disk driver at it: playback goes to out.raw and
// capture reads in.raw. The variables must be in place before a test calls Start, as SDL reads
// them when it opens audio.
class RecordingTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // mkdtemp writes the unique name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/lx_record_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
        // A delay of 0 takes away the driver's wait between periods, so captured samples arrive
        // faster than the half second they stand for.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }

    void TearDown() override
    {
        // HalfASecondOfSamplesArrivesAsEvent73 ends with its request still pending, so what is
        // left is freed here, ahead of the base class's own teardown.
        Async_FreeAll();
        SoundTest::TearDown();
        for (const char* name : {"SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"})
            unsetenv(name);
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Writes headerless floats, the form in which the capture device reads the file. 8000 samples
    // at 16000 a second make half a second. The stream is a temporary, so the file is flushed and
    // closed when the statement ends; call this before recording starts.
    void WriteInput(size_t samples)
    {
        std::vector<float> input(samples, 0.25f);
        std::ofstream(folder / "in.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
    }

    fs::path folder;
};

TEST_F(RecordingTest, DeviceIndicesOutsideTheListAreRefused)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t count = int32_t(Number(Call("audio_get_recorder_count")));
    ASSERT_GE(count, 1);
    // The result is the id of a map that the caller owns, hence the DsMap_Destroy below.
    const double info = Number(Call("audio_get_recorder_info", {Real(0)}));
    EXPECT_GE(info, 0.0);
    DsMap_Destroy(int32_t(info));
    // The index equal to the count and the one after it are refused with different lines. With one
    // device, 1 is "no longer attached" and 2 is "not available".
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_recorder_info", {Real(count)})), -1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_recorder_info", {Real(count + 1)})), -1.0);
    const std::string attached = "audio_get_recorder_info: device " + std::to_string(count) + " no longer attached\n";
    const std::string missing = "audio_get_recorder_info: device " + std::to_string(count + 1) + " not available\n";
    EXPECT_NE(consoles.error.Text().find(attached), std::string::npos);
    EXPECT_NE(consoles.error.Text().find(missing), std::string::npos);
    // Nothing has been started, so there is no recording on channel 0 to stop.
    EXPECT_DOUBLE_EQ(Number(Call("audio_stop_recording", {Real(0)})), -1.0);
}

TEST_F(RecordingTest, HalfASecondOfSamplesArrivesAsEvent73)
{
    WriteInput(8000);
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    ASSERT_GE(Number(Call("audio_get_recorder_count")), 1.0);
    const int32_t channel = int32_t(Number(Call("audio_start_recording", {Real(0)})));
    ASSERT_EQ(channel, 0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_start_recording", {Real(0)})), -1.0) << "already recording";
    // Ticks until a request is pending, for at most 500 rounds of 10 ms, about five seconds. The
    // assertion after the loop tells a timeout from a capture.
    for (int i = 0; i < 500 && !g_pHttpRequests; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    ASSERT_NE(g_pHttpRequests, nullptr);
    int32_t map = -1;
    // Asks the request for its event directly, as no game loop runs here: the event number is
    // returned and the id of its map is written to the last argument.
    EXPECT_EQ(Async_MapEventResult(g_pHttpRequests, g_pHttpRequests->userData, &map), 73);
    const CDS_Map* found = DsMap_Get(map);
    ASSERT_NE(found, nullptr);
    const double length = MapReal(found, "data_len");
    // Lengths are in bytes: 1600 samples of two bytes are 3200 bytes, a tenth of a second at 16000
    // a second.
    EXPECT_GT(length, 1600 * 2) << "more than a tenth of a second";
    EXPECT_EQ(MapReal(found, "channel_index"), channel);
    // The samples themselves: the input's 0.25 as 16-bit, then silence once the file ends.
    const IBuffer* buffer = Buffer_Get(int32_t(MapReal(found, "buffer_id")));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->usedSize, int32_t(length));
    const auto* samples = reinterpret_cast<const int16_t*>(buffer->data);
    const int32_t count = int32_t(length) / 2;
    // The float 0.25 times 32767 is 8191.75, and the fraction is cut off, which gives 8191. The
    // bound of 8000 is the count that WriteInput put in the file.
    for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(samples[i], i < 8000 ? 8191 : 0) << "sample " << i;
    EXPECT_DOUBLE_EQ(Number(Call("audio_stop_recording", {Real(channel)})), 0.0);
}

// The captured buffer is the event's: the engine frees it after the event,
// but only once the buffer sounds made from it in the event let go of it,
// while one plays on the device.
TEST_F(RecordingTest, AnEventsBufferLastsWhileABufferSoundPlaysFromIt)
{
    WriteInput(8000);
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    ASSERT_GE(Number(Call("audio_get_recorder_count")), 1.0);
    const int32_t channel = int32_t(Number(Call("audio_start_recording", {Real(0)})));
    for (int i = 0; i < 500 && !g_pHttpRequests; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    ASSERT_NE(g_pHttpRequests, nullptr);
    // The map is read while the request is still pending, because Async_FreeAll below ends the
    // event and lets its buffer go.
    int32_t map = -1;
    ASSERT_EQ(Async_MapEventResult(g_pHttpRequests, g_pHttpRequests->userData, &map), 73);
    const int32_t buffer = int32_t(MapReal(DsMap_Get(map), "buffer_id"));
    const int32_t bytes = int32_t(MapReal(DsMap_Get(map), "data_len"));
    // Stopping the recording does not take back what was already delivered: the pending event
    // keeps its buffer.
    Call("audio_stop_recording", {Real(channel)});

    // What the event does: a looping sound of the captured samples.
    const double sound = Number(
        Call("audio_create_buffer_sound", {Real(buffer), Real(4), Real(16000), Real(0), Real(bytes), Real(0)}));
    ASSERT_GE(sound, AUDIO_BUFFER_SOUND_BASE);
    const double voice = Number(Call("audio_play_sound", {Real(sound), Real(1), Real(1)}));
    ASSERT_GE(voice, AUDIO_INSTANCE_BASE);
    // A second buffer goes through the same kind of event with no sound made from it. Its removal
    // shows that Async_FreeAll does free event buffers, so the survival of the other one is due to
    // its holder.
    const int32_t unheld = int32_t(Number(Call("buffer_create", {Real(16), Real(3), Real(1)})));
    Async_PostMapBufferEvent(DsMap_CreateFromPairs(0), unheld, 73);

    Async_FreeAll();
    EXPECT_EQ(Buffer_Get(unheld), nullptr) << "nothing held it";
    ASSERT_NE(Buffer_Get(buffer), nullptr) << "the buffer sound holds it";
    // A delete from the game is refused as well while the sound holds the buffer.
    Call("buffer_delete", {Real(buffer)});
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    // The device mixes the looping sound from the buffer's bytes meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(voice)})), 1.0);

    // Freeing the sound drops the last hold. The event has already asked for the buffer to go, so
    // it disappears here without another delete.
    EXPECT_EQ(Number(Call("audio_free_buffer_sound", {Real(sound)})), 1.0);
    EXPECT_EQ(Buffer_Get(buffer), nullptr) << "gone with the last holder";
    // This line in the console would mean that a hold was given back once too often.
    EXPECT_EQ(consoles.error.Text().find("Decrementing buffer ref count"), std::string::npos);
}

// What the event's own code does with its buffer: the engine's free after
// the event honours each holder, and lets go of nothing twice.
TEST_F(RecordingTest, TheEventsCodeDecidesWhenItsBufferGoes)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const auto sound = [](int32_t buffer) {
        return Number(
            Call("audio_create_buffer_sound", {Real(buffer), Real(4), Real(16000), Real(0), Real(0), Real(0)}));
    };
    const auto release = [](double id) { EXPECT_EQ(Number(Call("audio_free_buffer_sound", {Real(id)})), 1.0); };
    // Each case stands for the code a game runs in the event. The sounds it returns are those that
    // must keep the buffer alive after the event is over.
    struct Case {
        const char* name;
        // The event's code; returns the buffer sounds still held after it.
        std::function<std::vector<double>(int32_t)> event;
    };
    const Case cases[] = {
        {"nothing", [](int32_t) { return std::vector<double>{}; }},
        {"deletes the buffer",
         [](int32_t buffer) {
             Call("buffer_delete", {Real(buffer)});
             return std::vector<double>{};
         }},
        {"makes a sound and frees it",
         [&](int32_t buffer) {
             release(sound(buffer));
             return std::vector<double>{};
         }},
        {"plays a sound twice and cannot delete the buffer",
         [&](int32_t buffer) {
             // Two voices play from one sound, yet a single free of that sound must let the buffer
             // go, so only its id is returned.
             const double id = sound(buffer);
             Call("audio_play_sound", {Real(id), Real(1), Real(1)});
             Call("audio_play_sound", {Real(id), Real(1), Real(1)});
             Call("buffer_delete", {Real(buffer)});
             return std::vector<double>{id};
         }},
        {"makes two sounds and frees one",
         [&](int32_t buffer) {
             // Both sounds hold the buffer on their own: freeing the first must leave the second's
             // hold, which is playing, untouched.
             const double first = sound(buffer);
             const double second = sound(buffer);
             Call("audio_play_sound", {Real(second), Real(1), Real(1)});
             release(first);
             return std::vector<double>{second};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        consoles.error.Clear();
        const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(3200), Real(0), Real(1)})));
        Async_PostMapBufferEvent(DsMap_CreateFromPairs(0), buffer, 73);
        const std::vector<double> held = c.event(buffer);
        // The second call finds the event already freed. Were it to let go of the buffer again, it
        // would use up the hold of a sound in the cases that keep one.
        Async_FreeAll();
        Async_FreeAll();
        // The buffer must outlast the event exactly when the case still holds a sound. In the case
        // that deletes it, the engine's later free has to cope with a buffer that is already gone.
        EXPECT_EQ(Buffer_Get(buffer) != nullptr, !held.empty());
        for (const double id : held) {
            // Gives the device time to mix from the buffer after the event has ended, before the
            // last hold goes.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_NE(Buffer_Get(buffer), nullptr);
            release(id);
        }
        EXPECT_EQ(Buffer_Get(buffer), nullptr);
        EXPECT_EQ(consoles.error.Text().find("Decrementing buffer ref count"), std::string::npos)
            << consoles.error.Text();
    }
}

// A play queue fed with the event's buffer holds it until the queue has
// played it through or is freed, and the event 74 that names it has run.
TEST_F(RecordingTest, AnEventsBufferQueuedOnAPlayQueueLastsUntilTheQueueLetsGo)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(16000), Real(0)})));
    // 32000 bytes at two bytes a sample and 16000 samples a second are one second of sound.
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(32000), Real(0), Real(1)})));
    Async_PostMapBufferEvent(DsMap_CreateFromPairs(0), buffer, 73);
    ASSERT_GE(Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)})), AUDIO_INSTANCE_BASE);
    ASSERT_GE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), AUDIO_INSTANCE_BASE);
    // Ends event 73 while the queue has the buffer, so that from here on the queue's hold is what
    // keeps it.
    Async_FreeAll();
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Audio_Tick();
    ASSERT_NE(Buffer_Get(buffer), nullptr) << "a second of samples still plays";
    // Freeing the queue raises an event that names the buffer, and that event takes over as
    // holder. The game can still read the buffer in it, and the Async_FreeAll that follows is what
    // finally removes it.
    EXPECT_EQ(Number(Call("audio_free_play_queue", {Real(queue)})), 1.0);
    ASSERT_NE(Buffer_Get(buffer), nullptr) << "named by the event of the freed queue";
    Async_FreeAll();
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
    EXPECT_EQ(consoles.error.Text().find("Decrementing buffer ref count"), std::string::npos) << consoles.error.Text();
}

}  // namespace
