// Change stamps: a fresh object has not changed since its own stamp, a new
// stamp is newer than every earlier one, a composite asks its children at
// most once per counter value, and a point's change reaches its channel and
// its curve.
#include "tests/sequence/SequenceTestSupport.h"

namespace {

class CountingCurve : public CAnimCurve {
public:
    void RecomputeChangeStamp() override
    {
        ++recomputes;
        CAnimCurve::RecomputeChangeStamp();
    }
    int recomputes = 0;
};

using ChangeStamps = SequenceTest;

TEST_F(ChangeStamps, AFreshObjectIsUnchangedUntilItTakesANewStamp)
{
    const int32_t counter = g_SequenceChangeCounter;
    auto* point = new CCurvePoint();
    EXPECT_EQ(point->changeStamp, counter);
    EXPECT_EQ(point->syncStamp, counter);
    EXPECT_EQ(g_SequenceChangeCounter, counter + 1);
    EXPECT_FALSE(point->HasChangedSince(point->changeStamp));
    EXPECT_EQ(point->MarkChanged(), g_SequenceChangeCounter);
    for (int32_t stamp = 1; stamp <= counter; ++stamp)
        EXPECT_TRUE(point->HasChangedSince(stamp)) << stamp;
    EXPECT_FALSE(point->HasChangedSince(point->changeStamp));
}

TEST_F(ChangeStamps, ACompositeRecomputesOncePerCounterValue)
{
    auto* curve = new CountingCurve();
    curve->HasChangedSince(curve->changeStamp);
    curve->HasChangedSince(curve->changeStamp);
    EXPECT_EQ(curve->recomputes, 1);
    (new CCurvePoint())->MarkChanged();
    curve->HasChangedSince(curve->changeStamp);
    EXPECT_EQ(curve->recomputes, 2);
}

TEST_F(ChangeStamps, APointsValueWriteReachesItsChannelAndCurve)
{
    auto* curve = new CAnimCurve();
    CAnimCurveChannel* channel = NewChannel(ANIMCURVE_LINEAR, 16, {{0, 0}, {1, 10}});
    curve->SetChannels(&channel, 1);
    curve->HasChangedSince(curve->changeStamp);
    const int32_t curveStamp = curve->changeStamp;
    const int32_t channelStamp = channel->changeStamp;
    EXPECT_FALSE(curve->HasChangedSince(curveStamp));

    WriteMember(channel->points[1], "value", Real(20));

    EXPECT_EQ(channel->points[1]->value, 20.0f);
    EXPECT_TRUE(channel->HasChangedSince(channelStamp));
    EXPECT_TRUE(curve->HasChangedSince(curveStamp));
    EXPECT_TRUE(errors->Messages().empty());
}

}  // namespace
