// Skeletal time in frames on the writer's sample skeleton: frame counts and
// frames at the room's speed, poses that advance the animation state by the
// frame step, animations started with and without mixes, durations and the
// frames of event keys.
#include <cmath>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace skeletontest;

// A first-version game (no layer mode) whose room runs at 30 frames a
// second, with one instance counting its other event 58.
class SkeletonTiming : public InstancesTest {
protected:
    // The base fixture is set up first, then the game is started with the one instance. The new
    // record is not attached to that instance: a test that wants the event passes the instance to
    // SkeletonInstance_Pose itself.
    void SetUp() override
    {
        InstancesTest::SetUp();
        const lxdata::ObjectDesc poser = ObjectNamed("poser",
                                                     {On(EVENT_OTHER, 58, [this](CInstance* self, VXObjectBase*) {
                                                         ++animationUpdates;
                                                         if (onUpdate)
                                                             onUpdate(self);
                                                     })});
        Start({poser}, {RoomWith({Placed(0, 100001)})}, 1);
        instance = Instance_FindById(100001);
        record = New(skeleton.sprite);
    }
    // Records are deleted while the skeleton sprite they were made from still exists. The two
    // globals are put back because tests switch to layer mode, which would otherwise change the
    // frame rate seen by the tests that follow.
    void TearDown() override
    {
        for (SkeletonInstance* made : records)
            SkeletonInstance_Delete(made);
        g_GameVersion2 = false;
        g_GameSpeed.fps = 0.0;
        InstancesTest::TearDown();
    }

    // Hands the record to TearDown for deletion. A record that a test deletes itself must not be
    // made here, or it would be deleted twice.
    SkeletonInstance* New(const SkeletonSprite* sprite)
    {
        records.push_back(SkeletonInstance_New(sprite));
        return records.back();
    }

    // Plays the 2-second "idle" on track 0 with the pose already made.
    void PlayIdle()
    {
        SkeletonInstance_SetAnimation(record, "idle", true, nullptr);
        // Starting an animation without a mix marks the record dirty. Clearing the mark lets the
        // next pose be judged by its frame step alone.
        record->dirty = false;
    }

    // Track 0 must hold an animation, since the entry is dereferenced without a check. A new
    // record meets this by playing the first animation.
    float TrackTime() const { return AnimationState_GetCurrent(record->state, 0)->trackTime; }

    // As a member it is built before SetUp and destroyed after TearDown, so it outlives the
    // records that refer to its sprite.
    LoadedSkeleton skeleton;
    TestConsole debug{g_pDebugConsole};
    std::vector<SkeletonInstance*> records;
    SkeletonInstance* record = nullptr;
    CInstance* instance = nullptr;
    int32_t animationUpdates = 0;
    // Empty unless a test sets it; it then runs inside the pose, after the counter has gone up.
    std::function<void(CInstance*)> onUpdate;
};

// Frames are track seconds times the frame rate in force: "idle" lasts 2 seconds, so it has 60
// frames at 30 a second. The first part uses the room speed, the second the speeds of layer mode.
TEST_F(SkeletonTiming, FramesCountTheTrackAtTheRoomSpeed)
{
    PlayIdle();
    EXPECT_EQ(Skeleton_FramesPerSecond(nullptr), 30.0);
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrameCount(record, nullptr, 0), 60.0f);
    EXPECT_EQ(SkeletonInstance_GetFrameCount(record, nullptr, 1), 0.0f) << "an empty track";
    EXPECT_EQ(SkeletonInstance_GetFrameCount(record, nullptr, -1), 0.0f);

    // Frame 75 lies past the 60 frames and wraps to 15, which is 15 / 30 = 0.5 seconds.
    SkeletonInstance_SetFrame(record, 0, 75.0f);
    EXPECT_FLOAT_EQ(TrackTime(), 0.5f);
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrame(record, 0), 15.0f);
    EXPECT_TRUE(record->dirty);
    // -15 + 60 gives frame 45, which is 45 / 30 = 1.5 seconds.
    SkeletonInstance_SetFrame(record, 0, -15.0f);
    EXPECT_FLOAT_EQ(TrackTime(), 1.5f) << "wrapped forward";

    // Layer mode: the game speed, or the playback speed of a sprite that counts frames per second.
    g_GameVersion2 = true;
    g_GameSpeed.fps = 0.5;
    // At a rate below one, setting a frame leaves the track at 1.5 seconds from the step before,
    // and reading the frame gives 0.
    SkeletonInstance_SetFrame(record, 0, 30.0f);
    EXPECT_FLOAT_EQ(TrackTime(), 1.5f) << "below one frame a second nothing moves";
    EXPECT_EQ(SkeletonInstance_GetFrame(record, 0), 0.0f);
    g_GameSpeed.fps = 60.0;
    CSprite perSecond;
    // Speed type 0 uses the sprite's own speed: 2 seconds at 15 a second make 30 frames. With type
    // 1, or with no sprite, the game speed of 60 applies and gives 120.
    perSecond.speed_type = 0;
    perSecond.speed = 15.0f;
    CSprite perFrame;
    perFrame.speed_type = 1;
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrameCount(record, &perSecond, 0), 30.0f);
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrameCount(record, &perFrame, 0), 120.0f);
    EXPECT_FLOAT_EQ(SkeletonInstance_GetFrameCount(record, nullptr, 0), 120.0f);
}

// The track moves by the difference between the new and the old frame, divided by the rate. The
// direction remembers the sign of the last plain step, so that a large difference the other way
// can be read as passing the end or the start; after such a pass it goes back to 0.
TEST_F(SkeletonTiming, PosesAdvanceByTheFrameStepThroughTheEnd)
{
    struct Case {
        const char* name;
        float from;
        int32_t direction;
        float to;
        float seconds;
        int32_t newDirection;
    };
    // With 60 frames at 30 a second, 58 to 2 while going forward is 2 - 58 + 60 = 4 frames or
    // 0.13333 seconds. From 30 to 10 with no direction is a real jump of -20 frames. From 1 to 59
    // while going backward is 58 - 60 = -2 frames. From 59.5 to 0 counts as half a frame forward
    // even without a direction.
    const Case cases[] = {
        {"forward through the end", 58, 1, 2, 0.13333f, 0},
        {"a jump back", 30, 0, 10, -0.66667f, -1},
        {"a step forward", 10, 0, 13, 0.1f, 1},
        {"backward through the start", 1, -1, 59, -0.06667f, 0},
        {"the last frame to the first", 59.5f, 0, 0, 0.01667f, 0},
    };
    for (const Case& c : cases) {
        PlayIdle();
        record->frame = c.from;
        record->direction = c.direction;
        // The step is measured as a difference from the time before the pose, so the absolute
        // track time does not matter.
        const float before = TrackTime();
        SkeletonInstance_Pose(record, c.to, 0, 0, 1, 1, 0, nullptr, nullptr);
        // The tolerance covers the table's seconds, which are rounded to five decimals.
        EXPECT_NEAR(TrackTime() - before, c.seconds, 1e-4) << c.name;
        EXPECT_EQ(record->direction, c.newDirection) << c.name;
        EXPECT_EQ(record->frame, c.to) << c.name;
        EXPECT_FALSE(record->dirty) << c.name;
    }
}

// The scale is split in two: its sign goes to the skeleton as a flip and its size to the root
// bone. A scale of -2 becomes -1 on the skeleton and 2 on the root.
TEST_F(SkeletonTiming, APoseSetsPositionFlipsAndTheRoot)
{
    SkeletonInstance_Pose(record, 0, 100, 50, -2, 3, 30, nullptr, nullptr);
    const Skeleton* posed = record->skeleton;
    const Bone* root = Skeleton_GetRootBone(posed);
    EXPECT_EQ(posed->x, 100.0f);
    EXPECT_EQ(posed->y, 50.0f);
    EXPECT_EQ(posed->scaleX, -1.0f);
    EXPECT_EQ(posed->scaleY, 1.0f);
    EXPECT_EQ(root->scaleX, 2.0f);
    EXPECT_EQ(root->scaleY, 3.0f);
    EXPECT_EQ(root->rotation, -30.0f) << "mirrored in one axis, the angle turns the other way";
    EXPECT_EQ(root->worldX, 100.0f) << "world transforms follow";
}

TEST_F(SkeletonTiming, AnUnchangedPoseRunsOnlyTheInstancesPart)
{
    // The first pose applies frame and position and runs the instance's event once; the poses
    // after it repeat the same values.
    SkeletonInstance_Pose(record, 5, 10, 20, 1, 1, 0, instance, nullptr);
    EXPECT_EQ(animationUpdates, 1);
    Bone* root = Skeleton_GetRootBone(record->skeleton);
    const float trackTime = TrackTime();
    // A planted value that any new computing of the world transforms would overwrite, so it shows
    // whether they were made again.
    root->worldX = 999.0f;
    SkeletonInstance_Pose(record, 5, 10, 20, 1, 1, 0, nullptr, nullptr);
    EXPECT_EQ(root->worldX, 999.0f) << "without instance nothing happens";
    // With an instance the event runs even for an unchanged pose, and the transforms are computed
    // after it so that bone changes made by script code take effect. The track time must not
    // advance a second time.
    SkeletonInstance_Pose(record, 5, 10, 20, 1, 1, 0, instance, nullptr);
    EXPECT_EQ(animationUpdates, 2);
    EXPECT_EQ(root->worldX, 10.0f) << "world transforms made again";
    EXPECT_EQ(TrackTime(), trackTime) << "the state stays";
}

// Script code in the pose's event gives the instance another sprite: the
// record it frees stays until the pose is over.
TEST_F(SkeletonTiming, ARecordDeletedByItsPosesEventOutlivesThePose)
{
    // Made without New, because the event deletes this record and TearDown must not delete it
    // again.
    SkeletonInstance* own = SkeletonInstance_New(skeleton.sprite);
    instance->skeletonInstance = own;
    // The handler runs in the middle of the pose and clears the instance's pointer along with the
    // record.
    onUpdate = [](CInstance* self) {
        SkeletonInstance_Delete(self->skeletonInstance);
        self->skeletonInstance = nullptr;
    };
    SkeletonInstance_Pose(own, 3, 0, 0, 1, 1, 0, instance, nullptr);
    // The record may be gone once the pose returns, so the check goes through the instance and
    // does not touch "own".
    EXPECT_EQ(instance->skeletonInstance, nullptr);
}

// The result of setting an animation tells whether a mix began, not whether the animation was
// found: false is returned for a plain start as well as for an unknown name.
TEST_F(SkeletonTiming, AnimationsStartWithOrWithoutAMix)
{
    EXPECT_STREQ(SkeletonInstance_GetTrackAnimationName(record, 0), "walk") << "a new state plays the first";
    EXPECT_TRUE(SkeletonInstance_IsTrackLooping(record, 0));
    EXPECT_STREQ(record->currentAnimation->name, "walk");

    // Frame 12 and a clear dirty mark are planted to show the difference: a plain start resets the
    // frame and marks the record, while a start with a mix leaves both as they are.
    record->frame = 12;
    record->dirty = false;
    EXPECT_FALSE(SkeletonInstance_SetAnimation(record, "walk", false, nullptr));
    EXPECT_EQ(record->frame, 0.0f);
    EXPECT_TRUE(record->dirty);
    EXPECT_EQ(AnimationState_GetCurrent(record->state, 0)->mixingFrom, nullptr);

    // The mix is set for this pair in this order, from "walk" to "idle", and has to be set before
    // the second animation starts.
    SkeletonInstance_SetMix(record, "walk", "idle", 0.25f);
    record->frame = 12;
    record->dirty = false;
    EXPECT_TRUE(SkeletonInstance_SetAnimation(record, "idle", true, nullptr));
    EXPECT_EQ(record->frame, 12.0f);
    EXPECT_FALSE(record->dirty);
    EXPECT_NE(AnimationState_GetCurrent(record->state, 0)->mixingFrom, nullptr);
    // An unknown name leaves the running animation in place, as the next check shows.
    EXPECT_FALSE(SkeletonInstance_SetAnimation(record, "nothing", true, nullptr));
    EXPECT_STREQ(record->currentAnimation->name, "idle");

    // False again, although "walk" does start on track 1: the track was empty, so there was
    // nothing to mix from.
    EXPECT_FALSE(SkeletonInstance_SetTrackAnimation(record, "walk", 1, false, nullptr));
    EXPECT_STREQ(SkeletonInstance_GetTrackAnimationName(record, 1), "walk");
    EXPECT_FALSE(SkeletonInstance_SetTrackAnimation(record, nullptr, 2, false, nullptr)) << "no first for track 2";
    EXPECT_FALSE(SkeletonInstance_IsTrackFinished(record, 1));
    // 1.2 seconds is the full length of "walk", so a track that does not loop counts as finished
    // when it reaches its end exactly.
    AnimationState_GetCurrent(record->state, 1)->trackTime = 1.2f;
    EXPECT_TRUE(SkeletonInstance_IsTrackFinished(record, 1));
    EXPECT_STREQ(record->currentAnimation->name, "idle") << "only track 0 is recorded";
    SkeletonInstance_ClearTrack(record, 1);
    EXPECT_STREQ(SkeletonInstance_GetTrackAnimationName(record, 1), "");
    // Track 7 was not used in this test; asking about it gives false.
    EXPECT_FALSE(SkeletonInstance_IsTrackLooping(record, 7));
}

TEST_F(SkeletonTiming, ACopyKeepsTheAnimationAndThePose)
{
    PlayIdle();
    SkeletonInstance_Pose(record, 15, 40, 60, 2, 1, 0, nullptr, nullptr);
    // Pushed by hand because the copy is not made through New, and TearDown has to delete it as
    // well.
    records.push_back(SkeletonInstance_NewCopy(record));
    const SkeletonInstance* copy = records.back();
    EXPECT_STREQ(SkeletonInstance_GetTrackAnimationName(copy, 0), "idle");
    EXPECT_EQ(copy->frame, 15.0f);
    EXPECT_FLOAT_EQ(AnimationState_GetCurrent(copy->state, 0)->trackTime, TrackTime());
    // The bones are compared by name in world space, so a copy with the right track time but
    // without the applied pose would fail here.
    for (const char* name : {"root", "body", "arm"}) {
        const Bone* mine = Skeleton_FindBone(record->skeleton, name);
        const Bone* theirs = Skeleton_FindBone(copy->skeleton, name);
        EXPECT_NEAR(theirs->worldX, mine->worldX, 1e-4) << name;
        EXPECT_NEAR(theirs->worldY, mine->worldY, 1e-4) << name;
        EXPECT_NEAR(theirs->rotation, mine->rotation, 1e-4) << name;
    }
}

TEST_F(SkeletonTiming, DurationsAndEventFramesOfNamedAnimations)
{
    // The sample is changed before it is loaded: an animation without timelines is added, which
    // one of the warnings below needs.
    lxdata::SkeletonDesc description = TwoPageSample();
    description.animations[0].events[1].texts = {{"name", "step"}};
    description.animations.push_back({"still", {}, {}, {}, {}});
    LoadedSkeleton loaded(description);
    SkeletonInstance* steps = New(loaded.sprite);
    // Durations stay in seconds whatever the room speed; frame numbers follow it. "walk" lasts 1.2
    // seconds and so has 72 frames at 60 a second.
    Room_Current->speed = 60;
    debug.Clear();
    EXPECT_FLOAT_EQ(SkeletonInstance_GetAnimationDuration(steps, "idle"), 2.0f);
    EXPECT_EQ(SkeletonInstance_GetAnimationFrames(steps, "walk"), 72);

    // Starts at -1 so that the count of 2 must have been written by the call.
    int32_t count = -1;
    float* frames = SkeletonInstance_GetEventFrames(steps, "walk", "step", &count);
    ASSERT_EQ(count, 2);
    // The keys lie at 0.5 and 1.0 seconds, which at 60 frames a second gives 30 and 60.
    EXPECT_FLOAT_EQ(frames[0], 30.0f);
    EXPECT_FLOAT_EQ(frames[1], 60.0f);
    // The array belongs to the caller and goes back through the memory manager that made it, not
    // through delete.
    MemoryManager_Free(frames);
    EXPECT_EQ(debug.Text(), "");

    struct Case {
        const char* animation;
        const char* event;
        const char* warning;
    };
    // The cases fail at successive stages of the lookup, each with its own warning: no such event,
    // no events, no timelines, no such animation.
    const Case cases[] = {
        {"walk", "shout", "WARNING: Could not find event with name \"shout\" in animation \"walk\"\n"},
        {"idle", "step", "WARNING: Could not find any events in animation \"idle\"\n"},
        {"still", "step", "WARNING: Animation \"still\" has no timelines\n"},
        {"nothing", "step", "WARNING: Could not find animation \"nothing\"\n"},
    };
    for (const Case& c : cases) {
        debug.Clear();
        EXPECT_EQ(SkeletonInstance_GetEventFrames(steps, c.animation, c.event, &count), nullptr) << c.animation;
        // The count still holds 2 from the lookup above when the loop begins, so a failing call
        // has to reset it as well as return null.
        EXPECT_EQ(count, 0);
        EXPECT_EQ(debug.Text(), c.warning);
    }
    debug.Clear();
    EXPECT_EQ(SkeletonInstance_GetAnimationDuration(steps, "nothing"), 0.0f);
    EXPECT_EQ(SkeletonInstance_GetAnimationFrames(steps, "nothing"), 0);
    // Both queries look the name up on their own, so the warning appears twice.
    EXPECT_EQ(debug.Text(),
              "WARNING: Could not find animation \"nothing\"\n"
              "WARNING: Could not find animation \"nothing\"\n");
}

}  // namespace
