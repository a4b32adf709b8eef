// Audio groups: loading "audiogroup%d.dat" on its thread, the event that
// ends a load, unloading once the group's voices have stopped, and the
// group file's checks.
#include <chrono>
#include <filesystem>
#include <thread>

#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Audio_Runtime.h"
#include "Files/Sound/Audio_Voice.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/Ogg_Sync.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"
#include "tests/support/ThreadShortage.h"

namespace {

using namespace soundtest;
namespace fs = std::filesystem;

// Runs audio groups end to end: a test builds a small game in memory, starts audio, writes a group
// file beside a made-up game path, then loads and unloads the group through the runtime or the
// script builtins. Work starts on another thread, but a group's state leaves loading or unloading
// in Audio_Tick, so tests tick with a time limit and assert the state they reached. They share the
// global game path, the captured error console and the list of async requests. The group file must
// exist before AudioGroupSet_Load, which rejects a missing or malformed one in the call itself.
class AudioGroupTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        Async_FreeAll();
        // The process id in the name keeps test processes that run side by side from writing or
        // deleting each other's group files.
        folder = fs::temp_directory_path() / ("lx_audio_groups_" + std::to_string(getpid()));
        fs::create_directories(folder);
        gamePath = (folder / "game.win").string();
        savedGamePath = g_GameFilePath;
        // The global borrows this string's buffer, so gamePath must not be assigned again before
        // TearDown puts the old pointer back. The folder part is what counts here: group files and
        // streamed sounds are written next to this path.
        g_GameFilePath = gamePath.data();
    }

    void TearDown() override
    {
        // The base teardown goes first, while the game path and the folder it names still exist.
        SoundTest::TearDown();
        Async_FreeAll();
        // Needed before the fixture dies: gamePath is destroyed with it, and the global would be
        // left pointing at freed characters.
        g_GameFilePath = savedGamePath;
        fs::remove_all(folder);
    }

    // Index 1 writes "audiogroup1.dat". The assertion returns from this helper only, so after a
    // failed write the test runs on and fails at its load.
    void WriteGroupFile(int32_t index, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(lxdata::WriteFile((folder / ("audiogroup" + std::to_string(index) + ".dat")).string(), bytes));
    }

    // Groups "audiogroup_default", "music" (two sounds) and "quiet" (none).
    void LoadGroupedGame()
    {
        // The last argument of Sound is its group and the one before it the entry within that
        // group's file. So snd_music takes entry 0 and snd_theme entry 1 of audiogroup1.dat, while
        // snd_main plays the 50-sample wave held by the game itself.
        ASSERT_TRUE(LoadGame({Sound("snd_main", 0, 0), Sound("snd_music", 0, 0, 1), Sound("snd_theme", 103, 1, 1)},
                             {SmallWave(50)}, {"audiogroup_default", "music", "quiet"}));
        Start();
    }

    // Group "music" loaded with an Ogg-in-memory sound, sound 1.
    void LoadOggGroup()
    {
        // snd_ogg takes entry 1, so the file written below needs the small wave as a filler at
        // entry 0. A failed assertion leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(LoadGame({Sound("snd_main", 0, 0), Sound("snd_ogg", 102, 1, 1)}, {SmallWave(50)},
                             {"audiogroup_default", "music"}));
        Start();
        WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
        ASSERT_TRUE(AudioGroupSet_Load(1));
        TickWhile(1, AUDIO_GROUP_LOADING);
    }

    // Ticks until the group leaves the state, at most five seconds.
    void TickWhile(int32_t index, int32_t state)
    {
        // 500 passes of 10 ms make the five seconds. Running out of time is not reported, so
        // callers check the state afterwards. If the group is already in another state, no tick
        // runs at all.
        for (int i = 0; i < 500 && AudioGroupSet_Get(index)->state == state; ++i) {
            Audio_Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The group ids of the "audiogroup_load" events posted so far.
    static std::vector<double> LoadEvents()
    {
        std::vector<double> ids;
        for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
            int32_t map = -1;
            // The pointer comparison comes first so that the callbacks of other kinds of request
            // are not run. An answer other than 72 also skips the record, before map is used.
            if (record->resultCallback != Async_MapEventResult ||
                record->resultCallback(record, record->userData, &map) != 72)
                continue;
            const CDS_Map* found = DsMap_Get(map);
            RValue key;
            // The key gets a defined value before RValue_SetString first writes to it. It is then
            // reused for both lookups and freed once, ahead of the continue below, so that skipped
            // records release it too.
            RValue_SetUndefined(&key);
            RValue_SetString(&key, "type");
            const DsMapNode* type = found->Find(&key);
            RValue_SetString(&key, "group_id");
            const DsMapNode* id = found->Find(&key);
            RValue_Free(&key);
            // Turning one side into a std::string makes this compare the characters; two plain
            // char pointers would compare addresses.
            if (!type || !id || RValue_Text(&type->value) != std::string("audiogroup_load"))
                continue;
            // Map nodes may sit on 4-byte boundaries.
            double value;
            memcpy(&value, reinterpret_cast<const uint8_t*>(&id->value) + offsetof(RValue, real), sizeof(value));
            ids.push_back(value);
        }
        return ids;
    }

    // A looping sync group of sound 1, the Ogg sound of group "music".
    static int32_t SyncGroupOfTheOggSound()
    {
        // The group is created looping and given its member, but not started: tests choose the
        // moment of the start themselves.
        const int32_t sync = int32_t(Number(Call("audio_create_sync_group", {Real(1)})));
        // The first member of a new group gets index 0. This is an EXPECT because ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_EQ(Number(Call("audio_play_in_sync_group", {Real(sync), Real(1)})), 0.0);
        return sync;
    }

    static bool SyncPlays(int32_t sync) { return Number(Call("audio_sync_group_is_playing", {Real(sync)})) != 0.0; }

    // Waits, at most five seconds, until the group's source plays with its
    // member's decoder open.
    static bool WaitUntilSyncPlays(int32_t sync)
    {
        // An unknown handle gives null, which both the loop and the result check, so the answer is
        // then false without any waiting.
        const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
        int32_t state = 0;
        // The source is asked directly because audio_sync_group_is_playing already answers true
        // while a start still waits for its load. State begins at 0, which is not AL_PLAYING, so
        // at least one tick runs before the first answer.
        for (int i = 0; i < 500 && group && (state != AL_PLAYING || !group->members[0].decoderOpen); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Audio_Tick();
            alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        }
        return group && state == AL_PLAYING && group->members[0].decoderOpen;
    }

    static size_t Count(const std::string& text, const std::string& line)
    {
        size_t count = 0;
        // The search resumes one character after the last match, not after its end, so overlapping
        // matches count as well.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    fs::path folder;
    std::string gamePath;
    // The pointer found in g_GameFilePath at set up. It is not owned, only put back.
    char* savedGamePath = nullptr;
};

TEST_F(AudioGroupTest, TheGroupTableComesFromTheChunk)
{
    LoadGroupedGame();
    EXPECT_EQ(AudioGroupSet_Count(), 3);
    EXPECT_STREQ(AudioGroupSet_GetName(1), "music");
    // Valid indices run from 0 to 2, so 3, the count itself, is the first one outside the table.
    EXPECT_STREQ(AudioGroupSet_GetName(3), "<undefined>");
    EXPECT_EQ(AudioGroupSet_Get(1)->soundCount, 2);
    // A group lists its sounds in the order of the game's sound table: slot 0 is sound 1 and slot
    // 1 is sound 2.
    EXPECT_EQ(AudioGroupSet_Get(1)->sounds[1], Audio_GetSound(2));
    EXPECT_EQ(AudioGroupSet_Get(2)->soundCount, 0);
    EXPECT_GT(Audio_GetSound(0)->alBuffer, 0) << "group 0 is loaded at start";
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1) << "group 1 waits for its file";
    EXPECT_TRUE(AudioGroupSet_IsLoaded(0));
    EXPECT_FALSE(AudioGroupSet_IsLoaded(1));
    EXPECT_EQ(AudioGroupSet_GetProgress(0), 100);
    EXPECT_EQ(AudioGroupSet_GetProgress(1), 0);
}

TEST_F(AudioGroupTest, OnlyAnUnloadedGroupWithSoundsStartsLoading)
{
    LoadGroupedGame();
    WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
    // Group 0 is refused because its sounds were loaded at start.
    EXPECT_FALSE(AudioGroupSet_Load(0));
    EXPECT_FALSE(AudioGroupSet_Load(3)) << "the count";
    EXPECT_FALSE(AudioGroupSet_Load(-1));
    EXPECT_FALSE(AudioGroupSet_Load(2)) << "a group without sounds";
    ASSERT_TRUE(AudioGroupSet_Load(1));
    // This cannot race with the load thread: even if the thread is already done, the state stays
    // at loading until a tick, and none has run since the load began.
    EXPECT_FALSE(AudioGroupSet_Load(1)) << "loading";
    TickWhile(1, AUDIO_GROUP_LOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_LOADED);
    EXPECT_FALSE(AudioGroupSet_Load(1)) << "loaded";
    EXPECT_TRUE(AudioGroupSet_IsLoaded(1));
    EXPECT_EQ(AudioGroupSet_GetProgress(1), 100);
    EXPECT_EQ(AudioGroupSet_Get(1)->soundsLoaded, 2);
    int32_t size = 0;
    ASSERT_GT(Audio_GetSound(1)->alBuffer, 0);
    alGetBufferi(uint32_t(Audio_GetSound(1)->alBuffer), AL_SIZE, &size);
    // 30 samples of 2 bytes each.
    EXPECT_EQ(size, 60);
    ASSERT_GT(Audio_GetSound(2)->alBuffer, 0);
    alGetBufferi(uint32_t(Audio_GetSound(2)->alBuffer), AL_SIZE, &size);
    // mono.ogg holds one second at 22050 samples, decoded to 2 bytes a sample, 44100 bytes in all.
    EXPECT_EQ(size, 22050 * 2);
    const std::string text = consoles.error.Text();
    // A missing "Loaded" line would give npos, the largest value, and pass this comparison; the
    // next check rules that out.
    EXPECT_LT(text.find("Audio group 1 -> Loading...\n"), text.find("Audio group 1 -> Loaded\n")) << text;
    EXPECT_NE(text.find("Audio group 1 -> Loaded\n"), std::string::npos) << text;

    // Ticks after the load post nothing more.
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(LoadEvents(), std::vector<double>{1.0});
}

// Without a thread for the load the group loads at once, says so, and its
// load event comes as it does after a load on the thread.
TEST_F(AudioGroupTest, AGroupWithoutItsLoadThreadLoadsAtOnce)
{
    LoadGroupedGame();
    WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
    {
        // The shortage covers just the call that would start the load thread. It ends with this
        // block, so the ticks below run under normal conditions.
        threadtest::ThreadShortage shortage;
        ASSERT_TRUE(AudioGroupSet_Load(1));
    }
    // No tick has run since the call, so the count shows that the sounds were loaded inside it.
    EXPECT_EQ(AudioGroupSet_Get(1)->soundsLoaded, 2) << "loaded before the call returned";
    TickWhile(1, AUDIO_GROUP_LOADING);
    EXPECT_TRUE(AudioGroupSet_IsLoaded(1));
    EXPECT_EQ(LoadEvents(), std::vector<double>{1.0});
    EXPECT_NE(consoles.error.Text().find("Unable to start the Audio group load thread; audio group 1 is loaded now\n"),
              std::string::npos)
        << consoles.error.Text();
}

TEST_F(AudioGroupTest, AGroupFileOfAnotherShapeIsAFormatError)
{
    LoadGroupedGame();
    std::vector<uint8_t> good = lxdata::BuildAudioGroupFile({SmallWave(30)});
    std::vector<uint8_t> badTag = good;
    // Bytes 8 to 11 hold the chunk's tag and bytes 12 to 15 its length, with the chunk's data
    // starting at 16.
    memcpy(badTag.data() + 8, "AUDX", 4);
    std::vector<uint8_t> emptyChunk = good;
    memset(emptyChunk.data() + 12, 0, 4);
    std::vector<uint8_t> longChunk = good;
    // The whole file's size as the chunk's length reaches 16 bytes past the end, since the data
    // starts only at byte 16.
    const auto tooLong = uint32_t(good.size());
    memcpy(longChunk.data() + 12, &tooLong, 4);
    // Ten bytes end in the middle of the chunk's tag, before any length could be read.
    const std::vector<uint8_t> shortFile(good.begin(), good.begin() + 10);
    for (const auto& bytes : {badTag, emptyChunk, longChunk, shortFile}) {
        // The text is compared as a whole below, so messages from the previous shape must be gone.
        consoles.error.Clear();
        WriteGroupFile(1, bytes);
        EXPECT_FALSE(AudioGroupSet_Load(1));
        EXPECT_EQ(consoles.error.Text(), "Format error loading audiogroup1.dat\n");
        // Back at unloaded, the group can be tried again, which the next pass of this loop relies
        // on.
        EXPECT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
        EXPECT_EQ(AudioGroupSet_Get(1)->fileData, nullptr);
    }
    // A missing file is told apart from a malformed one by its message.
    fs::remove(folder / "audiogroup1.dat");
    consoles.error.Clear();
    EXPECT_FALSE(AudioGroupSet_Load(1));
    EXPECT_EQ(consoles.error.Text(), "Failed to load audiogroup1.dat\n");
    // Covers all five failed loads: an event is posted for a finished load, not for a refused one.
    EXPECT_TRUE(LoadEvents().empty());
}

TEST_F(AudioGroupTest, UnloadingWaitsForTheGroupsVoices)
{
    LoadGroupedGame();
    WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
    ASSERT_TRUE(AudioGroupSet_Load(1));
    TickWhile(1, AUDIO_GROUP_LOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_LOADED);
    // Kept aside because the unload resets the sound's alBuffer to -1, and the buffer's own fate
    // is checked afterwards.
    const int32_t buffer = Audio_GetSound(1)->alBuffer;
    // The voice plays sound 1, a member of group 1. Its active flag alone decides here whether the
    // group counts as idle.
    CNoise* voice = MakeVoice(0, 1);
    voice->active = true;
    EXPECT_FALSE(AudioGroupSet_Unload(0));
    EXPECT_FALSE(AudioGroupSet_Unload(2)) << "not loaded";
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    EXPECT_FALSE(AudioGroupSet_Unload(1)) << "unloading";
    EXPECT_FALSE(Audio_GroupIsIdle(1));
    EXPECT_TRUE(Audio_GroupIsIdle(0));
    // Two ticks pass without effect: an active voice keeps both the state and the OpenAL buffer it
    // may be playing from.
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADING);
    EXPECT_TRUE(alIsBuffer(uint32_t(buffer)));
    voice->active = false;
    // One tick is enough once the voice is inactive; it deletes the buffer, frees the file data
    // and ends the unload.
    Audio_Tick();
    EXPECT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
    EXPECT_EQ(Audio_GetSound(1)->alBuffer, -1);
    EXPECT_FALSE(alIsBuffer(uint32_t(buffer)));
    EXPECT_EQ(AudioGroupSet_Get(1)->fileData, nullptr);
    // Searching for both lines as one string also shows that nothing was logged between them while
    // the unload waited.
    EXPECT_NE(consoles.error.Text().find("Audio group 1 -> Unloading...\nAudio group 1 -> Unloaded\n"),
              std::string::npos);
}

// The unload frees the group file: its sounds answer from what their records
// kept, as before their first load, and never from the freed file.
TEST_F(AudioGroupTest, AnUnloadedGroupsSoundsNoLongerReadItsFile)
{
    ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), -1.0f) << "never asked while loaded";
    // With no length known, the position is not kept and reads back as 0.
    Audio_SetTrackPos(1, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(1), 0.0f);

    ASSERT_TRUE(AudioGroupSet_Load(1));
    TickWhile(1, AUDIO_GROUP_LOADING);
    // Asking while the file is present stores the length in the sound's record, and the answer
    // after the next unload depends on it.
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), 1.0f) << "the group's file again";
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), 1.0f) << "kept from the load";
    // The kept length of one second now lets a position of 0.5 be stored without the file.
    Audio_SetTrackPos(1, 0.5f);
    EXPECT_FLOAT_EQ(Audio_GetTrackPos(1), 0.5f);
}

// A looping sync group mixes a sound of the group on a thread of its own:
// the unload stops it and frees the file only once its decoder has closed.
TEST_F(AudioGroupTest, AnUnloadWaitsForTheSyncGroupsReadingItsFile)
{
    ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
    const int32_t sync = Audio_CreateSyncGroup(true);
    ASSERT_GE(sync, 0);
    ASSERT_EQ(Audio_PlayInSyncGroup(sync, 1), 0);
    g_OggAudio.PlaySyncGroup(sync);
    // A reference into the sync group's own record, so it must not be used after DestroySyncGroup
    // at the end.
    const SOggChannel& member = g_OggAudio.SyncGroup(sync)->members[0];
    // No tick is needed here: the group's own thread opens the decoder.
    for (int i = 0; i < 500 && !member.decoderOpen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(member.decoderOpen) << "the group plays";

    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
    EXPECT_FALSE(member.decoderOpen) << "closed before the file was freed";
    EXPECT_FALSE(g_OggAudio.IsSyncGroupPlaying(sync));

    g_OggAudio.PlaySyncGroup(sync);
    // Gives the group's thread time to try an open, since a check made at once would pass before
    // it had run.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(member.decoderOpen) << "no data to open while unloaded";
    g_OggAudio.DestroySyncGroup(sync);
}

// A start in the frame of an unload, before or after it: the unload's stop
// holds, so the group's decoders close and the unload finishes.
TEST_F(AudioGroupTest, AStartInTheFrameOfAnUnloadLeavesTheGroupStopped)
{
    for (const bool startFirst : {false, true}) {
        SCOPED_TRACE(startFirst ? "start, then unload" : "unload, then start");
        ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
        const int32_t sync = SyncGroupOfTheOggSound();
        Call("audio_start_sync_group", {Real(sync)});
        // The group must really be reading the file first, or the unload would have no decoder to
        // wait for.
        ASSERT_TRUE(WaitUntilSyncPlays(sync));
        consoles.error.Clear();

        if (startFirst)
            Call("audio_start_sync_group", {Real(sync)});
        // No tick runs between the start and the unload in either order, which puts both in the
        // same frame.
        ASSERT_EQ(Number(Call("audio_group_unload", {Real(1)})), 1.0);
        if (!startFirst)
            Call("audio_start_sync_group", {Real(sync)});
        TickWhile(1, AUDIO_GROUP_UNLOADING);
        EXPECT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
        EXPECT_FALSE(g_OggAudio.SyncGroup(sync)->members[0].decoderOpen);
        EXPECT_FALSE(SyncPlays(sync));
        const std::string refused = "Sync group 0 not started: snd_ogg: Audio Group 1 is not loaded\n";
        // A start before the unload finds the group loaded and is accepted without a message; one
        // after it is refused, once.
        EXPECT_EQ(Count(consoles.error.Text(), refused), startFirst ? 0u : 1u) << consoles.error.Text();
        // Each pass loads the game anew, so the audio state is shut down first. The message above
        // names sync group 0 in both passes, which needs the handles to begin again.
        Audio_Shutdown();
    }
}

// A start after the unload cannot open its sound: the group stays, stopped,
// its handle is not handed out again, and it starts once the group is back.
TEST_F(AudioGroupTest, AStartAfterAnUnloadKeepsTheGroupAndItsHandle)
{
    ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
    const int32_t sync = SyncGroupOfTheOggSound();
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
    consoles.error.Clear();

    Call("audio_start_sync_group", {Real(sync)});
    // Ten ticks over about 100 ms, so that a group wrongly dropped or started later would show up
    // below.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    // The same address as before the unload shows that the record itself stayed, not a new one
    // under the old handle.
    ASSERT_EQ(g_OggAudio.SyncGroup(sync), group);
    EXPECT_FALSE(SyncPlays(sync));
    EXPECT_FALSE(group->members[0].decoderOpen);
    // Comparing the whole text also shows that the refusal is logged once and not again on the
    // ticks that followed.
    EXPECT_EQ(consoles.error.Text(), "Sync group 0 not started: snd_ogg: Audio Group 1 is not loaded\n");
    const int32_t other = int32_t(Number(Call("audio_create_sync_group", {Real(1)})));
    EXPECT_NE(other, sync);
    EXPECT_GE(other, 0);

    ASSERT_TRUE(AudioGroupSet_Load(1));
    TickWhile(1, AUDIO_GROUP_LOADING);
    Call("audio_start_sync_group", {Real(sync)});
    EXPECT_TRUE(WaitUntilSyncPlays(sync));
    EXPECT_TRUE(SyncPlays(sync));
}

// A start while the sound's group loads waits for the load: the load thread
// writes the data that the group's thread would read.
TEST_F(AudioGroupTest, AStartWhileTheGroupLoadsWaitsForTheLoad)
{
    ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
    const int32_t sync = SyncGroupOfTheOggSound();
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_UNLOADED);
    consoles.error.Clear();

    ASSERT_EQ(Number(Call("audio_group_load", {Real(1)})), 1.0);
    Call("audio_start_sync_group", {Real(sync)});
    // No tick has run since the load began, so the group is still loading: a waiting start already
    // counts as playing.
    EXPECT_TRUE(SyncPlays(sync)) << "started, once the group has loaded";
    EXPECT_TRUE(WaitUntilSyncPlays(sync));
    EXPECT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_LOADED);
    EXPECT_EQ(consoles.error.Text().find("ThreadIndex"), std::string::npos) << consoles.error.Text();

    // A stop before the load ends takes the waiting start back.
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_TRUE(AudioGroupSet_Load(1));
    Call("audio_start_sync_group", {Real(sync)});
    Call("audio_stop_sync_group", {Real(sync)});
    TickWhile(1, AUDIO_GROUP_LOADING);
    // The load has ended by now, so these ticks give a start that was not taken back the chance to
    // play.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Audio_Tick();
    }
    EXPECT_FALSE(SyncPlays(sync));
    EXPECT_FALSE(g_OggAudio.SyncGroup(sync)->members[0].decoderOpen);
}

// Pauses and resumes made while a start waits for the load hold in their
// order once it starts: start then pause starts paused, and a resume, or
// another start, after the pause plays.
TEST_F(AudioGroupTest, APauseWhileAStartWaitsForTheLoadHolds)
{
    ASSERT_NO_FATAL_FAILURE(LoadOggGroup());
    const int32_t sync = SyncGroupOfTheOggSound();
    const OggSyncGroup* group = g_OggAudio.SyncGroup(sync);
    const struct {
        std::vector<const char*> builtins;
        int32_t state;
    } cases[] = {
        {{"audio_start_sync_group", "audio_pause_sync_group"}, AL_PAUSED},
        {{"audio_start_sync_group", "audio_pause_sync_group", "audio_resume_sync_group"}, AL_PLAYING},
        {{"audio_start_sync_group", "audio_pause_sync_group", "audio_start_sync_group"}, AL_PLAYING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtins.size());
        // Stops what the previous case left playing or paused, so that each case begins from a
        // stopped group.
        Call("audio_stop_sync_group", {Real(sync)});
        ASSERT_TRUE(AudioGroupSet_Unload(1));
        TickWhile(1, AUDIO_GROUP_UNLOADING);
        ASSERT_TRUE(AudioGroupSet_Load(1));
        // The calls follow the load without a tick, so all of them meet a group that is still
        // loading.
        for (const char* builtin : c.builtins)
            Call(builtin, {Real(sync)});
        TickWhile(1, AUDIO_GROUP_LOADING);
        int32_t state = 0;
        // Waits for the expected state and the open decoder together, up to three seconds. A wrong
        // final state runs into the limit and fails below.
        for (int i = 0; i < 300 && !(state == c.state && group->members[0].decoderOpen); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Audio_Tick();
            alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        }
        EXPECT_EQ(state, c.state);
        EXPECT_TRUE(group->members[0].decoderOpen);
        // Holds for the paused case too: a paused sync group still counts as playing.
        EXPECT_TRUE(SyncPlays(sync));
    }
    Call("audio_resume_sync_group", {Real(sync)});
    EXPECT_TRUE(WaitUntilSyncPlays(sync)) << "a paused start resumes";
}

// A load clears the resolved path of a streamed sound of the group: a start
// of a sync group that holds it finds the file again, as a first play does.
TEST_F(AudioGroupTest, AStartAfterAReloadFindsAStreamedMembersFile)
{
    ASSERT_TRUE(LoadGame({Sound("snd_main", 0, 0), Sound("snd_stream", 100, 1, 1)}, {SmallWave(50)},
                         {"audiogroup_default", "music"}));
    Start();
    // The stream's data lies beside the game path under a .wav name, although its content is Ogg.
    ASSERT_TRUE(lxdata::WriteFile((folder / "snd_stream.wav").string(), ReadFixture("mono.ogg")));
    WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
    ASSERT_TRUE(AudioGroupSet_Load(1));
    TickWhile(1, AUDIO_GROUP_LOADING);
    const int32_t sync = SyncGroupOfTheOggSound();
    ASSERT_TRUE(AudioGroupSet_Unload(1));
    TickWhile(1, AUDIO_GROUP_UNLOADING);
    ASSERT_TRUE(AudioGroupSet_Load(1));
    TickWhile(1, AUDIO_GROUP_LOADING);
    // The starting point this test needs: the second load has cleared the path, so the start has
    // to look for the file itself.
    ASSERT_EQ(Audio_GetSound(1)->resolvedPath, nullptr);

    Call("audio_start_sync_group", {Real(sync)});
    EXPECT_TRUE(WaitUntilSyncPlays(sync));
    EXPECT_EQ(consoles.error.Text().find("failed to open"), std::string::npos) << consoles.error.Text();
}

// The load thread writes the data of a loading group's sounds: their
// information is not read before the load has ended.
TEST_F(AudioGroupTest, ASoundsInformationWaitsForItsGroupsLoad)
{
    ASSERT_TRUE(LoadGame({Sound("snd_main", 0, 0), Sound("snd_ogg", 102, 1, 1)}, {SmallWave(50)},
                         {"audiogroup_default", "music"}));
    Start();
    WriteGroupFile(1, lxdata::BuildAudioGroupFile({SmallWave(30), ReadFixture("mono.ogg")}));
    ASSERT_TRUE(AudioGroupSet_Load(1));
    // Progress is read without ticking. It reaches 100 when the thread has handled every sound,
    // while the state stays at loading.
    for (int i = 0; i < 500 && AudioGroupSet_GetProgress(1) < 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(AudioGroupSet_Get(1)->state, AUDIO_GROUP_LOADING) << "until a tick ends the load";
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), -1.0f);
    // Still 0, so the query above did not read the sound's data and store what it found.
    EXPECT_EQ(Audio_GetSound(1)->sampleRate, 0);
    TickWhile(1, AUDIO_GROUP_LOADING);
    EXPECT_FLOAT_EQ(Audio_SoundLength(1), 1.0f);
}

}  // namespace
