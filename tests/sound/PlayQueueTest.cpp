// Play queues: their voice, their buffer sounds and event 74.
#include <atomic>
#include <chrono>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Sound/Audio_Queue.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Clock.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;

// One pending asynchronous event as Events() reads it: the event number, then three entries of its
// map. The entries stay doubles because map values are reals, and a missing one shows as
// MapNumber's -999.
struct QueueEvent {
    int32_t type;
    double queueId, bufferId, shutdown;
};

// Gives the number stored under the key, or -999 when the map id or the key is unknown. The
// fallback differs from -1, which an event uses as a real "buffer_id" for a freed buffer, so a
// missing key cannot pass for that case.
double MapNumber(int32_t map, const char* key)
{
    const CDS_Map* found = DsMap_Get(map);
    RValue name;
    RValue_SetUndefined(&name);
    RValue_SetString(&name, key);
    const DsMapNode* node = found ? found->Find(&name) : nullptr;
    // The lookup key can go before the result is read: the node found belongs to the map, not to
    // the key.
    RValue_Free(&name);
    return node ? node->value.real : -999.0;
}

// The silent device mixes only as far as this clock has gone.
std::atomic<int64_t> g_QueueNow{1000000};
// The device's thread sleeps only once it has read its start time.
std::atomic<int64_t> g_QueueSleeps{0};

// Called from the device's thread while the test's thread moves the time on, hence the atomic
// behind it.
int64_t QueueNow()
{
    return g_QueueNow;
}

// Ignores the requested length and waits one real millisecond, so the device looks at the clock
// again soon after PlayFor has moved it. The count tells PlayFor that the thread has come this
// far.
void QueueSleep(int32_t)
{
    ++g_QueueSleeps;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Runs the sound tests on a clock that stands still until PlayFor moves it, so how far a queue has
// played depends on the test and not on the machine's speed.
class PlayQueueTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // Cleared before the clock is installed, so sleeps counted in an earlier test cannot make
        // PlayFor believe that this test's device is already running. g_QueueNow is left as it is:
        // it runs on from test to test and does not jump back.
        g_QueueSleeps = 0;
        AL_SetClock(QueueNow, QueueSleep);
    }

    void TearDown() override
    {
        // Pending events go first, while the sound and buffer state they refer to is still up. The
        // clock is put back last, so that the base teardown still runs on the test's clock.
        Async_FreeAll();
        SoundTest::TearDown();
        AL_SetClock(nullptr, nullptr);
    }

    // Moves the clock on, once the device's thread runs, and waits until it
    // has mixed the source that far.
    static int32_t PlayFor(int64_t microseconds, uint32_t source, int32_t processed)
    {
        // One deadline covers both waits. If the device hangs, the result stays below the count
        // asked for and the caller's assertion fails, instead of the test run blocking.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Moving the clock before the device has read its start time would make the jump part of
        // that start: no time would seem to pass and nothing would be mixed.
        while (g_QueueSleeps == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        g_QueueNow += microseconds;
        int32_t done = 0;
        // AL_BUFFERS_PROCESSED counts finished buffers that are still attached to the source.
        // Nothing here unqueues them, so they are left for the next Audio_Tick to find and report.
        while (done < processed && std::chrono::steady_clock::now() < deadline) {
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &done);
            std::this_thread::yield();
        }
        return done;
    }

    // Reads the pending events in list order without consuming them: a second call sees the same
    // records again until Async_FreeAll drops them. A count is therefore a total since the last
    // Async_FreeAll, not since the last call.
    static std::vector<QueueEvent> Events()
    {
        std::vector<QueueEvent> events;
        for (HTTP_REQ_CONTEXT* record = g_pHttpRequests; record; record = record->next) {
            int32_t map = -1;
            const int32_t type = Async_MapEventResult(record, record->userData, &map);
            events.push_back(
                {type, MapNumber(map, "queue_id"), MapNumber(map, "buffer_id"), MapNumber(map, "queue_shutdown")});
        }
        return events;
    }
};

// The clock is not moved here, so neither buffer can play through. Both must come back from
// audio_free_play_queue itself, without a tick, in the order they were queued.
TEST_F(PlayQueueTest, FreeingAQueueHandsBackEveryQueuedBuffer)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    ASSERT_EQ(queue, AUDIO_QUEUE_BASE);
    EXPECT_NE(consoles.error.Text().find("create queue 200000\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), -1.0) << "nothing queued";
    const int32_t first = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const int32_t second = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const int32_t voice = int32_t(Number(Call("audio_queue_sound", {Real(queue), Real(first), Real(0), Real(0)})));
    // Both buffers go onto one voice, so queueing the second returns the same id as the first.
    EXPECT_EQ(Number(Call("audio_queue_sound", {Real(queue), Real(second), Real(0), Real(0)})), voice);
    // A queued buffer is held by one reference for as long as the queue needs its bytes. The count
    // falls back to 0 when the queue is freed, even though the event naming the buffer is still
    // pending.
    EXPECT_EQ(Buffer_Get(first)->refCount, 1);
    EXPECT_NE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), -1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_play_queue", {Real(queue)})), 1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_play_queue", {Real(queue)})), 0.0);
    const std::vector<QueueEvent> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, 74);
    EXPECT_EQ(events[0].queueId, queue);
    EXPECT_EQ(events[0].bufferId, first);
    EXPECT_EQ(events[1].bufferId, second);
    EXPECT_EQ(events[1].shutdown, 1.0);
    EXPECT_EQ(Buffer_Get(first)->refCount, 0);
    // The buffer sound made for the first queued buffer took slot 0 of the table; freeing the
    // queue must empty that slot too.
    EXPECT_EQ(g_AudioBufferSounds.data[0], nullptr);
}

// The same buffer is queued twice and must give two events, one for each time it was queued and
// not one for each distinct buffer.
TEST_F(PlayQueueTest, EachPlayedBufferRaisesOneEventAtTheTick)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const int32_t id = int32_t(Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)})));
    Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)});
    ASSERT_NE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), -1.0);
    const CNoise* voice = Audio_FindVoiceBySound(queue);
    ASSERT_NE(voice, nullptr);
    // Playing gives the voice a new instance id, so the id returned by audio_queue_sound is not
    // the one that is playing.
    EXPECT_NE(voice->instanceId, id);
    // Stopping an OpenAL source marks its queued buffers as processed, so the tick sees both as
    // played without the clock moving. The queue itself was not stopped, which is why shutdown
    // stays 0.
    alSourceStop(g_AudioSources[voice->sourceIndex]);
    Audio_Tick();
    const std::vector<QueueEvent> events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].shutdown, 0.0);
    EXPECT_EQ(events[1].bufferId, buffer);
    EXPECT_EQ(Buffer_Get(buffer)->refCount, 0);
}

// Two mixing periods are 3200 frames at 48000 Hz, or 66666.7 microseconds, so the test passes
// 66667; 66666 would come to 3199.97 frames and fall just short. At 8000 Hz that is 533 samples:
// all 400 of the first buffer and 133 of the second.
TEST_F(PlayQueueTest, APlayedThroughBufferArrivesAsEvent74AtTheNextTick)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    // 400 samples each: 50 ms at 8000 Hz, and the device mixes 1600 frames at 48000 Hz a period.
    const int32_t first = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const int32_t second = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    Call("audio_queue_sound", {Real(queue), Real(first), Real(0), Real(0)});
    Call("audio_queue_sound", {Real(queue), Real(second), Real(0), Real(0)});
    ASSERT_NE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), -1.0);
    const CNoise* voice = Audio_FindVoiceBySound(queue);
    ASSERT_NE(voice, nullptr);
    const uint32_t source = g_AudioSources[voice->sourceIndex];
    Audio_Tick();
    EXPECT_TRUE(Events().empty()) << "nothing played yet";

    // Two periods play 533 of the 800 queued samples: the first buffer is through.
    ASSERT_EQ(PlayFor(66667, source, 1), 1);
    Audio_Tick();
    const std::vector<QueueEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 74);
    EXPECT_EQ(events[0].queueId, queue);
    EXPECT_EQ(events[0].bufferId, first);
    EXPECT_EQ(events[0].shutdown, 0.0);
    EXPECT_EQ(Buffer_Get(first)->refCount, 0) << "its buffer sound is freed";
    // The second buffer is still being played, so its reference must outlast the tick that
    // released the first.
    EXPECT_EQ(Buffer_Get(second)->refCount, 1);
    Audio_Tick();
    EXPECT_EQ(Events().size(), 1u) << "handed back once";
}

// audio_channel_num deletes every voice: the queue finds its own gone and
// takes a new one on the new pool.
TEST_F(PlayQueueTest, AQueueWhoseVoiceWasDeletedTakesANewOne)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const double first = Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)}));
    ASSERT_GE(first, AUDIO_INSTANCE_BASE);
    Call("audio_channel_num", {Real(8)});
    ASSERT_EQ(g_AudioVoices.length, 0u);
    // No tick has run since audio_channel_num, so the buffer was released within that call.
    EXPECT_EQ(Buffer_Get(buffer)->refCount, 0) << "the stop handed the queued buffer back";
    const double second = Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)}));
    ASSERT_GE(second, AUDIO_INSTANCE_BASE);
    EXPECT_NE(second, first);
    const double played = Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)}));
    ASSERT_GE(played, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(played)})), 1.0);
    // Deletes the voices again, this time with the queue playing. Freeing the queue must then work
    // without a voice and still leave no reference on the buffer.
    Call("audio_channel_num", {Real(16)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_play_queue", {Real(queue)})), 1.0);
    EXPECT_EQ(Buffer_Get(buffer)->refCount, 0);
}

// After audio_stop_all the queue's stopped voice may be taken by another
// sound: the queue then makes a new voice and never touches that sound's.
TEST_F(PlayQueueTest, AQueueNeverTakesOverTheVoiceOfAnotherSound)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)});
    ASSERT_GE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), AUDIO_INSTANCE_BASE);
    const CNoise* queueVoice = Audio_QueueVoice(queue);
    ASSERT_NE(queueVoice, nullptr);
    Call("audio_stop_all");
    // The stop takes effect over several ticks; the voice can be handed to another sound only once
    // it is inactive.
    for (int i = 0; i < 3; ++i)
        Audio_Tick();
    ASSERT_FALSE(queueVoice->active);
    // Looped, so that it cannot run out by itself: if it has stopped by the end of the test, the
    // queue stopped it.
    const double loop = Number(Call("audio_play_sound", {Real(0), Real(1), Real(1)}));
    ASSERT_GE(loop, AUDIO_INSTANCE_BASE);
    // The same voice object must really have been reused, or the checks below would pass without
    // testing anything.
    ASSERT_EQ(Audio_FindVoice(int32_t(loop)), queueVoice) << "the stopped voice went to the new sound";
    // The voice object still exists and is active again, so holding a pointer to it is not enough:
    // the queue has to notice that the voice now plays something else.
    EXPECT_EQ(Audio_QueueVoice(queue), nullptr);

    const double queued = Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)}));
    ASSERT_GE(queued, AUDIO_INSTANCE_BASE);
    EXPECT_NE(queued, loop);
    ASSERT_NE(Audio_QueueVoice(queue), nullptr);
    EXPECT_NE(Audio_QueueVoice(queue), queueVoice);
    int32_t queuedOnLoop = 0;
    // Asks the source of the reused voice, which is where the buffer would have landed had the
    // queue gone on using its former voice.
    alGetSourcei(g_AudioSources[queueVoice->sourceIndex], AL_BUFFERS_QUEUED, &queuedOnLoop);
    EXPECT_EQ(queuedOnLoop, 0) << "nothing queued on the other sound's source";
    EXPECT_DOUBLE_EQ(Number(Call("audio_free_play_queue", {Real(queue)})), 1.0);
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(loop)})), 1.0) << "the other sound plays on";
    EXPECT_EQ(Buffer_Get(buffer)->refCount, 0);
}

// Event 73's buffer queued as a voice chat loop queues it; once played, the
// game makes a buffer and event 74 runs. The event's buffer lives until its
// event 74 has run, and the handler's buffer_delete of "buffer_id" never
// reaches the game's new buffer; a buffer of the game's that the game freed
// before the event is named -1.
struct EventBufferCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // True when event 73 owns the buffer and its end would free it; false when the buffer is the
    // game's own and lives until the game deletes it.
    bool eventBuffer;
    // The game deletes the buffer after it has played but before the handler of event 74 runs.
    bool gameDeletesFirst;
    // The handler passes the event's "buffer_id" to buffer_delete, even when that id is -1.
    bool handlerDeletes;
};

class QueuedEventBufferTest : public PlayQueueTest, public ::testing::WithParamInterface<EventBufferCase> { };

TEST_P(QueuedEventBufferTest, EventSeventyFourNamesThePlayedBufferUntilItHasRun)
{
    const EventBufferCase& c = GetParam();
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    const int32_t buffer = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    if (c.eventBuffer)
        Async_PostMapBufferEvent(DsMap_CreateFromPairs(0), buffer, 73);
    // Event 73's handler queues the buffer, and one more that plays after it; the event ends.
    const int32_t after = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    ASSERT_GE(Number(Call("audio_queue_sound", {Real(queue), Real(buffer), Real(0), Real(0)})), AUDIO_INSTANCE_BASE);
    Call("audio_queue_sound", {Real(queue), Real(after), Real(0), Real(0)});
    ASSERT_GE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), AUDIO_INSTANCE_BASE);
    // Ends event 73. The queue's reference is now what keeps that event's buffer alive.
    Async_FreeAll();
    ASSERT_NE(Buffer_Get(buffer), nullptr);
    Audio_Tick();
    ASSERT_EQ(PlayFor(66667, g_AudioSources[Audio_QueueVoice(queue)->sourceIndex], 1), 1);
    Audio_Tick();
    ASSERT_NE(Buffer_Get(buffer), nullptr) << "the event that names it has not run";
    if (c.gameDeletesFirst)
        Call("buffer_delete", {Real(buffer)});
    const int32_t made = int32_t(Number(Call("buffer_create", {Real(16), Real(0), Real(1)})));
    // A new buffer takes a freed slot, so an equal id shows that the old buffer is really gone.
    // That may happen only where the game deleted it; otherwise the pending event still names it
    // and the id must stay taken.
    EXPECT_EQ(made == buffer, c.gameDeletesFirst) << "the slot is taken only once the buffer is gone";
    // Event 74 runs as the asynchronous stage runs it: its map, the handler, the end.
    const std::vector<QueueEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    // Where the game deleted first, the new buffer has the played one's id. Naming that id would
    // make the handler delete the new buffer, so the event says -1 and the delete reaches nothing.
    EXPECT_EQ(events[0].bufferId, c.gameDeletesFirst ? -1.0 : double(buffer));
    if (c.handlerDeletes)
        Call("buffer_delete", {Real(events[0].bufferId)});
    Async_FreeAll();
    EXPECT_NE(Buffer_Get(made), nullptr) << "the game's new buffer is kept";
    // With equal ids the slot holds the new buffer and says nothing about the old one. In the
    // three cases that get here the played buffer must be gone: twice because its event ended,
    // once because the handler deleted it.
    if (made != buffer) {
        EXPECT_EQ(Buffer_Get(buffer) != nullptr, !c.eventBuffer && !c.handlerDeletes);
    }
    // Hands back the buffer still queued, which raises one more event; that event is dropped
    // before the buffers are deleted.
    Call("audio_free_play_queue", {Real(queue)});
    Async_FreeAll();
    for (const int32_t left : {made, buffer, after})
        Call("buffer_delete", {Real(left)});
}

INSTANTIATE_TEST_SUITE_P(Buffers, QueuedEventBufferTest,
                         ::testing::Values(EventBufferCase{"AnEventsBufferTheHandlerDeletes", true, false, true},
                                           EventBufferCase{"AnEventsBufferTheHandlerLeaves", true, false, false},
                                           EventBufferCase{"TheGamesBufferTheHandlerDeletes", false, false, true},
                                           EventBufferCase{"TheGamesBufferFreedBeforeTheEvent", false, true, true}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The game frees its buffer sound and keeps the id, which a play queue's
// next buffer sound would take: freeing the stale id again reaches nothing,
// and the queued buffer plays to its end with its bytes kept.
TEST_F(PlayQueueTest, AStaleBufferSoundIdNeverFreesAQueuedSound)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t own = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    const double stale = Number(
        Call("audio_create_buffer_sound", {Real(own), Real(4), Real(8000), Real(0), Real(800), Real(0)}));
    ASSERT_EQ(stale, AUDIO_BUFFER_SOUND_BASE);
    ASSERT_EQ(Number(Call("audio_free_buffer_sound", {Real(stale)})), 1.0);
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    const int32_t queued = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    Call("audio_queue_sound", {Real(queue), Real(queued), Real(0), Real(0)});
    // A second buffer behind the first keeps the source supplied, so exactly one buffer is through
    // after PlayFor.
    Call("audio_queue_sound", {Real(queue), Real(own), Real(0), Real(0)});
    ASSERT_GE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), AUDIO_INSTANCE_BASE);
    // The queue's buffer sounds exist by now. Had one of them taken the stale id, this call would
    // free a sound that is still queued.
    EXPECT_EQ(Number(Call("audio_free_buffer_sound", {Real(stale)})), 0.0);
    EXPECT_EQ(Number(Call("audio_exists", {Real(stale)})), 0.0);
    Call("buffer_delete", {Real(queued)});
    ASSERT_NE(Buffer_Get(queued), nullptr) << "the queue holds it";
    Audio_Tick();
    ASSERT_EQ(PlayFor(66667, g_AudioSources[Audio_QueueVoice(queue)->sourceIndex], 1), 1);
    Audio_Tick();
    // OpenAL reports an error when a buffer still attached to a source is deleted, so a clean
    // state shows that the buffer was unqueued first.
    EXPECT_EQ(alGetError(), uint32_t(AL_NO_ERROR));
    const std::vector<QueueEvent> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].bufferId, queued);
    EXPECT_EQ(Buffer_Get(queued)->refCount, 0);
    EXPECT_EQ(consoles.error.Text().find("Error"), std::string::npos) << consoles.error.Text();
}

// audio_stop_all, then a buffer queued and the queue played in the same
// step: the queue takes a new voice and plays it, while what the stopped
// voice held comes back as shut down. A queue stopped before it ever played
// hands its buffers back too.
TEST_F(PlayQueueTest, AQueueQueuedAndPlayedAfterStopAllPlays)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    const int32_t queue = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    // 8000 bytes are 4000 samples, or half a second, so this buffer cannot finish within the 66.7
    // ms played below. The 800-byte one lasts 50 ms and does.
    const int32_t first = int32_t(Number(Call("buffer_create", {Real(8000), Real(0), Real(1)})));
    const int32_t second = int32_t(Number(Call("buffer_create", {Real(800), Real(0), Real(1)})));
    Call("audio_queue_sound", {Real(queue), Real(first), Real(0), Real(0)});
    ASSERT_GE(Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)})), AUDIO_INSTANCE_BASE);
    Call("audio_stop_all");
    ASSERT_GE(Number(Call("audio_queue_sound", {Real(queue), Real(second), Real(0), Real(0)})), AUDIO_INSTANCE_BASE);
    // The long buffer goes behind the short one, so the new voice has more to play when the short
    // one ends and exactly one buffer is processed.
    Call("audio_queue_sound", {Real(queue), Real(first), Real(0), Real(0)});
    const double played = Number(Call("audio_play_sound", {Real(queue), Real(1), Real(0)}));
    ASSERT_GE(played, AUDIO_INSTANCE_BASE);
    EXPECT_EQ(Number(Call("audio_is_playing", {Real(played)})), 1.0);
    // Lets the old voice finish stopping and give back its buffer while the new voice of the same
    // queue stays in use.
    for (int i = 0; i < 3; ++i)
        Audio_Tick();
    Audio_Tick();
    ASSERT_EQ(PlayFor(66667, g_AudioSources[Audio_QueueVoice(queue)->sourceIndex], 1), 1);
    Audio_Tick();
    const std::vector<QueueEvent> events = Events();
    // The first buffer appears once, from the stopped voice, which comes first in the list. Its
    // second queueing is still waiting on the new voice.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bufferId, first);
    EXPECT_EQ(events[0].shutdown, 1.0);
    EXPECT_EQ(events[1].bufferId, second);
    EXPECT_EQ(events[1].shutdown, 0.0) << "played through";
    Async_FreeAll();
    Call("audio_free_play_queue", {Real(queue)});
    Async_FreeAll();

    const int32_t unstarted = int32_t(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(0)})));
    Call("audio_queue_sound", {Real(unstarted), Real(first), Real(0), Real(0)});
    // This queue was never played, so its buffer has to come back through the stop and the ticks
    // alone.
    Call("audio_stop_all");
    for (int i = 0; i < 3; ++i)
        Audio_Tick();
    const std::vector<QueueEvent> unplayed = Events();
    ASSERT_EQ(unplayed.size(), 1u) << "a queue that never played";
    EXPECT_EQ(unplayed[0].shutdown, 1.0);
    EXPECT_EQ(Buffer_Get(first)->refCount, 0);
}

TEST_F(PlayQueueTest, BadQueuesAreRefused)
{
    ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
    Start();
    // The third argument is at fault here and the first one in the next call: 4, 8000 and 0
    // together are accepted by the other tests.
    EXPECT_DOUBLE_EQ(Number(Call("audio_create_play_queue", {Real(4), Real(8000), Real(3)})), -1.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_create_play_queue", {Real(2), Real(8000), Real(0)})), -1.0);
    // An id within the range of queue ids, five above the base, for which no queue exists.
    EXPECT_DOUBLE_EQ(Number(Call("audio_queue_sound", {Real(200005), Real(0), Real(0), Real(0)})), -1.0);
    EXPECT_NE(consoles.error.Text().find("audio_queue_buffer_sound : Invalid queue id: 200005\n"), std::string::npos);
}

}  // namespace
