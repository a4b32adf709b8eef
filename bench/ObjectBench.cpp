// Struct member reads by slot id, in nanoseconds per read: own members of
// structs of several sizes, and a member found on the prototype.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Code/Variable/Variable_Names.h"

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

}  // namespace

BENCHMARK_MAIN();
