// What an audio track does with the sounds of its keys as the head moves:
// started at the head's offset in the keyframe, steered every step, stopped
// when the head leaves, turns or stands still, and started again as it moves on.
#include <cmath>
#include <cstdlib>

#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Play.h"
#include "Files/Sound/Sound_Load.h"
#include "Lumbrix/CommandLine.h"
#include "tests/sequence/TrackEvalTestSupport.h"
#include "tests/support/AudioTestSupport.h"

namespace {

using namespace trackeval;

constexpr int32_t kRate = 22050;

// A per-second sequence at 30 frames whose audio track plays sound 0, four
// seconds long, over the keyframe from 10 to 30, on an emitter of its own.
class AudioTrackEval : public TrackEval {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "lx-no-such-driver", 1);
        g_CommandLine.noAudio = false;
        TrackEval::SetUp();
        lxdata::GameDataFile file = GameWith();
        file.Add("SOND", lxdata::BuildSounds({audiotest::Sound("snd", 0, 0)}));
        file.Add("AUDO", lxdata::BuildAudio({audiotest::SmallWave(4 * kRate, kRate)}));
        file.AddStringTable();
        Load(file.Build());
        Audio_Init();
        Audio_Prepare();

        sequence = SequenceManager_CreateSequence();
        sequence->length = 60;
        sequence->playbackSpeed = 30;
        sequence->playbackSpeedType = SEQUENCE_SPEED_PER_SECOND;
        instance = SequenceManager_CreateInstance();
        instance->sequenceIndex = sequence->index;
        track = new CSequenceAudioTrack();
        Keyframe<CAudioTrackKey>* keyframe = AddKeyframeWithKey(track->GetOwnStore(), {10, 20});
        key = keyframe->GetFirstKeyData();
        key->soundIndex = 0;
        Tracks({track});
        emitter = Audio_CreateEmitter();
        ASSERT_GE(emitter, 0);
        instance->audio.Insert(PathOf({sequence, track, keyframe, key}), SequenceAudioEntry{-1, 0, emitter});
    }

    void TearDown() override
    {
        // The mixer reads the sounds from the loaded image: it stops first.
        Audio_Shutdown();
        TrackEval::TearDown();
        unsetenv("SDL_AUDIODRIVER");
    }

    const SequenceAudioEntry& Entry() const { return instance->audio.begin()->value; }

    CAudioTrackKey* key = nullptr;
    CSequenceAudioTrack* track = nullptr;
    int32_t emitter = -1;
};

TEST_F(AudioTrackEval, SoundsFollowTheHeadThroughTheKeyframe)
{
    struct Step {
        float from, to, direction;
        bool playing;
        bool restarted;
        float offset;  // seconds, for a restarted sound
    };
    const Step steps[] = {
        {0, 5, 1, false, false, 0},           {5, 16, 1, true, true, 6.0f / 30},
        {16, 17, 1, true, false, 0},          {17, 13, 1, false, false, 0},  // jumped back: stopped
        {13, 14, 1, true, true, 4.0f / 30},  // moving on again, at the new offset
        {14, 14, 1, false, false, 0},  // standing still
        {14, 14, 1, false, false, 0},         {14, 16, 1, true, true, 6.0f / 30},
        {16, 15, -1, true, true, 14.0f / 30},  // turned: from the keyframe's other end
        {15, 35, 1, false, false, 0},  // left the keyframe
    };
    int32_t sound = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.from << " to " << step.to);
        TrackEvalNode* node = Move(step.from, step.to, step.direction);
        EXPECT_EQ(Entry().soundId != -1, step.playing);
        EXPECT_EQ(Audio_IsPlaying(Entry().soundId), step.playing);
        EXPECT_EQ(step.restarted, step.playing && Entry().soundId != sound);
        if (step.restarted) {
            EXPECT_NEAR(Audio_GetTrackPos(Entry().soundId), step.offset, 0.03f);
        }
        const bool inKeyframe = step.to >= 10 && step.to < 30;
        EXPECT_EQ(node->params.typed.ints[0], inKeyframe ? emitter : -1);
        EXPECT_EQ(node->params.typed.ints[1], Entry().soundId);
        sound = Entry().soundId;
    }
}

TEST_F(AudioTrackEval, WithoutASpeedScaleTheOffsetStaysInFrames)
{
    instance->speedScale = 0;
    Move(11, 12);
    EXPECT_NEAR(Audio_GetTrackPos(Entry().soundId), 2.0f, 0.03f);
}

TEST_F(AudioTrackEval, TheEmitterTakesGainPitchAndPositionEveryStep)
{
    instance->volume = 0.5f;
    sequence->volume = 0.8f;
    Matrix at;
    Matrix_Identity(&at);
    at.m[3][0] = 7;
    at.m[3][1] = 9;
    Move(11, 12, 1, &at);
    const CEmitter* state = Audio_GetEmitter(emitter);
    EXPECT_FLOAT_EQ(state->gain, 0.4f);
    EXPECT_FLOAT_EQ(state->pitch, 1.0f);
    EXPECT_EQ(state->x, 7);
    EXPECT_EQ(state->y, 9);
    at.m[3][0] = 20;
    Move(12, 13, 1, &at);
    EXPECT_EQ(state->x, 20);
}

TEST_F(AudioTrackEval, APausedInstanceEvaluatedAnywayStopsItsSounds)
{
    Move(11, 12);
    const int32_t sound = Entry().soundId;
    ASSERT_NE(sound, -1);
    instance->paused = true;
    Move(12, 12);
    EXPECT_EQ(Entry().soundId, -1);
    EXPECT_FALSE(Audio_IsPlaying(sound));
}

TEST_F(AudioTrackEval, ARefusedPlayIsAskedForAgainInTheNextStep)
{
    key->soundIndex = 99;
    TrackEvalNode* node = Move(11, 12);
    EXPECT_EQ(Entry().soundId, -1);
    EXPECT_EQ(node->params.typed.ints[0], emitter) << "the entry's emitter all the same";
    EXPECT_EQ(node->params.typed.ints[1], -1);
    key->soundIndex = 0;
    Move(12, 13);
    EXPECT_TRUE(Audio_IsPlaying(Entry().soundId));
    EXPECT_NEAR(Audio_GetTrackPos(Entry().soundId), 3.0f / 30, 0.03f);
}

// A gain or pitch track that gives no finite number, step after step: the
// emitter keeps what the track gave before, and nothing is said, as the
// game made no call (a line every step would fill the console).
TEST_F(AudioTrackEval, AGainOrPitchThatIsNoFiniteNumberLeavesTheEmittersSilently)
{
    const CEmitter* state = Audio_GetEmitter(emitter);
    const struct {
        const char* track;
        const float CEmitter::*field;
    } cases[] = {{"gain", &CEmitter::gain}, {"pitch", &CEmitter::pitch}};
    float head = 10;
    for (const auto& c : cases) {
        track->AddChildAtFront(Real(c.track, {0.5f}));
        Move(head, head + 1);
        ++head;
        ASSERT_FLOAT_EQ(state->*c.field, 0.5f) << c.track;
        for (const float value : {NAN, INFINITY}) {
            SCOPED_TRACE(std::string(c.track) + " " + std::to_string(value));
            track->firstChild->TakeOutOfList();
            track->AddChildAtFront(Real(c.track, {value}));
            for (int step = 0; step < 3; ++step, ++head)
                Move(head, head + 1);
            EXPECT_TRUE(Audio_IsPlaying(Entry().soundId));
            EXPECT_FLOAT_EQ(state->*c.field, 0.5f);
        }
        track->firstChild->TakeOutOfList();
    }
    EXPECT_EQ(consoles.error.Text().find("audio_emitter"), std::string::npos) << consoles.error.Text();
}

}  // namespace
