// What graphic and sequence tracks do on their nodes: the sprite of the key
// under the head and its origin, nested sequences in their own time base,
// and the image index a sprite-frames track shows.
#include <limits>

#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/sequence/SequenceTestData.h"
#include "tests/sequence/TrackEvalTestSupport.h"

namespace {

using namespace lxdata;
using namespace trackeval;

// A keyed track whose keyframes each hold one key, set up by the caller.
template <typename Track>
Track* KeyedTrack(std::initializer_list<KeyframeDesc> keyframes)
{
    // The keys keep their default contents until the caller fills them in, usually through
    // KeyAtFrame. The track belongs to no list yet, so the caller also has to place it.
    auto* track = new Track();
    for (const KeyframeDesc& keyframe : keyframes)
        AddKeyframeWithKey(track->GetOwnStore(), keyframe);
    return track;
}

// A stretched key runs to the next one and moves evenly between their images: from 0 at frame 0 to
// 5 at frame 10, time 4 gives 5 * 4 / 10 = 2. With no next key, the image advances by one over the
// key's length, so image 2 at time 2 of 4 gives 2.5. A key's end is not part of it, so time 4
// gives -1, and a key of length 0 covers no time.
TEST(SpriteFramesTrack, TheFrameMovesTowardsTheNextKeyOrByOneImageOverTheKey)
{
    struct Case {
        std::vector<std::pair<KeyframeDesc, int32_t>> keys;  // keyframe, image index
        float time;
        float frame;
    };
    const KeyframeDesc stretchedAt0{0, 1, true};
    const KeyframeDesc stretchedAt10{10, 10, true};
    const KeyframeDesc stretchedAt20{20, 10, true};
    const Case cases[] = {
        {{{stretchedAt0, 0}, {{10, 1}, 5}}, 4, 2},
        {{{{0, 4}, 2}}, 2, 2.5f},
        {{{{0, 4}, 2}}, 4, -1},
        {{{{0, 0}, 2}}, 0.5f, -1},
        {{{stretchedAt10, 1}, {stretchedAt20, 3}}, 15, 2},
        {{{stretchedAt10, 1}, {stretchedAt20, 3}}, 25, 3.5f},
        {{{stretchedAt10, 1}, {stretchedAt20, 3}}, 5, -1},
    };
    for (const Case& c : cases) {
        auto* track = new CSequenceSpriteFramesTrack();
        for (const auto& [desc, image] : c.keys)
            AddKeyframeWithKey(track->GetOwnStore(), desc)->GetFirstKeyData()->imageIndex = image;
        EXPECT_FLOAT_EQ(track->GetFrameAtTime(c.time), c.frame) << "time " << c.time;
    }

    // Without a key there is no image to start from, so only a later keyframe could supply one.
    auto* keyless = new CSequenceSpriteFramesTrack();
    keyless->GetOwnStore()->AddKeyframe(0, 4, false, false, nullptr);
    EXPECT_EQ(keyless->GetFrameAtTime(1), -1) << "a keyframe without a key and none after it shows nothing";

    // A keyframe made without a key shows the next keyframe's image, not interpolated.
    auto* gap = new CSequenceSpriteFramesTrack();
    gap->GetOwnStore()->AddKeyframe(0, 4, false, false, nullptr);
    AddKeyframeWithKey(gap->GetOwnStore(), {4, 4})->GetFirstKeyData()->imageIndex = 7;
    EXPECT_EQ(gap->GetFrameAtTime(1), 7);
    EXPECT_EQ(gap->GetFrameAtTime(3.5f), 7);
    EXPECT_FLOAT_EQ(gap->GetFrameAtTime(6), 7.5f) << "the keyed keyframe itself still advances over its length";
    // Only the next keyframe is asked for an image. When that has no key either, the result is -1.
    auto* twoGaps = new CSequenceSpriteFramesTrack();
    twoGaps->GetOwnStore()->AddKeyframe(0, 4, false, false, nullptr);
    twoGaps->GetOwnStore()->AddKeyframe(4, 4, false, false, nullptr);
    EXPECT_EQ(twoGaps->GetFrameAtTime(1), -1) << "the next keyframe has no key either";
}

// With length 10, playing once clamps to 0 and 10. Looping wraps, so 12 becomes 2, -3 becomes 7,
// and 10 itself is already 0. Ping-pong reflects at both ends: 12 becomes 20 - 12 = 8, 23 is 3
// into the next round trip, and -3 becomes 3.
TEST(SpriteSequenceTimeline, LoopModesBringPositionsOntoTheTimeline)
{
    struct Case {
        int32_t loopmode;
        float position;
        float mapped;
    };
    const Case cases[] = {
        {SEQUENCE_PLAY_ONCE, -1, 0}, {SEQUENCE_PLAY_ONCE, 12, 10}, {SEQUENCE_PLAY_ONCE, 5, 5},
        {SEQUENCE_LOOP, 12, 2},      {SEQUENCE_LOOP, -3, 7},       {SEQUENCE_LOOP, 10, 0},
        {SEQUENCE_PING_PONG, 12, 8}, {SEQUENCE_PING_PONG, 23, 3},  {SEQUENCE_PING_PONG, -3, 3},
    };
    CSequence sequence;
    sequence.length = 10;
    for (const Case& c : cases) {
        sequence.loopmode = c.loopmode;
        EXPECT_FLOAT_EQ(Sequence_MapToTimeline(&sequence, c.position), c.mapped)
            << "mode " << c.loopmode << " at " << c.position;
    }
}

// The rate is the sprite's speed over the owner's, both in frames per second. That gives 15 / 30 =
// 0.5; a speed of 2 per game frame is first multiplied by the game's 60, giving 120 / 30 = 4.
TEST(SpriteSequenceTimeline, TheRateConvertsOwningFramesIntoTheSpritesFrames)
{
    // The game speed is global, so it is saved here and put back at the end for the tests that
    // follow.
    const double savedFps = GameSpeed_GetFPS();
    GameSpeed_SetFPS(60);
    CSequence own;
    CSequence owner;
    owner.playbackSpeed = 30;
    own.playbackSpeed = 15;
    EXPECT_EQ(Sequence_SpriteRate(&own, &owner), 0.5) << "both per second";
    own.playbackSpeedType = SEQUENCE_SPEED_PER_FRAME;
    own.playbackSpeed = 2;
    EXPECT_EQ(Sequence_SpriteRate(&own, &owner), 4.0) << "per game frame at 60 frames a second";
    GameSpeed_SetFPS(savedFps);
}

class GraphicTrackEval : public TrackEval {
protected:
    // The sprites get the indices the tests use: spr_origin is 0 and spr_frames is 1. The sequence
    // and the instance made by the base fixture are replaced by new ones after the game data has
    // loaded, and the tests work on those.
    void SetUp() override
    {
        TrackEval::SetUp();
        SpriteDesc origin;
        origin.name = "spr_origin";
        origin.xorigin = 3;
        origin.yorigin = 4;
        origin.frames = {""};
        // Its own sequence runs one frame a game frame; messages at 1.5 and 7.5.
        SpriteDesc frames = SpriteWithFrames("spr_frames", {0, 1, 2}, 1, SEQUENCE_SPEED_PER_FRAME);
        frames.sequence->messages = {KeyAt(1.5f, {{1, SequenceWord::Text("early")}}, 0.0f),
                                     KeyAt(7.5f, {{1, SequenceWord::Text("late")}}, 0.0f)};
        GameDataFile file = GameWith();
        file.Add("SPRT", BuildSprites({origin, frames}));
        file.AddStringTable();
        Load(file.Build());
        sequence = SequenceManager_CreateSequence();
        sequence->length = 60;
        instance = SequenceManager_CreateInstance();
        instance->sequenceIndex = sequence->index;
    }

    void TearDown() override
    {
        Sprite_FreeAll();
        TrackEval::TearDown();
    }
};

TEST_F(GraphicTrackEval, TheKeyUnderTheHeadGivesTheSpriteAndItsOriginOnce)
{
    // The keys cover frames 0 to 10 and 10 to 20. The first names sprite 99, which is not in the
    // table, and the second names sprite 0 with origin 3, 4.
    auto* graphic = KeyedTrack<CSequenceGraphicTrack>({{0, 10}, {10, 10}});
    KeyAtFrame(graphic->GetOwnStore(), 0)->spriteIndex = 99;
    KeyAtFrame(graphic->GetOwnStore(), 10)->spriteIndex = 0;
    Tracks({graphic});

    // The node is made on the first evaluation and used again by the later ones, so this pointer
    // shows the result of each call below.
    TrackEvalNode* node = Evaluate(5);
    EXPECT_EQ(node->params.typed.ints[0], -1) << "no such sprite";
    EXPECT_EQ(node->params.xorigin, 0);
    Evaluate(15);
    EXPECT_EQ(node->params.typed.ints[0], 0);
    EXPECT_EQ(node->params.xorigin, 3);
    EXPECT_EQ(node->params.yorigin, 4);
    Evaluate(15);
    EXPECT_EQ(node->params.xorigin, 3) << "a head standing still adds the origin no further";

    node->params.xorigin = 7;
    // The flag is what marks the value as a script's. Without it, the next evaluation would set
    // the origin from the sprite again.
    node->params.overrideFlags |= TRACK_OVERRIDE_XORIGIN;
    Evaluate(15);
    EXPECT_EQ(node->params.xorigin, 7) << "a script's origin stays";
    // The last key ends at frame 20. With no sprite to show, the origin goes back to 0, even
    // though the override flag was set before.
    Evaluate(30);
    EXPECT_EQ(node->params.typed.ints[0], -1) << "past the last key";
    EXPECT_EQ(node->params.xorigin, 0);
}

TEST_F(GraphicTrackEval, ASpriteWithItsOwnSequenceQueuesItsMessagesAtTheMappedPositions)
{
    const double savedFps = GameSpeed_GetFPS();
    GameSpeed_SetFPS(60);
    // The owner runs 30 frames a second, so the sprite's sequence moves two
    // frames for each of the owner's, from the key's start at 10.
    auto* graphic = KeyedTrack<CSequenceGraphicTrack>({{10, 20}});
    KeyAtFrame(graphic->GetOwnStore(), 10)->spriteIndex = 1;
    Tracks({graphic});
    // The queued records carry the id of the playing element as their payload, so an element with
    // a known id is needed here.
    CLayerSequenceElement playing;
    playing.id = 42;
    element = &playing;
    struct Case {
        float lastHead, head;
        std::vector<float> queued;
    };
    // Head positions turn into sprite positions by (head - 10) * 2. Moving from 10 to 11 is 0 to 2
    // and passes the message at 1.5, while 11 to 13 is 2 to 6 and passes none. From 5 to 10.5
    // starts at the key and covers only 0 to 1.
    const Case cases[] = {
        {10, 11, {1.5f}},
        {5, 10.5f, {}},  // from before the key: from its start
        {13, 15, {7.5f, 1.5f}},  // 6 to 10, over the loop's end
        {11, 13, {}},
    };
    for (const Case& c : cases) {
        Move(c.lastHead, c.head);
        std::vector<float> queued;
        for (int32_t i = 0; i < g_SequenceSpriteQueue.count; ++i) {
            queued.push_back(g_SequenceSpriteQueue.records[i].keyframe->frame);
            EXPECT_EQ(g_SequenceSpriteQueue.records[i].payload, 42);
        }
        EXPECT_EQ(queued, c.queued) << c.lastHead << " to " << c.head;
        // Messages stay in the queue until they are cleared, so without this each case would also
        // see those of the cases before it.
        Sequence_ClearSpriteMessages();
    }

    graphic->AddChildAtFront(Real("image_index", {1}));
    // This is the move that queued the message at 1.5 in the first case, so an empty queue can
    // only come from the new child track.
    Move(10, 11);
    EXPECT_EQ(g_SequenceSpriteQueue.count, 0) << "a driven image index stops the sprite's sequence";
    // The fixture must not keep a pointer to the local element once the test has ended.
    element = nullptr;
    GameSpeed_SetFPS(savedFps);
}

// An owning sequence per second at 60 frames, of length 200, whose track
// nests the other sequence at 100 for 90 frames.
class SequenceTrackEval : public TrackEval {
protected:
    // The owner runs at 60 frames a second and the nested sequence at 30, so the nested head moves
    // half a frame for each of the owner's.
    void SetUp() override
    {
        TrackEval::SetUp();
        sequence->length = 200;
        sequence->playbackSpeed = 60;
        sequence->playbackSpeedType = SEQUENCE_SPEED_PER_SECOND;
        nested = SequenceManager_CreateSequence();
        nested->length = 30;
        nested->loopmode = SEQUENCE_LOOP;
        nested->playbackSpeed = 30;
        nested->xorigin = 5;
        nested->yorigin = 6;
        // The nested graphic track's node records the head it was evaluated at.
        nested->AddTrackAtFront(Graphic());
    }

    // The key names the nested sequence by its index, not by a pointer. The track goes to the
    // front of the owner's list, before tracks added earlier.
    CSequenceSequenceTrack* Nesting(CSequence* owner, CSequence* inner, KeyframeDesc keyframe)
    {
        auto* track = KeyedTrack<CSequenceSequenceTrack>({keyframe});
        KeyAtFrame(track->GetOwnStore(), keyframe.frame)->sequenceIndex = inner->index;
        owner->AddTrackAtFront(track);
        return track;
    }

    CSequence* nested = nullptr;
};

// The key covers frames 100 to 190. Head 130 gives (130 - 100) / 2 = 15, and head 160 gives 30,
// which is the nested length and so wraps to 0. At 190 the key has just ended.
TEST_F(SequenceTrackEval, TheNestedHeadIsTheTimeInTheKeyInTheNestedTimeBaseWrapped)
{
    Nesting(sequence, nested, {100, 90});
    TrackEvalNode* node = Move(129, 130);
    EXPECT_EQ(node->params.typed.nested.sequence, nested);
    EXPECT_EQ(node->params.typed.nested.index, nested->index);
    EXPECT_EQ(node->params.xorigin, 5) << "the nested origin, before the transform";
    EXPECT_EQ(node->params.yorigin, 6);
    ASSERT_NE(node->firstChild, nullptr);
    EXPECT_EQ(node->firstChild->params.lastHead, 15) << "30 frames in at half speed";
    EXPECT_EQ(node->firstChild->parent, node);

    Move(159, 160);
    EXPECT_EQ(node->firstChild->params.lastHead, 0) << "60 frames in at half speed, looped";
    Move(189, 190);
    EXPECT_EQ(node->params.typed.nested.sequence, nullptr) << "past the key";
}

TEST_F(SequenceTrackEval, ASequenceThatNestsItselfIsEnteredOnce)
{
    Nesting(sequence, nested, {0, 200});
    // Added at the front, this track comes before the graphic track from SetUp, so it is the first
    // child of the outer node and the one looked at below.
    Nesting(nested, sequence, {0, 30});
    TrackEvalNode* node = Move(9, 10);
    ASSERT_NE(node->firstChild, nullptr);
    TrackEvalNode* inner = node->firstChild;
    EXPECT_EQ(inner->track->type, SEQUENCE_TRACK_SEQUENCE);
    EXPECT_EQ(inner->params.typed.nested.sequence, nullptr) << "the owning sequence is not entered again";
    // The inner track still gets a node of its own, but evaluation goes no deeper, so the node has
    // neither a nested sequence nor children.
    EXPECT_EQ(inner->firstChild, nullptr);
}

}  // namespace
