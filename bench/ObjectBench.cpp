// Struct member reads by slot id, in nanoseconds per read: own members of
// structs of several sizes, and a member found on the prototype.
//
// The end of a game of 2,000 and of 20,000 objects of two events each, run
// through WinMain: the time from the step that ends it to WinMain's return,
// which frees every code object. The ratio of the two is printed at the end
// (goal: within 15, linear in the code objects).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "bench/support/FrameTimes.h"
#include "bench/support/LongGameRun.h"

namespace {

// A struct with count members named member0..; reads walk them in turn.
struct MemberStruct {
    explicit MemberStruct(int count)
    {
        object = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        for (int i = 0; i < count; ++i) {
            const std::string name = "member" + std::to_string(i);
            object->AddReal(name.c_str(), i, 0);
            ids.push_back(Variable_FindOrAllocSlot(object, name.c_str()));
        }
    }
    ~MemberStruct() { VXObjectBase_Release(object, false); }

    VXObjectBase* object;
    std::vector<int32_t> ids;
};

void BM_OwnMemberRead(benchmark::State& state)
{
    MemberStruct fixture(int(state.range(0)));
    const size_t count = fixture.ids.size();
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.object->GetMemberForRead(fixture.ids[at])->real);
        at = at + 1 == count ? 0 : at + 1;
    }
}
BENCHMARK(BM_OwnMemberRead)->Arg(4)->Arg(16)->Arg(256);

void BM_PrototypeMemberRead(benchmark::State& state)
{
    MemberStruct prototype(16);
    MemberStruct child(0);
    child.object->prototype = prototype.object;
    const size_t count = prototype.ids.size();
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(child.object->GetMemberForRead(prototype.ids[at])->real);
        at = at + 1 == count ? 0 : at + 1;
    }
}
BENCHMARK(BM_PrototypeMemberRead);

// The fastest ending of each size, in microseconds.
long long g_GameEnds[2] = {};

void BM_GameEndOfManyObjects(benchmark::State& state)
{
    const int32_t objects = int32_t(state.range(0));
    const std::vector<uint8_t> data = LongGameData(LongGameExtras{objects, 0, 0});
    long long& best = g_GameEnds[objects == 2000 ? 0 : 1];
    for (auto _ : state) {
        const long long ended = LongGame_EndingTime(Bench_RunLongGame(data, {LongGame_Set(kLongSteps, 10)}));
        if (ended < 0) {
            state.SkipWithError("the game did not end");
            return;
        }
        state.SetIterationTime(double(ended) / 1e6);
        best = best == 0 || ended < best ? ended : best;
    }
}
BENCHMARK(BM_GameEndOfManyObjects)
    ->Arg(2000)
    ->Arg(20000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (g_GameEnds[0] > 0 && g_GameEnds[1] > 0)
        printf("the end of a game of 2,000 objects of two events each %.1f ms, of 20,000 %.1f ms: ratio %.2f (goal <= "
               "15)\n",
               double(g_GameEnds[0]) / 1000.0, double(g_GameEnds[1]) / 1000.0,
               double(g_GameEnds[1]) / double(g_GameEnds[0]));
    return 0;
}
