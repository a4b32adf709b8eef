// Number_Format in shortest mode against bare std::to_chars on the same
// million doubles. Goal: Number_Format within 1.3x of std::to_chars.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Files/Code/Value/NumberText.h"

namespace {

// Builds two fixed sets of a million doubles and times two formatters over each, printing every
// number into one reused stack buffer. The sets are function-local statics, filled on first use
// and then shared, so both formatters read identical values. A runner receives its set by
// reference before the timed loop starts, which keeps generation out of the timings. One iteration
// is a pass over a whole set, and the item count turns that into numbers per second.
constexpr size_t kCount = 1000000;

// Any finite bit pattern: mostly exponential forms.
const std::vector<double>& RandomBits()
{
    static const std::vector<double> values = [] {
        std::vector<double> out;
        out.reserve(kCount);
        std::mt19937_64 random(42);
        while (out.size() < kCount) {
            const uint64_t bits = random();
            double d;
            memcpy(&d, &bits, sizeof(d));
            // Infinities and NaNs, about 1 pattern in 2048, are drawn again, so the loop runs
            // until kCount finite values are stored.
            if (std::isfinite(d))
                out.push_back(d);
        }
        return out;
    }();
    return values;
}

// Values of the size scripts handle: fixed forms with fractions.
const std::vector<double>& ScriptSized()
{
    static const std::vector<double> values = [] {
        std::vector<double> out;
        out.reserve(kCount);
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> range(-100000.0, 100000.0);
        while (out.size() < kCount)
            out.push_back(range(random));
        return out;
    }();
    return values;
}

void RunNumberFormat(benchmark::State& state, const std::vector<double>& values)
{
    char buffer[256];
    for (auto _ : state) {
        for (const double& d : values)
            benchmark::DoNotOptimize(Number_Format(buffer, &d, 0, sizeof(buffer)));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void RunToChars(benchmark::State& state, const std::vector<double>& values)
{
    // The longest shortest form of a double has 24 characters, as in -2.2250738585072014e-308, so
    // the text fits and the error code needs no look.
    char buffer[256];
    for (auto _ : state) {
        for (const double& d : values)
            benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof(buffer), d).ptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void BM_NumberFormat_RandomBits(benchmark::State& state)
{
    RunNumberFormat(state, RandomBits());
}
void BM_ToChars_RandomBits(benchmark::State& state)
{
    RunToChars(state, RandomBits());
}
void BM_NumberFormat_ScriptSized(benchmark::State& state)
{
    RunNumberFormat(state, ScriptSized());
}
void BM_ToChars_ScriptSized(benchmark::State& state)
{
    RunToChars(state, ScriptSized());
}

// An iteration formats 1,000,000 numbers, so its milliseconds read directly as nanoseconds per
// number: 50 ms is 50 ns each.
BENCHMARK(BM_NumberFormat_RandomBits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars_RandomBits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberFormat_ScriptSized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars_ScriptSized)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
