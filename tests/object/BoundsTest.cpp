// Bounding boxes and the property setters that keep them and the motion
// vector in step.
#include <gtest/gtest.h>

#include <memory>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_BoundingBox.h"

namespace {

// The edges are inclusive pixel positions: 0 to 15 is a mask 16 pixels wide. The remaining members
// stay zero and false in every case here.
InstanceMask Mask(float left, float top, float right, float bottom)
{
    return InstanceMask{left, top, right, bottom, 0, 0, false};
}

// There is no vertical scale in a case, since the test passes 1 for all of them.
struct BoxCase {
    const char* rule;
    InstanceMask mask;
    float x, y, xscale, angle;
    bool integerMode;
    InstanceBox expected;
};

TEST(BoundingBox, RoundingScalingAndRotation)
{
    // For x = 10.4 and a 16 pixel mask the right edge is 10.4 + 16 = 26.4. Integer mode rounds the
    // left to 10 and the right to 26, then takes one off for an inclusive 25. With a scale of -1
    // the box runs from 100 - 16 = 84 to 100, its edges swapped so that left stays the smaller.
    const BoxCase cases[] = {
        {"integer mode rounds the left edge and reduces the right",
         Mask(0, 0, 15, 15),
         10.4f,
         0,
         1,
         0,
         true,
         {10, 0, 25, 15}},
        {"otherwise the right edge is exclusive", Mask(0, 0, 15, 15), 10.4f, 0, 1, 0, false, {10.4f, 0, 26.4f, 16}},
        {"a negative scale swaps the edges", Mask(0, 0, 15, 15), 100, 0, -1, 0, false, {84, 0, 100, 16}},
        {"90 degrees turns the box counter-clockwise", Mask(0, 0, 15, 7), 100, 100, 1, 90, false, {100, 84, 108, 100}},
    };
    for (const BoxCase& c : cases) {
        const InstanceBox box = BoundingBox_FromMask(c.mask, c.x, c.y, c.xscale, 1.0f, c.angle, c.integerMode);
        // Compared with a tolerance, as 10.4 has no exact float value and a rotation goes through
        // sine and cosine.
        EXPECT_NEAR(box.left, c.expected.left, 1e-4) << c.rule;
        EXPECT_NEAR(box.top, c.expected.top, 1e-4) << c.rule;
        EXPECT_NEAR(box.right, c.expected.right, 1e-4) << c.rule;
        EXPECT_NEAR(box.bottom, c.expected.bottom, 1e-4) << c.rule;
    }
}

// The stretched box of a nine-slice mask, relative to its origin, is moved
// without rounding; turned, it is rounded as a mask box is, its inclusive
// integer-mode edges first widened by one.
TEST(BoundingBox, ANineSliceBoxIsMovedUnroundedAndTurnedLikeAMask)
{
    // At 90 degrees a local x is subtracted from y and a local y is added to x: {32, 0, 96, 48} at
    // (100, 100) gives x from 100 to 148 and y from 100 - 96 = 4 to 100 - 32 = 68. In integer mode
    // 95 and 47 are first widened to 96 and 48, and the turned box then loses one again: 147 and
    // 67.
    const struct {
        const char* rule;
        InstanceBox local;
        float x, y, angle;
        bool integerMode;
        InstanceBox expected;
    } cases[] = {
        {"moved", {32, 0, 96, 48}, 10.4f, 0, 0, false, {42.4f, 0, 106.4f, 48}},
        {"integer mode leaves it unrounded", {32, 0, 95, 47}, 10.4f, 0, 0, true, {42.4f, 0, 105.4f, 47}},
        {"turned", {32, 0, 96, 48}, 100, 100, 90, false, {100, 4, 148, 68}},
        {"turned in integer mode", {32, 0, 95, 47}, 100, 100, 90, true, {100, 4, 147, 67}},
        {"flipped and turned", {-96, 0, -32, 48}, 100, 100, 90, false, {100, 132, 148, 196}},
    };
    for (const auto& c : cases) {
        const InstanceBox box = BoundingBox_FromNineSlice(c.local, c.x, c.y, c.angle, c.integerMode);
        EXPECT_NEAR(box.left, c.expected.left, 1e-4) << c.rule;
        EXPECT_NEAR(box.top, c.expected.top, 1e-4) << c.rule;
        EXPECT_NEAR(box.right, c.expected.right, 1e-4) << c.rule;
        EXPECT_NEAR(box.bottom, c.expected.bottom, 1e-4) << c.rule;
    }
}

// An instance outside any room and with object index -1, so the setters are tested without a
// running game.
std::unique_ptr<CInstance> Bare(float x, float y)
{
    return std::make_unique<CInstance>(x, y, 100001, -1, false);
}

TEST(BoundingBox, AnInstanceWithoutASpriteIsAPointThatIsNotPrecise)
{
    auto instance = Bare(12.5f, 7.0f);
    // Both flags are raised first, so the last check shows that computing the box clears them.
    instance->instanceFlags |= INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY;
    Compute_BoundingBox(instance.get(), true);
    EXPECT_EQ(instance->bboxLeft, 12.5f);
    EXPECT_EQ(instance->bboxRight, 12.5f);
    EXPECT_EQ(instance->bboxTop, 7.0f);
    EXPECT_EQ(instance->bboxBottom, 7.0f);
    EXPECT_FALSE(instance->instanceFlags & (INSTANCE_FLAG_PRECISE | INSTANCE_FLAG_BBOX_DIRTY));
}

TEST(Setters, MotionStaysInStepAndSnapsToIntegers)
{
    auto instance = Bare(0, 0);
    // Directions are kept within one turn: -90 + 360 = 270.
    instance->SetDirection(-90.0f);
    EXPECT_EQ(instance->direction, 270.0f);
    instance->SetHSpeed(0.0f);
    // y grows downwards, so a negative vertical speed points up, which is 90 degrees.
    instance->SetVSpeed(-4.0f);
    EXPECT_EQ(instance->direction, 90.0f);
    EXPECT_EQ(instance->speed, 4.0f);
    instance->SetSpeed(1.0f);
    // Exactly 0, although the cosine of 90 degrees in floating point is a tiny non-zero number.
    // Without the snapping an instance moving straight up would drift sideways.
    EXPECT_EQ(instance->hspeed, 0.0f);
    EXPECT_EQ(instance->vspeed, -1.0f);
    instance->SetHSpeed(3.0f);
    instance->SetVSpeed(-3.0f);
    EXPECT_EQ(instance->direction, 45.0f);
}

TEST(Setters, OnlyAChangedValueMarksTheBoxAndScalesKeepTheSimpleDrawFlag)
{
    auto instance = Bare(5, 5);
    // Cleared by hand, so that any mark seen afterwards comes from the setters below.
    instance->instanceFlags &= ~INSTANCE_FLAG_BBOX_DIRTY;
    // These three setters get the values the instance already has, and must leave the box as it
    // is.
    instance->SetPosition(5, 5);
    instance->SetImageAngle(0);
    instance->SetMaskIndex(-1);
    EXPECT_FALSE(instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    instance->SetImageXScale(2);
    EXPECT_TRUE(instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    // The flag needs a scale of 1: it is lost at 2 and comes back when the scale does.
    EXPECT_FALSE(instance->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    instance->SetImageXScale(1);
    EXPECT_TRUE(instance->instanceFlags & INSTANCE_FLAG_SIMPLE_DRAW);
    // The last valid alarm is 11. Setting 12 is ignored, and reading outside the range gives -1
    // instead of a neighbouring field.
    instance->SetAlarm(12, 5);
    instance->SetAlarm(11, 5);
    EXPECT_EQ(instance->GetAlarm(11), 5);
    EXPECT_EQ(instance->GetAlarm(12), -1);
    EXPECT_EQ(instance->GetAlarm(-1), -1);
}

TEST(Setters, PathsAndTheRecordSetters)
{
    auto instance = Bare(0, 0);
    // The path state is created by the first setter that needs it, so code that reads it must
    // expect null.
    EXPECT_EQ(instance->pathState, nullptr);
    instance->SetPathPosition(1.5f);
    ASSERT_NE(instance->pathState, nullptr);
    // The position is limited to 1, the end of the path. The timeline fields in the same record
    // start with their own defaults.
    EXPECT_EQ(instance->pathState->pathPosition, 1.0f);
    EXPECT_EQ(instance->pathState->timelineIndex, -1);
    EXPECT_EQ(instance->pathState->timelineSpeed, 1.0f);
    // No path table yet: every path is missing, so path_start ends the path.
    instance->StartPath(3, 2.0f, 1.0f, 0.0f, true, 0);
    EXPECT_EQ(instance->pathState->pathIndex, -1);
}

TEST(Setters, AnObjectOfMinusOneIsStoredAsZeroWithoutARecord)
{
    auto instance = Bare(0, 0);
    // An index of 0 therefore does not prove that the instance belongs to object 0; the null
    // object pointer tells the two apart.
    EXPECT_EQ(instance->objectIndex, 0);
    EXPECT_EQ(instance->object, nullptr);
    EXPECT_EQ(instance->instanceFlags & INSTANCE_FLAG_DRAWN_BY_SEQUENCE, INSTANCE_FLAG_DRAWN_BY_SEQUENCE);
    EXPECT_STREQ(instance->className, "[[Instance]]");
}

}  // namespace
