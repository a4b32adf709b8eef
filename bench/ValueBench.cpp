// Costs of the script runtime's value operations, in nanoseconds per operation.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Code/Value/VXObjectBase.h"

namespace {

// ---- Arrays -----------------------------------------------------------------

constexpr int32_t kArrayLength = 1024;

// An array written by the code of its owner while a second value shares it:
// every write passes the copy-on-write check without copying.
struct OwnedSharedArray {
    OwnedSharedArray()
    {
        // The owner is also made the current self for the fixture's lifetime. The destructor puts
        // the saved self back before it releases the owner, so the global does not keep pointing
        // at a released object.
        owner = VXObjectBase_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
        savedSelf = g_pCurrentSelf;
        g_pCurrentSelf = owner;
        RValue_SetUnset(&array);
        RValue_SetUnset(&sharer);
        RValue zero;
        RValue_SetReal(&zero, 0.0);
        // Writing the last index first, 1023, gives the array its full length before timing
        // starts, so the measured writes stay inside it.
        RValue_SetIndexed(&array, &zero, owner, kArrayLength - 1);
        RValue_SetIndexed(&sharer, &array, owner, ARRAY_INDEX_NO_INDEX);
    }

    ~OwnedSharedArray()
    {
        // The block's address is kept before both values are freed, because the array is still
        // emptied and released by hand below.
        RefDynamicArrayOfRValue* block = array.arr;
        RValue_Free(&array);
        RValue_Free(&sharer);
        g_pCurrentSelf = savedSelf;
        Array_Resize(block, 0);
        VXObjectBase_Release(block, false);
        VXObjectBase_Release(owner, false);
    }

    bool Shared() const { return array.arr == sharer.arr; }

    VXObjectBase* owner;
    VXObjectBase* savedSelf;
    RValue array;
    RValue sharer;
};

void BM_ArrayWriteByOwner(benchmark::State& state)
{
    OwnedSharedArray fixture;
    RValue value;
    RValue_SetReal(&value, 0.0);
    int32_t index = 0;
    for (auto _ : state) {
        value.real = double(index);
        RValue_SetIndexed(&fixture.array, &value, fixture.owner, index);
        // The mask wraps the index without a division: 1023 + 1 = 1024, and 1024 & 1023 = 0. This
        // works only while kArrayLength is a power of two.
        index = (index + 1) & (kArrayLength - 1);
    }
    benchmark::DoNotOptimize(fixture.array.arr->items);
    // If the two values no longer point at one block, a write has copied it and the timing is of
    // something else, so the result is reported as an error.
    if (!fixture.Shared())
        state.SkipWithError("the owner's write copied the array");
}
BENCHMARK(BM_ArrayWriteByOwner);

void BM_ArrayRead(benchmark::State& state)
{
    OwnedSharedArray fixture;
    RValue out;
    RValue_SetUnset(&out);
    int32_t index = 0;
    for (auto _ : state) {
        RValue_GetIndexed(&out, &fixture.array, fixture.owner, index, false, false);
        benchmark::DoNotOptimize(out.real);
        index = (index + 1) & (kArrayLength - 1);
    }
}
BENCHMARK(BM_ArrayRead);

}  // namespace

BENCHMARK_MAIN();
