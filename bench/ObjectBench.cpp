// Struct member reads by slot id, in nanoseconds per read: own members of
// structs of several sizes, and a member found on the prototype.
//
// The end of a game of 2,000 and of 20,000 code objects of each kind (objects
// of two events each, placed instances with creation code, time lines of
// one moment), run through WinMain: the time from the step that ends it to
// WinMain's return, which frees every code object. The ratio of the two
// sizes of each kind is printed at the end (goal: within 15, linear in the
// code objects).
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

// The kinds of code objects a game end frees, as LongGameExtras holds them.
enum EndingKind { ENDING_OBJECTS, ENDING_PLACED, ENDING_TIME_LINES, ENDING_KIND_COUNT };
constexpr const char* kEndingKindNames[ENDING_KIND_COUNT] = {
    "objects of two events each", "placed instances with creation code", "time lines of one moment"};
constexpr int32_t kEndingSizes[2] = {2000, 20000};
// The fastest ending of each kind and size, in microseconds.
long long g_GameEnds[ENDING_KIND_COUNT][2] = {};

LongGameExtras EndingExtras(EndingKind kind, int32_t count)
{
    LongGameExtras extras;
    (kind == ENDING_OBJECTS ? extras.idleObjects : kind == ENDING_PLACED ? extras.placed : extras.timeLines) = count;
    return extras;
}

void BM_GameEndOfManyCodeObjects(benchmark::State& state)
{
    const auto kind = EndingKind(state.range(0));
    const int32_t size = int32_t(state.range(1));
    const std::vector<uint8_t> data = LongGameData(EndingExtras(kind, kEndingSizes[size]));
    long long& best = g_GameEnds[kind][size];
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
BENCHMARK(BM_GameEndOfManyCodeObjects)
    ->ArgsProduct({{ENDING_OBJECTS, ENDING_PLACED, ENDING_TIME_LINES}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void PrintGameEnds()
{
    for (int32_t kind = 0; kind < ENDING_KIND_COUNT; ++kind) {
        const long long* ends = g_GameEnds[kind];
        if (ends[0] > 0 && ends[1] > 0)
            printf("the end of a game of 2,000 %s %.1f ms, of 20,000 %.1f ms: ratio %.2f (goal <= 15)\n",
                   kEndingKindNames[kind], double(ends[0]) / 1000.0, double(ends[1]) / 1000.0,
                   double(ends[1]) / double(ends[0]));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    PrintGameEnds();
    return 0;
}
