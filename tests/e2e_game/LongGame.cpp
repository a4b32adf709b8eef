// A runner whose compiled game churns for as long as it is told: waves of
// moving, colliding instances destroyed and made again, saves and loads,
// sync groups made and destroyed; it calls the builtins by name as compiled
// code does and prints the figures that tests/e2e_game/LongGame.h lists.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "Files/Code/CallStack.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Runner/Runner_Form.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/RunnerExit.h"
#include "Platform/Support_Various.h"
#include "Win32/CommandLine_Parse.h"
#include "Win32/WinMain.h"
#include "tests/e2e_game/LongGame.h"

namespace {

// In microseconds, as Timing_Microseconds counts: five seconds.
constexpr int64_t kSyncSettleLimit = 5000000;
constexpr int32_t kSyncFirstStep = 10;
constexpr double kAll = -3;

// ReadSchedule fills the fields by position, so their order here must match the order of its
// Setting calls.
struct Schedule {
    int32_t steps, wave, wavePeriod, loadPeriod, loadUntil, report, syncRounds;
};

int32_t Setting(const char* name, int32_t fallback)
{
    // The fallback serves only when the variable is not set. An empty or non-numeric text goes
    // through atoi and gives 0.
    const char* text = getenv(name);
    return text ? atoi(text) : fallback;
}

Schedule ReadSchedule()
{
    return Schedule{Setting(kLongSteps, 10),     Setting(kLongWave, 0),      Setting(kLongWavePeriod, 0),
                    Setting(kLongLoadPeriod, 0), Setting(kLongLoadUntil, 0), Setting(kLongReport, 0),
                    Setting(kLongSyncRounds, 0)};
}

// Read during static initialisation, before main, so the environment must be in place when the
// process starts.
const Schedule g_Schedule = ReadSchedule();
// Kept outside the instances, so loading a save does not turn the count back.
int32_t g_Step = 0;
// Stays 0 unless the schedule itself ended the game; main then prints no "ended" line.
int64_t g_EndedAt = 0;
int32_t g_Waves = 0;
// Loads that ran: each replaces the controller with the saved one.
int32_t g_Loads = 0;
// Only compared, never dereferenced, because the instance it points at may be gone after a load.
const CInstance* g_Controller = nullptr;

// The builtin's result as a number, 0 when it gives none.
double Call(VXObjectBase* self, const char* name, std::initializer_list<double> arguments, const char* text = nullptr)
{
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
        g_pErrorConsole->Output("no builtin %s\n", name);
        return 0;
    }
    std::vector<RValue> values;
    // The text, if given, becomes the first argument, ahead of the numbers.
    if (text) {
        values.emplace_back();
        RValue_SetString(&values.back(), text);
    }
    for (double argument : arguments) {
        values.emplace_back();
        RValue_SetReal(&values.back(), argument);
    }
    // The pointers are gathered only once every value is in place, since emplace_back may move the
    // vector's elements and leave earlier pointers dangling.
    std::vector<RValue*> pointers;
    for (RValue& value : values)
        pointers.push_back(&value);
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_Call(self, self, &result, int32_t(values.size()), id, pointers.data());
    const uint32_t kind = RValue_Kind(&result);
    // Strings, undefined and other kinds give 0, so a caller cannot tell them from a numeric 0 or
    // from a builtin that was not found.
    const double number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL
        ? RValue_GetReal(&result)
        : 0;
    // The number has been copied out by now, so the result and the arguments can be released.
    RValue_Free(&result);
    for (RValue& value : values)
        RValue_Free(&value);
    return number;
}

int64_t HeapBytes()
{
    return MemoryManager_DumpUsage(nullptr, nullptr, true);
}

int32_t ThreadCount()
{
    // Reads the kernel's count from the "Threads:" line; atoi skips the blanks after the label.
    // Without the file or the line the result is -1.
    FILE* status = fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    int32_t threads = -1;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "Threads:", 8) == 0)
            threads = atoi(line + 8);
    }
    fclose(status);
    return threads;
}

// Movers spread over the room.
void MakeWave(VXObjectBase* self)
{
    // The 8 is the size of the mover's box, so a whole box fits inside the far edges. Width and
    // height serve as divisors below, so the room must be larger than 8 both ways.
    const int32_t width = Room_Current ? Room_Current->width - 8 : 632;
    const int32_t height = Room_Current ? Room_Current->height - 8 : 472;
    for (int32_t i = 0; i < g_Schedule.wave; ++i) {
        // Positions depend only on the index and the step, so runs repeat exactly. In the 632 x
        // 472 fallback at step 0, mover 20 lands at 740 % 632 = 108 and 1060 % 472 = 116.
        const double x = double((i * 37 + g_Step * 11) % width);
        const double y = double((i * 53 + g_Step * 7) % height);
        Call(self, "instance_create_depth", {x, y, 0, double(kLongMoverObject)});
    }
    ++g_Waves;
}

void Report(VXObjectBase* self)
{
    GCStats stats;
    GC_GetStats(&stats);
    int64_t live = 0;
    for (int32_t count : stats.objectsInGeneration)
        live += count;
    g_pOutputConsole->Output("stats %d %lld %d %lld %d %d\n", g_Step, (long long)live,
                             int32_t(Call(self, "instance_number", {kAll})), (long long)HeapBytes(), g_Waves, g_Loads);
}

// Rounds of sync groups: made in one step, destroyed in the next, then the
// steps wait until their threads and memory are gone, for kSyncSettleLimit
// at most each time: "after" is printed once they are within what
// LongGame.h allows, and "returned" once they are back at the level before,
// so that the next round's own level before holds nothing of this round's.
enum SyncPhase : int32_t { SYNC_MAKE, SYNC_DESTROY, SYNC_SETTLE, SYNC_RETURN };

// Carries a round from step to step. The two "before" figures are the level the waits compare
// with, and groups holds the ids that the destroying step needs.
struct SyncRounds {
    int32_t round = 0;
    SyncPhase phase = SYNC_MAKE;
    int64_t waitingSince = 0;
    int32_t threadsBefore = 0;
    int64_t heapBefore = 0;
    double groups[kLongSyncGroups] = {};
};
SyncRounds g_Sync;

void PrintSync(const char* phase)
{
    g_pOutputConsole->Output("sync %d %s %d %lld\n", g_Sync.round, phase, ThreadCount(), (long long)HeapBytes());
}

bool SyncWithin(int32_t threads, int64_t bytes)
{
    // The arguments are allowances on top of the level before the round, and both must hold: with
    // 6 threads before and an allowance of 1, 7 pass and 8 do not.
    return ThreadCount() <= g_Sync.threadsBefore + threads && HeapBytes() <= g_Sync.heapBefore + bytes;
}

bool SyncWaitedEnough()
{
    return Timing_Microseconds() - g_Sync.waitingSince >= kSyncSettleLimit;
}

// False once every round is done.
bool StepSyncRounds(VXObjectBase* self)
{
    if (g_Sync.round >= g_Schedule.syncRounds)
        return false;
    // The first frames make what the game keeps for good (the application
    // surface among them).
    if (g_Step < kSyncFirstStep)
        return true;
    switch (g_Sync.phase) {
    case SYNC_MAKE:
        // The level is taken before any group exists; taken later it would include the round's own
        // threads and memory.
        g_Sync.threadsBefore = ThreadCount();
        g_Sync.heapBefore = HeapBytes();
        PrintSync("before");
        for (double& group : g_Sync.groups)
            group = Call(self, "audio_create_sync_group", {1});
        PrintSync("made");
        g_Sync.phase = SYNC_DESTROY;
        return true;
    case SYNC_DESTROY:
        for (double group : g_Sync.groups)
            Call(self, "audio_destroy_sync_group", {group});
        g_Sync.waitingSince = Timing_Microseconds();
        g_Sync.phase = SYNC_SETTLE;
        return true;
    case SYNC_SETTLE:
        if (SyncWithin(kLongSyncThreadsLeft, kLongSyncBytesLeft) || SyncWaitedEnough()) {
            PrintSync("after");
            // The clock starts again, so the second wait gets the full limit for itself.
            g_Sync.waitingSince = Timing_Microseconds();
            g_Sync.phase = SYNC_RETURN;
            return true;
        }
        break;
    case SYNC_RETURN:
        if (SyncWithin(0, kLongSyncReturnedBytes) || SyncWaitedEnough()) {
            PrintSync("returned");
            ++g_Sync.round;
            g_Sync.phase = SYNC_MAKE;
            // After the last round this gives false at once, so the game can end in this same
            // step.
            return g_Sync.round < g_Schedule.syncRounds;
        }
        break;
    }
    // Reached only while a wait goes on. The pause gives the other threads time to finish instead
    // of racing through unpaced steps.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void ControlCreate(VXObjectBase* self, VXObjectBase*)
{
    // A controller created after steps have run adds no further wave.
    if (g_Step == 0)
        MakeWave(self);
}

void ControlStep(VXObjectBase* self, VXObjectBase*)
{
    ++g_Step;
    // A different instance running this event means a load has replaced the controller. The load
    // is therefore counted in the step after the one that called game_load.
    if (g_Controller && g_Controller != Instance_FromObject(self))
        ++g_Loads;
    g_Controller = Instance_FromObject(self);
    // The test for a period above 0 comes first, which also keeps the modulo from dividing by
    // zero. A period of 5 acts in steps 5, 10, 15.
    if (g_Schedule.wavePeriod > 0 && g_Step % g_Schedule.wavePeriod == 0) {
        // The old movers go before the new ones are made, so waves do not pile up.
        Call(self, "instance_destroy", {double(kLongMoverObject)});
        MakeWave(self);
    }
    if (g_Schedule.loadPeriod > 0 && g_Step % g_Schedule.loadPeriod == 0 && g_Step <= g_Schedule.loadUntil) {
        Call(self, "game_save", {}, "long.sav");
        Call(self, "game_load", {}, "long.sav");
    }
    if (g_Schedule.report > 0 && g_Step % g_Schedule.report == 0)
        Report(self);
    // Called on its own line so that it runs in every step, whatever the step count says.
    const bool syncing = StepSyncRounds(self);
    // Open rounds hold the game past its last step, hence >= and not ==. With 10 steps and one
    // round, the groups are made in step 10 and destroyed in 11, "after" comes in 12 at the
    // earliest and "returned" in 13, where the game ends.
    if (g_Step >= g_Schedule.steps && !syncing) {
        g_EndedAt = Timing_Microseconds();
        g_PendingRoom = PENDING_ROOM_END;
    }
}

double Heading(VXObjectBase* self)
{
    // Spreads the movers by id and step: id 100001 at step 0 gives 3700037 % 360 = 317 degrees.
    return double((Instance_FromObject(self)->id * 37 + g_Step) % 360);
}

void MoverCreate(VXObjectBase* self, VXObjectBase*)
{
    Call(self, "motion_set", {Heading(self), 2});
}

void MoverCollision(VXObjectBase* self, VXObjectBase*)
{
    Call(self, "motion_set", {Heading(self) + 180, 2});
}

void MoverOutside(VXObjectBase* self, VXObjectBase*)
{
    // Wraps both horizontally and vertically, with no margin.
    Call(self, "move_wrap", {1, 1, 0});
}

void Nothing(VXObjectBase*, VXObjectBase*) { }

LinkCode Row(CompiledEventFunction function)
{
    return LinkCode{"lxl_Object_long_event", reinterpret_cast<void (*)()>(function), nullptr};
}

// In the order of LongGameRow.
LinkCode g_Rows[] = {
    Row(ControlCreate), Row(ControlStep), Row(MoverCreate), Row(MoverCollision), Row(MoverOutside), Row(Nothing),
};
// Compares the number of rows only; their order has to be kept by hand.
static_assert(sizeof(g_Rows) / sizeof(g_Rows[0]) == LONG_ROW_COUNT);

bool FillLinkRecord(GameLinkRecord* record)
{
    *record = GameLinkRecord{};
    record->callStackHead = &g_pCallStackHead;
    record->codeCount = LONG_ROW_COUNT;
    record->code = g_Rows;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    char* commandLine = CommandLine_FromArgv(argc, argv);
    Runner_SetGameLinkFiller(FillLinkRecord);
    const int code = WinMain(commandLine);
    if (g_EndedAt > 0)
        printf("ended %lld\n", (long long)(Timing_Microseconds() - g_EndedAt));
    int32_t listed = 0;
    // Walks the list itself, so that a count which disagrees with it shows up in the output.
    for (const CCode* left = g_pFirstCode; left; left = left->next)
        ++listed;
    printf("codes %d %d\n", g_CodeObjectCount, listed);
    GC_StopThread();
    Runner_Exit(code);
}
