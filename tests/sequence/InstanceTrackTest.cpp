// What an instance track does with the instances of its keys: under the
// sequence's control, the active keyframe's shown and placed by the world
// transform, coloured by the node and the element, animated by the node,
// the others hidden.
#include "Files/Sprite/Sprite_Table.h"
#include "tests/sequence/SequenceTestData.h"
#include "tests/sequence/TrackEvalTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;
using namespace seqtest;
using namespace trackeval;

constexpr int32_t kFirst = 100001;
constexpr int32_t kSecond = 100002;

// Two placed instances; the instance track's keyframe from 0 to 10 drives
// the first, the one from 10 to 20 the second.
class InstanceTrackEval : public InstancesTest {
protected:
    // The sprite is in place before Start, and the track joins its sequence before the keyframes
    // are added, because each map entry's path is built from pointers to all four: sequence,
    // track, keyframe and key.
    void SetUp() override
    {
        InstancesTest::SetUp();
        // Its own sequence runs at the owning sequence's speed: image 3 from 0, 1 from 2, 2 from 4.
        startSprites = {SpriteWithFrames("spr_frames", {3, 1, 2}, 30, SEQUENCE_SPEED_PER_SECOND)};
        Start({ObjectNamed("obj")}, {RoomWith({Placed(0, kFirst), Placed(0, kSecond)})});
        sequence = SequenceManager_CreateSequence();
        sequence->length = 60;
        instance = SequenceManager_CreateInstance();
        instance->sequenceIndex = sequence->index;
        track = new CSequenceInstanceTrack();
        sequence->AddTrackAtFront(track);
        for (const auto& [frame, id] : {std::pair{0.0f, kFirst}, std::pair{10.0f, kSecond}}) {
            Keyframe<CInstanceTrackKey>* keyframe = AddKeyframeWithKey(track->GetOwnStore(), {frame, 10});
            // The path ends in the keyframe's own key, so each keyframe leads to its own entry and
            // thereby to its own instance id.
            instance->instanceTracks.Insert(PathOf({sequence, track, keyframe, keyframe->GetFirstKeyData()}),
                                            SequenceInstanceEntry{keyframe->GetFirstKeyData(), -1, id, false});
        }
    }

    void TearDown() override
    {
        // The base fixture goes first and the sprites are freed after it, the reverse of their use
        // by the placed instances.
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }

    // The instance track's parameter tracks, in this order.
    void Drive(std::vector<CSequenceBaseTrack*> parameters)
    {
        // Each child goes in at the front, so walking the list backwards leaves it in the order
        // given: for {a, b, c} the adds are c, b, a. A second call puts its tracks ahead of the
        // earlier ones, which stay in place.
        for (auto parameter = parameters.rbegin(); parameter != parameters.rend(); ++parameter)
            track->AddChildAtFront(*parameter);
    }

    TrackEvalNode* At(float head) { return EvaluateTracks(sequence, instance, element, head, head); }

    CSequence* sequence = nullptr;
    CSequenceInstance* instance = nullptr;
    CSequenceInstanceTrack* track = nullptr;
    CLayerSequenceElement* element = nullptr;
};

TEST_F(InstanceTrackEval, TheActiveKeyShowsItsInstanceAndTheOthersHideTheirs)
{
    CInstance* first = Instance_FindById(kFirst);
    CInstance* second = Instance_FindById(kSecond);
    // The node is kept and read again after the later evaluations, so it must be the same object,
    // updated in place, from one head to the next.
    TrackEvalNode* node = At(5);
    EXPECT_EQ(node->params.typed.ints[0], kFirst);
    EXPECT_TRUE(first->instanceFlags & INSTANCE_FLAG_VISIBLE);
    EXPECT_FALSE(second->instanceFlags & INSTANCE_FLAG_VISIBLE);
    // Being under the sequence's control does not depend on being active: the second instance
    // carries both flags and the owner although it is hidden at 5.
    for (CInstance* driven : {first, second}) {
        EXPECT_EQ(driven->instanceFlags & (INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED),
                  INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED);
        EXPECT_EQ(driven->sequenceInstance, instance);
    }
    At(15);
    EXPECT_EQ(node->params.typed.ints[0], kSecond);
    EXPECT_FALSE(first->instanceFlags & INSTANCE_FLAG_VISIBLE);
    EXPECT_TRUE(second->instanceFlags & INSTANCE_FLAG_VISIBLE);
    // The last keyframe ends at 20 and the sequence runs to 60, so no key is active at 25. The id
    // slot then holds -4 and the instance shown at 15 is hidden again.
    At(25);
    EXPECT_EQ(node->params.typed.ints[0], -4);
    EXPECT_FALSE(second->instanceFlags & INSTANCE_FLAG_VISIBLE);
}

TEST_F(InstanceTrackEval, TheWorldTransformBecomesPositionAngleAndScales)
{
    Drive({Real("position", {40, 50}), Real("rotation", {30}), Real("scale", {2, 3})});
    At(5);
    const CInstance* driven = Instance_FindById(kFirst);
    EXPECT_NEAR(driven->x, 40, 1e-4f);
    EXPECT_NEAR(driven->y, 50, 1e-4f);
    EXPECT_NEAR(driven->imageAngle, 30, 1e-4f);
    EXPECT_NEAR(driven->imageXScale, 2, 1e-5f);
    EXPECT_NEAR(driven->imageYScale, 3, 1e-5f);
    EXPECT_FALSE(driven->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    // At 5 the active key belongs to the first instance, so the second keeps its scale of 1
    // although the track's scale is 2 by 3.
    EXPECT_EQ(Instance_FindById(kSecond)->imageXScale, 1) << "a hidden instance is not placed";
}

TEST_F(InstanceTrackEval, AMirrorTurnsOneScaleByWhetherTheAngleExplainsIt)
{
    struct Case {
        float scalex, scaley;
        float xscale, yscale, angle;
    };
    // The two mirrors are not symmetric: a negative x scale comes back with an angle of -360, a
    // negative y scale with 0.
    const Case cases[] = {{-1, 1, -1, 1, -360}, {1, -1, 1, -1, 0}};
    for (const Case& c : cases) {
        CSequenceRealTrack* scale = Real("scale", {c.scalex, c.scaley});
        Drive({scale, Real("rotation", {0})});
        At(5);
        const CInstance* driven = Instance_FindById(kFirst);
        EXPECT_NEAR(driven->imageXScale, c.xscale, 1e-5f) << c.scalex;
        EXPECT_NEAR(driven->imageYScale, c.yscale, 1e-5f) << c.scalex;
        EXPECT_NEAR(driven->imageAngle, c.angle, 1e-4f) << c.scalex;
        // Drive added two tracks, so taking out the first child twice empties the list and the
        // next case starts without the old scale and rotation.
        track->firstChild->TakeOutOfList();
        track->firstChild->TakeOutOfList();
        // Both cases evaluate at head 5. Resetting the last head to -1 makes the second case's
        // head differ from the one recorded by the first.
        instance->evalRoot->params.lastHead = -1;
    }
}

TEST_F(InstanceTrackEval, BlendAndAlphaTakeTheElementsColourAndAlpha)
{
    CLayerSequenceElement playing;
    playing.blend = 0x00FF00;
    playing.alpha = 0.5f;
    element = &playing;
    // The top byte 0xCC is 204, an alpha of 204 / 255 = 0.8, and the element's 0.5 brings it to
    // 0.4. The element's 0x00FF00 lets just the middle byte 0x66 of the colour through.
    Drive({Colour("blend_multiply", 0xCC336699u)});
    At(5);
    const CInstance* driven = Instance_FindById(kFirst);
    EXPECT_EQ(driven->imageBlend, 0x006600u) << "green alone of the node's colour";
    EXPECT_FLOAT_EQ(driven->imageAlpha, 0.4f);
    EXPECT_FALSE(driven->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    // The element lives on this test's stack, so the fixture must not keep pointing at it.
    element = nullptr;
}

TEST_F(InstanceTrackEval, ImageSpeedAndIndexDriveTheAnimation)
{
    CInstance* driven = Instance_FindById(kFirst);
    driven->SetSpriteIndex(0);
    Drive({Real("image_speed", {1})});
    At(5);
    EXPECT_EQ(driven->imageSpeed, 1);
    EXPECT_EQ(driven->imageIndex, 2) << "5 frames into the own sequence: the key at 4";
    At(9);
    EXPECT_EQ(driven->imageIndex, 3) << "9 frames, looped to 1: the key at 0";

    // The speed track is still a child. At head 6 the sprite's own sequence shows whole image
    // numbers from its keys, so 1.5 can come from the index track alone.
    Drive({Real("image_index", {1.5f})});
    At(6);
    EXPECT_FLOAT_EQ(driven->imageIndex, 1.5f) << "a driven index wins";
}

}  // namespace
