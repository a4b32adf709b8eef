// Wall-clock frame timings that the renderer benchmarks print side by side
// after Google Benchmark's own report.
#pragma once

#include <chrono>

#include <benchmark/benchmark.h>
#include <cstdint>

inline double Bench_Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// All runs of one benchmark added up, and the fastest run's time per frame,
// which a machine shared with other work disturbs least.
struct FrameTimes {
    double seconds = 0;
    int64_t frames = 0;
    double best = 0;

    double PerFrame() const { return frames ? seconds / double(frames) : 0; }
    void Add(double runSeconds, int64_t runFrames)
    {
        seconds += runSeconds;
        frames += runFrames;
        if (runFrames == 0)
            return;
        const double perFrame = runSeconds / double(runFrames);
        if (best == 0 || perFrame < best)
            best = perFrame;
    }
};

// Runs the benchmarks the command line selects, for a main that prints its
// own comparison afterwards; false on an argument Google Benchmark does not
// know.
inline bool Bench_RunSelected(int* argc, char** argv)
{
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}
