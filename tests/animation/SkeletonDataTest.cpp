// Skeleton JSON into skeleton data: bones, slots, skins, events and
// animations as data, and the finds by name.
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Skin.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

using SkeletonDataRead = SampleSkeleton;

TEST_F(SkeletonDataRead, BonesComeParentsFirstWithTheirSetupValues)
{
    // The count is asserted before bones[0] is read. The arm is last at index 2 and its parent is
    // found in the same array, so the parent pointer refers to an earlier entry.
    ASSERT_EQ(data->boneCount, 3);
    const BoneData* arm = SkeletonData_FindBone(data, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->index, 2);
    EXPECT_EQ(arm->parent, SkeletonData_FindBone(data, "body"));
    EXPECT_EQ(data->bones[0]->parent, nullptr);
    EXPECT_FLOAT_EQ(arm->length, 12.0f);
    EXPECT_FLOAT_EQ(arm->x, 30.0f);
    EXPECT_FLOAT_EQ(arm->rotation, -90.0f);
    EXPECT_FLOAT_EQ(arm->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(arm->scaleY, 1.0f);
    EXPECT_EQ(SkeletonData_FindBone(data, "tail"), nullptr);
}

TEST_F(SkeletonDataRead, SlotsKeepDrawOrderBlendModesAndTheOptionalDarkColour)
{
    ASSERT_EQ(data->slotCount, 4);
    // The position in slots is the setup draw order, and SkeletonData_FindSlotIndex answers with
    // that same position: hitbox is the fourth name here and gives 3 below.
    const char* order[] = {"clip", "torso", "arm", "hitbox"};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_STREQ(data->slots[i]->name, order[i]);
    const SlotData* arm = SkeletonData_FindSlot(data, "arm");
    EXPECT_EQ(arm->blendMode, SKELETON_BLEND_ADDITIVE);
    EXPECT_EQ(arm->boneData->index, 2);
    EXPECT_STREQ(arm->attachmentName, "arm");
    EXPECT_FALSE(arm->hasDarkColour);
    const SlotData* torso = SkeletonData_FindSlot(data, "torso");
    EXPECT_EQ(torso->blendMode, SKELETON_BLEND_NORMAL);
    ASSERT_TRUE(torso->hasDarkColour);
    EXPECT_FLOAT_EQ(torso->darkColour.r, 0.25f);
    EXPECT_FLOAT_EQ(torso->darkColour.g, 0.5f);
    EXPECT_FLOAT_EQ(torso->darkColour.b, 0.75f);
    EXPECT_FLOAT_EQ(torso->colour.a, 1.0f);
    EXPECT_EQ(SkeletonData_FindSlotIndex(data, "hitbox"), 3);
}

TEST_F(SkeletonDataRead, SkinsEventsAndTheDefaultSkinAreFoundByName)
{
    ASSERT_EQ(data->skinCount, 2);
    // The default skin is an alias of an entry in skins, not a second object, so pointers are
    // compared.
    EXPECT_EQ(data->defaultSkin, data->skins[0]);
    EXPECT_STREQ(data->defaultSkin->name, "default");
    EXPECT_EQ(SkeletonData_FindSkin(data, "armoured"), data->skins[1]);
    ASSERT_EQ(data->eventCount, 2);
    const SkeletonEventData* step = SkeletonData_FindEvent(data, "step");
    EXPECT_EQ(step->intValue, 1);
    EXPECT_FLOAT_EQ(step->floatValue, 0.5f);
    EXPECT_STREQ(step->stringValue, "left");
}

// Scans in order and returns the first match as a pointer into the animation's own array, or null.
// Timelines that belong to no bone or slot, such as draw order and events, are asked for with
// target -1.
const AnimationTimeline* FindTimeline(const Animation* animation, AnimationTimelineType type, int32_t target)
{
    for (int32_t i = 0; i < animation->timelineCount; ++i) {
        if (animation->timelines[i].type == type && animation->timelines[i].target == target)
            return &animation->timelines[i];
    }
    return nullptr;
}

TEST_F(SkeletonDataRead, AnimationsLastUntilTheirLastKeyAndKeepEveryKindOfKey)
{
    ASSERT_EQ(data->animationCount, 2);
    const Animation* walk = SkeletonData_FindAnimation(data, "walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->duration, 1.2f);
    EXPECT_FLOAT_EQ(SkeletonData_FindAnimation(data, "idle")->duration, 2.0f);
    EXPECT_EQ(walk->timelineCount, 8);

    const AnimationTimeline* rotate = FindTimeline(walk, TIMELINE_ROTATE, 1);
    ASSERT_NE(rotate, nullptr);
    ASSERT_EQ(rotate->keyCount, 3);
    // frames is one flat array with each key's time followed by its values. A rotate key takes two
    // floats, so the second key has its time at 2 and its angle at 3.
    EXPECT_FLOAT_EQ(rotate->frames[2], 1.0f) << "second key's time";
    EXPECT_FLOAT_EQ(rotate->frames[3], 45.0f);
    const AnimationTimeline* scale = FindTimeline(walk, TIMELINE_SCALE, 2);
    // A scale key takes three floats (time, x, y), so the second key starts at 3 and its x and y
    // are at 4 and 5.
    EXPECT_FLOAT_EQ(scale->frames[4], 1.5f);
    EXPECT_FLOAT_EQ(scale->frames[5], 1.0f) << "an absent scale is 1";
    const AnimationTimeline* colour = FindTimeline(walk, TIMELINE_COLOUR, 2);
    // A colour key takes five floats: the time, then red, green, blue and alpha. The second key
    // therefore starts at 5.
    const float second[5] = {1.0f, 0.5f, 1.0f, 1.0f, 0.25f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(colour->frames[5 + i], second[i]) << i;
    const AnimationTimeline* attachment = FindTimeline(walk, TIMELINE_ATTACHMENT, 1);
    EXPECT_STREQ(attachment->names[0], "torso");
    EXPECT_EQ(attachment->names[1], nullptr) << "no name: no attachment";

    const AnimationTimeline* order = FindTimeline(walk, TIMELINE_DRAW_ORDER, -1);
    ASSERT_NE(order, nullptr);
    ASSERT_NE(order->drawOrders[0], nullptr);
    // A key holds one entry for each of the four slots. This order is a full reversal, which is
    // its own inverse.
    EXPECT_EQ(std::vector<int32_t>(order->drawOrders[0], order->drawOrders[0] + 4), (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(order->drawOrders[1], nullptr) << "back to the setup order";

    const AnimationTimeline* events = FindTimeline(walk, TIMELINE_EVENT, -1);
    ASSERT_EQ(events->keyCount, 2);
    const SkeletonEvent* step = events->events[0];
    EXPECT_EQ(step->data, SkeletonData_FindEvent(data, "step"));
    EXPECT_FLOAT_EQ(step->time, 0.5f);
    EXPECT_EQ(step->intValue, 1) << "the event's own";
    // The key's integer is filled in from the event data, but its string stays null, so a reader
    // has to fall back to step->data for "left".
    EXPECT_EQ(step->stringValue, nullptr) << "the event data's string stands";
    const SkeletonEvent* shout = events->events[1];
    EXPECT_EQ(shout->intValue, 7);
    EXPECT_STREQ(shout->stringValue, "loud");
}

TEST_F(SkeletonDataRead, KeysTheFormatDoesNotNameAreIgnored)
{
    const std::string text = "{\"version\":\"9\",\"bones\":[{\"name\":\"root\",\"shear\":4}],\"ik\":[{\"x\":1}]}";
    SkeletonData* read = SkeletonJson_ReadData(json, text.data(), int32_t(text.size()));
    ASSERT_NE(read, nullptr) << SkeletonJson_GetError(json);
    EXPECT_EQ(read->boneCount, 1);
    // A document without skins leaves the default skin null, so users of the data must allow for
    // that.
    EXPECT_EQ(read->defaultSkin, nullptr);
    EXPECT_STREQ(SkeletonJson_GetError(json), "");
    // This data was read apart from the fixture's, so the test disposes of it itself.
    SkeletonData_Dispose(read);
}

}  // namespace
}  // namespace animationtest
