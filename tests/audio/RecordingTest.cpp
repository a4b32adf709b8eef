// Recording through SDL2's disk driver: the device list, starting and
// stopping, and event 73 with the captured samples.
#include <cstddef>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Record.h"
#include "Files/Sound/DUVodiDO/ALC.h"
#include "Files/Support/Support_DSMap.h"
#include "tests/audio/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;
namespace fs = std::filesystem;

// Gives every test its own temporary folder and points SDL's disk driver at it, so that captured
// samples come from in.raw and played ones go to out.raw, with no sound hardware needed.
class RecordingTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/lx_record_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // SDL reads these variables when audio is opened, so they must be set before a test calls
        // Start. A delay of 0 stops the driver from sleeping between buffers.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }

    void TearDown() override
    {
        // Event records that a test left in the list are released here, before the base class
        // takes the sound system down.
        Async_FreeAll();
        SoundTest::TearDown();
        for (const char* name : {"SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"})
            unsetenv(name);
        // The overload taking an error code reports a failed removal through it instead of
        // throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Fills the capture file with 32-bit floats: 8000 samples make 32000 bytes. The stream is a
    // temporary, so it is closed at the end of the statement and the file is complete before
    // recording starts.
    void WriteInput(size_t samples)
    {
        std::vector<float> input(samples, 0.25f);
        std::ofstream(folder / "in.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));
    }

    fs::path folder;
};

// The index equal to the count and the one after it are both refused with -1 but give different
// messages, so both are tried.
TEST_F(RecordingTest, DeviceIndicesOutsideTheListAreRefused)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t count = int32_t(Number(Call("audio_get_recorder_count")));
    ASSERT_GE(count, 1);
    const double info = Number(Call("audio_get_recorder_info", {Real(0)}));
    EXPECT_GE(info, 0.0);
    // The returned number is the id of a new map that belongs to the caller, so the test destroys
    // it.
    DsMap_Destroy(int32_t(info));
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_recorder_info", {Real(count)})), -1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_recorder_info", {Real(count + 1)})), -1.0);
    const std::string attached = "audio_get_recorder_info: device " + std::to_string(count) + " no longer attached\n";
    const std::string missing = "audio_get_recorder_info: device " + std::to_string(count + 1) + " not available\n";
    EXPECT_NE(consoles.error.text.find(attached), std::string::npos);
    EXPECT_NE(consoles.error.text.find(missing), std::string::npos);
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
    // Audio_Tick must be called repeatedly for captured samples to become an event. The loop ends
    // at the first queued record and gives up after 500 waits of 10 ms, about five seconds.
    for (int i = 0; i < 500 && !g_pHttpRequests; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    ASSERT_NE(g_pHttpRequests, nullptr);
    int32_t map = -1;
    // Turns the queued record into the number of the event to raise and the map that goes with it,
    // without running any instance's event.
    EXPECT_EQ(Async_MapEventResult(g_pHttpRequests, g_pHttpRequests->userData, &map), 73);
    const CDS_Map* found = DsMap_Get(map);
    ASSERT_NE(found, nullptr);
    RValue key;
    RValue_SetString(&key, "data_len");
    const DsMapNode* node = found->Find(&key);
    // The key is freed before the assertion, since a failing ASSERT returns from the test at once
    // and would skip the release.
    RValue_Free(&key);
    ASSERT_NE(node, nullptr);
    // Map nodes are packed: the value is read by copy.
    double length = 0;
    memcpy(&length, reinterpret_cast<const uint8_t*>(&node->value) + offsetof(RValue, real), sizeof(length));
    // A lower bound is enough: the wait ended at the first event, which need not carry all the
    // samples that were written.
    EXPECT_GT(length, 1600 * 2);
    EXPECT_DOUBLE_EQ(Number(Call("audio_stop_recording", {Real(channel)})), 0.0);
}

}  // namespace
