// Start-up of the runner beside two floors. Each round starts, one after
// the other, the minimal EGL program (context, clear, one pixel read back),
// the same program loading every shared library the runner loads, and the
// runner with an offscreen window on its data.win, and times each from the
// start of the process to the line that says it got there: the pixel, or
// "Entering main loop.". Rounds interleave, and each round starts with the
// next program of the three, so that a machine shared with other work
// disturbs all alike. Printed at the end: the medians, and the median and
// quartiles of each round's ratios, which follow a load that drifts during
// the run (goal: the runner within 1.05 times the program with its libraries).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/FrameTimes.h"

extern char** environ;

namespace {

constexpr int kRounds = 31;
constexpr int kPrograms = 3;

// The environment without a display, so that the runner's window and the
// driver's context are the offscreen ones whatever the caller's session is.
std::vector<char*> OffscreenEnvironment()
{
    std::vector<char*> kept;
    for (char** entry = environ; *entry; ++entry) {
        const bool display = !strncmp(*entry, "DISPLAY=", 8) || !strncmp(*entry, "WAYLAND_DISPLAY=", 16) ||
            !strncmp(*entry, "SDL_VIDEODRIVER=", 16);
        if (!display)
            kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

// Seconds from starting the program to the first output line holding the
// marker; the program is stopped there. Negative when it never says it.
double SecondsToLine(std::vector<const char*> argv, const char* folder, const char* marker)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    std::vector<char*> environment = OffscreenEnvironment();
    argv.push_back(nullptr);
    pid_t pid = 0;
    const double start = Bench_Now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()),
                                    environment.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    FILE* output = fdopen(fds[0], "r");
    double seconds = -1;
    char line[4096];
    while (fgets(line, sizeof(line), output)) {
        if (strstr(line, marker)) {
            seconds = Bench_Now() - start;
            break;
        }
    }
    kill(pid, SIGKILL);
    fclose(output);
    waitpid(pid, nullptr, 0);
    return seconds;
}

// The value a fraction of the way through the sorted values.
double Quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

// Each round's ratio of the two timings.
std::vector<double> RoundRatios(const std::vector<double>& over, const std::vector<double>& under)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < over.size() && i < under.size(); ++i)
        ratios.push_back(over[i] / under[i]);
    return ratios;
}

void PrintRatios(const char* name, const std::vector<double>& ratios)
{
    printf("%s per round: median %.3f, quartiles %.3f to %.3f\n", name, Median(ratios), Quantile(ratios, 0.25),
           Quantile(ratios, 0.75));
}

// The minimal EGL program (0), the same with the runner's libraries (1) or
// the runner (2), to the line that says it got there.
double SecondsToStart(int program, const char* folder, const char* recording)
{
    if (program == 0)
        return SecondsToLine({LX_BENCH_MINIMAL_EGL}, folder, "pixel");
    if (program == 1)
        return SecondsToLine({LX_BENCH_LIBRARIES_EGL}, folder, "pixel");
    return SecondsToLine({LX_BENCH_RUNNER, "-playback", recording}, folder, "Entering main loop.");
}

std::vector<double> g_floor;
std::vector<double> g_librariesFloor;
std::vector<double> g_runner;

void BM_StartupBesideMinimalEGL(benchmark::State& state)
{
    char folder[] = "/tmp/startup-bench.XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string recording = std::string(folder) + "/idle.rec";
    const std::string record = std::string(LX_BENCH_LXRECORD) + " " + recording + " wait 1";
    if (system(record.c_str()) != 0) {
        state.SkipWithError("lxrecord failed");
        return;
    }
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            double seconds[kPrograms];
            for (int step = 0; step < kPrograms; ++step) {
                const int program = (round + step) % kPrograms;
                seconds[program] = SecondsToStart(program, folder, recording.c_str());
            }
            const double floor = seconds[0];
            const double librariesFloor = seconds[1];
            const double runner = seconds[2];
            if (floor < 0 || librariesFloor < 0 || runner < 0) {
                state.SkipWithError("a program did not reach its line");
                break;
            }
            g_floor.push_back(floor);
            g_librariesFloor.push_back(librariesFloor);
            g_runner.push_back(runner);
        }
    }
    state.counters["floor_ms"] = Median(g_floor) * 1000;
    state.counters["libraries_floor_ms"] = Median(g_librariesFloor) * 1000;
    state.counters["runner_ms"] = Median(g_runner) * 1000;
    unlink(recording.c_str());
    rmdir(folder);
}

BENCHMARK(BM_StartupBesideMinimalEGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    if (!Bench_RunSelected(&argc, argv))
        return 1;
    if (!g_floor.empty() && !g_librariesFloor.empty() && !g_runner.empty()) {
        const double floor = Median(g_floor) * 1000;
        const double librariesFloor = Median(g_librariesFloor) * 1000;
        const double runner = Median(g_runner) * 1000;
        printf("medians of %zu rounds: minimal EGL program %.0f ms, with the runner's libraries %.0f ms (%.3f of "
               "the minimal), runner to its main loop %.0f ms\n",
               g_runner.size(), floor, librariesFloor, librariesFloor / floor, runner);
        printf("runner / minimal %.3f, runner / with its libraries %.3f (goal <= 1.05)\n", runner / floor,
               runner / librariesFloor);
        PrintRatios("with its libraries / minimal", RoundRatios(g_librariesFloor, g_floor));
        PrintRatios("runner / with its libraries", RoundRatios(g_runner, g_librariesFloor));
    }
    return 0;
}
