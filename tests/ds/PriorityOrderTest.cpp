// ds_priority under many adds and deletes: every answer and the order of the
// stored entries match a plain scan of the entries (lowest or highest
// priority, the earliest entry on ties, the last entry moved into a freed
// place), with ties, priorities within the precision, NaN and strings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/DS/Support_DSPriority.h"
#include "tests/ds/PriorityScanModel.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

using priorityscan::Model;

class PriorityOrderTest : public priorityscan::QueueFixture {
protected:
    // Adds the entry to the queue and to the model.
    void Add(Model* model, const Val& value, const Val& priority) const
    {
        Call("ds_priority_add", {queue, value, priority});
        model->values.push_back(value);
        model->priorities.push_back(priority);
    }

    // Takes one entry from an end: the model's, which then leaves the model.
    void Take(Model* model, bool highest) const
    {
        const int32_t expected = model->Extreme(highest);
        ASSERT_EQ(Number(Call(highest ? "ds_priority_delete_max" : "ds_priority_delete_min", {queue})),
                  model->values[size_t(expected)].v.real)
            << "at " << model->values.size();
        model->Remove(expected);
    }

    // The stored values, slot by slot, as the model holds them.
    void ExpectSlots(const Model& model, int step) const
    {
        const CDS_Priority* core = Core();
        ASSERT_EQ(core->count, int32_t(model.values.size())) << step;
        for (int32_t i = 0; i < core->count; ++i)
            ASSERT_EQ(core->values[i].real, model.values[size_t(i)].v.real) << step << " slot " << i;
    }

    // A random run of every operation; priority gives the priority of an add.
    // With mixed, the run also changes the precision, finds priorities, and
    // replaces the queue by its copy or by its text read back.
    template <typename MakePriority>
    void Run(uint32_t seed, int steps, MakePriority priority, bool mixed = false)
    {
        std::mt19937 random(seed);
        Model model;
        double nextValue = 0;
        for (int step = 0; step < steps; ++step) {
            const uint32_t roll = random() % 100;
            const bool highest = random() % 2;
            if (roll < 45 || model.values.empty()) {
                const Val value = Real(nextValue++);
                Add(&model, value, priority(random));
            } else if (roll < 75) {
                ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << seed << " step " << step;
            } else if (roll < 85) {
                const int32_t expected = model.Extreme(highest);
                const Val got = Call(highest ? "ds_priority_find_max" : "ds_priority_find_min", {queue});
                ASSERT_EQ(Number(got), model.values[size_t(expected)].v.real) << seed << " step " << step;
            } else if (mixed && roll < 88) {
                Mix(random, model, step);
            } else if (roll < 92) {
                const Val value = model.values[random() % model.values.size()];
                Call("ds_priority_delete_value", {queue, value});
                model.Remove(model.Find(value));
            } else {
                const Val value = model.values[random() % model.values.size()];
                const Val p = priority(random);
                Call("ds_priority_change_priority", {queue, value, p});
                model.priorities[size_t(model.Find(value))] = p;
            }
            if (step % 50 == 0)
                ExpectSlots(model, step);
        }
        ExpectSlots(model, steps);
        // Emptied from the lowest: the model's order to the end.
        while (!model.values.empty())
            ASSERT_NO_FATAL_FAILURE(Take(&model, false));
        EXPECT_EQ(Number(Call("ds_priority_size", {queue})), 0);
        EXPECT_TRUE(errors.Messages().empty());
    }

    void Mix(std::mt19937& random, const Model& model, int step)
    {
        const double precisions[] = {1e-08, 0, 0.5e-8, 2e-8, 0.7, NAN, INFINITY};
        switch (random() % 4) {
        case 0:
            Call("ds_set_precision", {Real(precisions[random() % 7])});
            break;
        case 1: {
            const Val value = model.values[random() % model.values.size()];
            const Val got = Call("ds_priority_find_priority", {queue, value});
            const Val& expected = model.priorities[size_t(model.Find(value))];
            ASSERT_EQ(RValue_Kind(&got.v), RValue_Kind(&expected.v)) << step;
            if (RValue_Kind(&got.v) == VALUE_REAL) {
                ASSERT_TRUE(got.v.real == expected.v.real || std::isnan(expected.v.real)) << step;
            }
            break;
        }
        case 2: {
            const Val copy = Real(Number(Call("ds_priority_create")));
            Call("ds_priority_copy", {copy, queue});
            Call("ds_priority_clear", {queue});
            Call("ds_priority_copy", {queue, copy});
            Call("ds_priority_destroy", {copy});
            break;
        }
        default:
            Call("ds_priority_read", {queue, Call("ds_priority_write", {queue})});
            break;
        }
    }
};

// 10^4 steps of every operation, the precision changing between them
// (0, NaN and infinity among its values), with real, infinite, NaN and string
// priorities, and copies and text round trips of the queue.
TEST_F(PriorityOrderTest, EveryOperationAndPrecisionAnswersAsTheScan)
{
    Run(
        7, 10000,
        [](std::mt19937& random) {
            const uint32_t roll = random() % 60;
            if (roll == 0)
                return Real(NAN);
            if (roll == 1)
                return Str(std::to_string(random() % 5).c_str());
            if (roll == 2)
                return Real(random() % 2 ? INFINITY : -INFINITY);
            return Real(double(random() % 5) + double(random() % 4) * 0.6e-8 + double(random() % 3) * 0.4);
        },
        true);
}

TEST_F(PriorityOrderTest, ManyEqualPrioritiesGoToTheEarliestEntry)
{
    Run(1, 6000, [](std::mt19937& random) { return Real(double(random() % 8)); });
}

TEST_F(PriorityOrderTest, PrioritiesWithinThePrecisionAreTies)
{
    Run(2, 6000, [](std::mt19937& random) { return Real(double(random() % 16) + double(random() % 5) * 1e-10); });
}

// Steps of 0.6 x the precision: neighbours are ties, the next but one is not,
// so which entry the scan keeps depends on the order it meets them in.
TEST_F(PriorityOrderTest, ChainsOfNearTiesAnswerAsTheScan)
{
    Run(6, 6000, [](std::mt19937& random) { return Real(double(random() % 3) + double(random() % 5) * 0.6e-8); });
}

// The scan meets 1, 1 - 0.6e-8, 1 - 1.2e-8: only the last is lower than the first.
TEST_F(PriorityOrderTest, TheScanKeepsItsCandidateThroughANearTie)
{
    const double priorities[] = {1.0, 1.0 - 0.6e-8, 1.0 - 1.2e-8, 2.0, 2.0 + 0.6e-8, 2.0 + 1.2e-8};
    for (int32_t i = 0; i < 6; ++i)
        Call("ds_priority_add", {queue, Real(i), Real(priorities[i])});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 2);
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 5);
    Call("ds_priority_change_priority", {queue, Real(1), Real(1.0 - 1.8e-8)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 1);
    Call("ds_priority_change_priority", {queue, Real(0), Real(1.0 - 1.5e-8)});
    // 0 is now a tie of both 1 and 2: the scan keeps it.
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 0);
}

TEST_F(PriorityOrderTest, InfinitiesAreTheirOwnTies)
{
    Run(3, 3000, [](std::mt19937& random) {
        const double choices[] = {-INFINITY, -1, 0, 1, INFINITY};
        return Real(choices[random() % 5]);
    });
}

// NaN and string priorities come and go: the answers stay the scan's while
// they are held and after the last of them leaves.
TEST_F(PriorityOrderTest, NaNAndStringPrioritiesAnswerAsTheScan)
{
    Run(4, 4000, [](std::mt19937& random) {
        const uint32_t roll = random() % 40;
        if (roll == 0)
            return Real(NAN);
        if (roll == 1)
            return Str(std::to_string(random() % 9).c_str());
        return Real(double(random() % 9));
    });
}

// A change of the ds precision between calls reorders what counts as a tie.
TEST_F(PriorityOrderTest, APrecisionChangeRetiesThePriorities)
{
    const double priorities[] = {1.004, 1.0, 1.002, 0.5, 2.0};
    for (int32_t i = 0; i < 5; ++i)
        Call("ds_priority_add", {queue, Real(i), Real(priorities[i])});
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 4);
    Call("ds_priority_delete_max", {queue});
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 0);
    Call("ds_set_precision", {Real(0.01)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 3);
    Call("ds_priority_delete_min", {queue});
    // 1.004, 1.0 and 1.002 are now ties: the earliest entry wins both ways.
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 0);
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 0);
    // A NaN precision makes no two different numbers equal.
    Call("ds_set_precision", {Real(NAN)});
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 0);
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 1);
    Call("ds_set_precision", {Real(0)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 1);
    EXPECT_EQ(Number(Call("ds_priority_delete_max", {queue})), 0);
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 2);
}

// Costs as a path search makes them: a + b sqrt(2), summed step by step in a
// random order or multiplied, so that equal costs differ in their last bits.
double PathCost(std::mt19937& random)
{
    const int32_t straight = int32_t(random() % 40);
    const int32_t diagonal = int32_t(random() % 40);
    if (random() % 2)
        return straight + diagonal * std::sqrt(2.0);
    double sum = 0;
    for (int32_t s = straight, d = diagonal; s + d > 0;) {
        const bool takeStraight = d == 0 || (s > 0 && random() % 2);
        sum += takeStraight ? 1.0 : std::sqrt(2.0);
        s -= int32_t(takeStraight);
        d -= int32_t(!takeStraight);
    }
    return sum;
}

// 10^4 path costs and their near ties drained from either end as the scan
// drains them, with no question left to the scan; so do priorities a ulp
// apart, sums of tenths, and numbers of every kind, int32, int64 and bool
// ordering as their reals.
TEST_F(PriorityOrderTest, PathCostsDrainAsTheScanWithoutScanning)
{
    struct Case {
        const char* name;
        int32_t count;
        Val (*make)(std::mt19937&);
    } cases[] = {
        {"path costs", 10000, [](std::mt19937& random) { return Real(PathCost(random)); }},
        {"a ulp apart", 3000,
         [](std::mt19937& random) { return Real(std::nextafter(1.0 + random() % 3, 9.0 * (random() % 2))); }},
        {"tenths summed", 3000,
         [](std::mt19937& random) {
             double sum = 0;
             for (uint32_t n = random() % 30; n > 0; --n)
                 sum += 0.1;
             return Real(sum);
         }},
        {"numbers of every kind", 3000,
         [](std::mt19937& random) {
             const int32_t n = int32_t(random() % 7) - 3;
             switch (random() % 4) {
             case 0:
                 return Int32(n);
             case 1:
                 return Int64(int64_t(n) * 1000000007);
             case 2:
                 return Bool(n > 0);
             default:
                 return Real(n + (random() % 3) * 0.4e-8);
             }
         }},
    };
    for (const Case& c : cases) {
        std::mt19937 random(9);
        Model model;
        for (int32_t i = 0; i < c.count; ++i)
            Add(&model, Real(i), c.make(random));
        for (int32_t step = 0; !model.values.empty(); ++step)
            ASSERT_NO_FATAL_FAILURE(Take(&model, step % 3 == 2)) << c.name << " step " << step;
        EXPECT_EQ(Core()->scans, 0) << c.name;
    }
}

// NaN priorities among numbers and infinities, first entries of NaN included,
// at precisions under which a NaN ties every number (0, NaN, infinity) and
// under which it beats every number both ways (the others): every answer is
// the scan's and none is left to the scan, in copies and read texts too; so
// is a drain of 4,000 entries holding one NaN, first or in the middle.
TEST_F(PriorityOrderTest, NaNPrioritiesAnswerAsTheScanWithoutScanning)
{
    const auto priority = [](std::mt19937& random) {
        const uint32_t roll = random() % 24;
        if (roll < 2)
            return Real(NAN);
        if (roll == 2)
            return Real(random() % 2 ? INFINITY : -INFINITY);
        return Real(double(random() % 20) * 0.5 + double(random() % 3) * 0.6e-8);
    };
    uint32_t seed = 20;
    for (const double precision : {1e-8, 0.0, double(NAN), double(INFINITY), 0.5}) {
        Call("ds_set_precision", {Real(precision)});
        Run(seed++, 3000, priority);
        EXPECT_EQ(Core()->scans, 0) << precision;
    }
    Call("ds_set_precision", {Real(1e-8)});
    Run(seed++, 3000, priority, true);
    EXPECT_EQ(Core()->scans, 0);

    for (const double precision : {1e-8, 0.0}) {
        Call("ds_set_precision", {Real(precision)});
        for (const int32_t at : {0, 2000}) {
            for (const bool highest : {false, true}) {
                Model model;
                std::mt19937 random(uint32_t(at + highest));
                for (int32_t i = 0; i < 4000; ++i)
                    Add(&model, Real(i), i == at ? Real(NAN) : Real(PathCost(random)));
                while (!model.values.empty())
                    ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << precision << " " << at << " " << highest;
            }
        }
    }
    EXPECT_EQ(Core()->scans, 0);
}

// Undefined compares with no number: an entry of it is passed over, and a
// first one is kept. Among NaNs, numbers of every kind, -0 and infinities,
// with copies, texts and precision changes between the calls, every answer is
// the scan's, NaN against an int32 included, and none is left to the scan
// but where int64s, which compare exactly, meet other numbers at a precision
// of 1 or more.
TEST_F(PriorityOrderTest, UndefinedAmongNumbersOfEveryKindAnswersAsTheScanWithoutScanning)
{
    const auto priority = [](std::mt19937& random) {
        switch (random() % 16) {
        case 0:
            return Undefined();
        case 1:
            return Real(NAN);
        case 2:
            return Real(random() % 2 ? INFINITY : -INFINITY);
        case 3:
            return Real(-0.0);
        case 4:
            return Int32(int32_t(random() % 5) - 2);
        case 5:
            return Int64(int64_t(random() % 5) - 2);
        case 6:
            return Bool(random() % 2);
        default:
            return Real(double(int32_t(random() % 5) - 2) + double(random() % 3) * 0.6e-8);
        }
    };
    for (uint32_t seed = 30; seed < 36; ++seed) {
        Call("ds_set_precision", {Real(1e-8)});
        Run(seed, 3000, priority, true);
    }
    Call("ds_set_precision", {Real(1e-8)});
    const int64_t scans = Core()->scans;
    Call("ds_priority_add", {queue, Real(0), Undefined()});
    for (int32_t i = 1; i < 100; ++i)
        Call("ds_priority_add", {queue, Real(i), Real(i % 7)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 0);
    EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), 0);
    EXPECT_EQ(Core()->scans, scans);
    // Without int64s among them no precision leaves them to the scan.
    Call("ds_priority_clear", {queue});
    for (uint32_t seed = 36; seed < 39; ++seed) {
        Call("ds_set_precision", {Real(1e-8)});
        Run(
            seed, 3000,
            [&priority](std::mt19937& random) {
                Val p = priority(random);
                return RValue_Kind(&p.v) == VALUE_INT64 ? Real(double(p.v.v64)) : p;
            },
            true);
    }
    EXPECT_EQ(Core()->scans, scans);
}

// Texts compare by their bytes: while every priority is one, the answers are
// the scan's (empty texts and bytes past 0x7F among them) through copies,
// read texts and precision changes, and none is left to the scan.
TEST_F(PriorityOrderTest, TextPrioritiesAnswerAsTheScanWithoutScanning)
{
    const char* const texts[] = {"", "a", "ab", "b", "B", "\xC3\xA9", "\xC3\xA9t\xC3\xA9", "10", "9", "a b"};
    Run(
        50, 6000, [&texts](std::mt19937& random) { return Str(texts[random() % 10]); }, true);
    Run(
        51, 6000, [](std::mt19937& random) { return Str(("p" + std::to_string(random() % 3000)).c_str()); }, true);
    EXPECT_EQ(Core()->scans, 0);
}

// Int64 priorities compare exactly with each other and with int32s and
// bools, and as reals with reals: ids and times past 2^53 that reals would
// tie, near ties, NaN, undefined and texts among them, through copies, read
// texts and precision changes. Int64s alone (with undefined) are never left
// to the scan.
TEST_F(PriorityOrderTest, Int64PrioritiesCompareExactly)
{
    constexpr int64_t kTwoTo53 = int64_t(1) << 53;
    constexpr int64_t kTwoTo62 = int64_t(1) << 62;
    const auto wide = [](std::mt19937& random) {
        switch (random() % 6) {
        case 0:
            return Int64(kTwoTo53 + int64_t(random() % 5));
        case 1:
            return Int64(kTwoTo62 + int64_t(random() % 400) * 100);
        case 2:
            return Int64(-kTwoTo62 - int64_t(random() % 5));
        case 3:
            return Int64(INT64_MAX - int64_t(random() % 3));
        default:
            return Int64(int64_t(random() % 7) - 3);
        }
    };
    Run(60, 4000, wide);
    Run(61, 4000, [&wide](std::mt19937& random) { return random() % 10 == 0 ? Undefined() : wide(random); });
    EXPECT_EQ(Core()->scans, 0);
    Run(
        62, 4000,
        [&wide](std::mt19937& random) {
            switch (random() % 12) {
            case 0:
                return Real(double(kTwoTo53));
            case 1:
                return Real(NAN);
            case 2:
                return Undefined();
            case 3:
                return Int32(int32_t(random() % 7) - 3);
            case 4:
                return Bool(random() % 2);
            case 5:
                return Real(double(int32_t(random() % 7) - 3) + 0.6e-8);
            default:
                return wide(random);
            }
        },
        true);
    Run(
        63, 3000, [&wide](std::mt19937& random) { return random() % 8 == 0 ? Str("t") : wide(random); }, true);

    // 64-bit ids and nanosecond times 100 ns apart.
    Call("ds_set_precision", {Real(1e-8)});
    Call("ds_priority_add", {queue, Str("early"), Int64(kTwoTo53)});
    Call("ds_priority_add", {queue, Str("late"), Int64(kTwoTo53 + 1)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "late");
    EXPECT_EQ(Text(Call("ds_priority_find_min", {queue})), "early");
    Call("ds_priority_add", {queue, Str("real"), Real(1.0)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {queue})), "late");
    EXPECT_EQ(Text(Call("ds_priority_find_min", {queue})), "real");
}

// A bool whose real is no whole number a real holds exactly (2.5, or 2^63,
// whose whole value is the indefinite one) compares with an int64 by that
// whole value, at every precision, small int64s and no others among them
// too: the answers are the scan's.
TEST_F(PriorityOrderTest, ABoolWhoseRealIsNoWholeNumberComparesWithAnInt64ByItsWholeValue)
{
    const auto looseBool = [](double real) {
        Val v = Bool(true);
        v.v.real = real;
        return v;
    };
    struct Case {
        double real;
        int64_t beside;
        double precision;
        int32_t lowest;
        int32_t highest;
    } cases[] = {
        {2.5, 2, 1e-8, 0, 0},  // as a whole value, a tie of 2
        {2.5, 2, 0.0, 0, 0},
        {9223372036854775808.0, 5, 1e-8, 1, 0},  // below every int64
        {9223372036854775808.0, 5, 0.5, 1, 0},
    };
    for (const Case& c : cases) {
        Call("ds_set_precision", {Real(c.precision)});
        Call("ds_priority_clear", {queue});
        Call("ds_priority_add", {queue, Real(0), Int64(c.beside)});
        Call("ds_priority_add", {queue, Real(1), looseBool(c.real)});
        EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), c.lowest) << c.real << " " << c.precision;
        EXPECT_EQ(Number(Call("ds_priority_find_max", {queue})), c.highest) << c.real << " " << c.precision;
    }
}

// A schedule of int64 times that a real, an int32 or a bool joins and leaves
// again, the queue so turning from int64s alone to mixed kinds and back on
// every other question: every answer is the scan's, and the trees are made
// over the entries a few times in all, not again on each return to int64s.
TEST_F(PriorityOrderTest, AKindComingAndGoingAmongInt64sMakesNoTreeAgain)
{
    constexpr int32_t kCount = 2000;
    Model model;
    for (int32_t i = 0; i < kCount; ++i)
        Add(&model, Real(i), Int64(int64_t(1000) + i * 7 % kCount));
    for (int32_t round = 0; round < 300; ++round) {
        const bool highest = round % 2;
        const int32_t sign = highest ? 1 : -1;
        const Val others[] = {Real(sign * 1e6 + 0.5), Int32(sign * 1000000), highest ? Real(2e6) : Bool(true)};
        Add(&model, Real(-1 - round), others[round % 3]);
        ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << "round " << round;
        Add(&model, Real(kCount + round), Int64(int64_t(1000) + round * 13 % kCount));
    }
    EXPECT_LT(Core()->made, int64_t(kCount) * 20);
    EXPECT_EQ(Core()->scans, 0);
}

// Int64s past 2^53 and small among reals, int32s, bools, NaN, infinities and
// undefined, where the int64s compare exactly with each other, with the int32s
// and with the bools and as reals with the rest: at precisions from 0 to a
// billion, NaN and infinity, through every operation, copies and read texts,
// every answer is the scan's and none is left to the scan.
TEST_F(PriorityOrderTest, Int64sAmongOtherNumbersAnswerAsTheScanWithoutScanning)
{
    constexpr int64_t kTwoTo60 = int64_t(1) << 60;
    const auto priority = [](std::mt19937& random) {
        const int64_t small = int64_t(random() % 9) - 4;
        switch (random() % 10) {
        case 0:
            return Int64(kTwoTo60 + int64_t(random() % 700));  // a real holds every 256th
        case 1:
            return Real(std::ldexp(1.0, 60) + double(random() % 3) * 256.0);
        case 2:
            return Int32(int32_t(small));
        case 3:
            return Bool(random() % 2);
        case 4:
            return random() % 4 ? Undefined() : Real(random() % 2 ? NAN : -INFINITY);
        case 5:
            return Real(double(small) + double(random() % 5) * 0.4);
        default:
            return Int64(small * (random() % 2 ? 1 : 3));
        }
    };
    uint32_t seed = 80;
    for (const double precision : {1e-8, 0.0, 1.0, 3.0, 1e9, double(NAN), double(INFINITY)}) {
        Call("ds_set_precision", {Real(precision)});
        Run(seed++, 1500, priority);
    }
    for (const double precision : {1e-8, 1.0}) {
        Call("ds_set_precision", {Real(precision)});
        Run(seed++, 1500, priority, true);
    }
    // Without int32s and bools, and of int64s and reals alone.
    Call("ds_set_precision", {Real(1.0)});
    Run(seed++, 2000, [&priority](std::mt19937& random) {
        Val p = priority(random);
        return RValue_Kind(&p.v) == VALUE_INT32 || RValue_Kind(&p.v) == VALUE_BOOL ? Int64(7) : p;
    });
    Run(seed++, 2000, [&priority](std::mt19937& random) {
        Val p = priority(random);
        return RValue_Kind(&p.v) == VALUE_INT64 || RValue_Kind(&p.v) == VALUE_REAL ? p : Real(0.5);
    });
    EXPECT_EQ(Core()->scans, 0);
}

// Staircases where int64s meet reals, drained from both ends in turn: ids
// past 2^53 descending with a real after every 16th, and small int64s
// descending by 1 beside reals at a precision of 1, each a near tie of the
// next. Every answer is the scan's, and the questions together look at fewer
// entries than 64 scans of the full queue would (a scan for every question
// would look at more than five times as many).
TEST_F(PriorityOrderTest, StaircasesOfInt64sAndRealsAnswerAsTheScan)
{
    constexpr int32_t kCount = 700;
    constexpr int64_t kTwoTo60 = int64_t(1) << 60;
    struct Case {
        const char* name;
        double precision;
        Val (*make)(int32_t);
    } cases[] = {
        {"ids", 1e-8,
         [](int32_t i) {
             const int64_t id = kTwoTo60 + int64_t(kCount - i) * 3;
             return i % 16 == 15 ? Real(double(id)) : Int64(id);
         }},
        {"near ties", 1.0, [](int32_t i) { return i % 3 == 2 ? Real(kCount - i + 0.5) : Int64(int64_t(kCount - i)); }},
    };
    for (const Case& c : cases) {
        Call("ds_set_precision", {Real(c.precision)});
        Model model;
        for (int32_t i = 0; i < kCount; ++i)
            Add(&model, Real(i), c.make(i));
        const int64_t before = Core()->scanned;
        for (int32_t step = 0; !model.values.empty(); ++step)
            ASSERT_NO_FATAL_FAILURE(Take(&model, step % 2 == 1)) << c.name << " step " << step;
        EXPECT_LT(Core()->scanned - before, kCount * 64) << c.name;
    }
}

// Ids past 2^53 and small int32s, each kind descending, in turn: drained
// from the highest, the entries moved into the freed places make a staircase
// of exact steps at the front, through which the scan's candidate climbs one
// integer at a time. Below a precision of 1 every pair of integers compares
// by value, so the walk goes to the earliest greatest at once: every answer
// is the scan's and none is left to the scan.
TEST_F(PriorityOrderTest, AStaircaseOfInt64sAndInt32sDrainsWithoutScanning)
{
    constexpr int32_t kCount = 600;
    constexpr int64_t kTwoTo60 = int64_t(1) << 60;
    for (const double precision : {1e-8, 0.5}) {
        Call("ds_set_precision", {Real(precision)});
        for (const bool highest : {true, false}) {
            Model model;
            for (int32_t i = 0; i < kCount; ++i) {
                const int32_t step = highest ? kCount - i : i;
                Add(&model, Real(i), i % 2 ? Int32(step) : Int64(kTwoTo60 * (highest ? 1 : -1) + step));
            }
            while (!model.values.empty())
                ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << precision << " " << highest;
        }
    }
    EXPECT_EQ(Core()->scans, 0);
}

// A NaN, then undefined priorities, then numbers: drained from the highest,
// every answer is the scan's, at 10^4 entries.
TEST_F(PriorityOrderTest, ANaNThenUndefinedPrioritiesDrainAsTheScan)
{
    constexpr int32_t kCount = 10000;
    for (const bool highest : {true, false}) {
        Model model;
        std::mt19937 random(70);
        for (int32_t i = 0; i < kCount; ++i) {
            const Val p = i == 0 ? Real(5) : i == 1 ? Real(NAN) : i < kCount / 2 ? Undefined() : Real(random() % 1000);
            Add(&model, Real(i), p);
        }
        while (!model.values.empty())
            ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << highest;
    }
    EXPECT_EQ(Core()->scans, 0);
}

// Near ties laid out as a descending staircase, each step 0.6 of the precision
// below the one before: the scan keeps every other one, at every depth.
TEST_F(PriorityOrderTest, AStaircaseOfNearTiesAnswersAsTheScan)
{
    for (const int32_t steps : {5, 64, 300}) {
        Model model;
        for (int32_t i = 0; i < steps; ++i)
            Add(&model, Real(i), Real(1.0 - i * 0.6e-8));
        while (!model.values.empty())
            ASSERT_NO_FATAL_FAILURE(Take(&model, false)) << steps;
    }
}

// The scan past the trees' depth remembers its candidate run by run: a
// staircase edited anywhere, read back, copied and re-tied by precision
// changes still answers as the scan, and a staircase drained from its low end
// scans each run again only once an edit reaches it, not every entry per
// question.
TEST_F(PriorityOrderTest, AStaircaseIsScannedAgainOnlyFromTheRunAnEditReaches)
{
    int32_t step = 0;
    Run(
        40, 3000,
        [&step](std::mt19937& random) {
            return Real(random() % 8 == 0 ? 1.0 - double(random() % 400) * 0.6e-8 : 1.0 - step++ * 0.6e-8);
        },
        true);
    Call("ds_set_precision", {Real(1e-8)});
    for (const bool highest : {false, true}) {
        Model model;
        for (int32_t i = 0; i < 3000; ++i)
            Add(&model, Real(i), Real(highest ? 1.0 + i * 0.6e-8 : 1.0 - i * 0.6e-8));
        const int64_t before = Core()->scanned;
        while (!model.values.empty())
            ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << highest;
        EXPECT_LT(Core()->scanned - before, 3000 * 64) << highest;
    }
}

// Drains whose deletes move the last entry into the middle and whose answers
// follow near ties or exact steps met at shifting offsets: int64 times past
// 2^53 among small reals with one true (or, mirrored, an int32) at a
// precision of 1; int64s and int32s in turn going down by 1 at a precision
// of 100; reals half distinct, a quarter a staircase of near ties and a
// quarter small; 1 / (1 + i), whose neighbours past i = 1,000 lie closer than
// a precision of 1e-6. Every answer is the scan's, none is left to the scan,
// and the questions together look at fewer than 64 entries each: a question
// that scans its way from an edit looks at thousands.
TEST_F(PriorityOrderTest, DrainsThatMoveTheLastEntryIntoTheMiddleLookAtFewEntries)
{
    constexpr int32_t kCount = 4000;
    enum Ends { kLowest, kHighest, kInTurn };
    struct Case {
        const char* name;
        double precision;
        Ends ends;
        Val (*make)(int32_t, std::mt19937&);
    } cases[] = {
        {"times and a true", 1.0, kHighest,
         [](int32_t i, std::mt19937& random) {
             if (i == kCount / 2)
                 return Bool(true);
             const int64_t time = (int64_t(1) << 60) + int64_t(random() % (1u << 30)) * 1000;
             return i % 2 ? Int64(time) : Real(double(random() % 1000) / 10.0);
         }},
        {"negated times and an int32", 1.0, kLowest,
         [](int32_t i, std::mt19937& random) {
             if (i == kCount / 2)
                 return Int32(-5);
             const int64_t time = (int64_t(1) << 60) + int64_t(random() % (1u << 30)) * 1000;
             return i % 2 ? Int64(-time) : Real(-double(random() % 1000) / 10.0);
         }},
        {"int64s and int32s down by 1, highest", 100.0, kHighest,
         [](int32_t i, std::mt19937&) { return i % 2 ? Int32(kCount - i) : Int64(kCount - i); }},
        {"int64s and int32s down by 1, lowest", 100.0, kLowest,
         [](int32_t i, std::mt19937&) { return i % 2 ? Int32(kCount - i) : Int64(kCount - i); }},
        {"distinct, a staircase and small", 1e-8, kInTurn,
         [](int32_t i, std::mt19937& random) {
             const int32_t kind = i % 4;
             if (kind < 2)
                 return Real(double(random() % 1000000));
             return Real(kind == 2 ? 5e5 - i * 0.6e-8 : double(random() % 100) * 1e-3);
         }},
        {"reciprocals, lowest", 1e-6, kLowest, [](int32_t i, std::mt19937&) { return Real(1.0 / (1.0 + i)); }},
        {"reciprocals in turn", 1e-6, kInTurn, [](int32_t i, std::mt19937&) { return Real(1.0 / (1.0 + i)); }},
    };
    for (const Case& c : cases) {
        Call("ds_set_precision", {Real(c.precision)});
        std::mt19937 random(90);
        Model model;
        for (int32_t i = 0; i < kCount; ++i)
            Add(&model, Real(i), c.make(i, random));
        const int64_t before = Core()->scanned;
        for (int32_t step = 0; !model.values.empty(); ++step) {
            const bool highest = c.ends == kHighest || (c.ends == kInTurn && step % 2);
            ASSERT_NO_FATAL_FAILURE(Take(&model, highest)) << c.name << " step " << step;
        }
        EXPECT_LT(Core()->scanned - before, kCount * 64) << c.name;
        EXPECT_EQ(Core()->scans, 0) << c.name;
    }
    Call("ds_set_precision", {Real(1e-8)});
}

// 2 x 10^4 distinct priorities in shuffled order come out sorted, from either
// end, and a copy and a text round trip keep the order.
TEST_F(PriorityOrderTest, DistinctPrioritiesComeOutSorted)
{
    std::vector<int32_t> order(20000);
    for (int32_t i = 0; i < 20000; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (const int32_t p : order)
        Call("ds_priority_add", {queue, Real(p * 10), Real(p)});
    EXPECT_EQ(Number(Call("ds_priority_find_min", {queue})), 0);
    const Val copy = Real(Number(Call("ds_priority_create")));
    Call("ds_priority_copy", {copy, queue});
    const Val read = Real(Number(Call("ds_priority_create")));
    Call("ds_priority_read", {read, Call("ds_priority_write", {queue})});
    for (int32_t i = 0; i < 10000; ++i) {
        ASSERT_EQ(Number(Call("ds_priority_delete_min", {queue})), i * 10) << i;
        ASSERT_EQ(Number(Call("ds_priority_delete_max", {queue})), (19999 - i) * 10) << i;
        ASSERT_EQ(Number(Call("ds_priority_delete_max", {copy})), (19999 - i) * 10) << i;
        ASSERT_EQ(Number(Call("ds_priority_delete_min", {read})), i * 10) << i;
    }
    EXPECT_EQ(Number(Call("ds_priority_size", {queue})), 0);
    EXPECT_EQ(Number(Call("ds_priority_delete_min", {queue})), 0);
    Call("ds_priority_clear", {copy});
    Call("ds_priority_add", {copy, Real(7), Real(1)});
    EXPECT_EQ(Number(Call("ds_priority_find_max", {copy})), 7);
}

}  // namespace
