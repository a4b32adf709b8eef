// The devices: the fallback to the silent device, the silent device's pace
// on a stepped clock, output and capture through SDL2's disk driver, the
// output opened ahead on a thread of its own, and the capture conversion on
// memory.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AudioTestSupport.h"
#include "Files/Sound/DUVodiDO/ALC_CaptureConvert.h"
#include "Files/Sound/DUVodiDO/ALCdevice_host.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "host/audio/AudioDevice.h"
#include "tests/support/ThreadShortage.h"

namespace fs = std::filesystem;

namespace {

// Compared with the whole console text, so both spaces after the full stop and the line break have
// to match.
constexpr const char* kFallbackLine = "Could not initialize audio output device.  Falling back to use dummy output.\n";

// SDL2's audio driver and the disk driver's files for the life of a test.
class AudioDriverScope {
public:
    // Has to be built before the device opens, because SDL reads these variables when it brings
    // its driver up.
    explicit AudioDriverScope(const char* driver)
    {
        // mkdtemp writes the final name into this array, so it cannot be a pointer to a literal.
        // Each scope gets a folder of its own and finds no files of an earlier test.
        char pattern[] = "/tmp/lx_audio_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", (folder / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", (folder / "in.raw").c_str(), 1);
        // Without a delay the disk driver does not wait out each buffer's playing time, so sounds
        // run to their end faster than in real time.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    }

    ~AudioDriverScope()
    {
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN", "SDL_DISKAUDIODELAY"})
            unsetenv(name);
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
};

// A clock that moves only when the test steps it. Every step waits until the
// silent device has done all that came due and sleeps again.
class SteppedClock {
public:
    static int64_t Now()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        return s_now;
    }

    // Ignores the time asked for. It notes the generation in which the thread fell asleep, wakes a
    // waiting Step and blocks until the generation moves on or the clock is released.
    static void Sleep(int32_t)
    {
        std::unique_lock<std::mutex> lock(s_lock);
        s_sleeping = true;
        s_sleptAt = s_generation;
        s_changed.notify_all();
        s_changed.wait(lock, [] { return s_released || s_generation != s_sleptAt; });
        s_sleeping = false;
    }

    static void Step(int64_t microseconds)
    {
        std::unique_lock<std::mutex> lock(s_lock);
        // The device must be asleep before the time moves; otherwise it could read the new time
        // halfway through its work for the old one.
        s_changed.wait(lock, [] { return s_sleeping && s_sleptAt == s_generation; });
        s_now += microseconds;
        ++s_generation;
        s_changed.notify_all();
        // s_sleeping may still be true from the old sleep, so the generation decides. If the
        // thread slept at generation 4 and this step made it 5, the wait ends only when the thread
        // has worked and gone to sleep again at 5.
        s_changed.wait(lock, [] { return s_sleeping && s_sleptAt == s_generation; });
    }

    // Holds the next device's thread again, as at the first test.
    static void Hold()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        // No generation has this number, so the first Step waits for the new thread's own first
        // sleep and not for one left from an earlier device. Call this before the device is
        // opened.
        s_sleptAt = UINT64_MAX;
        s_sleeping = false;
        s_released = false;
    }

    // Lets the device's thread run freely to its end.
    static void Release()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        // The flag stays set until the next Hold, so later sleeps return at once as well.
        s_released = true;
        s_changed.notify_all();
    }

private:
    // Guards all the fields below, which the test and the device's thread share. They are static
    // because the clock is handed over as plain functions, with no object to carry them.
    static inline std::mutex s_lock;
    static inline std::condition_variable s_changed;
    static inline int64_t s_now = 1000000;
    static inline uint64_t s_generation = 0;
    static inline uint64_t s_sleptAt = UINT64_MAX;
    static inline bool s_sleeping = false;
    static inline bool s_released = false;
};

// Waits (without sleeping) for a condition the device's thread brings about.
template <typename Condition>
bool DeviceTest_WaitFor(Condition condition)
{
    // The limit turns a condition that never comes true into a failed test instead of a hang. The
    // steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int32_t DeviceTest_State(uint32_t source)
{
    int32_t state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Opening a device with its output opened ahead on the opener's thread, or not.
constexpr bool kOpenedAhead[] = {false, true};

TEST(AudioDeviceTest, WithoutAnOutputTheSilentDeviceStandsIn)
{
    for (const bool ahead : kOpenedAhead) {
        SCOPED_TRACE(ahead ? "opened ahead" : "opened in place");
        // SDL has no driver of this name, so no real output can be opened.
        AudioDriverScope driver("lx-no-such-driver");
        TestConsole console{g_pErrorConsole};
        if (ahead)
            ALC_PrepareOutput();
        ALCdevice_struct* device = alcOpenDevice(nullptr);
        ASSERT_NE(device, nullptr);
        // The line must appear exactly once, also when the failed attempt was made ahead of time.
        EXPECT_EQ(console.Text(), kFallbackLine);
        EXPECT_STREQ(alcGetString(device, ALC_DEVICE_SPECIFIER), "DUVodiDO Device");
        // The silent device is 16-bit, whereas an output that opens through the disk driver is
        // float, so the format also tells which of the two was opened.
        EXPECT_EQ(device->format, AL_FORMAT_STEREO16);
        EXPECT_EQ(device->frequency, 48000);
        EXPECT_EQ(device->outputChannels, 2);
        EXPECT_TRUE(alcCloseDevice(device));
    }
}

TEST(AudioDeviceTest, OneSecondOnTheSilentDeviceStopsAfterThirtyUpdates)
{
    AudioDriverScope driver("lx-no-such-driver");
    TestConsole console{g_pErrorConsole};
    // The clock must be held and installed before the device opens, since the device's thread
    // sleeps on it from its start.
    SteppedClock::Hold();
    AL_SetClock(SteppedClock::Now, SteppedClock::Sleep);
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    VXALContext* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    const std::vector<int16_t> samples(48000, 100);
    uint32_t buffer = 0;
    uint32_t source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, buffer);
    alSourcePlay(source);

    // 1600 frames at 48000 Hz are 33333.3 microseconds.
    for (int update = 1; update < 30; ++update) {
        // Rounding up makes each step complete one update. After 29 steps the surplus is below 20
        // microseconds, far too little for an update of its own.
        SteppedClock::Step(33334);
        ASSERT_EQ(DeviceTest_State(source), int32_t(AL_PLAYING)) << update;
    }
    int32_t offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    // 29 updates are 46400 of the 48000 samples, so exactly one update of 1600 is left to play.
    EXPECT_EQ(offset, 29 * 1600);
    SteppedClock::Step(33334);
    EXPECT_EQ(DeviceTest_State(source), int32_t(AL_STOPPED));

    // The thread must be let out of its sleep before the device closes, and the clock is taken
    // away only after that, as the thread uses it until its end.
    SteppedClock::Release();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    AL_SetClock(nullptr, nullptr);
}

// Two sources of the benchmark's kinds: a positional mono one at a resampling
// pitch and a stereo one, each starting on a sample that is not 0.
void DeviceTest_PlaySources(const std::vector<int16_t>& mono, const std::vector<float>& stereo)
{
    uint32_t buffers[2] = {};
    uint32_t sources[2] = {};
    alGenBuffers(2, buffers);
    alBufferData(buffers[0], AL_FORMAT_MONO16, mono.data(), int32_t(mono.size() * 2), 44100);
    alBufferData(buffers[1], AL_FORMAT_STEREO_FLOAT32, stereo.data(), int32_t(stereo.size() * 4), 48000);
    alGenSources(2, sources);
    // At pitch 1.37 the 44100 Hz sound moves about 1.26 samples per output frame at 48000 Hz. Its
    // 6000 samples last about 4767 frames, while the stereo sound of 9000 frames goes on alone
    // after that.
    alSource3f(sources[0], AL_POSITION, 2.0f, 0.0f, -1.0f);
    alSourcef(sources[0], AL_PITCH, 1.37f);
    alSourcei(sources[0], AL_BUFFER, buffers[0]);
    alSourcef(sources[1], AL_GAIN, 0.5f);
    alSourcei(sources[1], AL_BUFFER, buffers[1]);
    alSourcePlay(sources[0]);
    alSourcePlay(sources[1]);
}

bool DeviceTest_AllStopped()
{
    // Relies on a fresh context naming its first two sources 1 and 2. Call it after
    // DeviceTest_PlaySources, which generates them.
    return DeviceTest_State(1) == int32_t(AL_STOPPED) && DeviceTest_State(2) == int32_t(AL_STOPPED);
}

// The disk driver's file of two sources played to their end, compared with a
// render of the same sources on memory.
void DeviceTest_DiskFileEqualsARenderOnMemory(bool openedAhead)
{
    // The offset of 3000 makes the first sample 3000, and the stereo sound starts at 0.75. The
    // search for the first value other than 0 in the file then finds the very start of the sounds.
    std::vector<int16_t> mono(6000);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = int16_t(8000.0 * std::sin(double(i) * 0.05) + 3000.0);
    std::vector<float> stereo(2 * 9000);
    for (size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = 0.25f + 0.5f * float(std::cos(double(i) * 0.013));

    // A start lands on a period's first frame only while no tick time placed
    // after the last mix (an earlier test's) moves it into the period.
    g_AudioTickTime = 0;
    g_ALuLastMixTime = 0;
    AudioDriverScope driver("disk");
    TestConsole console{g_pErrorConsole};
    if (openedAhead)
        ALC_PrepareOutput();
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ASSERT_EQ(console.Text(), "");
    ASSERT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    ASSERT_EQ(device->frequency, 48000);
    // Taken from the device, so that the render on memory below can mix in blocks of the same
    // length.
    const uint32_t period = device->updateSize;
    VXALContext* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    {
        // Both start in the same period.
        MutexGuard guard(&context->lock);
        DeviceTest_PlaySources(mono, stereo);
    }
    ASSERT_TRUE(DeviceTest_WaitFor(DeviceTest_AllStopped));
    // The device has to be closed before the file is read, so that nothing is still being written
    // to it.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);

    std::ifstream in(driver.folder / "out.raw", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A trailing part of a float is dropped by the division. The bytes are copied because a char
    // buffer may not be read through a float pointer.
    std::vector<float> written(bytes.size() / sizeof(float));
    memcpy(written.data(), bytes.data(), written.size() * sizeof(float));

    // This device has no output and no thread: the test itself calls the mixer. As alcOpenDevice
    // is not involved, the format is set and the panning table built by hand.
    ALCdevice_struct memory;
    memory.format = AL_FORMAT_STEREO_FLOAT32;
    ALu_BuildPanningTable(&memory);
    context = alcCreateContext(&memory);
    alcMakeContextCurrent(context);
    DeviceTest_PlaySources(mono, stereo);
    std::vector<float> render;
    while (!DeviceTest_AllStopped()) {
        std::vector<float> out(size_t(period) * 2);
        // Mix first, then advance: the other way round, the first period of both sounds would be
        // missing from the render. Two floats per frame make the block twice the period.
        ALu_MixData(&memory, out.data(), period, true);
        ALu_AdvanceSources(&memory, period);
        render.insert(render.end(), out.begin(), out.end());
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);

    // Silent periods, the render, then silence to the close.
    size_t first = 0;
    while (first < written.size() && written[first] == 0.0f)
        ++first;
    // The index counts floats, two to a frame, so a whole period is twice its frame count. A start
    // inside a period would leave a remainder here.
    ASSERT_EQ(first % (size_t(period) * 2), 0u);
    // Keeps the comparison below from reading past the end of the file's data.
    ASSERT_GE(written.size(), first + render.size());
    // The bytes must be the same, not just close, so nothing on the way to the file may scale or
    // convert the mix.
    EXPECT_EQ(memcmp(written.data() + first, render.data(), render.size() * sizeof(float)), 0);
    for (size_t i = first + render.size(); i < written.size(); ++i)
        ASSERT_EQ(written[i], 0.0f) << i;
}

TEST(AudioDeviceTest, TheDiskDriversFileEqualsARenderOnMemory)
{
    for (const bool ahead : kOpenedAhead) {
        SCOPED_TRACE(ahead ? "opened ahead" : "opened in place");
        DeviceTest_DiskFileEqualsARenderOnMemory(ahead);
    }
}

// Counts the calls and leaves the buffer alone. The counter is atomic because the output's thread
// adds to it while the test reads it.
void DeviceTest_Fill(void* user, void*, uint32_t)
{
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
}

// An output opened ahead for one request is not handed to another: that one
// opens as asked, and the next open of the first request opens afresh too.
TEST(AudioDeviceTest, AnOutputOpenedAheadAnswersOnlyItsOwnRequest)
{
    AudioDriverScope driver("disk");
    host::PrepareAudioOutput(48000, 2, true);
    std::atomic<int> fills{0};
    // Differs from the prepared request in rate, channel count and the flag, and has to come back
    // with its own values.
    host::AudioOutput* other = host::OpenAudioOutput(22050, 1, false, DeviceTest_Fill, &fills);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Spec().frequency, 22050);
    EXPECT_EQ(other->Spec().channels, 1);
    host::AudioOutput* first = host::OpenAudioOutput(48000, 2, true, DeviceTest_Fill, &fills);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Spec().frequency, 48000);
    // A call of the fill function proves that the output really runs, not merely that an object
    // was returned.
    first->Start();
    EXPECT_TRUE(DeviceTest_WaitFor([&] { return fills.load() > 0; }));
    // The output is stopped and deleted before the function ends, as its fill function writes to a
    // counter on this stack.
    first->Stop();
    delete first;
    delete other;
}

// Without a thread nothing is opened ahead: the output opens when asked.
TEST(AudioDeviceTest, AnOutputThatCannotBeOpenedAheadOpensWhenAsked)
{
    AudioDriverScope driver("disk");
    bool prepared;
    {
        // The shortage covers the preparation alone. It has to be over before OpenAudioOutput,
        // which needs a thread to fill the output.
        threadtest::ThreadShortage shortage;
        prepared = host::PrepareAudioOutput(48000, 2, true);
    }
    EXPECT_FALSE(prepared);
    std::atomic<int> fills{0};
    host::AudioOutput* output = host::OpenAudioOutput(48000, 2, true, DeviceTest_Fill, &fills);
    ASSERT_NE(output, nullptr);
    output->Start();
    EXPECT_TRUE(DeviceTest_WaitFor([&] { return fills.load() > 0; }));
    output->Stop();
    delete output;
    EXPECT_TRUE(host::PrepareAudioOutput(48000, 2, true)) << "with threads back it opens ahead again";
    // Dropped here so that it is not left over for a later test that makes the same request under
    // another folder.
    host::DropPreparedAudioOutput();
}

// Lives outside the test because the clock is a lambda without captures. It needs no lock, since
// no device thread reads it here.
int64_t g_PolledNow = 1000000;

// With no thread to be had at all, neither the output's nor the silent
// device's, the silent device is mixed at each poll of the main thread, at
// the real rate: a sound of one second ends after a second.
TEST(AudioDeviceTest, WithoutAThreadTheSilentDeviceMixesWhenPolled)
{
    AudioDriverScope driver("disk");
    TestConsole console{g_pErrorConsole};
    AL_SetClock([] { return g_PolledNow; }, [](int32_t) {});
    ALCdevice_struct* device;
    {
        // The shortage is needed only while the device opens; the polls below do the mixing even
        // though threads are available again.
        threadtest::ThreadShortage shortage;
        device = alcOpenDevice(nullptr);
    }
    ASSERT_NE(device, nullptr);
    // The order shows the two steps: first the output fails and the silent device takes over, then
    // that device fails to get its own thread.
    EXPECT_EQ(console.Text(),
              std::string(kFallbackLine) +
                  "Unable to start the ALCdevice_null thread; sounds are mixed on the main thread\n");
    VXALContext* context = alcCreateContext(device);
    alcMakeContextCurrent(context);
    const std::vector<int16_t> samples(48000, 100);
    uint32_t buffer = 0;
    uint32_t source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), int32_t(samples.size() * 2), 48000);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, buffer);
    alSourcePlay(source);
    // Half a second at 48000 Hz is 24000 frames, or 15 updates of 1600. One poll has to catch up
    // on all of them, not just mix one.
    g_PolledNow += 500000;
    device->Poll();
    EXPECT_EQ(DeviceTest_State(source), int32_t(AL_PLAYING));
    int32_t offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    EXPECT_EQ(offset, 15 * 1600) << "the whole updates of half a second";
    // The total is now 1000001 microseconds. The extra one puts the clock just past the end of the
    // thirtieth update, which completes the 48000 samples.
    g_PolledNow += 500001;
    device->Poll();
    EXPECT_EQ(DeviceTest_State(source), int32_t(AL_STOPPED));
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
    AL_SetClock(nullptr, nullptr);
}

// One opened ahead and never taken is closed on request; the next one opens.
TEST(AudioDeviceTest, AnUntakenOutputIsDroppedAndTheNextOneOpens)
{
    AudioDriverScope driver("disk");
    ALC_PrepareOutput();
    ALC_DropPreparedOutput();
    TestConsole console{g_pErrorConsole};
    ALCdevice_struct* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr);
    // No fallback line and a float format mean that the real output opened again after the drop.
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(device->format, AL_FORMAT_STEREO_FLOAT32);
    EXPECT_TRUE(alcCloseDevice(device));
}

TEST(AudioDeviceTest, ARawInputFileReachesTheRingBuffer)
{
    AudioDriverScope driver("disk");
    std::vector<float> input(3000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float(i) / 3000.0f - 0.5f;
    // The stream is a temporary that ends with this statement, so the file is written out and
    // closed before the capture device opens it.
    std::ofstream(driver.folder / "in.raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size() * sizeof(float)));

    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list[0], '\0');
    // The list holds names that each end in a zero, with one more zero after the last. With a
    // single device the second zero follows directly, and the list itself can be passed on as that
    // device's name.
    EXPECT_EQ(list[strlen(list) + 1], '\0');
    ALCdevice_struct* device = alcCaptureOpenDevice(list, 16000, AL_FORMAT_MONO16, 32000);
    ASSERT_NE(device, nullptr);
    alcCaptureStart(device);
    auto available = [device] {
        int32_t samples = 0;
        alcGetIntegerv(device, ALC_CAPTURE_SAMPLES, 1, &samples);
        return samples;
    };
    // Samples arrive in packets, so there may be more than 3000 by the time of the check.
    ASSERT_TRUE(DeviceTest_WaitFor([&] { return available() >= 3000; }));
    std::vector<int16_t> samples(3000);
    alcCaptureSamples(device, samples.data(), 3000);
    // The conversion cuts off towards zero: the first input of -0.5 gives -16383.5 and is stored
    // as -16383.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(samples[i], int16_t(input[i] * 32767.0f)) << i;
    EXPECT_TRUE(alcCaptureCloseDevice(device));
}

TEST(AudioDeviceTest, AnUnknownCaptureNameOpensNothing)
{
    AudioDriverScope driver("disk");
    TestConsole console{g_pErrorConsole};
    alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // A name that matches no device gives null; the default device does not step in.
    EXPECT_EQ(alcCaptureOpenDevice("No Such Microphone", 16000, AL_FORMAT_MONO16, 32000), nullptr);
    EXPECT_EQ(console.Text(), "could not find device No Such Microphone\n");
}

TEST(AudioDeviceTest, StartupBringsTheBackEndUpOnce)
{
    AudioDriverScope driver("lx-no-such-driver");
    TestConsole console{g_pErrorConsole};
    ASSERT_TRUE(AL_Startup());
    // The result tells whether this call did the work. The second call returns false and opens no
    // second device, which is why the fallback line is counted once below.
    EXPECT_FALSE(AL_Startup());
    EXPECT_EQ(alcGetCurrentContext(), AL_GetContext());
    EXPECT_EQ(console.Count(kFallbackLine), 1);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(AL_GetContext());
    alcCloseDevice(AL_GetDevice());
    // Destroying the context and closing the device also clear what these two functions return, so
    // no stale pointers remain for later callers.
    EXPECT_EQ(AL_GetDevice(), nullptr);
    EXPECT_EQ(AL_GetContext(), nullptr);
}

// Feeds packets straight to ALCcapture_Packet with no device behind it. The state's rate is that
// of the input, and the ring receives 16-bit mono at 16000 Hz, so at the rate set here one frame
// in gives one sample out.
class CaptureConvertTest : public testing::Test {
protected:
    void SetUp() override
    {
        // 65536 bytes are ample: the largest packet here leaves 6000 samples, or 12000 bytes,
        // before a drain.
        RingBuffer_Create(&state.ring, 1 << 16);
        state.rate = 16000;
        state.capturing = true;
    }

    void TearDown() override { RingBuffer_Destroy(&state.ring); }

    // Takes everything out, so each check sees only the packets since the last one. The ring
    // counts bytes, two to a sample, and an empty ring is not read at all.
    std::vector<int16_t> Drain()
    {
        std::vector<int16_t> samples(RingBuffer_Available(&state.ring) / 2);
        if (!samples.empty())
            RingBuffer_Read(&state.ring, samples.data(), samples.size() * 2);
        return samples;
    }

    ALCcaptureState state{};
};

TEST_F(CaptureConvertTest, WhileCapturingIsOffThePacketsBecomeZeros)
{
    const std::vector<float> input(100, 0.5f);
    // A packet that arrives while capturing is off still adds its 100 samples, as zeros, so the
    // length of the recording keeps up with the time passed.
    state.capturing = false;
    ALCcapture_Packet(&state, input.data(), 100, 1, 32, false);
    EXPECT_EQ(Drain(), std::vector<int16_t>(100, 0));
    state.capturing = true;
    // The last argument marks a packet as silent: its data is ignored, although capturing is on
    // and the input is 0.5.
    ALCcapture_Packet(&state, input.data(), 100, 1, 32, true);
    EXPECT_EQ(Drain(), std::vector<int16_t>(100, 0));
    ALCcapture_Packet(&state, input.data(), 100, 1, 32, false);
    // 0.5 times 32767 is 16383.5, which is cut to 16383.
    EXPECT_EQ(Drain(), std::vector<int16_t>(100, 16383));
}

TEST_F(CaptureConvertTest, StereoFloatAt48kHzGivesAThirdAsManySamples)
{
    state.rate = 48000;
    std::vector<float> input(2 * 1024);
    for (size_t i = 0; i < 1024; ++i) {
        // The left channel rises while the right stays at 0.25, so a wrong frame or a channel left
        // out changes the result.
        input[i * 2] = float(i) / 1024.0f;
        input[i * 2 + 1] = 0.25f;
    }
    ALCcapture_Packet(&state, input.data(), 1024, 2, 32, false);
    const std::vector<int16_t> samples = Drain();
    // Every third frame is taken, from 0 to 1023. That makes 342 samples, one more than 1024 / 3
    // rounded down.
    ASSERT_EQ(samples.size(), 342u);
    // Output n is the average of both channels of frame 3n, whose left value has index 6n. For n =
    // 1 that is (95.997 + 8191.75) / 2 = 4143.87, stored as 4143.
    for (size_t n = 0; n < samples.size(); ++n)
        ASSERT_EQ(samples[n], int16_t((input[n * 6] * 32767.0f + 0.25f * 32767.0f) * 0.5f)) << n;
}

TEST_F(CaptureConvertTest, LongPacketsConvertInPiecesAndKeepEverySample)
{
    std::vector<float> input(5000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float(i % 100) / 100.0f;
    ALCcapture_Packet(&state, input.data(), 5000, 1, 32, false);
    const std::vector<int16_t> samples = Drain();
    ASSERT_EQ(samples.size(), 5000u);
    // The ramp repeats every 100 frames, so frame 4999 holds 0.99. A sample lost or doubled
    // between two pieces would shift this value or the count.
    EXPECT_EQ(samples[4999], int16_t(0.99f * 32767.0f));

    // At 8000 Hz each frame has to give two samples, so 3000 frames become 6000.
    state.rate = 8000;
    ALCcapture_Packet(&state, input.data(), 3000, 1, 32, false);
    EXPECT_EQ(Drain().size(), 6000u);
}

TEST_F(CaptureConvertTest, SixteenBitMonoIsCopiedAndOtherLayoutsGiveNothing)
{
    TestConsole console{g_pErrorConsole};
    const std::vector<int16_t> mono = {1, -2, 3, -4};
    // This input already has the ring's own layout and rate, so the values must come through
    // unchanged, signs included.
    ALCcapture_Packet(&state, mono.data(), 4, 1, 16, false);
    EXPECT_EQ(Drain(), mono);
    // Sixteen floats are four frames of four channels. Such a packet is dropped whole, with a line
    // on the console naming its layout.
    const std::vector<float> quad(16, 0.5f);
    ALCcapture_Packet(&state, quad.data(), 4, 4, 32, false);
    EXPECT_TRUE(Drain().empty());
    EXPECT_EQ(console.Text(), "Unhandled input format : 4 channels, 32 bits per sample\n");
}

}  // namespace
