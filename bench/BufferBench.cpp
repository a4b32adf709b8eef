// Typed buffer access in gigabytes a second: sequential writes then reads
// of 64 MB through IBuffer::Write and IBuffer::Read, as buffer_write and
// buffer_read do, for bytes, 32-bit integers and doubles, and the raw byte
// copies of WriteBytes that sockets and file streams use.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kBytes = 64 << 20;

void Prepare()
{
    static const bool ready = (MemoryManager_Init(), true);
    (void)ready;
}

// Touches every page first, so that the first timed pass does not pay for page faults.
void Warm(IBuffer& buffer)
{
    memset(buffer.data, 0, size_t(buffer.size));
}

void BM_TypedWrite(benchmark::State& state)
{
    Prepare();
    const int32_t type = int32_t(state.range(0));
    const int32_t count = kBytes / Buffer_TypeSize(type);
    Buffer_Standard buffer(kBytes, BUFFER_FIXED, 1);
    Warm(buffer);
    RValue value;
    RValue_SetReal(&value, 7.0);
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        for (int32_t i = 0; i < count; ++i)
            buffer.Write(type, &value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void BM_TypedRead(benchmark::State& state)
{
    Prepare();
    const int32_t type = int32_t(state.range(0));
    const int32_t count = kBytes / Buffer_TypeSize(type);
    Buffer_Standard buffer(kBytes, BUFFER_FIXED, 1);
    Warm(buffer);
    RValue value;
    RValue_SetUndefined(&value);
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        for (int32_t i = 0; i < count; ++i)
            buffer.Read(type, &value);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

void BM_WriteBytes(benchmark::State& state)
{
    Prepare();
    const int32_t chunk = int32_t(state.range(0));
    std::vector<uint8_t> source(size_t(chunk), 0x5A);
    Buffer_Standard buffer(kBytes, BUFFER_FIXED, 1);
    Warm(buffer);
    for (auto _ : state) {
        buffer.Seek(BUFFER_SEEK_START, 0);
        for (int32_t written = 0; written < kBytes; written += chunk)
            buffer.WriteBytes(source.data(), 1, chunk);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBytes);
}

BENCHMARK(BM_TypedWrite)->Arg(BUFFER_U8)->Arg(BUFFER_S32)->Arg(BUFFER_F64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedRead)->Arg(BUFFER_U8)->Arg(BUFFER_S32)->Arg(BUFFER_F64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytes)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
