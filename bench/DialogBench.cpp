// The asynchronous dialogs of a game run through the frame loop (the frame
// body at 60 steps a second, on a writer-made game loaded in process), with
// the desktop dialog program stood in for by a script on the PATH that
// answers as a player would, after 1.5 s. In one run, for each asynchronous
// builtin: the time the builtin takes (goal: at most 0.25 s) and the steps
// the game runs while its dialog is open (goal: 30 or more); then two
// show_message_async in one step: the time between their events (goal: 1 s
// or more), the longest step (goal: at most 0.5 s), and the longest time
// another thread waited for "HttpMutex" meanwhile, as the HTTP workers and
// the video player do to post their results.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValue.h"
#include "Files/Dialog/InputQuery.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Run/Run_Frame.h"
#include "Platform/Thread.h"
#include "bench/support/BenchGame.h"
#include "bench/support/FrameTimes.h"

namespace {

constexpr double kStepSeconds = 1.0 / 60;
constexpr double kPlayerSeconds = 1.5;

int64_t g_Steps = 0;
std::function<void()> g_Action;
// The step in which each dialog event came.
std::vector<int64_t> g_EventSteps;
std::vector<double> g_EventTimes;

void Step(VXObjectBase*, VXObjectBase*)
{
    ++g_Steps;
    if (std::function<void()> action = std::exchange(g_Action, nullptr))
        action();
}

void DialogEvent(VXObjectBase*, VXObjectBase*)
{
    g_EventSteps.push_back(g_Steps);
    g_EventTimes.push_back(Bench_Now());
}

LinkCode g_Rows[2] = {{"lxl_Object_asker_Step_0", reinterpret_cast<void (*)()>(Step), nullptr},
                      {"lxl_Object_asker_Other_63", reinterpret_cast<void (*)()>(DialogEvent), nullptr}};

void StartGame()
{
    lxdata::ObjectDesc object;
    object.name = "asker";
    object.events = {{EVENT_STEP, EVENT_STEP_NORMAL, 0}, {EVENT_OTHER, ASYNC_EVENT_DIALOG, 1}};
    static GameLinkRecord link{};
    link.codeCount = 2;
    link.code = g_Rows;
    Bench_StartGame(Bench_GameData({object}, {Bench_GridRoom("room", 1, 1, 0, 0)}, 100001), &link);
}

// The stand-in dialog program, as "zenity" in a folder of its own on the PATH.
std::string InstallStandIn()
{
    char folder[] = "/tmp/lx_dialog_bench_XXXXXX";
    if (!mkdtemp(folder))
        abort();
    const std::string script = std::string(folder) + "/zenity";
    std::ofstream(script) << "#!/bin/bash\n"
                             "sleep "
                          << kPlayerSeconds
                          << "\n"
                             "case \"$*\" in\n"
                             "  *--text=Username*) echo ann ;;\n"
                             "  --password*) echo secret ;;\n"
                             "  --entry*) echo 12abc ;;\n"
                             "esac\n";
    chmod(script.c_str(), 0755);
    setenv("PATH", (std::string(folder) + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":77", 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("LX_DIALOG_ANSWERS");
    return folder;
}

double g_LongestStep = 0;

// Runs paced steps until the game has had that many dialog events.
void StepsUntilEvents(size_t count)
{
    double next = Bench_Now();
    const double deadline = next + 30;
    while (g_EventSteps.size() < count && Bench_Now() < deadline) {
        const double start = Bench_Now();
        Run_FrameBody();
        g_LongestStep = std::max(g_LongestStep, Bench_Now() - start);
        next += kStepSeconds;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::max(0.0, next - Bench_Now())));
    }
}

// Calls the builtin in the next step; the seconds the call took.
double CallInStep(const char* name, std::vector<std::string> arguments)
{
    double seconds = 0;
    g_Action = [&] {
        int32_t id = -1;
        if (!Function_Find(name, &id))
            abort();
        std::vector<RValue> values(arguments.size());
        std::vector<RValue*> argv;
        for (size_t i = 0; i < arguments.size(); ++i) {
            RValue_SetUndefined(&values[i]);
            RValue_SetString(&values[i], arguments[i].c_str());
            argv.push_back(&values[i]);
        }
        RValue result;
        RValue_SetUndefined(&result);
        const double start = Bench_Now();
        Builtin_Call(nullptr, nullptr, &result, int32_t(argv.size()), id, argv.data());
        seconds = Bench_Now() - start;
        RValue_Free(&result);
        for (RValue& value : values)
            RValue_Free(&value);
    };
    Run_FrameBody();
    return seconds;
}

// Another thread that takes "HttpMutex" every millisecond, as a thread
// posting its results does: the longest it waited.
class MutexWaiter {
public:
    MutexWaiter()
        : m_thread([this] {
              while (!m_stop) {
                  const double start = Bench_Now();
                  Mutex_Lock(Async_HttpMutex());
                  m_longest = std::max(m_longest.load(), Bench_Now() - start);
                  Mutex_Unlock(Async_HttpMutex());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    { }
    ~MutexWaiter()
    {
        m_stop = true;
        m_thread.join();
    }
    double Longest() const { return m_longest; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longest{0};
    std::thread m_thread;
};

}  // namespace

int main()
{
    StartGame();
    const std::string folder = InstallStandIn();
    struct Builtin {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Builtin builtins[] = {
        {"show_message_async", {"Hello"}},       {"show_question_async", {"Go on?"}},
        {"get_string_async", {"Name?", "anon"}}, {"get_integer_async", {"Count?", "3"}},
        {"get_login_async", {"ann", ""}},
    };
    printf("the player answers each dialog after %.1f s; the game runs 60 steps a second\n", kPlayerSeconds);
    bool met = true;
    for (const Builtin& builtin : builtins) {
        const size_t events = g_EventSteps.size();
        const int64_t stepBefore = g_Steps;
        const double start = Bench_Now();
        const double seconds = CallInStep(builtin.name, builtin.arguments);
        StepsUntilEvents(events + 1);
        if (g_EventSteps.size() <= events) {
            printf("%-20s no event within 30 s\n", builtin.name);
            met = false;
            continue;
        }
        const int64_t steps = g_EventSteps.back() - stepBefore - 1;
        met = met && seconds <= 0.25 && steps >= 30;
        printf("%-20s builtin %8.3f ms (goal <= 250 ms), steps while its dialog was open %3lld (goal >= 30), "
               "event after %.2f s\n",
               builtin.name, seconds * 1000, static_cast<long long>(steps), g_EventTimes.back() - start);
    }

    {
        MutexWaiter waiter;
        g_LongestStep = 0;
        const size_t events = g_EventSteps.size();
        g_Action = [] {
            for (int i = 0; i < 2; ++i) {
                int32_t id = -1;
                Function_Find("show_message_async", &id);
                RValue text;
                RValue_SetUndefined(&text);
                RValue_SetString(&text, "twice");
                RValue* argv[] = {&text};
                RValue result;
                RValue_SetUndefined(&result);
                Builtin_Call(nullptr, nullptr, &result, 1, id, argv);
                RValue_Free(&text);
            }
        };
        StepsUntilEvents(events + 2);
        const bool both = g_EventSteps.size() >= events + 2;
        const double apart = both ? g_EventTimes[events + 1] - g_EventTimes[events] : 0;
        met = met && both && apart >= 1 && g_LongestStep <= 0.5;
        printf("two show_message_async in one step: events %.2f s apart (goal >= 1 s), %lld steps apart, longest "
               "step %.3f ms (goal <= 500 ms), longest wait of another thread for \"HttpMutex\" %.3f ms\n",
               apart, both ? static_cast<long long>(g_EventSteps[events + 1] - g_EventSteps[events]) : 0LL,
               g_LongestStep * 1000, waiter.Longest() * 1000);
    }
    printf("%s\n", met ? "every goal met" : "a goal was missed");
    Async_FreeAll();
    std::filesystem::remove_all(folder);
    return met ? 0 : 1;
}
