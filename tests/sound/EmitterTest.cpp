// Emitters, the listener, falloff and the sound family's builtin table.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Listener.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/DUVodiDO/AL.h"
#include "Files/Sound/DUVodiDO/AL_Context.h"
#include "Files/Sound/DUVodiDO/AL_Startup.h"
#include "Files/Sound/DUVodiDO/ALu_Panning.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/CommandLine.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/TestValues.h"

namespace {

using namespace soundtest;

// Name and argument count of each sound builtin, with -1 for the three play functions that have no
// fixed count. The order of the rows is part of the check in TheFamilyRegistersItsTableInOrder, so
// a new builtin has to be added here at the place where it is registered.
const FamilyRow kSoundFamily[] = {
    {"MCI_command", 1},
    {"audio_listener_position", 3},
    {"audio_listener_velocity", 3},
    {"audio_listener_orientation", 6},
    {"audio_emitter_position", 4},
    {"audio_emitter_velocity", 4},
    {"audio_system", 0},
    {"audio_emitter_create", 0},
    {"audio_emitter_free", 1},
    {"audio_play_sound", -1},
    {"audio_play_sound_on", -1},
    {"audio_play_sound_at", -1},
    {"audio_falloff_set_model", 1},
    {"audio_stop_sound", 1},
    {"audio_pause_sound", 1},
    {"audio_resume_sound", 1},
    {"audio_pause_all", 0},
    {"audio_resume_all", 0},
    {"audio_is_playing", 1},
    {"audio_is_paused", 1},
    {"audio_exists", 1},
    {"audio_system_is_available", 0},
    {"audio_sound_is_playable", 1},
    {"audio_master_gain", 1},
    {"audio_emitter_exists", 1},
    {"audio_get_type", 1},
    {"audio_emitter_gain", 2},
    {"audio_emitter_pitch", 2},
    {"audio_emitter_falloff", 4},
    {"audio_channel_num", 1},
    {"audio_play_music", 2},
    {"audio_stop_music", 0},
    {"audio_pause_music", 0},
    {"audio_resume_music", 0},
    {"audio_music_is_playing", 0},
    {"audio_music_gain", 2},
    {"audio_sound_gain", 3},
    {"audio_sound_pitch", 2},
    {"audio_stop_all", 0},
    {"audio_sound_length", 1},
    {"audio_emitter_get_gain", 1},
    {"audio_emitter_get_pitch", 1},
    {"audio_emitter_get_x", 1},
    {"audio_emitter_get_y", 1},
    {"audio_emitter_get_z", 1},
    {"audio_emitter_get_vx", 1},
    {"audio_emitter_get_vy", 1},
    {"audio_emitter_get_vz", 1},
    {"audio_listener_set_position", 4},
    {"audio_listener_set_velocity", 4},
    {"audio_listener_set_orientation", 7},
    {"audio_listener_get_data", 1},
    {"audio_set_master_gain", 2},
    {"audio_get_master_gain", 1},
    {"audio_sound_get_gain", 1},
    {"audio_sound_get_pitch", 1},
    {"audio_get_name", 1},
    {"audio_sound_set_track_position", 2},
    {"audio_sound_get_track_position", 1},
    {"audio_group_load", 1},
    {"audio_group_unload", 1},
    {"audio_group_is_loaded", 1},
    {"audio_group_load_progress", 1},
    {"audio_group_name", 1},
    {"audio_group_stop_all", 1},
    {"audio_group_set_gain", 3},
    {"audio_create_buffer_sound", 6},
    {"audio_free_buffer_sound", 1},
    {"audio_create_play_queue", 3},
    {"audio_free_play_queue", 1},
    {"audio_queue_sound", 4},
    {"audio_start_recording", 1},
    {"audio_stop_recording", 1},
    {"audio_get_recorder_count", 0},
    {"audio_get_recorder_info", 1},
    {"audio_sound_get_listener_mask", 1},
    {"audio_sound_set_listener_mask", 2},
    {"audio_emitter_get_listener_mask", 1},
    {"audio_emitter_set_listener_mask", 2},
    {"audio_get_listener_mask", 0},
    {"audio_set_listener_mask", 1},
    {"audio_get_listener_info", 1},
    {"audio_get_listener_count", 0},
    {"audio_create_sync_group", 1},
    {"audio_destroy_sync_group", 1},
    {"audio_play_in_sync_group", 4},
    {"audio_start_sync_group", 1},
    {"audio_pause_sync_group", 1},
    {"audio_resume_sync_group", 1},
    {"audio_stop_sync_group", 1},
    {"audio_sync_group_get_track_pos", 1},
    {"audio_sync_group_debug", 1},
    {"audio_sync_group_is_playing", 1},
    {"audio_create_stream", 1},
    {"audio_destroy_stream", 1},
    {"audio_debug", 1},
};

// Starts a game with a single sound, which is why the tests below pass 0 wherever a sound is asked
// for.
class EmitterTest : public SoundTest {
protected:
    // A failed assertion in here returns from this helper alone and the test body carries on.
    // Command line settings that matter at start-up must be set before the call.
    void StartGame()
    {
        ASSERT_TRUE(LoadGame({Sound("snd_wave", 0, 0)}, {SmallWave()}));
        Start();
    }
};

TEST_F(EmitterTest, SlotsComeInEightsAndAreReused)
{
    StartGame();
    EXPECT_DOUBLE_EQ(Number(Call("audio_emitter_create")), 0.0);
    // The table grows by eight slots at a time, so one emitter already gives a length of 8.
    EXPECT_EQ(g_AudioEmitters.length, 8u);
    // With one live emitter the last index is 0 while the length is 8: the length counts slots,
    // not emitters.
    int32_t last = 0, length = 0;
    EXPECT_EQ(Audio_GetEmitterStats(&last, &length), 1);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(length, 8);
    Call("audio_emitter_free", {Real(0)});
    EXPECT_FALSE(Number(Call("audio_emitter_exists", {Real(0)})));
    // The freed slot 0 is handed out again before any slot that was never used.
    EXPECT_DOUBLE_EQ(Number(Call("audio_emitter_create")), 0.0);
    // Eight more emitters make nine in all, ids 0 to 8. The ninth no longer fits in eight slots,
    // so the table grows to 16.
    for (int i = 1; i < 9; ++i)
        Call("audio_emitter_create");
    EXPECT_EQ(g_AudioEmitters.length, 16u);
}

// Makes 100 emitters, the builtin called as compiled code calls it: the
// seconds it took, and the ids made after those already in made.
double EmitterTest_MakeHundred(std::vector<double>* made)
{
    // The name is looked up before the clock starts, so that the time covers the calls and not the
    // search for the function.
    int32_t create = -1;
    EXPECT_TRUE(Function_Find("audio_emitter_create", &create));
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < 100; ++i) {
        Val id;
        // The builtin gets no self, no other and no arguments, and writes the new emitter's id
        // into the value passed as its result.
        Builtin_Call(nullptr, nullptr, &id.v, 0, create, nullptr);
        made->push_back(Number(id));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes the vector by value because nth_element reorders it. For the 40 times gathered here it
// returns the element at index 20, the upper of the two middle ones. The vector must not be empty.
double EmitterTest_Median(std::vector<double> seconds)
{
    std::nth_element(seconds.begin(), seconds.begin() + ptrdiff_t(seconds.size() / 2), seconds.end());
    return seconds[seconds.size() / 2];
}

// With 20,000 emitters live, a hundred freed at the end of the table and
// made again, behind 19,900 live ones, cost what a hundred freed at its
// front and made again do, within 2x: a make's cost growing at most that
// much over the table keeps making 20,000 within 15x of making 2,000. The
// two take turns, each first in every other round, so that a busy machine
// slows both alike, and their medians leave its pauses out.
TEST_F(EmitterTest, MakingAnEmitterCostsTheSameHoweverManyLive)
{
    StartGame();
    // Each id equals the loop counter, so the table is known to be full from 0 to 19999 with no
    // gaps before anything is timed.
    for (int32_t i = 0; i < 20000; ++i)
        ASSERT_EQ(Audio_CreateEmitter(), i);
    std::vector<double> front, end;
    for (int round = 0; round < 40; ++round) {
        // Even rounds take the end of the table first and odd rounds the front.
        for (const int32_t first : {round % 2 ? 0 : 19900, round % 2 ? 19900 : 0}) {
            // The frees are done outside the timed part. They leave exactly one gap of a hundred
            // slots, either 0 to 99 or 19900 to 19999, for the makes to fill.
            for (int32_t id = first; id < first + 100; ++id)
                Audio_FreeEmitter(id);
            std::vector<double> made;
            (first == 0 ? front : end).push_back(EmitterTest_MakeHundred(&made));
            // Ids must come back in rising order from the start of the gap. This also proves the
            // table is full again, which the next pass relies on.
            for (int32_t i = 0; i < 100; ++i)
                ASSERT_EQ(made[size_t(i)], double(first + i)) << "the first free slot";
        }
    }
    const double few = EmitterTest_Median(front);
    const double many = EmitterTest_Median(end);
    // Both medians come from the same run on the same machine, so the check is on their ratio and
    // needs no limit in seconds.
    EXPECT_LT(many, 2 * few) << few << " s a hundred at the front, " << many << " s behind 19,900";
    // One gap in the middle is filled first; with slots 0 to 19999 live again, the next emitter
    // has to take 20000.
    Call("audio_emitter_free", {Real(10000)});
    EXPECT_EQ(Number(Call("audio_emitter_create")), 10000.0) << "the first free slot";
    EXPECT_EQ(Number(Call("audio_emitter_create")), 20000.0);
}

// Slot 3 lies inside the eight slots that the first create made, but no emitter was ever put in
// it. The getters therefore meet an index within the table with nothing behind it, which is a
// different case from an index past its end.
TEST_F(EmitterTest, GettersOfEmptySlotsGiveNeutralValues)
{
    StartGame();
    Call("audio_emitter_create");
    const std::pair<const char*, double> cases[] = {{"audio_emitter_get_x", 0.0},
                                                    {"audio_emitter_get_gain", 0.0},
                                                    {"audio_emitter_get_pitch", 1.0},
                                                    {"audio_emitter_get_listener_mask", 1.0}};
    for (const auto& [name, neutral] : cases)
        EXPECT_DOUBLE_EQ(Number(Call(name, {Real(3)})), neutral) << name;
    // A live emitter starts at gain 1, so the 0 above belongs to the empty slot and is not the
    // default of a new emitter.
    EXPECT_DOUBLE_EQ(Number(Call("audio_emitter_get_gain", {Real(0)})), 1.0);
}

// A gain that is no finite number (1 / distance at distance 0, a number past
// a float's range) is refused with a line: the mixer keeps a finite gain.
TEST_F(EmitterTest, AMasterGainThatIsNoFiniteNumberIsRefused)
{
    StartGame();
    Call("audio_master_gain", {Real(0.5)});
    // 1e300 is finite as a double but far above the largest float, about 3.4e38, so it is refused
    // along with infinity and NaN.
    for (const double gain : {1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        SCOPED_TRACE(gain);
        consoles.error.Clear();
        Call("audio_master_gain", {Real(gain)});
        Call("audio_set_master_gain", {Real(0), Real(gain)});
        EXPECT_DOUBLE_EQ(Number(Call("audio_get_master_gain", {Real(0)})), 0.5);
        EXPECT_NE(consoles.error.Text().find("is not a finite number, the gain stays 0.5\n"), std::string::npos)
            << consoles.error.Text();
        // The context is shared with the mixer and is read under its lock. The lock is scoped to
        // the loop body, so it is released before the next round calls the builtins again. 0.5 is
        // exact in a float, which allows a plain comparison.
        ALContextLock locked;
        EXPECT_EQ(locked.Context()->listenerGain, 0.5f);
    }
    EXPECT_EQ(alGetError(), uint32_t(AL_NO_ERROR));
}

// The same for the gains of sounds, their voices, audio groups and
// emitters: a sync group mixes a sound's gain itself, and an infinite gain
// times the silence past the falloff's end is no number, heard at full gain.
// A fade over a time past the clock's range never ends.
TEST_F(EmitterTest, SoundGroupAndEmitterGainsThatAreNoFiniteNumbersAreRefused)
{
    StartGame();
    Call("audio_emitter_create");
    const double voice = Number(Call("audio_play_sound", {Real(0), Real(1), Real(1)}));
    ASSERT_GE(voice, AUDIO_INSTANCE_BASE);
    // The target 0 means the sound, the audio group or the emitter, depending on the setter, while
    // the second row aims at a playing voice. The table of builtins has no getter for a group's
    // gain, so that row has none.
    struct Case {
        const char* setter;
        double target;
        const char* getter;
    } cases[] = {{"audio_sound_gain", 0, "audio_sound_get_gain"},
                 {"audio_sound_gain", voice, "audio_sound_get_gain"},
                 {"audio_group_set_gain", 0, nullptr},
                 {"audio_emitter_gain", 0, "audio_emitter_get_gain"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.target));
        // Sets a known gain of 0.5 with a fade time of 0, so it holds at once. The setters all get
        // three arguments; audio_emitter_gain is registered with two and has no use for the last.
        Call(c.setter, {Real(c.target), Real(0.5), Real(0)});
        for (const double gain : {1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
            consoles.error.Clear();
            Call(c.setter, {Real(c.target), Real(gain), Real(0)});
            EXPECT_NE(consoles.error.Text().find(std::string(c.setter) + ": gain "), std::string::npos);
            EXPECT_NE(consoles.error.Text().find(" is not a finite number, the gain stays"), std::string::npos)
                << consoles.error.Text();
            // For the group row the gain of sound 0 is read instead.
            const char* getter = c.getter ? c.getter : "audio_sound_get_gain";
            EXPECT_DOUBLE_EQ(Number(Call(getter, {Real(c.target)})), 0.5);
        }
    }
    for (const double target : {0.0, voice}) {
        // The first three times are too long or not a number, so one tick must not move the gain
        // from 0.5 towards 1. A time below zero, however large, counts as no fade at all and the
        // target of 1 is reached.
        for (const double time : {1e300, std::numeric_limits<double>::infinity(), std::nan(""), -1e300}) {
            SCOPED_TRACE(time);
            Call("audio_sound_gain", {Real(target), Real(0.5), Real(0)});
            Call("audio_sound_gain", {Real(target), Real(1), Real(time)});
            Audio_Tick();
            const double kept = Number(Call("audio_sound_get_gain", {Real(target)}));
            EXPECT_DOUBLE_EQ(kept, time < 0 ? 1.0 : 0.5);
        }
    }
    EXPECT_EQ(alGetError(), uint32_t(AL_NO_ERROR));
}

// The two setters treat a value below zero differently: a pitch of -1 leaves the earlier 2 in
// place, while a gain of -1 is stored as 0.
TEST_F(EmitterTest, NegativePitchIsIgnoredAndNegativeGainIsZero)
{
    StartGame();
    Call("audio_emitter_create");
    Call("audio_emitter_pitch", {Real(0), Real(2)});
    Call("audio_emitter_pitch", {Real(0), Real(-1)});
    Call("audio_emitter_gain", {Real(0), Real(-1)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_emitter_get_pitch", {Real(0)})), 2.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_emitter_get_gain", {Real(0)})), 0.0);
}

TEST_F(EmitterTest, MasterGainActsOnlyForListenerZeroAndIsClamped)
{
    StartGame();
    // Setting listener 1 has no effect on the gain of listener 0, which stays at its initial 1.
    Call("audio_set_master_gain", {Real(1), Real(0.5)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_master_gain", {Real(0)})), 1.0);
    // The one-argument form acts on listener 0, and -2 is raised to the lower limit of 0.
    Call("audio_master_gain", {Real(-2)});
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_master_gain", {Real(0)})), 0.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_master_gain", {Real(1)})), 0.0);
    EXPECT_DOUBLE_EQ(Number(Call("audio_get_listener_info", {Real(1)})), -1.0);
    // The map with the listener's three entries belongs to the caller and has to be destroyed.
    const auto map = int32_t(Number(Call("audio_get_listener_info", {Real(0)})));
    const CDS_Map* info = DsMap_Get(map);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->count, 3);
    DsMap_Destroy(map);
}

TEST_F(EmitterTest, AnUnknownFalloffIsLoggedAndSoIsTheNextPositionedPlay)
{
    StartGame();
    // The setter logs its own line but keeps the unknown model. The second line is written by a
    // later positioned play, so it must still be absent at this point.
    Call("audio_falloff_set_model", {Real(9)});
    EXPECT_NE(consoles.error.Text().find("Attempting to set audio falloff to unknown model\n"), std::string::npos);
    EXPECT_EQ(consoles.error.Text().find("Audio falloff is an unknown model\n"), std::string::npos);
    const int32_t id = int32_t(Number(Call(
        "audio_play_sound_at", {Real(0), Real(1), Real(2), Real(3), Real(10), Real(100), Real(1), Real(0), Real(1)})));
    // The unknown model does not stop the play: a voice is still returned.
    EXPECT_NE(id, -1);
    EXPECT_NE(consoles.error.Text().find("Audio falloff is an unknown model\n"), std::string::npos);
}

TEST_F(EmitterTest, AFinishedVoiceLeavesItsEmittersListAtTheNextTick)
{
    StartGame();
    const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
    Call("audio_emitter_position", {Real(emitter), Real(5), Real(6), Real(7)});
    const int32_t id = int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1)})));
    CNoise* voice = Audio_FindVoice(id);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->emitter, Audio_GetEmitter(emitter));
    Audio_Tick();
    // Stopping the source directly in AL stands in for a sound that has reached its end. The
    // engine is not told, and finds out when the next tick looks at the source.
    alSourceStop(g_AudioSources[voice->sourceIndex]);
    Audio_Tick();
    // The voice record outlives its sound and is used again later, so the pointer can still be
    // read; what the tick clears is the link to the emitter and the active flag.
    EXPECT_EQ(voice->emitter, nullptr);
    EXPECT_FALSE(voice->active);
    // The emitter's side of the link is cleared too: its list entry is set to null.
    EXPECT_EQ(Audio_GetEmitter(emitter)->voices.data[0], nullptr);
}

// A voice keeps the source of its last sound: one that played a plain sound
// has its source placed relative to the listener, which an emitter's sound
// must not keep.
TEST_F(EmitterTest, AnEmitterSoundOnAReusedVoiceIsPlacedInTheWorld)
{
    StartGame();
    const int32_t plain = int32_t(Number(Call("audio_play_sound", {Real(0), Real(1), Real(0)})));
    CNoise* voice = Audio_FindVoice(plain);
    ASSERT_NE(voice, nullptr);
    const uint32_t source = g_AudioSources[voice->sourceIndex];
    // Ends the plain sound so that the tick below frees its voice for the emitter's sound to take.
    alSourceStop(source);
    // The listener is moved away from the origin to make the two placements differ. Were the
    // source still relative, the emitter's x of 1000 would be an offset from the listener, putting
    // it at 2000 in the world and off to one side.
    Call("audio_listener_position", {Real(1000), Real(0), Real(0)});
    Audio_Tick();
    const int32_t emitter = int32_t(Number(Call("audio_emitter_create")));
    Call("audio_emitter_position", {Real(emitter), Real(1000), Real(0), Real(0)});
    const int32_t id = int32_t(Number(Call("audio_play_sound_on", {Real(emitter), Real(0), Real(0), Real(1)})));
    ASSERT_EQ(Audio_FindVoice(id), voice) << "the finished voice is taken again";
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0.
    int32_t relative = -1;
    alGetSourcei(source, AL_SOURCE_RELATIVE, &relative);
    EXPECT_EQ(relative, 0);

    // The emitter stands where the listener is: as loud on both sides.
    ALContextLock locked;
    // The record is looked up and used while the context lock is held, since the mixer works on
    // the same sources.
    const VXALSource* record = AL_FindSource(locked.Context(), source);
    ASSERT_NE(record, nullptr);
    ALuGains gains{};
    // Computes the gains the mixer would use. A source at the listener's own place loses nothing
    // to distance, so the left gain is above 0.5, and it has no direction, so left and right are
    // equal.
    ALu_CalcSourceGains(record, locked.Context(), AL_GetDevice(), record->gain, &gains, true);
    EXPECT_GT(gains.gains[0], 0.5f);
    EXPECT_FLOAT_EQ(gains.gains[0], gains.gains[1]);
}

// The builtins are registered by the time the game has started, so the check comes after
// StartGame.
TEST_F(EmitterTest, TheFamilyRegistersItsTableInOrder)
{
    StartGame();
    EXPECT_TRUE(RegisteredInOrder(kSoundFamily));
    EXPECT_EQ(Text(Call("MCI_command", {Str("")})), "");
}

TEST_F(EmitterTest, NoAudioLeavesResultsPresetButAvailabilityAnswers)
{
    // The flag has to be set before the game starts, as start-up is where audio would be opened.
    g_CommandLine.noAudio = true;
    StartGame();
    // An undefined result shows that audio_system left its result as it was preset, while the
    // availability query still answers with a bool.
    EXPECT_TRUE(Call("audio_system").IsUndefined());
    const Val available = Call("audio_system_is_available");
    EXPECT_EQ(available.Kind(), uint32_t(VALUE_BOOL));
}

TEST_F(EmitterTest, AudioDebugSetsOrClearsTheWholeOverlayWord)
{
    StartGame();
    // Starting from 3 shows that the word is replaced: or-ing 16 into it would give 19. In the
    // same way 7 becomes 0, with no other bit kept.
    g_CommandLine.debugOverlayFlags = 3;
    Call("audio_debug", {Real(1)});
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 16);
    g_CommandLine.debugOverlayFlags = 7;
    Call("audio_debug", {Real(0)});
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0);
}

}  // namespace
