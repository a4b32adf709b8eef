// ds_priority against a plain scan written apart from the queue, under random
// runs of every builtin with priorities of every kind a game stores: reals
// (near ties, path costs summed from 1 and sqrt(2), -0, NaN, infinities),
// int32s, int64s past 2^53, bools, texts and undefined, at precisions from 0
// to 100, with copies, clears and text round trips between. Runs of adds,
// of a search's finds and small edits, and of every builtin take turns, so
// that the queue grows to hundreds of entries and drains again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/DS/Support_DSPriority.h"
#include "tests/ds/PriorityScanModel.h"
#include "tests/support/DsTestSupport.h"

namespace prioritymixed {

using namespace dstest;

using Entries = priorityscan::Model;

const double kPrecisions[] = {1e-08, 0, 1, 100, 0.5, 1e-3, NAN, INFINITY, -1};

// A path cost as a grid search sums it: steps of 1 and sqrt(2).
double PathCost(std::mt19937& random)
{
    const int straight = int(random() % 40);
    const int diagonal = int(random() % 40);
    double cost = 0;
    for (int i = 0; i < straight + diagonal; ++i)
        cost += i < straight ? 1.0 : std::sqrt(2.0);
    return cost;
}

// A bool whose real is no whole number, as the queue may meet one.
Val LooseBool(double real)
{
    RValue v;
    v.real = real;
    v.flags = 0;
    v.kind = VALUE_BOOL;
    return Val(v);
}

// Mostly a few kinds at a time, so that the queue stays ordered by its trees
// for long runs before an odd kind turns them off.
Val AnyPriority(std::mt19937& random, uint32_t kinds)
{
    constexpr int64_t kWide = int64_t(1) << 53;
    for (;;) {
        const uint32_t kind = random() % 12;
        if (!(kinds & (1u << kind)))
            continue;
        switch (kind) {
        case 0:
            return Real(double(random() % 7) + double(random() % 33) * 0.35e-8);
        case 1:
            return Real(PathCost(random));
        case 2:
            return Real(random() % 2 ? -0.0 : 0.0);
        case 3:
            return Real(random() % 3 == 0 ? NAN : random() % 2 ? INFINITY : -INFINITY);
        case 4:
            return Int32(int32_t(random() % 9) - 4);
        case 5:
            return Int64(int64_t(random() % 9) - 4);
        case 6:
            return Int64((random() % 2 ? kWide : -kWide) + int64_t(random() % 5) - 2);
        case 7:
            return Int64(random() % 2 ? INT64_MAX - int64_t(random() % 3) : INT64_MIN + int64_t(random() % 3));
        case 8:
            return Bool(random() % 2);
        case 9:
            return random() % 4 == 0 ? LooseBool(0.5) : Real(1.0 / (1.0 + double(random() % 100000)));
        case 10:
            return Str(std::to_string(random() % 5).c_str());
        default:
            return Undefined();
        }
    }
}

// An entry to edit: often the one an answer gave, as a search that lowers
// the cost of the entry it just found does, or one of the first, which the
// scan holds on its way to every answer.
int32_t AnyOrExtreme(std::mt19937& random, const Entries& entries)
{
    const uint32_t roll = random() % 6;
    const auto count = uint32_t(entries.values.size());
    if (roll < 2)
        return entries.Extreme(roll == 1);
    return int32_t(random() % (roll < 4 ? std::min(count, 4u) : count));
}

// A real moved by a step near the precision, as a search lowers a cost it
// found a little; any other kind as it was.
Val Nudged(std::mt19937& random, const Val& priority)
{
    if (priority.Kind() != VALUE_REAL)
        return priority;
    return Real(priority.v.real + (double(random() % 9) - 5) * 0.35e-8);
}

class PriorityMixedKinds : public priorityscan::QueueFixture {
protected:
    // After a text round trip the kinds are whatever the text form keeps.
    void TakeStored(Entries* entries) const
    {
        const CDS_Priority* core = Core();
        entries->values.clear();
        entries->priorities.clear();
        for (int32_t i = 0; i < core->count; ++i) {
            Val value;
            Val priority;
            RValue_Copy(&value.v, &core->values[i]);
            RValue_Copy(&priority.v, &core->priorities[i]);
            entries->values.push_back(value);
            entries->priorities.push_back(priority);
        }
    }

    void ExpectSlots(const Entries& entries, const std::string& where) const
    {
        const CDS_Priority* core = Core();
        ASSERT_EQ(core->count, int32_t(entries.values.size())) << where;
        for (int32_t i = 0; i < core->count; ++i)
            ASSERT_EQ(core->values[i].real, entries.values[size_t(i)].v.real) << where << " slot " << i;
    }

    void ExpectAnswer(const Entries& entries, bool highest, const Val& got, const std::string& where) const
    {
        const int32_t expected = entries.Extreme(highest);
        ASSERT_GE(expected, 0) << where;
        ASSERT_EQ(got.Kind(), uint32_t(VALUE_REAL)) << where;
        ASSERT_EQ(got.v.real, entries.values[size_t(expected)].v.real)
            << where << (highest ? " max" : " min") << " of " << entries.values.size();
    }

    void Step(std::mt19937& random, Entries* entries, uint32_t kinds, double* nextValue, const std::string& where)
    {
        uint32_t roll = random() % 100;
        if (phase == Phase::Grow && ((roll >= 40 && roll < 70) || roll == 99))
            roll = 0;
        // A search that asks for the least cost, lowers or raises the cost of
        // an entry a little, and now and then takes the least.
        if (phase == Phase::Search)
            roll = roll < 45 ? 70 : roll < 90 ? 80 : 40;
        const bool highest = random() % 2;
        if (roll < 40 || entries->values.empty()) {
            const Val value = Real((*nextValue)++);
            const Val priority = AnyPriority(random, kinds);
            Call("ds_priority_add", {queue, value, priority});
            entries->values.push_back(value);
            entries->priorities.push_back(priority);
        } else if (roll < 65) {
            const Val got = Call(highest ? "ds_priority_delete_max" : "ds_priority_delete_min", {queue});
            ASSERT_NO_FATAL_FAILURE(ExpectAnswer(*entries, highest, got, where));
            entries->Remove(entries->Extreme(highest));
        } else if (roll < 80) {
            const Val got = Call(highest ? "ds_priority_find_max" : "ds_priority_find_min", {queue});
            ASSERT_NO_FATAL_FAILURE(ExpectAnswer(*entries, highest, got, where));
        } else if (roll < 86) {
            const int32_t entry = AnyOrExtreme(random, *entries);
            const double value = entries->values[size_t(entry)].v.real;
            const Val priority = phase == Phase::Search || random() % 2
                ? Nudged(random, entries->priorities[size_t(entry)])
                : AnyPriority(random, kinds);
            Call("ds_priority_change_priority", {queue, Real(value), priority});
            entries->priorities[size_t(entries->Find(Real(value)))] = priority;
        } else if (roll < 90) {
            const double value = entries->values[size_t(AnyOrExtreme(random, *entries))].v.real;
            Call("ds_priority_delete_value", {queue, Real(value)});
            entries->Remove(entries->Find(Real(value)));
        } else if (roll < 93) {
            const double value = entries->values[random() % entries->values.size()].v.real;
            const Val got = Call("ds_priority_find_priority", {queue, Real(value)});
            const Val& expected = entries->priorities[size_t(entries->Find(Real(value)))];
            ASSERT_EQ(got.Kind(), expected.Kind()) << where;
            ASSERT_EQ(got.v.v64, expected.v.v64) << where;
        } else if (roll < 96) {
            // Rarely: a new precision forgets what the trees remembered.
            if (random() % 8 == 0)
                Call("ds_set_precision", {Real(kPrecisions[random() % std::size(kPrecisions)])});
        } else if (roll < 98) {
            const Val copy = Real(Number(Call("ds_priority_create")));
            Call("ds_priority_copy", {copy, queue});
            Call("ds_priority_clear", {queue});
            Call("ds_priority_copy", {queue, copy});
            Call("ds_priority_destroy", {copy});
        } else if (roll < 99) {
            Call("ds_priority_read", {queue, Call("ds_priority_write", {queue})});
            TakeStored(entries);
        } else {
            Call("ds_priority_clear", {queue});
            entries->values.clear();
            entries->priorities.clear();
        }
        ASSERT_EQ(Number(Call("ds_priority_size", {queue})), double(entries->values.size())) << where;
    }

    // Phases of adds (with finds, edits, copies and text round trips among
    // them), of a search's finds and edits, and of every builtin take turns.
    void Run(uint32_t seed, int steps, int phaseSteps, uint32_t kinds)
    {
        std::mt19937 random(seed);
        Entries entries;
        double nextValue = 0;
        g_DsPrecision = kPrecisions[seed % std::size(kPrecisions)];
        for (int step = 0; step < steps; ++step) {
            phase = Phase((step / phaseSteps) % 3);
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ASSERT_NO_FATAL_FAILURE(Step(random, &entries, kinds, &nextValue, where));
            if (step % 64 == 0) {
                ASSERT_NO_FATAL_FAILURE(ExpectSlots(entries, where));
            }
        }
        while (!entries.values.empty()) {
            const Val got = Call("ds_priority_delete_min", {queue});
            ASSERT_NO_FATAL_FAILURE(ExpectAnswer(entries, false, got, "drain of seed " + std::to_string(seed)));
            entries.Remove(entries.Extreme(false));
        }
    }

    enum class Phase { Grow, Search, Any } phase = Phase::Any;
};

// Each seed its own mix of kinds: reals alone, numbers of every kind, whole
// kinds alone, and mixes with texts and undefined that leave the answer to
// the scan for a while.
TEST_F(PriorityMixedKinds, EveryAnswerIsThePlainScans)
{
    const uint32_t kindSets[] = {0xFFF, 0x3F, 0x1F3, 0x2F0, 0x36F, 0x7, 0x1E0, 0x231};
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        const uint32_t kinds = kindSets[seed % std::size(kindSets)];
        ASSERT_NO_FATAL_FAILURE(Run(seed, 4500, 500, kinds)) << "kinds " << kinds;
        Call("ds_priority_clear", {queue});
    }
}

}  // namespace prioritymixed
