// Ogg Vorbis: whole decodes, the information of a sound, channels that loop
// and seek, streams on voices polled by the main thread, and sync groups.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/AL_Format.h"
#include "Files/Sound/Ogg_Sync.h"
#include "Files/Sound/Ogg_SyncRequests.h"
#include "Platform/MemoryManager.h"
#include "tests/sound/AudioTestSupport.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"
#include "tests/support/ThreadShortage.h"

namespace {

using namespace soundtest;

// The fixture decoded by plain reads of the decoder, as 16-bit samples.
std::vector<int16_t> ReferenceDecode(const std::vector<uint8_t>& ogg)
{
    OggMemorySource memory{ogg.data(), uint32_t(ogg.size()), 0};
    OggVorbis_File decoder;
    EXPECT_EQ(ov_open_callbacks(&memory, &decoder, nullptr, 0, g_OggMemoryCallbacks), 0);
    std::vector<int16_t> samples;
    char block[4096];
    int bitstream = 0;
    for (long got; (got = ov_read(&decoder, block, sizeof(block), &bitstream)) > 0;) {
        const size_t at = samples.size();
        samples.resize(at + size_t(got) / 2);
        memcpy(samples.data() + at, block, size_t(got));
    }
    ov_clear(&decoder);
    return samples;
}

std::vector<int16_t> BufferSamples(uint32_t name)
{
    ALContextLock locked;
    const VXALBuffer* buffer = AL_FindBuffer(locked.Context(), name);
    if (!buffer)
        return {};
    std::vector<int16_t> samples(buffer->size / 2);
    memcpy(samples.data(), buffer->data, buffer->size);
    return samples;
}

// The fixture with one byte of a middle page's body changed: the page fails
// its check and the decoder meets a hole there.
std::vector<uint8_t> WithBrokenPage(std::vector<uint8_t> ogg)
{
    std::vector<size_t> pages;
    for (size_t at = 0; at + 4 <= ogg.size(); ++at) {
        if (memcmp(ogg.data() + at, "OggS", 4) == 0)
            pages.push_back(at);
    }
    const size_t page = pages[pages.size() / 2];
    ogg[page + 27 + ogg[page + 26] + 10] ^= 0xFF;
    return ogg;
}

class OggDecodeTest : public AudioContextTest {
protected:
    void SetUp() override
    {
        AudioContextTest::SetUp();
        ogg = ReadFixture("mono.ogg");
        ASSERT_FALSE(ogg.empty());
        sound.compressedData = ogg.data();
        sound.compressedSize = uint32_t(ogg.size());
        sound.fileName = MemAlloc_StrDup("snd_fixture");
    }

    TestConsole console{g_pErrorConsole};
    std::vector<uint8_t> ogg;
    cAudio_Sound sound;
};

TEST_F(OggDecodeTest, AWholeDecodeMatchesTheReferenceAndTheSignal)
{
    const uint32_t buffer = DecompressOgg(&sound);
    ASSERT_NE(buffer, 0u) << console.Text();
    const std::vector<int16_t> decoded = BufferSamples(buffer);
    EXPECT_EQ(decoded, ReferenceDecode(ogg));
    const std::vector<int16_t> signal = ReadSamples("mono.raw");
    ASSERT_EQ(decoded.size(), signal.size());
    double power = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < signal.size(); ++i) {
        power += double(signal[i]) * signal[i];
        noise += (double(decoded[i]) - signal[i]) * (double(decoded[i]) - signal[i]);
    }
    EXPECT_GT(10.0 * std::log10(power / noise), 20.0) << "the encoded signal comes back";
    int32_t value = 0;
    alGetBufferi(buffer, AL_FREQUENCY, &value);
    EXPECT_EQ(value, 22050);
    EXPECT_EQ(console.Text(), "Decoding ogg snd_fixture ...\n");
    alBufferOwnData(buffer);
}

TEST_F(OggDecodeTest, AnEarlyEndLogsTheSizeAndKeepsWhatWasDecoded)
{
    std::vector<uint8_t> broken = WithBrokenPage(ogg);
    sound.compressedData = broken.data();
    sound.compressedSize = uint32_t(broken.size());
    const uint32_t buffer = DecompressOgg(&sound);
    ASSERT_NE(buffer, 0u) << console.Text();
    const std::string text = console.Text();
    EXPECT_NE(text.find("ov_read error: -3\n"), std::string::npos) << text;
    int32_t size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_GT(size, 0);
    EXPECT_LT(size, 44100);
    EXPECT_NE(text.find("Ogg unexpected decompressed size: " + std::to_string(size) + " (expected: 44100)\n"),
              std::string::npos)
        << text;
    const std::vector<int16_t> reference = ReferenceDecode(ogg);
    ASSERT_LE(size_t(size / 2), reference.size());
    EXPECT_EQ(BufferSamples(buffer), std::vector<int16_t>(reference.begin(), reference.begin() + size / 2))
        << "what came before the hole";
    alBufferOwnData(buffer);
}

TEST_F(OggDecodeTest, DataThatIsNoOggGivesNoBuffer)
{
    std::vector<uint8_t> junk(500, 0x5A);
    sound.compressedData = junk.data();
    sound.compressedSize = uint32_t(junk.size());
    EXPECT_EQ(DecompressOgg(&sound), 0u);
    EXPECT_NE(console.Text().find("opening ogg stream for snd_fixture\n"), std::string::npos) << console.Text();
    sound.compressedData = nullptr;
    EXPECT_EQ(DecompressOgg(&sound), 0u);
}

TEST_F(OggDecodeTest, TheInformationOfASoundInMemory)
{
    Ogg_ReadInfo(&sound);
    EXPECT_EQ(sound.sampleRate, 22050);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.totalSamples, 22050);
    EXPECT_FLOAT_EQ(sound.length, 1.0f);
}

TEST_F(OggDecodeTest, ALoopingChannelGivesTheFileTwiceWithoutAGap)
{
    SOggChannel channel;
    channel.sound = &sound;
    channel.block = static_cast<uint8_t*>(LX_ALLOC(2 * OGG_HALF_BYTES, true));
    ASSERT_TRUE(OggChannel_OpenSound(&channel, nullptr));
    channel.info = ov_info(&channel.decoder, -1);
    const std::vector<int16_t> once = ReferenceDecode(ogg);
    std::vector<int16_t> streamed;
    while (streamed.size() < 2 * once.size()) {
        const int32_t half = channel.half;
        const int32_t bytes = OggChannel_Decode(&channel, true, 0, false);
        ASSERT_EQ(bytes, OGG_HALF_BYTES) << "a looping channel always fills its half";
        const auto* samples = reinterpret_cast<const int16_t*>(channel.block + half * OGG_HALF_BYTES);
        streamed.insert(streamed.end(), samples, samples + bytes / 2);
    }
    std::vector<int16_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    streamed.resize(twice.size());
    EXPECT_EQ(streamed, twice);

    // Without the loop the channel ends.
    while (OggChannel_Decode(&channel, false, 0, false) > 0) {
    }
    EXPECT_EQ(OggChannel_Decode(&channel, false, 0, false), 0);
}

// A channel destroyed while a source still plays its buffers: the refused
// deletion keeps the block, which the mixer goes on reading.
TEST_F(OggDecodeTest, AChannelsBlockOutlivesItsBuffersOnASource)
{
    const uint32_t source = NewSource();
    auto* channel = new SOggChannel();
    channel->Init(int32_t(source), nullptr);
    uint8_t* block = channel->block;
    const uint32_t buffers[2] = {channel->buffers[0], channel->buffers[1]};
    for (int i = 0; i < OGG_HALF_BYTES; ++i)
        block[i] = uint8_t(i);
    alBufferData(buffers[0], AL_FORMAT_MONO16, block, OGG_HALF_BYTES, 22050);
    alSourceQueueBuffers(source, 1, buffers);
    alSourcePlay(source);
    delete channel;
    EXPECT_EQ(alGetError(), uint32_t(AL_INVALID_OPERATION)) << "the buffer is on the source";
    const std::vector<float> mixed = Period(256);
    EXPECT_NE(mixed[255 * 2], 0.0f) << "read from the block";
    alSourceStop(source);
    uint32_t unqueued = 0;
    alSourceUnqueueBuffers(source, 1, &unqueued);
    alDeleteBuffers(2, buffers);
    EXPECT_EQ(alGetError(), uint32_t(AL_NO_ERROR));
    MemoryManager_Free(block);
}

// Streams on the pool of the running sound manager, with a folder of their
// own beside the game for sounds streamed from files.
class OggStreamTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        folder = std::filesystem::temp_directory_path() / ("lx_ogg_streams_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        gamePath = (folder / "game.win").string();
        savedGamePath = g_GameFilePath;
        g_GameFilePath = gamePath.data();
    }

    void TearDown() override
    {
        g_AudioGlobalPause = 0;
        SoundTest::TearDown();
        g_GameFilePath = savedGamePath;
        std::filesystem::remove_all(folder);
    }

    // A game of one sound streamed from its file (sound 0) and one held
    // compressed in memory (sound 1).
    void StartFileAndMemorySounds()
    {
        ogg = ReadFixture("mono.ogg");
        ASSERT_TRUE(lxdata::WriteFile((folder / "snd_file.wav").string(), ogg));
        ASSERT_TRUE(LoadGame({Sound("snd_file", 100, 0), Sound("snd_memory", 102, 0)}, {ogg}));
        Start();
    }

    void StartWithFixture(int32_t kind = 102)
    {
        ogg = ReadFixture("mono.ogg");
        ASSERT_TRUE(LoadGame({Sound("snd_stream", kind, 0)}, {ogg}));
        Start();
        reference = ReferenceDecode(ogg);
    }

    int32_t SourceState(int32_t slot)
    {
        int32_t state = 0;
        alGetSourcei(g_AudioSources[slot], AL_SOURCE_STATE, &state);
        return state;
    }

    // A poll of the main thread once the poll interval has passed.
    static void PollLater()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Audio_PollOgg();
    }

    // The group's first mixed block, read while its thread stands still once
    // the source plays; empty when it never plays.
    static std::vector<int16_t> FirstMixedBlock(const OggSyncGroup* group)
    {
        int32_t state = 0;
        for (int i = 0; i < 500 && state != int32_t(AL_PLAYING); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        }
        if (state != int32_t(AL_PLAYING))
            return {};
        g_AudioGlobalPause = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::vector<int16_t> first = BufferSamples(group->buffers[0]);
        g_AudioGlobalPause = 0;
        return first;
    }

    // The largest distance of the block's samples from the reference's at a gain.
    int32_t LargestDifference(const std::vector<int16_t>& block, double gain) const
    {
        int32_t largest = 0;
        for (size_t i = 0; i < block.size(); ++i)
            largest = std::max(largest, std::abs(int32_t(block[i]) - int32_t(std::lround(reference[i] * gain))));
        return largest;
    }

    std::filesystem::path folder;
    std::string gamePath;
    char* savedGamePath = nullptr;
    std::vector<uint8_t> ogg;
    std::vector<int16_t> reference;
};

// The same when the process itself can make no thread: the stream's thread
// is refused, the refusal is said with its error, and the main thread polls.
TEST_F(OggStreamTest, AStreamThreadTheProcessCannotMakeIsPolledByTheMainThread)
{
    StartWithFixture();
    CNoise* voice = MakeVoice(5, 0);
    voice->compressed = true;
    voice->active = true;
    {
        threadtest::ThreadShortage shortage;
        ASSERT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), 1);
    }
    EXPECT_TRUE(g_OggMainThreadPolling);
    EXPECT_NE(consoles.error.Text().find("Error 11 creating ogg thread, swapping to main thread polling\n"),
              std::string::npos)
        << consoles.error.Text();
    PollLater();
    EXPECT_EQ(SourceState(5), int32_t(AL_PLAYING));
    g_OggAudio.StopStream(5);
}

TEST_F(OggStreamTest, WithoutThreadsTheMainThreadPollsAndAPausedPlayStillStarts)
{
    g_OggThreadsDisabled = true;
    StartWithFixture();
    CNoise* voice = MakeVoice(5, 0);
    voice->compressed = true;
    voice->active = true;
    ASSERT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), 1) << "slot 5 is thread 1's channel 1";
    EXPECT_TRUE(g_OggMainThreadPolling);
    EXPECT_NE(consoles.error.Text().find("Error 0 creating ogg thread, swapping to main thread polling\n"),
              std::string::npos);
    g_OggAudio.PauseStream(5);
    SOggChannel* channel = g_OggAudio.GetChannel(5, -1);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->command, OGG_COMMAND_PLAY | OGG_COMMAND_PAUSED);
    EXPECT_EQ(SourceState(5), int32_t(AL_INITIAL)) << "nothing happens before the poll";
    PollLater();
    EXPECT_EQ(SourceState(5), int32_t(AL_PLAYING));
    EXPECT_EQ(channel->state, OGG_STATE_PLAYING);
    int32_t queued = 0;
    alGetSourcei(g_AudioSources[5], AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 2);
    const std::vector<int16_t> first = BufferSamples(channel->buffers[0]);
    ASSERT_EQ(first.size(), size_t(OGG_HALF_BYTES / 2));
    EXPECT_TRUE(std::equal(first.begin(), first.end(), reference.begin()));

    g_OggAudio.StopStream(5);
    PollLater();
    EXPECT_FALSE(channel->active);
    EXPECT_EQ(channel->state, OGG_STATE_IDLE);
    EXPECT_EQ(SourceState(5), int32_t(AL_STOPPED));
}

TEST_F(OggStreamTest, AStreamThreadPlaysTheSoundToItsEnd)
{
    StartWithFixture();
    CNoise* voice = MakeVoice(2, 0);
    voice->compressed = true;
    voice->active = true;
    ASSERT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), 0);
    EXPECT_FALSE(g_OggMainThreadPolling);
    SOggChannel* channel = g_OggAudio.GetChannel(2, -1);
    ASSERT_NE(channel, nullptr);
    // One second of sound on the silent device, which plays in real time.
    for (int i = 0; i < 500 && channel->active; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    EXPECT_FALSE(channel->active);
    EXPECT_EQ(channel->state, OGG_STATE_IDLE);
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();
}

// The main thread reads a stream's position while the stream's thread
// refills and counts its buffers.
TEST_F(OggStreamTest, AStreamsPositionIsReadWhileItsThreadRefills)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const double instance = Number(Call("audio_play_sound", {Real(0), Real(1), Real(0)}));
    ASSERT_GE(instance, 0.0);
    double last = 0.0;
    for (int i = 0; i < 300 && Number(Call("audio_is_playing", {Real(instance)})) != 0.0; ++i) {
        const double position = Number(Call("audio_sound_get_track_position", {Real(instance)}));
        EXPECT_GE(position, last);
        EXPECT_LE(position, 1.0);
        last = position;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Audio_Tick();
    }
    EXPECT_GT(last, 0.0);
}

TEST_F(OggStreamTest, ASeekRefillsFromTheNewPosition)
{
    g_OggThreadsDisabled = true;
    StartWithFixture();
    CNoise* voice = MakeVoice(0, 0);
    voice->compressed = true;
    ASSERT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), 0);
    PollLater();
    SOggChannel* channel = g_OggAudio.GetChannel(0, -1);
    ASSERT_EQ(channel->state, OGG_STATE_PLAYING);
    g_OggAudio.SeekStream(0, 0.5f);
    PollLater();
    EXPECT_EQ(SourceState(0), int32_t(AL_PLAYING));
    const std::vector<int16_t> after = BufferSamples(channel->buffers[0]);
    ASSERT_FALSE(after.empty());
    const size_t from = 11025;
    ASSERT_LE(from + after.size(), reference.size());
    int32_t largest = 0;
    for (size_t i = 0; i < after.size(); ++i)
        largest = std::max(largest, std::abs(int32_t(after[i]) - reference[from + i]));
    EXPECT_LE(largest, 2) << "the samples from half a second on";
}

TEST_F(OggStreamTest, AFileSoundWithoutAPathIsRefused)
{
    StartWithFixture(100);
    CNoise* voice = MakeVoice(0, 0);
    EXPECT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), -1);
    EXPECT_NE(consoles.error.Text().find("COggAudio::PlaySound- could not find audio file for sound snd_stream.wav\n"),
              std::string::npos)
        << consoles.error.Text();
}

// A sound streamed from its own file, by the game's data or made with
// audio_create_stream, whose rate an AL buffer cannot carry is refused when
// first measured or played, with a line naming its file: no voice, no
// sync-group member, a length of 0.
TEST_F(OggStreamTest, AStreamedFileOfARateTooHighIsRefusedByEveryWayIn)
{
    const std::vector<uint8_t> bad = WithOggHeader(ReadFixture("mono.ogg"), 1, 0xFFFFFFFFu);
    ASSERT_TRUE(lxdata::WriteFile((folder / "snd_file.wav").string(), bad));
    ASSERT_TRUE(lxdata::WriteFile((folder / "bad.ogg").string(), bad));
    ASSERT_TRUE(LoadGame({Sound("snd_file", 100, 0)}, {ReadFixture("mono.ogg")}));
    Start();
    const double stream = Number(Call("audio_create_stream", {Val((folder / "bad.ogg").string())}));
    ASSERT_GE(stream, double(AUDIO_STREAM_BASE));
    const int32_t group = Audio_CreateSyncGroup(false);
    const std::string path = (folder / "bad.ogg").string();
    const struct {
        double sound;
        std::string file, label;
    } cases[] = {{0.0, "snd_file.wav", "snd_file"}, {stream, path, path}};
    for (const auto& [sound, file, label] : cases) {
        SCOPED_TRACE(file);
        EXPECT_EQ(Number(Call("audio_play_sound", {Real(sound), Real(1), Real(0)})), -1.0);
        EXPECT_EQ(Number(Call("audio_sound_length", {Real(sound)})), 0.0);
        EXPECT_EQ(Audio_PlayInSyncGroup(group, int32_t(sound)), -1);
        const std::string text = consoles.error.Text();
        const std::string line = "Ogg sound " + file +
            " has a sample rate of 4294967295 Hz, which cannot be played: "
            "the sound is refused\n";
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(text.find(line), text.rfind(line)) << "said once";
        EXPECT_NE(text.find("Error: " + label + " (" + std::to_string(int32_t(sound)) + ") cannot be played\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_EQ(g_OggAudio.SyncGroup(group)->memberCount, 0);
}

TEST_F(OggStreamTest, ASyncGroupTakesThirtyTwoSoundsAndIgnoresASecondPlay)
{
    StartWithFixture();
    const int32_t group = g_OggAudio.CreateSyncGroup(true);
    ASSERT_EQ(group, 0);
    cAudio_Sound* sound = Audio_GetSound(0);
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(g_OggAudio.PlaySound(sound, nullptr, group), i);
    EXPECT_EQ(g_OggAudio.PlaySound(sound, nullptr, group), 32);
    EXPECT_EQ(g_OggAudio.SyncGroup(group)->memberCount, 32);
    const std::string tooMany = "Too many sounds added to sync group, not adding this one.\n";
    EXPECT_EQ(consoles.error.Text().find(tooMany), consoles.error.Text().rfind(tooMany));
    ASSERT_NE(consoles.error.Text().find(tooMany), std::string::npos);

    g_OggAudio.PlaySyncGroup(group);
    EXPECT_TRUE(g_OggAudio.IsSyncGroupPlaying(group));
    OggSyncGroup* found = g_OggAudio.SyncGroup(group);
    int32_t state = 0;
    for (int i = 0; i < 500 && state != int32_t(AL_PLAYING); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alGetSourcei(found->source, AL_SOURCE_STATE, &state);
    }
    ASSERT_EQ(state, int32_t(AL_PLAYING));
    g_OggAudio.PlaySyncGroup(group);
    const std::string ignored = "ThreadIndex:(0): OggSyncThread already playing, ignoring new play request\n";
    for (int i = 0; i < 500 && consoles.error.Text().find(ignored) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    EXPECT_NE(consoles.error.Text().find(ignored), std::string::npos) << consoles.error.Text();
    EXPECT_EQ(g_OggAudio.SyncGroup(group), found) << "the group lives on";
    EXPECT_TRUE(g_OggAudio.IsSyncGroupPlaying(group));
    EXPECT_GE(g_OggAudio.GetSyncGroupPosition(group), 0.0);
    EXPECT_EQ(g_OggAudio.GetSyncGroupPosition(group + 1), -1.0);
    g_OggAudio.DestroySyncGroup(group);
    EXPECT_EQ(g_OggAudio.SyncGroup(group), nullptr);
}

// The context holds 1024 sources: with the pool at 1020 there is room for
// four groups, and a fifth is refused with no thread of its own, so that no
// error of a source it never had reaches the game's own calls.
TEST_F(OggStreamTest, ASyncGroupWithoutASourceIsRefusedAndStartsNoThread)
{
    StartWithFixture();
    Call("audio_channel_num", {Real(1020)});
    ASSERT_EQ(g_AudioSourceCount, 1020);
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(Number(Call("audio_create_sync_group", {Real(1)})), i);
    consoles.error.Clear();
    const size_t threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                         std::filesystem::directory_iterator());
    EXPECT_EQ(Number(Call("audio_create_sync_group", {Real(1)})), -1.0);
    EXPECT_NE(consoles.error.Text().find("audio_create_sync_group: no audio source is free for a sync group\n"),
              std::string::npos)
        << consoles.error.Text();
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()),
        threads);
    EXPECT_EQ(Number(Call("audio_play_in_sync_group", {Real(-1), Real(0)})), -1.0);
    Call("audio_start_sync_group", {Real(-1)});
    EXPECT_EQ(Number(Call("audio_sync_group_is_playing", {Real(-1)})), 0.0);

    // The refused group left nothing behind that fails the game's next calls.
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    for (int32_t i = 0; i < 200; ++i) {
        const double sound = Number(
            Call("audio_create_buffer_sound", {Real(buffer), Real(4), Real(8000), Real(0), Real(800), Real(0)}));
        ASSERT_GE(sound, AUDIO_BUFFER_SOUND_BASE) << i << consoles.error.Text();
        ASSERT_EQ(Number(Call("audio_free_buffer_sound", {Real(sound)})), 1.0);
    }
    Call("buffer_delete", {Real(buffer)});

    // A group destroyed gives its source back.
    Call("audio_destroy_sync_group", {Real(3)});
    EXPECT_EQ(Number(Call("audio_create_sync_group", {Real(1)})), 3.0);
}

TEST_F(OggStreamTest, SyncMembersAreMixedSampleAlignedAtTheirGains)
{
    StartWithFixture();
    cAudio_Sound* sound = Audio_GetSound(0);
    sound->gain = 0.25f;
    const int32_t group = g_OggAudio.CreateSyncGroup(false);
    ASSERT_GE(group, 0);
    ASSERT_EQ(g_OggAudio.PlaySound(sound, nullptr, group), 0);
    ASSERT_EQ(g_OggAudio.PlaySound(sound, nullptr, group), 1);
    g_OggAudio.PlaySyncGroup(group);
    const OggSyncGroup* found = g_OggAudio.SyncGroup(group);
    const std::vector<int16_t> first = FirstMixedBlock(found);
    ASSERT_EQ(first.size(), size_t(OGG_HALF_BYTES / 2));
    EXPECT_LE(LargestDifference(first, 0.5), 2) << "two members at a quarter each, each sum cut to a whole sample";
    EXPECT_EQ(found->format, AL_FORMAT_MONO16);
    EXPECT_EQ(found->rate, 22050);
}

// A member's sound given an infinite gain (1 / distance at distance 0) is
// mixed at the gain it kept, not as samples that are no number.
TEST_F(OggStreamTest, ASyncMemberKeepsItsGainWhenTheGameGivesAnInfiniteOne)
{
    StartWithFixture();
    Call("audio_sound_gain", {Real(0), Real(0.5), Real(0)});
    Call("audio_sound_gain", {Real(0), Real(std::numeric_limits<double>::infinity()), Real(0)});
    const int32_t group = g_OggAudio.CreateSyncGroup(false);
    ASSERT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), nullptr, group), 0);
    g_OggAudio.PlaySyncGroup(group);
    const std::vector<int16_t> first = FirstMixedBlock(g_OggAudio.SyncGroup(group));
    ASSERT_EQ(first.size(), size_t(OGG_HALF_BYTES / 2));
    EXPECT_LE(LargestDifference(first, 0.5), 1);
}

TEST_F(OggStreamTest, ANewPoolRestartsTheStreamsOnItsSources)
{
    g_OggThreadsDisabled = true;
    StartWithFixture();
    const uint32_t oldSource = g_AudioSources[0];
    Audio_CreateSources(16);
    EXPECT_EQ(g_AudioSourceCount, 16);
    EXPECT_EQ(g_AudioVoiceLimit, 16);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
    int32_t state = 0;
    alGetSourcei(oldSource, AL_SOURCE_STATE, &state);
    EXPECT_EQ(alGetError(), AL_INVALID_NAME) << "the old pool is gone";
    CNoise* voice = MakeVoice(0, 0);
    EXPECT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), -1)
        << "a thread's 32 channels do not fit in 16 sources";
    Audio_CreateSources(128);
    EXPECT_EQ(g_OggAudio.PlaySound(Audio_GetSound(0), voice, -1), 0);
    PollLater();
    EXPECT_EQ(SourceState(0), int32_t(AL_PLAYING));
}

// What the context holds once the pool has been made again: no source, live
// or deleted, with a buffer queued or playing, and no buffer left.
std::string LeftInTheContext()
{
    ALContextLock locked;
    std::string left;
    for (const VXALSource* list : {locked.Context()->sourcesHead, locked.Context()->freeSources}) {
        for (const VXALSource* source = list; source; source = source->next) {
            if (source->buffersQueued > 0 || source->state == AL_PLAYING)
                left += "source " + std::to_string(source->name) + " ";
        }
    }
    for (const VXALBuffer* buffer = locked.Context()->buffersHead; buffer; buffer = buffer->next)
        left += "buffer " + std::to_string(buffer->name) + " ";
    return left;
}

// A new channel count ends the stream threads wherever their passes stand:
// each closes its channels, so no source goes on reading a freed block.
TEST_F(OggStreamTest, ChangingTheChannelCountWhileStreamsPlayClosesEveryChannel)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
    for (int round = 0; round < 30; ++round) {
        for (int i = 0; i < 30; ++i) {
            const Val sound = Real(i % 2);
            if (i % 4 < 2)
                Call("audio_play_sound", {sound, Real(1), Real(1)});
            else
                Call("audio_play_sound_on", {Real(emitter), sound, Real(1), Real(1)});
        }
        // The stop lands at a different step of the threads' passes each round.
        std::this_thread::sleep_for(std::chrono::microseconds(16000 + 1700 * (round % 11)));
        Call("audio_channel_num", {Real(round % 2 ? 128 : 130)});
        ASSERT_EQ(LeftInTheContext(), "") << "round " << round;
    }
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();
}

// While the sound system is paused the stream threads do no work, but a
// stop still ends them with their channels closed, and so does the main
// thread's stop of channels it polls itself.
TEST_F(OggStreamTest, AStopDuringTheGlobalPauseClosesEveryChannel)
{
    for (const bool polled : {false, true}) {
        for (const bool newPool : {false, true}) {
            SCOPED_TRACE(std::string(polled ? "polled" : "threads") + (newPool ? ", new pool" : ", shutdown"));
            g_OggThreadsDisabled = polled;
            ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
            for (int i = 0; i < 8; ++i)
                Call("audio_play_sound", {Real(i % 2), Real(1), Real(1)});
            for (int i = 0; i < 3; ++i)
                PollLater();
            ASSERT_NE(LeftInTheContext(), "") << "the streams play";
            g_AudioGlobalPause = 1;
            if (newPool)
                Call("audio_channel_num", {Real(130)});
            else
                g_OggAudio.Shutdown();
            EXPECT_EQ(LeftInTheContext(), "");
            g_AudioGlobalPause = 0;
            Audio_Shutdown();
        }
    }
}

// A start that cannot open a member (its file gone) leaves the group
// stopped and kept, says why on one line, and the group starts again once
// the file is back.
TEST_F(OggStreamTest, AStartThatCannotOpenItsSoundLeavesTheGroupStopped)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 1), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 0), 1);
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    std::filesystem::rename(folder / "snd_file.wav", folder / "away.ogg");
    g_OggAudio.PlaySyncGroup(sync);
    const std::string failed = "ThreadIndex:(0): failed to open stream file! Could not open Ogg file ";
    for (int i = 0; i < 500 && consoles.error.Text().find(failed) == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    // The group's thread reports the failure before it closes what it opened.
    for (int i = 0; i < 500 && (g_OggAudio.IsSyncGroupPlaying(sync) || group->members[0].decoderOpen); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    const std::string text = consoles.error.Text();
    const size_t at = text.find(failed);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find('\n', at), text.find("snd_file.wav\n", at) + 12) << "one line: " << text;
    ASSERT_EQ(g_OggAudio.SyncGroup(sync), group) << "the group is kept";
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(sync));
    EXPECT_FALSE(group->members[0].decoderOpen) << "the member opened first is closed again";
    EXPECT_NE(Audio_CreateSyncGroup(true), sync);

    std::filesystem::rename(folder / "away.ogg", folder / "snd_file.wav");
    g_OggAudio.PlaySyncGroup(sync);
    int32_t state = 0;
    for (int i = 0; i < 500 && state != int32_t(AL_PLAYING); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    }
    EXPECT_EQ(state, int32_t(AL_PLAYING));
    EXPECT_TRUE(g_OggAudio.IsSyncGroupPlaying(sync));
}

// A destroyed stream that a sync group holds as a member stays until the
// group lets it go: the group reads its record when it starts.
TEST_F(OggStreamTest, ADestroyedStreamLastsWhileASyncGroupHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const Val path((folder / "snd_file.wav").string());
    const int32_t stream = int32_t(Number(Call("audio_create_stream", {path})));
    ASSERT_GE(stream, 300000);
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, stream), 0);
    ASSERT_EQ(Number(Call("audio_destroy_stream", {Real(stream)})), 1.0);
    Audio_Tick();
    EXPECT_TRUE(Number(Call("audio_exists", {Real(stream)}))) << "kept for the group";
    Call("audio_start_sync_group", {Real(sync)});
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    for (int i = 0; i < 500 && !group->members[0].decoderOpen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    EXPECT_TRUE(group->members[0].decoderOpen);
    Call("audio_destroy_sync_group", {Real(sync)});
    // The group goes once its thread has ended, at a tick soon after.
    for (int i = 0; i < 500 && Number(Call("audio_exists", {Real(stream)})); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Audio_Tick();
    }
    EXPECT_FALSE(Number(Call("audio_exists", {Real(stream)}))) << "freed with the group gone";
}

// The group's source state as the device has it.
int32_t SyncSourceState(const OggSyncGroup* group)
{
    int32_t state = 0;
    alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    return state;
}

// Waits, at most five seconds, for the group's source to reach the state.
bool WaitForSyncSource(const OggSyncGroup* group, int32_t wanted)
{
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (SyncSourceState(group) == wanted)
            return true;
    }
    return false;
}

// Whether the group's thread has taken every request and ended the pass
// that took them, within five seconds: a mark left on a member once they
// are taken is spent by the take of the next pass alone.
bool SyncRequestsTaken(OggSyncGroup* group)
{
    if (group->memberCount < 1)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool marked = false;
    while (std::chrono::steady_clock::now() < end) {
        {
            MutexGuard guard(&group->mutex);
            if (marked && group->members[0].command == 0)
                return true;
            if (!marked && !group->requests.pending && !group->starting) {
                group->members[0].command = OGG_COMMAND_PLAY;
                marked = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

size_t OpenFileCount()
{
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return size_t(std::distance(begin(entries), end(entries)));
}

// A start of a paused group begins again from the top: the decoders and
// the files that the last start opened are closed first.
TEST_F(OggStreamTest, AStartOfAPausedGroupClosesWhatTheLastStartOpened)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 0), 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 1), 1);
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    g_OggAudio.PlaySyncGroup(sync);
    ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
    const size_t files = OpenFileCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        g_OggAudio.PauseSyncGroup(sync);
        ASSERT_TRUE(WaitForSyncSource(group, AL_PAUSED));
        g_OggAudio.PlaySyncGroup(sync);
        ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
        EXPECT_EQ(OpenFileCount(), files);
    }
}

size_t ThreadCount()
{
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return size_t(std::distance(begin(tasks), end(tasks)));
}

// A playing group destroyed falls silent at once, and stays so while its
// thread ends on its own; the next ticks free the group and its thread.
TEST_F(OggStreamTest, ADestroyedSyncGroupFallsSilentAtOnceAndItsThreadEndsSoonAfter)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const size_t threads = ThreadCount();
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 0), 0);
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    g_OggAudio.PlaySyncGroup(sync);
    ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
    ASSERT_EQ(ThreadCount(), threads + 1);

    g_OggAudio.DestroySyncGroup(sync);
    EXPECT_EQ(SyncSourceState(group), int32_t(AL_STOPPED));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(SyncSourceState(group), int32_t(AL_STOPPED)) << "its thread's last passes restart nothing";
    for (int i = 0; i < 500 && ThreadCount() > threads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Audio_Tick();
    }
    EXPECT_EQ(ThreadCount(), threads);
    EXPECT_EQ(Audio_CreateSyncGroup(true), sync) << "its index is free again";
}

// Waits, at most five seconds of ticks, for the process to be back to the threads.
bool TickUntilThreads(size_t threads)
{
    for (int i = 0; i < 2500 && ThreadCount() != threads; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Audio_Tick();
    }
    return ThreadCount() == threads;
}

// Playing groups destroyed while their threads cannot finish a pass (each
// held in its wait between passes): the destroys return all the same.
TEST_F(OggStreamTest, DestroyingSyncGroupsNeverWaitsForTheirThreads)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const size_t threads = ThreadCount();
    std::vector<int32_t> syncs;
    std::vector<const OggSyncGroup*> groups;
    std::vector<std::unique_lock<std::mutex>> held;
    for (int32_t i = 0; i < 3; ++i) {
        syncs.push_back(Audio_CreateSyncGroup(true));
        groups.push_back(g_OggAudio.SyncGroup(syncs.back()));
        ASSERT_EQ(Audio_PlayInSyncGroup(syncs.back(), i % 2), 0);
        g_OggAudio.PlaySyncGroup(syncs.back());
        ASSERT_TRUE(WaitForSyncSource(groups.back(), AL_PLAYING));
    }
    for (const int32_t sync : syncs)
        held.emplace_back(g_OggAudio.SyncGroup(sync)->wakeLock);

    auto destroyed = std::async(std::launch::async, [&syncs] {
        for (const int32_t sync : syncs)
            g_OggAudio.DestroySyncGroup(sync);
    });
    const bool returned = destroyed.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    for (const OggSyncGroup* group : groups)
        EXPECT_FALSE(OggSync_Ended(group)) << "every thread still in its pass";
    held.clear();
    destroyed.wait();
    EXPECT_TRUE(returned) << "the destroys waited for the threads";
    for (const int32_t sync : syncs)
        EXPECT_EQ(g_OggAudio.SyncGroup(sync), nullptr);
    EXPECT_TRUE(TickUntilThreads(threads));
}

// Groups destroyed and made again in one step take the same indices; the
// new ones play while the old ones end; the sound manager's shutdown (a
// game's end) right after destroys leaves no thread of theirs behind.
TEST_F(OggStreamTest, SyncGroupsDestroyedAndMadeAgainInOneStepPlayAndLeaveNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const size_t threads = ThreadCount();
    std::vector<int32_t> syncs;
    for (int32_t i = 0; i < 10; ++i) {
        syncs.push_back(Audio_CreateSyncGroup(true));
        ASSERT_EQ(Audio_PlayInSyncGroup(syncs.back(), i % 2), 0);
        g_OggAudio.PlaySyncGroup(syncs.back());
    }
    for (const int32_t sync : syncs)
        ASSERT_TRUE(WaitForSyncSource(g_OggAudio.SyncGroup(sync), AL_PLAYING));
    for (const int32_t sync : syncs)
        g_OggAudio.DestroySyncGroup(sync);
    std::vector<int32_t> again;
    for (int32_t i = 0; i < 10; ++i) {
        again.push_back(Audio_CreateSyncGroup(true));
        ASSERT_EQ(Audio_PlayInSyncGroup(again.back(), (i + 1) % 2), 0);
        g_OggAudio.PlaySyncGroup(again.back());
    }
    EXPECT_EQ(again, syncs);
    for (const int32_t sync : again)
        ASSERT_TRUE(WaitForSyncSource(g_OggAudio.SyncGroup(sync), AL_PLAYING));
    EXPECT_TRUE(TickUntilThreads(threads + 10));

    for (const int32_t sync : again)
        g_OggAudio.DestroySyncGroup(sync);
    g_OggAudio.Shutdown();
    EXPECT_EQ(ThreadCount(), threads);
}

// Requests a game makes of a sync group in one step, taken by its thread
// together: each holds in the order they were made.
struct SyncRequestCase {
    const char* name;
    std::vector<OggSyncRequest> requests;
    OggSyncState from;
    OggSyncOutcome outcome;
};

class OggSyncRequestsTest : public ::testing::TestWithParam<SyncRequestCase> { };

TEST_P(OggSyncRequestsTest, TheLastRequestHasTheLastWord)
{
    const SyncRequestCase& c = GetParam();
    OggSyncRequests requests;
    EXPECT_FALSE(requests.pending);
    for (const OggSyncRequest request : c.requests)
        OggSyncRequests_Add(&requests, request);
    const OggSyncOutcome& outcome = requests.from[c.from];
    EXPECT_EQ(outcome.state, c.outcome.state);
    EXPECT_EQ(outcome.start, c.outcome.start);
    EXPECT_EQ(outcome.stop, c.outcome.stop);
    EXPECT_EQ(outcome.ignoredPlay, c.outcome.ignoredPlay);
    EXPECT_EQ(requests.pending, !c.requests.empty());
    OggSyncRequests_Clear(&requests);
    EXPECT_FALSE(requests.pending);
    EXPECT_EQ(requests.from[c.from].state, c.from);
}

constexpr OggSyncRequest kSyncPlay = OGG_SYNC_REQUEST_PLAY;
constexpr OggSyncRequest kSyncStop = OGG_SYNC_REQUEST_STOP;
constexpr OggSyncRequest kSyncPause = OGG_SYNC_REQUEST_PAUSE;
constexpr OggSyncRequest kSyncResume = OGG_SYNC_REQUEST_RESUME;

INSTANTIATE_TEST_SUITE_P(
    Orders, OggSyncRequestsTest,
    ::testing::Values(
        SyncRequestCase{"StopThenStartRestartsAPlayingGroup",
                        {kSyncStop, kSyncPlay},
                        OGG_SYNC_PLAYING,
                        {OGG_SYNC_PLAYING, true, false, false}},
        SyncRequestCase{"StopThenStartStartsAStoppedGroup",
                        {kSyncStop, kSyncPlay},
                        OGG_SYNC_IDLE,
                        {OGG_SYNC_PLAYING, true, false, false}},
        SyncRequestCase{
            "StartThenStopIsStopped", {kSyncPlay, kSyncStop}, OGG_SYNC_IDLE, {OGG_SYNC_IDLE, false, true, false}},
        SyncRequestCase{"PauseThenResumePlaysOn",
                        {kSyncPause, kSyncResume},
                        OGG_SYNC_PLAYING,
                        {OGG_SYNC_PLAYING, false, false, false}},
        SyncRequestCase{"ResumeThenPauseStaysPaused",
                        {kSyncResume, kSyncPause},
                        OGG_SYNC_PAUSED,
                        {OGG_SYNC_PAUSED, false, false, false}},
        SyncRequestCase{"AStartThenAPausePausesTheNewStart",
                        {kSyncPlay, kSyncPause},
                        OGG_SYNC_IDLE,
                        {OGG_SYNC_PAUSED, true, false, false}},
        SyncRequestCase{
            "AStartOfAPausedGroupBeginsAgain", {kSyncPlay}, OGG_SYNC_PAUSED, {OGG_SYNC_PLAYING, true, false, false}},
        SyncRequestCase{"AStartOfAPlayingGroupIsIgnored",
                        {kSyncPlay, kSyncPause},
                        OGG_SYNC_PLAYING,
                        {OGG_SYNC_PAUSED, false, false, true}},
        SyncRequestCase{
            "AResumeOfAStoppedGroupDoesNothing", {kSyncResume}, OGG_SYNC_IDLE, {OGG_SYNC_IDLE, false, false, false}},
        SyncRequestCase{"NoRequestLeavesTheGroup", {}, OGG_SYNC_PAUSED, {OGG_SYNC_PAUSED, false, false, false}}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Game code's requests in one step to a group playing or stopped: once its
// thread has taken them the group is where the last one put it, and the
// game's answer never says playing after a stop.
struct SyncStepCase {
    const char* name;
    bool playingBefore;
    std::vector<const char*> builtins;
    int32_t sourceAfter;
};

class SyncGroupStepTest : public OggStreamTest, public ::testing::WithParamInterface<SyncStepCase> { };

TEST_P(SyncGroupStepTest, RequestsOfOneStepHoldInTheOrderTheGameMadeThem)
{
    const SyncStepCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 1), 0);
    OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    const bool playsAfter = c.sourceAfter != AL_STOPPED;
    // A fresh group, then one the last round left where it was.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (c.playingBefore && SyncSourceState(group) != AL_PLAYING)
            Call("audio_start_sync_group", {Real(sync)});
        if (!c.playingBefore)
            Call("audio_stop_sync_group", {Real(sync)});
        ASSERT_TRUE(WaitForSyncSource(group, c.playingBefore ? AL_PLAYING : AL_STOPPED));
        ASSERT_TRUE(SyncRequestsTaken(group));
        {
            // One step with nothing between its calls: the thread takes them together.
            MutexGuard guard(&group->mutex);
            for (const char* builtin : c.builtins)
                Call(builtin, {Real(sync)});
        }
        // Read while the thread takes the requests.
        for (int i = 0; i < 40 && !playsAfter; ++i) {
            ASSERT_EQ(Number(Call("audio_sync_group_is_playing", {Real(sync)})), 0.0) << i;
            ASSERT_NE(SyncSourceState(group), AL_PLAYING) << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(SyncRequestsTaken(group));
        EXPECT_EQ(SyncSourceState(group), c.sourceAfter);
        EXPECT_EQ(Number(Call("audio_sync_group_is_playing", {Real(sync)})), playsAfter ? 1.0 : 0.0);
    }
    Audio_Tick();
    EXPECT_EQ(consoles.error.Text().find("ignoring new play request"), std::string::npos) << consoles.error.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SyncGroupStepTest,
    ::testing::Values(
        SyncStepCase{"StopThenStartRestartsAPlayingGroup",
                     true,
                     {"audio_stop_sync_group", "audio_start_sync_group"},
                     AL_PLAYING},
        SyncStepCase{
            "StopThenStartStartsAStoppedGroup", false, {"audio_stop_sync_group", "audio_start_sync_group"}, AL_PLAYING},
        SyncStepCase{"PauseThenResumePlaysOn", true, {"audio_pause_sync_group", "audio_resume_sync_group"}, AL_PLAYING},
        SyncStepCase{"StartThenStopIsStopped", false, {"audio_start_sync_group", "audio_stop_sync_group"}, AL_STOPPED}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The group's thread held off (while the sound system is paused it only
// sleeps) until its source has played what it held and stopped; a request
// of the game then meets a source that ran dry. A start or a stop meets it
// as stopped; a pause or a resume comes after the thread restarts it, so
// the pause leaves it paused.
TEST_F(OggStreamTest, RequestsMetByASourceThatRanDryHoldAfterItsRestart)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 1), 0);
    OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    const struct {
        const char* builtin;
        int32_t sourceAfter;
    } cases[] = {
        {"audio_pause_sync_group", AL_PAUSED},
        {"audio_stop_sync_group", AL_STOPPED},
        {"audio_start_sync_group", AL_PLAYING},
        {"audio_resume_sync_group", AL_PLAYING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        if (SyncSourceState(group) != AL_PLAYING)
            Call("audio_start_sync_group", {Real(sync)});
        ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
        ASSERT_TRUE(SyncRequestsTaken(group));
        g_AudioGlobalPause = 1;
        ASSERT_TRUE(WaitForSyncSource(group, AL_STOPPED)) << "the source never ran dry";
        // Stopped for ten of the thread's passes: it is held off, as a pass
        // would have played the source again.
        for (int i = 0; i < 160; ++i) {
            ASSERT_EQ(SyncSourceState(group), AL_STOPPED) << i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Call(c.builtin, {Real(sync)});
        g_AudioGlobalPause = 0;
        ASSERT_TRUE(SyncRequestsTaken(group));
        EXPECT_EQ(SyncSourceState(group), c.sourceAfter);
        EXPECT_EQ(Number(Call("audio_sync_group_is_playing", {Real(sync)})), c.sourceAfter == AL_STOPPED ? 0 : 1);
    }
    Audio_Tick();
    EXPECT_EQ(consoles.error.Text().find("ignoring new play request"), std::string::npos) << consoles.error.Text();
}

// A stop made once the group's thread has taken a start, while it opens the
// members, is never heard: the thread does not play the source.
TEST_F(OggStreamTest, AStopMadeWhileTheThreadOpensAStartIsNeverHeard)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 0), 0);
    OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    // Rounds until the stop lands in the opening, which takes a file's open
    // and two blocks' decoding: a round whose start the thread played is over.
    bool caught = false;
    for (int round = 0; round < 200 && !caught; ++round) {
        Call("audio_stop_sync_group", {Real(sync)});
        ASSERT_TRUE(SyncRequestsTaken(group));
        ASSERT_NE(SyncSourceState(group), AL_PLAYING);
        Call("audio_start_sync_group", {Real(sync)});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (bool open = true; open && !caught && std::chrono::steady_clock::now() < end;) {
            MutexGuard guard(&group->mutex);
            caught = group->starting && !group->requests.pending;
            if (caught)
                Call("audio_stop_sync_group", {Real(sync)});
            open = group->requests.pending || group->starting;
        }
    }
    ASSERT_TRUE(caught);
    for (int i = 0; i < 40; ++i) {
        ASSERT_NE(SyncSourceState(group), AL_PLAYING) << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(SyncRequestsTaken(group));
    EXPECT_EQ(SyncSourceState(group), AL_STOPPED);
    EXPECT_EQ(Number(Call("audio_sync_group_is_playing", {Real(sync)})), 0.0);
}

// Members added while the group's thread opens the members of a start wait
// for the next start: the thread counts only the members it took.
TEST_F(OggStreamTest, MembersAddedWhileAGroupStartsWaitForTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int32_t sync = Audio_CreateSyncGroup(true);
        for (int32_t i = 0; i < 4; ++i)
            ASSERT_EQ(Audio_PlayInSyncGroup(sync, i % 2), i);
        const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
        g_OggAudio.PlaySyncGroup(sync);
        // Over two of the thread's passes.
        for (int32_t i = 4; i < 32; ++i) {
            ASSERT_EQ(Audio_PlayInSyncGroup(sync, i % 2), i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
        g_OggAudio.StopSyncGroup(sync);
        ASSERT_TRUE(WaitForSyncSource(group, AL_STOPPED));
        g_OggAudio.PlaySyncGroup(sync);
        ASSERT_TRUE(WaitForSyncSource(group, AL_PLAYING));
        EXPECT_EQ(group->mixing, 32);
        g_OggAudio.DestroySyncGroup(sync);
    }
}

// The threads that stream a sound read its resolved path as they open its
// file: reading the sound's information keeps the path it has. The file is
// no Ogg, so each query reads the information again while plays open it.
TEST_F(OggStreamTest, ASoundsInformationKeepsTheResolvedPathThatStreamsOpen)
{
    ASSERT_NO_FATAL_FAILURE(StartFileAndMemorySounds());
    ASSERT_TRUE(lxdata::WriteFile((folder / "snd_file.wav").string(), std::vector<uint8_t>(100, 7)));
    const cAudio_Sound* sound = Audio_GetSound(0);
    Call("audio_play_sound", {Real(0), Real(1), Real(0)});
    const char* path = sound->resolvedPath;
    ASSERT_NE(path, nullptr);
    for (int i = 0; i < 100; ++i) {
        Call("audio_sound_length", {Real(0)});
        Call("audio_play_sound", {Real(0), Real(1), Real(0)});
    }
    EXPECT_EQ(sound->resolvedPath, path);
}

// A streamed sound whose file is a pipe: not a regular file, so its open
// fails at once, as for any file the game reads.
class OggPipeTest : public OggStreamTest {
protected:
    void SetUp() override
    {
        OggStreamTest::SetUp();
        ASSERT_EQ(pipe(ends), 0);
    }

    void TearDown() override
    {
        OggStreamTest::TearDown();
        close(ends[0]);
        if (ends[1] >= 0)
            close(ends[1]);
    }

    // The sound's file: the read end of a pipe holding the whole fixture.
    void MakePipeFile(const std::string& name)
    {
        ogg = ReadFixture("mono.ogg");
        ASSERT_EQ(write(ends[1], ogg.data(), ogg.size()), ssize_t(ogg.size()));
        close(ends[1]);
        ends[1] = -1;
        std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(ends[0]), folder / name);
    }

    int ends[2] = {-1, -1};
};

TEST_F(OggPipeTest, APipeIsRefusedUnreadWithItsMessage)
{
    MakePipeFile("snd_pipe.wav");
    ASSERT_TRUE(LoadGame({Sound("snd_pipe", 100, 0)}, {ogg}));
    Start();
    EXPECT_FLOAT_EQ(Audio_SoundLength(0), -1.0f);
    EXPECT_EQ(Audio_GetSound(0)->sampleRate, 0);
    EXPECT_NE(consoles.error.Text().find("Could not open Ogg file "), std::string::npos) << consoles.error.Text();
    std::vector<uint8_t> left(ogg.size() + 1);
    EXPECT_EQ(read(ends[0], left.data(), left.size()), ssize_t(ogg.size())) << "nothing of the pipe was read";
}

}  // namespace
