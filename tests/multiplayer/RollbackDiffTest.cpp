// The diff of two snapshots of one frame: its banners, the lines of the
// places where the two part, and the rules by which values are compared.
#include <cmath>
#include <limits>
#include <sstream>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "multiplayer/RollbackDiff.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

// Each test saves a snapshot of a live game, changes the game, saves again and reads what the
// comparison prints to the debug console. The base is the first argument throughout, so its value
// stands first in a printed pair.
class RollbackDiffTest : public RollbackStateTest {
protected:
    std::string Diff(const Snapshot& base, const Snapshot& rollback)
    {
        // The console gathers text from everything run so far. Without this clear, output from the
        // game's start, from saving or from an earlier comparison would end up in the result.
        consoles.debug.Clear();
        RollbackDiff_Compare(base.bytes.data(), int32_t(base.bytes.size()), rollback.bytes.data(),
                             int32_t(rollback.bytes.size()));
        return consoles.debug.Text();
    }

    // The lines about the instances: those after the banner, the byte
    // position, the frame and the length, before the closing banner.
    std::string Body(const Snapshot& base, const Snapshot& rollback)
    {
        std::istringstream lines(Diff(base, rollback));
        std::string body;
        for (std::string line; std::getline(lines, line);) {
            // The skipped lines hold byte positions and lengths, which shift with the size of the
            // saved state. Both banners contain the run of equals signs. The other three are
            // matched at the start of a line only, so "Diff in number of instances" and "Diff in
            // paths" stay in the body.
            if (line.find("=====") == std::string::npos && line.rfind("Diff at byte", 0) != 0 &&
                line.rfind("Diff in current frame", 0) != 0 && line.rfind("Diff in state len", 0) != 0)
                body += line + "\n";
        }
        return body;
    }

    // Makes one channel per value, each with a single point. Curve({2, 5}) is therefore two
    // channels of one point, not one channel of two points.
    static CAnimCurve* Curve(std::initializer_list<float> values)
    {
        CAnimCurve* curve = AnimCurveManager_Create();
        std::vector<CAnimCurveChannel*> channels;
        for (float value : values) {
            auto* channel = new CAnimCurveChannel();
            auto* point = new CCurvePoint();
            point->value = value;
            channel->SetPoints(&point, 1);
            channels.push_back(channel);
        }
        curve->SetChannels(channels.data(), int32_t(channels.size()));
        return curve;
    }
};

TEST_F(RollbackDiffTest, IdenticalSnapshotsPrintTheBannersAndTheFullLength)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    SetVariable(Find(100001), "hp", Real(4));
    SetVariable(Find(100002), "name", Str("b"));
    const Snapshot snapshot = Save();
    // With no difference the scan runs to the end, so the position printed equals the snapshot's
    // size, and there is neither a frame line nor a length line.
    EXPECT_EQ(Diff(snapshot, snapshot),
              "============= Diff =============\nDiff at byte position " + std::to_string(snapshot.bytes.size()) +
                  "\n=========== End Diff ===========\n");
}

TEST_F(RollbackDiffTest, FieldsFramesAndLengthsThatDifferArePrinted)
{
    StartWith({Placed(kManaged, 100001, 10, 20)});
    CInstance* i = Find(100001);
    SetVariable(i, "name", Str("short"));
    const Snapshot base = Save();
    Run_SetFrameNumber(3);
    i->x = 12.0f;
    i->alarm[4] = 9;
    // Called for its effect alone: the base has no path state, and asking for it here makes the
    // rollback side report that one exists.
    i->PathState();
    SetVariable(i, "name", Str("longer"));
    const Snapshot rollback = Save();

    const std::string text = Diff(base, rollback);
    EXPECT_NE(text.find("Diff at byte position 0\n"), std::string::npos);
    EXPECT_NE(text.find("Diff in current frame: base: 0 rollback: 3\n"), std::string::npos);
    EXPECT_NE(text.find("Diff in state len: base: " + std::to_string(base.bytes.size()) +
                        " rollback: " + std::to_string(rollback.bytes.size()) + "\n"),
              std::string::npos);
    // The whole text is compared, which also fixes the order: built-in fields, alarms, paths, then
    // variables. The alarm line names no index, just the values -1 and 9.
    EXPECT_EQ(Body(base, rollback),
              "Instance 0 (managed) diff in i_x: 10.000000 12.000000\n"
              "Instance 0 (managed) diff in timer[]: -1 9\n"
              "Diff in paths 0: orig path exists: 0 rollback path exists: 1\n"
              "Instance 0 (managed) diff in varMap.name: short longer\n");
}

TEST_F(RollbackDiffTest, DifferentInstanceCountsAreComparedNoFurther)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    const Snapshot base = Save();
    Remove(100002);
    // This would give an i_x line if the comparison went on past the counts.
    Find(100001)->x = 50.0f;
    EXPECT_EQ(Body(base, Save()), "Diff in number of instances: 2 != 1\n");
}

TEST_F(RollbackDiffTest, RealsAreComparedAtSinglePrecisionAndNaNNeverEqualsItself)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    // This variable is not touched between the two saves. It is reported all the same, because NaN
    // compares unequal even to an identical NaN.
    SetVariable(i, "nan", Real(std::numeric_limits<double>::quiet_NaN()));
    SetVariable(i, "fine", Real(1.0));
    SetVariable(i, "zero", Real(0.0));
    SetVariable(i, "far", Real(1.0));
    const Snapshot base = Save();
    // Differs as a double, but neighbouring floats near 1 are about 1e-7 apart, so both sides
    // round to 1.0. The zeros below differ in their sign bit and still compare equal; "far" shows
    // that a real change is printed.
    SetVariable(i, "fine", Real(1.0 + 1e-12));
    SetVariable(i, "zero", Real(-0.0));
    SetVariable(i, "far", Real(2.0));
    const std::string body = Body(base, Save());
    EXPECT_NE(body.find("Instance 0 (managed) diff in varMap.nan: nan nan\n"), std::string::npos) << body;
    EXPECT_NE(body.find("Instance 0 (managed) diff in varMap.far: 1.000000 2.000000\n"), std::string::npos);
    EXPECT_EQ(body.find("fine"), std::string::npos);
    EXPECT_EQ(body.find("zero"), std::string::npos);
}

TEST_F(RollbackDiffTest, KindsThatDifferPrintOnlyTheKindLine)
{
    StartWith({Placed(kManaged, 100001)});
    SetVariable(Find(100001), "v", Str("text"));
    const Snapshot base = Save();
    SetVariable(Find(100001), "v", Real(1));
    // The numbers are the kinds, 1 for the string and 0 for the real; neither value is printed.
    EXPECT_EQ(Body(base, Save()), "Instance 0 (managed) diff in kind of rvalues of varMap.v: 1 0\n");
}

TEST_F(RollbackDiffTest, AnInstanceValueReachesTheLiveInstanceFromBothSides)
{
    StartWith({Placed(kManaged, 100001), Placed(kManaged, 100002)});
    SetVariable(Find(100001), "friend", Object(Find(100002)));
    SetVariable(Find(100002), "hp", Real(1));
    const Snapshot snapshot = Save();
    // Even one snapshot against itself gives this line. Both sides lead to the same live instance,
    // so once the base side has visited it, the rollback side finds it already seen.
    EXPECT_EQ(Body(snapshot, snapshot),
              "Instance 0 (managed) diff in graph structure: orig instance seen: 0 "
              "rollback instance seens: 1\n");
}

TEST_F(RollbackDiffTest, AStructSharedOnOneSideOnlyPrintsTheGraphLine)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    const Val shared = ArrayOf({Real(1)});
    SetVariable(i, "a", shared);
    SetVariable(i, "b", shared);
    const Snapshot base = Save();
    EXPECT_EQ(Body(base, base), "") << "shared on both sides: compared once";
    // An equal array, but a separate one. The contents give no line; what differs is that the base
    // meets at "b" an array it has seen at "a", while the rollback side meets a new one.
    SetVariable(i, "b", ArrayOf({Real(1)}));
    EXPECT_EQ(Body(base, Save()),
              "Instance 0 (managed) diff in graph structure: orig instance seen: 1 "
              "rollback instance seens: 0\n");
}

TEST_F(RollbackDiffTest, CurvesCompareTheirChannelCountsThenTheirPoints)
{
    StartWith({Placed(kManaged, 100001)});
    CInstance* i = Find(100001);
    SetVariable(i, "c", Object(Curve({2.0f})));
    const Snapshot base = Save();
    SetVariable(i, "c", Object(Curve({2.0f, 5.0f})));
    // One channel against two: the counts are printed and the points are not looked at. The next
    // curve has the same count, so the comparison gets down to the point and prints its path.
    EXPECT_EQ(Body(base, Save()), "Instance 0 (managed) diff in varMap.c: 1 2\n");
    SetVariable(i, "c", Object(Curve({3.0f})));
    EXPECT_EQ(Body(base, Save()), "Instance 0 (managed) diff in varMap.c.channels[0].points[0]: 2.000000 3.000000\n");
}

TEST_F(RollbackDiffTest, VariablesArePairedByTheirPlaceInTheMapNotByTheirIds)
{
    StartWith({});
    const int32_t first = Slot("first");
    int32_t second = first + 1;
    // Looks for an id whose hash agrees with that of the first in its low three bits, so that both
    // want the same place in a map of size 8 and the order of insertion decides which comes first.
    while ((MemberMap::HashOf(second) & 7) != (MemberMap::HashOf(first) & 7))
        ++second;
    RValue cells[4];
    // All four values are equal, so that a printed line can come only from the ids.
    for (RValue& cell : cells)
        RValue_SetReal(&cell, 1.0);
    MemberMap a(8);
    MemberMap b(8);
    a.Insert(first, &cells[0]);
    a.Insert(second, &cells[1]);
    b.Insert(second, &cells[2]);
    b.Insert(first, &cells[3]);
    RollbackDiff diff;
    consoles.debug.Clear();
    // Called directly on the two maps, without snapshots, so there are no banners to strip. Each
    // line takes the variable's name from the id on the base side.
    RollbackDiff_CompareVariables(&diff, 0, "obj", "varMap", &a, &b);
    EXPECT_EQ(consoles.debug.Text(),
              "Instance 0 (obj) diff in variable ids varMap.first: " + std::to_string(first) + " " +
                  std::to_string(second) + "\nInstance 0 (obj) diff in variable ids " + "varMap." +
                  Variable_GetName(-1, second) + ": " + std::to_string(second) + " " + std::to_string(first) + "\n");
}

}  // namespace
