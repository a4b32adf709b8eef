// What ds_priority's trees take beside its entries: the questions at both
// ends of queues of near ties add memory in proportion to the entries, small
// queues and large, and every answer stays the plain scan's.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Files/Support/DS/Support_DSPriority.h"
#include "Files/Support/DS/Support_DSPriorityScan.h"
#include "Platform/MemoryManager.h"
#include "tests/ds/PriorityScanModel.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

int64_t BytesInUse()
{
    return MemoryManager_DumpUsage(nullptr, nullptr, true);
}

// Near ties at both ends: the even entries a staircase going down by 0.6 of
// the precision, the odd ones one going up, so that neither end's answer is
// the least key's alone.
double NearTie(int32_t i)
{
    const double step = 0.6e-8 * double(i / 2);
    return i % 2 ? 2.0 + step : 1.0 - step;
}

// The scan's answer over the priorities: a later entry replaces the
// candidate only when lower (higher) by more than the precision.
int32_t ScanAnswer(const std::vector<double>& priorities, bool highest)
{
    int32_t best = 0;
    for (int32_t i = 1; i < int32_t(priorities.size()); ++i) {
        const double by = highest ? priorities[size_t(i)] - priorities[size_t(best)]
                                  : priorities[size_t(best)] - priorities[size_t(i)];
        if (by > g_DsPrecision)
            best = i;
    }
    return best;
}

// A staircase of three going down (or up) by 0.6 of the precision: the scan
// takes the third, which the least key alone cannot tell.
std::vector<double> Staircase(bool up)
{
    const double step = up ? 0.6e-8 : -0.6e-8;
    return {1.0, 1.0 + step, 1.0 + 2 * step};
}

class PriorityTreeBytes : public DsTest {
protected:
    // A queue of each of the shapes; the bytes they take before and after a
    // question at each end, which answers as the scan.
    void Measure(const std::vector<std::vector<double>>& shapes)
    {
        const int64_t start = BytesInUse();
        std::vector<std::unique_ptr<CDS_Priority>> made;
        for (const std::vector<double>& priorities : shapes) {
            made.push_back(std::make_unique<CDS_Priority>());
            for (size_t i = 0; i < priorities.size(); ++i) {
                const Val value = Real(double(i));
                const Val priority = Real(priorities[i]);
                made.back()->Add(&value.v, &priority.v);
            }
        }
        entries = BytesInUse() - start;
        for (size_t q = 0; q < shapes.size(); ++q) {
            for (const bool highest : {false, true})
                ASSERT_EQ(made[q]->FindExtreme(highest), ScanAnswer(shapes[q], highest)) << q << " " << highest;
        }
        trees = BytesInUse() - start - entries;
    }

    int64_t entries = 0;
    int64_t trees = 0;
};

TEST_F(PriorityTreeBytes, AQueueOfThreeTakesAtMostThreeTimesItsBytesAfterTheQuestions)
{
    std::vector<std::vector<double>> shapes;
    for (int32_t q = 0; q < 1000; ++q)
        shapes.push_back(Staircase(q % 2));
    Measure(shapes);
    EXPECT_LE(entries + trees, 3 * entries) << entries / 1000 << " bytes a queue, " << trees / 1000 << " more";
}

// A queue of texts that held many entries and holds few, whose trees go
// when a number comes and goes: the trees made again take what those of a
// queue that never grew take, not what its arrays had room for.
TEST_F(PriorityTreeBytes, TreesMadeAfterTheQueueShrankAreMadeForWhatItHolds)
{
    CDS_Priority grown, fresh;
    const auto add = [](CDS_Priority* queue, int32_t i) {
        char text[16];
        snprintf(text, sizeof(text), "t%05d", (i * 7919) % 10000);
        const Val value = Real(i);
        const Val priority = Str(text);
        queue->Add(&value.v, &priority.v);
    };
    for (int32_t i = 0; i < 10000; ++i)
        add(&grown, i);
    while (grown.count > 8)
        grown.RemoveAt(grown.FindExtreme(false), nullptr);
    for (int32_t i = 0; i < grown.count; ++i)
        add(&fresh, int32_t(grown.values[i].real));
    const auto treeBytes = [](CDS_Priority* queue) {
        const Val value = Real(-1);
        const Val priority = Real(0.5);
        queue->Add(&value.v, &priority.v);
        queue->RemoveAt(queue->FindValue(&value.v), nullptr);
        const int64_t before = BytesInUse();
        for (const bool highest : {false, true}) {
            int32_t best = 0;
            for (int32_t i = 1; i < queue->count; ++i) {
                const int order = strcmp(queue->priorities[i].str->text, queue->priorities[best].str->text);
                best = (highest ? order > 0 : order < 0) ? i : best;
            }
            EXPECT_EQ(queue->FindExtreme(highest), best) << highest;
        }
        return BytesInUse() - before;
    };
    EXPECT_LE(treeBytes(&grown), treeBytes(&fresh));
}

class PriorityTreeBytesAtScale : public PriorityTreeBytes, public testing::WithParamInterface<int32_t> { };

TEST_P(PriorityTreeBytesAtScale, TheTreesTakeAtMostHalfOfWhatTheEntriesTake)
{
    std::vector<double> priorities(static_cast<size_t>(GetParam()));
    for (size_t i = 0; i < priorities.size(); ++i)
        priorities[i] = NearTie(int32_t(i));
    Measure({priorities});
    EXPECT_LE(trees, entries / 2) << "entries " << entries << ", trees " << trees;
}

INSTANTIATE_TEST_SUITE_P(Counts, PriorityTreeBytesAtScale, testing::Values(100000, 1000000));

// Int64s past 2^53, which compare exactly, with reals and alone, and near
// ties of reals. At 9,000 entries the trees' leaves round up as far beyond
// the arrays as at 10^6 entries.
enum class TreeShape { Int64sWithReals, Int64sAlone, RealNearTies };

Val ShapedPriority(TreeShape shape, int32_t i, int32_t count)
{
    constexpr int64_t kPast2To53 = (int64_t(1) << 53) + 1;
    switch (shape) {
    case TreeShape::Int64sWithReals:
        return i % 2 ? Real(1.0 / (1.0 + i)) : Int64(kPast2To53 + i);
    case TreeShape::Int64sAlone:
        return Int64(kPast2To53 + int64_t(i) * 7919 % count);
    case TreeShape::RealNearTies:
        return Real(NearTie(i));
    }
    return Undefined();
}

class PriorityTreeBytesOfShapes : public PriorityTreeBytes,
                                  public testing::WithParamInterface<std::tuple<TreeShape, int32_t>> { };

TEST_P(PriorityTreeBytesOfShapes, TheTreesTakeAtMostHalfOfWhatTheEntriesTake)
{
    const auto [shape, count] = GetParam();
    priorityscan::Model model;
    for (int32_t i = 0; i < count; ++i) {
        model.values.push_back(Real(i));
        model.priorities.push_back(ShapedPriority(shape, i, count));
    }
    const int64_t start = BytesInUse();
    CDS_Priority queue;
    for (int32_t i = 0; i < count; ++i)
        queue.Add(&model.values[size_t(i)].v, &model.priorities[size_t(i)].v);
    const int64_t filled = BytesInUse() - start;
    for (const bool highest : {false, true})
        EXPECT_EQ(queue.FindExtreme(highest), model.Extreme(highest)) << highest;
    const int64_t added = BytesInUse() - start - filled;
    EXPECT_LE(added, filled / 2) << "entries " << filled << ", trees " << added;
}

std::string TreeShapeName(const testing::TestParamInfo<std::tuple<TreeShape, int32_t>>& info)
{
    static const char* const kShapeNames[] = {"Int64sWithReals", "Int64sAlone", "RealNearTies"};
    return std::string(kShapeNames[int(std::get<0>(info.param))]) + "_" + std::to_string(std::get<1>(info.param));
}

// Near ties at 10^5 and 10^6 are the test above's.
INSTANTIATE_TEST_SUITE_P(Shapes, PriorityTreeBytesOfShapes,
                         testing::Values(std::tuple{TreeShape::Int64sWithReals, 9000},
                                         std::tuple{TreeShape::Int64sWithReals, 100000},
                                         std::tuple{TreeShape::Int64sAlone, 9000},
                                         std::tuple{TreeShape::RealNearTies, 9000}),
                         TreeShapeName);

// A queue hovering at one size, added to, deleted from by value and asked
// again: once the first turn has made the tree for that size, no turn makes
// it again, at any size; with number priorities and with texts.
class PriorityHovering : public DsTest, public testing::WithParamInterface<bool> {
protected:
    Val PriorityOf(size_t i) const
    {
        if (!GetParam())
            return Real(NearTie(int32_t(i)));
        char text[16];
        snprintf(text, sizeof(text), "t%06d", int(5000 - i % 4000));
        return Str(text);
    }

    void Add(double value)
    {
        const Val v = Real(value);
        const Val priority = PriorityOf(model.values.size());
        queue.Add(&v.v, &priority.v);
        model.values.push_back(v);
        model.priorities.push_back(priority);
    }

    // Adds an entry, deletes it by its value again and asks for the lowest.
    int32_t Turn()
    {
        Add(-1);
        const Val v = Real(-1);
        queue.RemoveAt(queue.FindValue(&v.v), nullptr);
        model.Remove(model.Find(v));
        return queue.FindExtreme(false);
    }

    CDS_Priority queue;
    priorityscan::Model model;
};

TEST_P(PriorityHovering, MakesItsTreeOnceAtEachSize)
{
    while (model.values.size() < 960)
        Add(double(model.values.size()));
    for (int32_t size = 960; size < 1100; ++size) {
        Add(double(size));
        ASSERT_EQ(Turn(), model.Extreme(false)) << size;
        const int64_t made = queue.made;
        for (int32_t again = 0; again < 3; ++again)
            ASSERT_EQ(Turn(), model.Extreme(false)) << size;
        EXPECT_EQ(queue.made, made) << "at " << size + 1 << " entries";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PriorityHovering, testing::Bool(),
                         [](const auto& paramInfo) { return paramInfo.param ? "Texts" : "Numbers"; });

// The stamps by which remembered answers are known to hold, near their
// largest value: past it no answer found before holds, and every answer
// after is the scan's.
TEST_F(PriorityTreeBytes, RememberedAnswersHoldAcrossTheStampsWrapping)
{
    constexpr int32_t kEntries = 64;
    std::vector<RValue> values(kEntries), priorities(kEntries);
    std::vector<double> numbers(kEntries);
    int64_t scanned = 0, madeOver = 0;
    const auto set = [&](int32_t i, double priority) {
        RValue_SetReal(&values[size_t(i)], i);
        RValue_SetReal(&priorities[size_t(i)], priority);
        numbers[size_t(i)] = priority;
    };
    for (int32_t i = 0; i < kEntries; ++i)
        set(i, 1.0 - 0.6e-8 * i);
    const PriorityEntries staircase{values.data(), priorities.data(), numbers.data(), kEntries,
                                    kEntries,      &scanned,          &madeOver};
    const PriorityScanMode mode{1e-8, true, false, false};
    PriorityScan scan{};
    ASSERT_TRUE(PriorityScan_Make(&scan, staircase));
    scan.generation = UINT32_MAX - 1;
    for (int32_t turn = 0; turn < 8; ++turn) {
        ASSERT_EQ(PriorityScan_Answer(&scan, staircase, mode), ScanAnswer(numbers, false)) << turn;
        // The last entry falls below the rest or climbs back into the staircase.
        set(kEntries - 1, turn % 2 ? 1.0 - 0.6e-8 * (kEntries - 1) : 0.5);
        PriorityScan_Update(&scan, staircase, kEntries - 1);
    }
    PriorityScan_Drop(&scan);
}

}  // namespace
