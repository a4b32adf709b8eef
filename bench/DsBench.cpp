// The ds structures on large inputs, called through the builtin table as
// compiled code calls them:
// - ds_map_set then ds_map_find_value of 1M real keys and of 1M string keys,
//   in a map made with 1M buckets (maps never rehash), and of 64k real keys
//   in a default map of 256 buckets, found through the index beside them;
// - ds_map_add then ds_map_find_value of 10^6 real keys in a default map,
//   next to std::unordered_map<double, double> doing the same;
// - ds_map_add of 10^5 string keys that share one CRC-32, as a peer crafts
//   them, next to 10^5 ordinary string keys (goal: within 5 times);
// - ds_priority_add of 10^6 random priorities then ds_priority_delete_min of
//   them all, next to std::priority_queue doing the same;
// - the same drain of 10^5 path costs, a + b sqrt(2) summed step by step or
//   multiplied, whose equal costs differ in their last bits, next to 10^5
//   distinct priorities (goal: within 3 times), and the same drain with one
//   undefined priority among them (goal: within 3 times of the distinct one),
//   of the distinct priorities given as texts (goal: within 8 times), of
//   10^5 near ties laid out as a descending staircase, each 0.6 of the
//   precision below the one before (goal: within 30 times), of the distinct
//   priorities as int64s past 2^53 (goal: within 3 times), and from the
//   highest of 5, a NaN, undefined for half of them and the distinct
//   numbers after (goal: within 3 times of the distinct one drained from the
//   highest), at 10^4 and 10^5 (goal: the time per entry within 2 times);
// - ds_priority drained from both ends in turn where int64s, which compare
//   exactly, meet reals: ids past 2^53 with one real among them, small int64s
//   with reals at a precision of 1, and ids past 2^53 in descending order with
//   reals among them; drained from the highest, ids past 2^53 and int32s,
//   each descending, in turn; and a schedule of int64 times that a real joins
//   and leaves again, a quarter as many times as it holds times: at 10^4 and
//   10^5 (goal: 10^5 within 25 times 10^4);
// - ds_priority drains whose every answer (sampled past 10^4 entries) is
//   first checked against a plain scan written apart from the queue: at a
//   precision of 1, int64 times past 2^53 among small reals with one true,
//   from the highest, and mirrored with an int32 from the lowest; int64s and
//   int32s in turn going down by 1 at a precision of 100, from either end;
//   reals half distinct, a quarter a staircase of near ties, a quarter small,
//   from both ends in turn; 1 / (1 + i), whose neighbours past 10^4 lie
//   closer than the precision, from the lowest and from both ends in turn:
//   at 10^4 and 10^5 (goal: 10^5 within 25 times 10^4);
// - the bytes of ds_priority's trees: 10^4 queues of three near ties before
//   and after a find_min and a find_max each (goal: at most 3 times), and
//   queues of 10^6 near ties, of int64s past 2^53 and reals 1 / (1 + i) in
//   turn, and of int64s past 2^53 alone, each asked at both ends, the trees'
//   bytes as a share of its entries' (goal: at most half), as counters;
// - ds_list_add of 1M reals, and ds_list_sort of them;
// - ds_map_write and ds_map_read of a 1M-entry map, in megabytes of text a second;
// - ds_map_destroy then ds_map_create among 10k, 100k and 1M live maps, each
//   pair taking the handle just freed: the time per pair stays flat. The
//   pairs free the maps in turn; random picks add the cache misses of a
//   large table, which are not the table's work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Support/DS/Support_DS.h"
#include "Platform/MemoryManager.h"
#include "tests/support/CrcCollisions.h"

namespace {

constexpr int kMillion = 1 << 20;

int32_t BuiltinId(const char* name)
{
    if (g_FunctionCount == 0) {
        MemoryManager_Init();
        g_pGlobalContainer = new GCObjectContainer();
        DS_Init();
    }
    int32_t id = -1;
    Function_Find(name, &id);
    return id;
}

void Call(int32_t id, RValue* result, std::initializer_list<RValue*> args)
{
    Builtin_Call(nullptr, nullptr, result, int32_t(args.size()), id, const_cast<RValue**>(args.begin()));
}

RValue RealValue(double d)
{
    RValue value;
    RValue_SetReal(&value, d);
    return value;
}

RValue StringValue(const std::string& text)
{
    RValue value;
    RValue_SetUndefined(&value);
    RValue_SetString(&value, text.c_str());
    return value;
}

// Keys in a shuffled order, so that the finds do not follow the sets.
std::vector<RValue> Keys(int count, bool strings)
{
    std::vector<RValue> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(strings ? StringValue("key" + std::to_string(i)) : RealValue(i * 1.5));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// A new map with that many buckets (0: the default); its index.
RValue NewMap(int buckets)
{
    RValue result;
    RValue_SetUndefined(&result);
    RValue size = RealValue(buckets);
    if (buckets > 0)
        Call(BuiltinId("ds_map_create"), &result, {&size});
    else
        Call(BuiltinId("ds_map_create"), &result, {});
    return result;
}

void SetAndFind(benchmark::State& state, int count, int buckets, bool strings, const char* store = "ds_map_set")
{
    const int32_t set = BuiltinId(store);
    const int32_t find = BuiltinId("ds_map_find_value");
    std::vector<RValue> keys = Keys(count, strings);
    RValue value = RealValue(1);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue map = NewMap(buckets);
        for (RValue& key : keys)
            Call(set, &result, {&map, &key, &value});
        for (RValue& key : keys) {
            Call(find, &result, {&map, &key});
            benchmark::DoNotOptimize(result.real);
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
    for (RValue& key : keys)
        RValue_Free(&key);
}

void BM_MapSetFindRealKeys(benchmark::State& state)
{
    SetAndFind(state, kMillion, kMillion, false);
}
BENCHMARK(BM_MapSetFindRealKeys)->Unit(benchmark::kMillisecond);

void BM_MapSetFindStringKeys(benchmark::State& state)
{
    SetAndFind(state, kMillion, kMillion, true);
}
BENCHMARK(BM_MapSetFindStringKeys)->Unit(benchmark::kMillisecond);

void BM_MapSetFindRealKeysDefaultBuckets(benchmark::State& state)
{
    SetAndFind(state, 1 << 16, 0, false);
}
BENCHMARK(BM_MapSetFindRealKeysDefaultBuckets)->Unit(benchmark::kMillisecond);

constexpr int kTenToTheSix = 1000000;

void BM_MapAddFindDefaultBuckets(benchmark::State& state)
{
    SetAndFind(state, kTenToTheSix, 0, false, "ds_map_add");
}
BENCHMARK(BM_MapAddFindDefaultBuckets)->Unit(benchmark::kMillisecond);

void BM_StdUnorderedMapAddFind(benchmark::State& state)
{
    std::vector<RValue> keys = Keys(kTenToTheSix, false);
    for (auto _ : state) {
        std::unordered_map<double, double> map;
        for (const RValue& key : keys)
            map.emplace(key.real, 1.0);
        for (const RValue& key : keys)
            benchmark::DoNotOptimize(map.find(key.real)->second);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTenToTheSix * 2);
}
BENCHMARK(BM_StdUnorderedMapAddFind)->Unit(benchmark::kMillisecond);

void MapAdds(benchmark::State& state, const std::vector<std::string>& texts)
{
    const int32_t add = BuiltinId("ds_map_add");
    std::vector<RValue> keys;
    for (const std::string& text : texts)
        keys.push_back(StringValue(text));
    RValue value = RealValue(1);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue map = NewMap(0);
        for (RValue& key : keys)
            Call(add, &result, {&map, &key, &value});
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(keys.size()));
    for (RValue& key : keys)
        RValue_Free(&key);
}

void BM_MapAddKeysOfOneHash(benchmark::State& state)
{
    MapAdds(state, CrcCollidingTexts(100000));
}
BENCHMARK(BM_MapAddKeysOfOneHash)->Unit(benchmark::kMillisecond);

void BM_MapAddOrdinaryKeys(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 100000; ++i)
        texts.push_back("k" + std::to_string(i) + "_key");
    MapAdds(state, texts);
}
BENCHMARK(BM_MapAddOrdinaryKeys)->Unit(benchmark::kMillisecond);

std::vector<double> RandomPriorities()
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> real(0, 1e6);
    std::vector<double> priorities(kTenToTheSix);
    for (double& p : priorities)
        p = real(random);
    return priorities;
}

void BM_PriorityAddDeleteMin(benchmark::State& state)
{
    const int32_t create = BuiltinId("ds_priority_create");
    const int32_t add = BuiltinId("ds_priority_add");
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const std::vector<double> priorities = RandomPriorities();
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue queue;
        RValue_SetUndefined(&queue);
        Call(create, &queue, {});
        for (int i = 0; i < kTenToTheSix; ++i) {
            RValue value = RealValue(i);
            RValue priority = RealValue(priorities[size_t(i)]);
            Call(add, &result, {&queue, &value, &priority});
        }
        for (int i = 0; i < kTenToTheSix; ++i) {
            Call(deleteMin, &result, {&queue});
            benchmark::DoNotOptimize(result.real);
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTenToTheSix * 2);
}
BENCHMARK(BM_PriorityAddDeleteMin)->Unit(benchmark::kMillisecond);

constexpr int kTenToTheFive = 100000;

// Path costs as a search makes them: few distinct costs, each reached by
// sums in different orders.
std::vector<double> PathCosts()
{
    std::mt19937 random(13);
    std::vector<double> costs(kTenToTheFive);
    for (double& cost : costs) {
        const int straight = int(random() % 60);
        const int diagonal = int(random() % 60);
        if (random() % 2) {
            cost = straight + diagonal * std::sqrt(2.0);
            continue;
        }
        cost = 0;
        for (int s = straight, d = diagonal; s + d > 0;) {
            const bool takeStraight = d == 0 || (s > 0 && random() % 2);
            cost += takeStraight ? 1.0 : std::sqrt(2.0);
            s -= int(takeStraight);
            d -= int(!takeStraight);
        }
    }
    return costs;
}

// Undefined, when given, stands for the priority at that index; with asText
// every priority is given as its text.
void PriorityDrain(benchmark::State& state, const std::vector<double>& priorities, int undefinedAt = -1,
                   bool asText = false)
{
    const int32_t create = BuiltinId("ds_priority_create");
    const int32_t add = BuiltinId("ds_priority_add");
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const int count = int(priorities.size());
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue queue;
        RValue_SetUndefined(&queue);
        Call(create, &queue, {});
        for (int i = 0; i < count; ++i) {
            RValue value = RealValue(i);
            RValue priority = asText ? StringValue(std::to_string(priorities[size_t(i)]))
                                     : RealValue(priorities[size_t(i)]);
            if (i == undefinedAt)
                RValue_SetUndefined(&priority);
            Call(add, &result, {&queue, &value, &priority});
            RValue_Free(&priority);
        }
        for (int i = 0; i < count; ++i) {
            Call(deleteMin, &result, {&queue});
            benchmark::DoNotOptimize(result.real);
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}

void BM_PriorityDrainPathCosts(benchmark::State& state)
{
    PriorityDrain(state, PathCosts());
}
BENCHMARK(BM_PriorityDrainPathCosts)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainDistinct(benchmark::State& state)
{
    std::vector<double> priorities = RandomPriorities();
    priorities.resize(kTenToTheFive);
    PriorityDrain(state, priorities);
}
BENCHMARK(BM_PriorityDrainDistinct)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainOneUndefined(benchmark::State& state)
{
    std::vector<double> priorities = RandomPriorities();
    priorities.resize(kTenToTheFive);
    PriorityDrain(state, priorities, kTenToTheFive / 2);
}
BENCHMARK(BM_PriorityDrainOneUndefined)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainTexts(benchmark::State& state)
{
    std::vector<double> priorities = RandomPriorities();
    priorities.resize(kTenToTheFive);
    PriorityDrain(state, priorities, -1, true);
}
BENCHMARK(BM_PriorityDrainTexts)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainStaircase(benchmark::State& state)
{
    std::vector<double> priorities(kTenToTheFive);
    for (int i = 0; i < kTenToTheFive; ++i)
        priorities[size_t(i)] = 1.0 - i * 0.6e-8;
    PriorityDrain(state, priorities);
}
BENCHMARK(BM_PriorityDrainStaircase)->Unit(benchmark::kMillisecond);

enum class Drain { Lowest, Highest, Alternating };

// A drain of priorities given whole, at a ds precision: from the lowest, from
// the highest, or alternating delete_min and delete_max.
void PriorityDrainValues(benchmark::State& state, const std::vector<RValue>& priorities, Drain drain,
                         double precision = 1e-8)
{
    const int32_t create = BuiltinId("ds_priority_create");
    const int32_t add = BuiltinId("ds_priority_add");
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const int32_t deleteMax = BuiltinId("ds_priority_delete_max");
    const int count = int(priorities.size());
    RValue result;
    RValue_SetUndefined(&result);
    RValue tolerance = RealValue(precision);
    Call(BuiltinId("ds_set_precision"), &result, {&tolerance});
    for (auto _ : state) {
        RValue queue;
        RValue_SetUndefined(&queue);
        Call(create, &queue, {});
        for (int i = 0; i < count; ++i) {
            RValue value = RealValue(i);
            RValue priority = priorities[size_t(i)];
            Call(add, &result, {&queue, &value, &priority});
        }
        for (int i = 0; i < count; ++i) {
            const bool highest = drain == Drain::Highest || (drain == Drain::Alternating && i % 2);
            Call(highest ? deleteMax : deleteMin, &result, {&queue});
            benchmark::DoNotOptimize(result.real);
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    tolerance = RealValue(1e-8);
    Call(BuiltinId("ds_set_precision"), &result, {&tolerance});
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}

std::vector<RValue> DistinctValues(int count)
{
    std::vector<double> reals = RandomPriorities();
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i)
        priorities.push_back(RealValue(reals[size_t(i)]));
    return priorities;
}

void BM_PriorityDrainDistinctFromHighest(benchmark::State& state)
{
    PriorityDrainValues(state, DistinctValues(int(state.range(0))), Drain::Highest);
}
BENCHMARK(BM_PriorityDrainDistinctFromHighest)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainNaNThenUndefined(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<RValue> priorities = DistinctValues(count);
    RValue_SetReal(&priorities[0], 5);
    RValue_SetReal(&priorities[1], NAN);
    for (int i = 2; i < count / 2; ++i)
        RValue_SetUndefined(&priorities[size_t(i)]);
    PriorityDrainValues(state, priorities, Drain::Highest);
}
BENCHMARK(BM_PriorityDrainNaNThenUndefined)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainWideInt64s(benchmark::State& state)
{
    const std::vector<double> reals = RandomPriorities();
    std::vector<RValue> priorities(kTenToTheFive);
    for (int i = 0; i < kTenToTheFive; ++i) {
        priorities[size_t(i)].v64 = (int64_t(1) << 60) + int64_t(reals[size_t(i)] * 100.0);
        priorities[size_t(i)].flags = 0;
        priorities[size_t(i)].kind = VALUE_INT64;
    }
    PriorityDrainValues(state, priorities, Drain::Lowest);
}
BENCHMARK(BM_PriorityDrainWideInt64s)->Unit(benchmark::kMillisecond);

RValue Int64Value(int64_t n)
{
    RValue value;
    value.v64 = n;
    value.flags = 0;
    value.kind = VALUE_INT64;
    return value;
}

// Ids past 2^53, which reals cannot tell apart, and one real among them.
void BM_PriorityDrainWideInt64sAndAReal(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<double> reals = RandomPriorities();
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i)
        priorities.push_back(Int64Value((int64_t(1) << 60) + int64_t(reals[size_t(i)] * 1000.0)));
    priorities[size_t(count / 2)] = RealValue(std::ldexp(1.0, 60) + 5e8);
    PriorityDrainValues(state, priorities, Drain::Alternating);
}
BENCHMARK(BM_PriorityDrainWideInt64sAndAReal)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

// Small int64s and reals, one in four, at a precision of 1: the int64s
// compare exactly with each other, the reals with anything within 1.
void BM_PriorityDrainInt64sAndRealsAtPrecision1(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::vector<double> reals = RandomPriorities();
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i) {
        const double p = reals[size_t(i)] / 10.0;
        priorities.push_back(i % 4 == 0 ? RealValue(p) : Int64Value(int64_t(p)));
    }
    PriorityDrainValues(state, priorities, Drain::Alternating, 1.0);
}
BENCHMARK(BM_PriorityDrainInt64sAndRealsAtPrecision1)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

// Wide int64s added in descending order, with a real after every 64th: a
// staircase each entry of which beats the one before.
void BM_PriorityDrainDescendingWideInt64sAndReals(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i) {
        const int64_t id = (int64_t(1) << 60) + int64_t(count - i) * 3;
        priorities.push_back(i % 64 == 63 ? RealValue(double(id)) : Int64Value(id));
    }
    PriorityDrainValues(state, priorities, Drain::Alternating);
}
BENCHMARK(BM_PriorityDrainDescendingWideInt64sAndReals)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

// Ids past 2^53 and int32s, each descending, in turn, drained from the
// highest: the entries moved into the freed places climb in exact steps.
void BM_PriorityDrainDescendingWideInt64sAndInt32s(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i) {
        RValue priority = Int64Value((int64_t(1) << 60) + count - i);
        if (i % 2) {
            priority.v64 = 0;
            priority.v32 = count - i;
            priority.kind = VALUE_INT32;
        }
        priorities.push_back(priority);
    }
    PriorityDrainValues(state, priorities, Drain::Highest);
}
BENCHMARK(BM_PriorityDrainDescendingWideInt64sAndInt32s)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

// Int64 times, and a real that comes before them all, is taken with the
// earliest time and comes again: the queue turns from int64s alone to mixed
// kinds and back a quarter as many times as it holds times.
void BM_PriorityInt64ScheduleWithARealComingAndGoing(benchmark::State& state)
{
    const int32_t create = BuiltinId("ds_priority_create");
    const int32_t add = BuiltinId("ds_priority_add");
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const int count = int(state.range(0));
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        RValue queue;
        RValue_SetUndefined(&queue);
        Call(create, &queue, {});
        for (int i = 0; i < count; ++i) {
            RValue value = RealValue(i);
            RValue time = Int64Value(1000000 + i);
            Call(add, &result, {&queue, &value, &time});
        }
        for (int i = 0; i < count / 4; ++i) {
            RValue value = RealValue(-1);
            RValue soon = RealValue(0.5);
            Call(add, &result, {&queue, &value, &soon});
            Call(deleteMin, &result, {&queue});
            Call(deleteMin, &result, {&queue});
            benchmark::DoNotOptimize(result.real);
            value = RealValue(count + i);
            RValue later = Int64Value(2000000 + i);
            Call(add, &result, {&queue, &value, &later});
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_PriorityInt64ScheduleWithARealComingAndGoing)
    ->Arg(10000)
    ->Arg(kTenToTheFive)
    ->Unit(benchmark::kMillisecond);

// ---- Drains checked against a plain scan ----------------------------------

// Two priorities as a plain scan compares them, written apart from the
// queue: an int64 against an int64, int32 or bool by whole value, other
// numbers as reals at the precision, anything else as values compare.
bool PlainIsInteger(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 || kind == VALUE_INT32 || kind == VALUE_BOOL;
}

int64_t PlainWhole(const RValue* v)
{
    const uint32_t kind = RValue_Kind(v);
    return kind == VALUE_INT64 ? v->v64 : kind == VALUE_INT32 ? int64_t(v->v32) : int64_t(v->real);
}

int PlainCompare(const RValue* a, const RValue* b, double precision)
{
    if (PlainIsInteger(a) && PlainIsInteger(b) && (RValue_Kind(a) == VALUE_INT64 || RValue_Kind(b) == VALUE_INT64))
        return PlainWhole(a) < PlainWhole(b) ? -1 : PlainWhole(a) > PlainWhole(b) ? 1 : 0;
    const auto real = [](const RValue* v, RValue* out) {
        const uint32_t kind = RValue_Kind(v);
        if (kind == VALUE_INT64)
            RValue_SetReal(out, double(v->v64));
        else if (kind == VALUE_INT32)
            RValue_SetReal(out, double(v->v32));
        else
            return v;
        return static_cast<const RValue*>(out);
    };
    RValue x;
    RValue y;
    return RValue_Compare(real(a, &x), real(b, &y), precision, false);
}

// The entries slot by slot, as the queue keeps them after each removal; the
// values are the entries' first slots, and slots[value] their slot now.
struct PlainQueue {
    std::vector<double> values;
    std::vector<RValue> priorities;
    std::vector<int32_t> slots;

    int32_t Extreme(bool highest, double precision) const
    {
        int32_t best = 0;
        for (int32_t i = 1; i < int32_t(priorities.size()); ++i) {
            if (PlainCompare(&priorities[size_t(i)], &priorities[size_t(best)], precision) == (highest ? 1 : -1))
                best = i;
        }
        return best;
    }

    void Remove(int32_t i)
    {
        values[size_t(i)] = values.back();
        priorities[size_t(i)] = priorities.back();
        slots[size_t(values[size_t(i)])] = i;
        values.pop_back();
        priorities.pop_back();
    }
};

enum class Take { Lowest, Highest, InTurn };

bool TakesHighest(Take take, int step)
{
    return take == Take::Highest || (take == Take::InTurn && step % 2);
}

// Whether the drain's answer at this step is checked: every one up to 10^4
// entries, past that the first and last hundred and every 97th.
bool CheckedStep(int step, int count)
{
    return count <= 10000 || step < 100 || count - step <= 100 || step % 97 == 0;
}

RValue FilledQueue(const std::vector<RValue>& priorities)
{
    const int32_t add = BuiltinId("ds_priority_add");
    RValue queue;
    RValue_SetUndefined(&queue);
    Call(BuiltinId("ds_priority_create"), &queue, {});
    RValue result;
    RValue_SetUndefined(&result);
    for (size_t i = 0; i < priorities.size(); ++i) {
        RValue value = RealValue(double(i));
        RValue priority = priorities[i];
        Call(add, &result, {&queue, &value, &priority});
    }
    return queue;
}

// The first answer of the drain that differs from the plain scan's; -1 when none.
int FirstWrongAnswer(const std::vector<RValue>& priorities, Take take, double precision)
{
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const int32_t deleteMax = BuiltinId("ds_priority_delete_max");
    RValue queue = FilledQueue(priorities);
    PlainQueue plain;
    for (size_t i = 0; i < priorities.size(); ++i) {
        plain.values.push_back(double(i));
        plain.slots.push_back(int32_t(i));
    }
    plain.priorities = priorities;
    const int count = int(priorities.size());
    RValue result;
    RValue_SetUndefined(&result);
    int wrong = -1;
    for (int step = 0; step < count && wrong < 0; ++step) {
        const bool highest = TakesHighest(take, step);
        Call(highest ? deleteMax : deleteMin, &result, {&queue});
        if (!CheckedStep(step, count)) {
            // Unchecked, the answer is still the entry the queue let go.
            plain.Remove(plain.slots[size_t(result.real)]);
            continue;
        }
        const int32_t expected = plain.Extreme(highest, precision);
        if (result.real != plain.values[size_t(expected)])
            wrong = step;
        plain.Remove(expected);
    }
    DS_FreeAll();
    return wrong;
}

// The drain timed, after one drain checked against the plain scan.
void CheckedDrain(benchmark::State& state, const std::vector<RValue>& priorities, Take take, double precision)
{
    RValue result;
    RValue_SetUndefined(&result);
    RValue tolerance = RealValue(precision);
    Call(BuiltinId("ds_set_precision"), &result, {&tolerance});
    const int wrong = FirstWrongAnswer(priorities, take, precision);
    const int32_t deleteMin = BuiltinId("ds_priority_delete_min");
    const int32_t deleteMax = BuiltinId("ds_priority_delete_max");
    const int count = int(priorities.size());
    for (auto _ : state) {
        RValue queue = FilledQueue(priorities);
        for (int step = 0; step < count; ++step) {
            Call(TakesHighest(take, step) ? deleteMax : deleteMin, &result, {&queue});
            benchmark::DoNotOptimize(result.real);
        }
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    tolerance = RealValue(1e-8);
    Call(BuiltinId("ds_set_precision"), &result, {&tolerance});
    if (wrong >= 0)
        state.SkipWithError(("answer " + std::to_string(wrong) + " differs from the plain scan's").c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 2);
}

RValue Int32Value(int32_t n)
{
    RValue value;
    value.v64 = 0;
    value.v32 = n;
    value.flags = 0;
    value.kind = VALUE_INT32;
    return value;
}

RValue BoolValue(bool b)
{
    RValue value = RealValue(b ? 1.0 : 0.0);
    value.kind = VALUE_BOOL;
    return value;
}

// At a precision of 1, int64 times past 2^53 in no order, small reals
// between them and one true: drained from the highest, or mirrored (the
// times negated, an int32 for the true) from the lowest.
std::vector<RValue> TimesAndSmallReals(int count, bool mirrored)
{
    std::mt19937 random(29);
    std::vector<RValue> priorities;
    const int64_t sign = mirrored ? -1 : 1;
    for (int i = 0; i < count; ++i) {
        const int64_t time = (int64_t(1) << 60) + int64_t(random() % (uint32_t(1) << 30)) * 1000;
        priorities.push_back(i % 2 ? Int64Value(sign * time) : RealValue(double(sign) * (random() % 1000) / 10.0));
    }
    priorities[size_t(count / 2)] = mirrored ? Int32Value(-5) : BoolValue(true);
    return priorities;
}

void BM_PriorityDrainTimesSmallRealsAndATrue(benchmark::State& state)
{
    CheckedDrain(state, TimesAndSmallReals(int(state.range(0)), false), Take::Highest, 1.0);
}
BENCHMARK(BM_PriorityDrainTimesSmallRealsAndATrue)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainNegatedTimesSmallRealsAndAnInt32(benchmark::State& state)
{
    CheckedDrain(state, TimesAndSmallReals(int(state.range(0)), true), Take::Lowest, 1.0);
}
BENCHMARK(BM_PriorityDrainNegatedTimesSmallRealsAndAnInt32)
    ->Arg(10000)
    ->Arg(kTenToTheFive)
    ->Unit(benchmark::kMillisecond);

// Int64s and int32s in turn, going down by 1, at a precision of 100: the
// int32s are near ties of each other, the int64s exact steps.
std::vector<RValue> DescendingInt64sAndInt32s(int count)
{
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i)
        priorities.push_back(i % 2 ? Int32Value(count - i) : Int64Value(count - i));
    return priorities;
}

void BM_PriorityDrainInt64sAndInt32sDownBy1FromHighest(benchmark::State& state)
{
    CheckedDrain(state, DescendingInt64sAndInt32s(int(state.range(0))), Take::Highest, 100.0);
}
BENCHMARK(BM_PriorityDrainInt64sAndInt32sDownBy1FromHighest)
    ->Arg(10000)
    ->Arg(kTenToTheFive)
    ->Unit(benchmark::kMillisecond);

void BM_PriorityDrainInt64sAndInt32sDownBy1FromLowest(benchmark::State& state)
{
    CheckedDrain(state, DescendingInt64sAndInt32s(int(state.range(0))), Take::Lowest, 100.0);
}
BENCHMARK(BM_PriorityDrainInt64sAndInt32sDownBy1FromLowest)
    ->Arg(10000)
    ->Arg(kTenToTheFive)
    ->Unit(benchmark::kMillisecond);

// Reals: half distinct, a quarter a descending staircase of near ties (each
// 0.6 of the precision below the one before), a quarter small, in turn.
std::vector<RValue> DistinctStaircaseAndSmall(int count)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> distinct(0, 1e6);
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i) {
        const int kind = i % 4;
        priorities.push_back(RealValue(kind < 2        ? distinct(random)
                                           : kind == 2 ? 5e5 - i * 0.6e-8
                                                       : (random() % 100) * 1e-3));
    }
    return priorities;
}

void BM_PriorityDrainDistinctStaircaseAndSmallInTurn(benchmark::State& state)
{
    CheckedDrain(state, DistinctStaircaseAndSmall(int(state.range(0))), Take::InTurn, 1e-8);
}
BENCHMARK(BM_PriorityDrainDistinctStaircaseAndSmallInTurn)
    ->Arg(10000)
    ->Arg(kTenToTheFive)
    ->Unit(benchmark::kMillisecond);

// 1 / (1 + i): past i near 10^4 neighbours lie closer than the precision.
std::vector<RValue> Reciprocals(int count)
{
    std::vector<RValue> priorities;
    for (int i = 0; i < count; ++i)
        priorities.push_back(RealValue(1.0 / (1.0 + i)));
    return priorities;
}

void BM_PriorityDrainReciprocalsFromLowest(benchmark::State& state)
{
    CheckedDrain(state, Reciprocals(int(state.range(0))), Take::Lowest, 1e-8);
}
BENCHMARK(BM_PriorityDrainReciprocalsFromLowest)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

void BM_PriorityDrainReciprocalsInTurn(benchmark::State& state)
{
    CheckedDrain(state, Reciprocals(int(state.range(0))), Take::InTurn, 1e-8);
}
BENCHMARK(BM_PriorityDrainReciprocalsInTurn)->Arg(10000)->Arg(kTenToTheFive)->Unit(benchmark::kMillisecond);

void BM_StdPriorityQueueAddDelete(benchmark::State& state)
{
    const std::vector<double> priorities = RandomPriorities();
    using Entry = std::pair<double, double>;
    for (auto _ : state) {
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (int i = 0; i < kTenToTheSix; ++i)
            queue.emplace(priorities[size_t(i)], double(i));
        for (int i = 0; i < kTenToTheSix; ++i) {
            benchmark::DoNotOptimize(queue.top().second);
            queue.pop();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTenToTheSix * 2);
}
BENCHMARK(BM_StdPriorityQueueAddDelete)->Unit(benchmark::kMillisecond);

RValue FilledList(int count)
{
    const int32_t add = BuiltinId("ds_list_add");
    RValue list;
    RValue_SetUndefined(&list);
    Call(BuiltinId("ds_list_create"), &list, {});
    std::mt19937 random(7);
    std::uniform_real_distribution<double> real(0, 1e6);
    RValue result;
    RValue_SetUndefined(&result);
    for (int i = 0; i < count; ++i) {
        RValue value = RealValue(real(random));
        Call(add, &result, {&list, &value});
    }
    return list;
}

// Near ties at each end: a staircase going down by 0.6 of the precision at
// the even entries, one going up at the odd ones; three entries make one
// staircase, down or up.
double NearTiePriority(int count, int i, bool up)
{
    const double step = 0.6e-8;
    if (count == 3)
        return up ? 1.0 + step * i : 1.0 - step * i;
    return i % 2 ? 2.0 + step * (i / 2) : 1.0 - step * (i / 2);
}

int64_t BytesInUse()
{
    return MemoryManager_DumpUsage(nullptr, nullptr, true);
}

// The queues' bytes once filled and once asked at both ends; by default
// their priorities are near ties.
std::pair<int64_t, int64_t> PriorityQueueBytes(int queues, int count,
                                               const std::function<RValue(int queue, int i)>& priorityOf = {})
{
    const int32_t create = BuiltinId("ds_priority_create");
    const int32_t add = BuiltinId("ds_priority_add");
    const int32_t findMin = BuiltinId("ds_priority_find_min");
    const int32_t findMax = BuiltinId("ds_priority_find_max");
    RValue result;
    RValue_SetUndefined(&result);
    const int64_t start = BytesInUse();
    std::vector<RValue> made(static_cast<size_t>(queues));
    for (int q = 0; q < queues; ++q) {
        RValue_SetUndefined(&made[size_t(q)]);
        Call(create, &made[size_t(q)], {});
        for (int i = 0; i < count; ++i) {
            RValue value = RealValue(i);
            RValue priority = priorityOf ? priorityOf(q, i) : RealValue(NearTiePriority(count, i, q % 2));
            Call(add, &result, {&made[size_t(q)], &value, &priority});
        }
    }
    const int64_t filled = BytesInUse() - start;
    for (RValue& queue : made) {
        Call(findMin, &result, {&queue});
        Call(findMax, &result, {&queue});
        RValue_Free(&result);
    }
    const int64_t asked = BytesInUse() - start;
    DS_FreeAll();
    return {filled, asked};
}

void BM_PriorityTreeBytes(benchmark::State& state)
{
    constexpr int kSmallQueues = 10000;
    constexpr int64_t kPast2To53 = (int64_t(1) << 53) + 1;
    std::pair<int64_t, int64_t> small{}, large{}, mixed{}, wide{};
    for (auto _ : state) {
        small = PriorityQueueBytes(kSmallQueues, 3);
        large = PriorityQueueBytes(1, kTenToTheSix);
        mixed = PriorityQueueBytes(1, kTenToTheSix, [](int, int i) {
            return i % 2 ? RealValue(1.0 / (1.0 + i)) : Int64Value(kPast2To53 + i);
        });
        wide = PriorityQueueBytes(1, kTenToTheSix,
                                  [](int, int i) { return Int64Value(kPast2To53 + int64_t(i) * 7919 % kTenToTheSix); });
    }
    state.counters["int64s_with_reals_trees_share"] = double(mixed.second - mixed.first) / double(mixed.first);
    state.counters["int64s_alone_trees_share"] = double(wide.second - wide.first) / double(wide.first);
    state.counters["bytes_a_queue_of_3"] = double(small.first) / kSmallQueues;
    state.counters["asked"] = double(small.second) / kSmallQueues;
    state.counters["entries_MB_at_1M"] = double(large.first) / 1e6;
    state.counters["trees_MB"] = double(large.second - large.first) / 1e6;
    state.counters["trees_share"] = double(large.second - large.first) / double(large.first);
}
BENCHMARK(BM_PriorityTreeBytes)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListAddReals(benchmark::State& state)
{
    for (auto _ : state) {
        RValue list = FilledList(kMillion);
        benchmark::DoNotOptimize(list.real);
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMillion);
}
BENCHMARK(BM_ListAddReals)->Unit(benchmark::kMillisecond);

void BM_ListSortReals(benchmark::State& state)
{
    const int32_t sort = BuiltinId("ds_list_sort");
    RValue ascending = RealValue(1);
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state) {
        state.PauseTiming();
        RValue list = FilledList(kMillion);
        state.ResumeTiming();
        Call(sort, &result, {&list, &ascending});
        state.PauseTiming();
        DS_FreeAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMillion);
}
BENCHMARK(BM_ListSortReals)->Unit(benchmark::kMillisecond);

// A map of 1M entries: real keys, values alternating reals and short strings.
RValue FilledMap()
{
    const int32_t add = BuiltinId("ds_map_add");
    RValue map = NewMap(kMillion);
    RValue result;
    RValue_SetUndefined(&result);
    for (int i = 0; i < kMillion; ++i) {
        RValue key = RealValue(i);
        RValue value = i % 2 ? RealValue(i * 0.25) : StringValue("v" + std::to_string(i));
        Call(add, &result, {&map, &key, &value});
        RValue_Free(&value);
    }
    return map;
}

void BM_MapWriteText(benchmark::State& state)
{
    const int32_t write = BuiltinId("ds_map_write");
    RValue map = FilledMap();
    RValue text;
    RValue_SetUndefined(&text);
    int64_t bytes = 0;
    for (auto _ : state) {
        Call(write, &text, {&map});
        bytes += text.str->length;
    }
    state.SetBytesProcessed(bytes);
    RValue_Free(&text);
    DS_FreeAll();
}
BENCHMARK(BM_MapWriteText)->Unit(benchmark::kMillisecond);

void BM_MapReadText(benchmark::State& state)
{
    const int32_t read = BuiltinId("ds_map_read");
    RValue map = FilledMap();
    RValue text;
    RValue_SetUndefined(&text);
    Call(BuiltinId("ds_map_write"), &text, {&map});
    RValue result;
    RValue_SetUndefined(&result);
    for (auto _ : state)
        Call(read, &result, {&map, &text});
    state.SetBytesProcessed(int64_t(state.iterations()) * text.str->length);
    RValue_Free(&text);
    DS_FreeAll();
}
BENCHMARK(BM_MapReadText)->Unit(benchmark::kMillisecond);

// Maps of one bucket: a million live maps of 256 buckets would take 4 GB.
void BM_MapDestroyCreateAmongLiveMaps(benchmark::State& state)
{
    const int live = int(state.range(0));
    const int32_t create = BuiltinId("ds_map_create");
    const int32_t destroy = BuiltinId("ds_map_destroy");
    RValue oneBucket = RealValue(1);
    RValue result;
    RValue_SetUndefined(&result);
    for (int i = 0; i < live; ++i)
        Call(create, &result, {&oneBucket});
    int next = 0;
    for (auto _ : state) {
        RValue index = RealValue(next);
        next = next + 1 < live ? next + 1 : 0;
        Call(destroy, &result, {&index});
        Call(create, &result, {&oneBucket});
        benchmark::DoNotOptimize(result.real);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
    DS_FreeAll();
}
BENCHMARK(BM_MapDestroyCreateAmongLiveMaps)->Arg(10000)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
