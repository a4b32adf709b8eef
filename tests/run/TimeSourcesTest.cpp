// Time sources in seconds and frames, driven by chosen real and game time:
// firing and expiry, repetitions, the state changes down a subtree, the
// refusals and warnings, call_later, and callbacks kept alive by the collector.
#include <cmath>
#include <functional>
#include <limits>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Run/FramePacing.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/TimeSource_Tree.h"
#include "Files/Run/TimeSources.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// Each test builds a small tree of time sources, feeds it frames of chosen length and compares the
// frames and arguments the callbacks recorded. Time enters through the fixture's Frame, which
// numbers the frame, advances real time and then runs the step's time-source handling with a given
// delta. An expiring source calls RecordCall, which appends to g_Fired, and a hook stored there
// lets a test change the tree from inside a callback. Both g_Fired and the tree outlive a single
// test, so SetUp renews the first and TearDown empties the second.
constexpr int32_t kSeconds = TIME_SOURCE_SECONDS;
constexpr int32_t kFrames = TIME_SOURCE_FRAMES;
constexpr int32_t kNearest = TIME_SOURCE_EXPIRY_NEAREST;
constexpr int32_t kAfter = TIME_SOURCE_EXPIRY_AFTER;

// What the callbacks saw: the first argument's number (or "-") per call, and
// the frame it came in.
struct Fired {
    // Parallel to frames: entry i of both lists belongs to the same call.
    std::vector<std::string> calls;
    std::vector<int32_t> frames;
    int32_t frame = 0;
    // Overwritten by each call, so it holds the self of the latest one.
    VXObjectBase* self = nullptr;
    // Set by tests that destroy or reconfigure sources while the tree is still being advanced.
    // Left empty it tests false and the call is just recorded.
    std::function<void()> onFire;
};
Fired g_Fired;

// The hook runs first, so the arguments are read after whatever it did.
RValue& RecordCall(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (g_Fired.onFire)
        g_Fired.onFire();
    // The arguments are joined by commas: 4 and the string "five" give "4,five", and a call
    // without arguments gives "-". An argument after the first is written as text if it has any,
    // otherwise as an integer.
    std::string call = argc > 0 ? std::to_string(RValue_GetInt32(args[0])) : "-";
    for (int i = 1; i < argc; ++i)
        call += "," +
            std::string(RValue_Text(args[i]) ? RValue_Text(args[i]) : std::to_string(RValue_GetInt32(args[i])));
    g_Fired.calls.push_back(call);
    g_Fired.frames.push_back(g_Fired.frame);
    g_Fired.self = self;
    return result;
}

// Compares addresses and does not follow the pointer, so it may be asked about an object that has
// already been freed.
bool InTable(const VXObjectBase* object)
{
    // The scan covers the whole capacity, so it does not depend on where in the table the live
    // entries sit.
    for (int32_t i = 0; i < g_GC.table.capacity; ++i) {
        if (g_GC.table.objects[i] == object)
            return true;
    }
    return false;
}

class TimeSourcesTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // Rebuilding the object in place resets every field at once. The hook matters most: its
        // lambdas capture locals of the test by reference, and one left over would be called after
        // those locals are gone.
        g_Fired.~Fired();
        new (&g_Fired) Fired();
        Start({}, {RoomWith({})});
        RValue_SetUndefined(&callback);
        RValue_NewMethod(&callback, RecordCall, nullptr);
    }

    void TearDown() override
    {
        // Sources a test leaves running would otherwise fire during the next test and be included
        // in its TimeSource_Count. They go before the callback value that they were created with
        // is freed.
        TimeSource_FreeAll();
        RValue_Free(&callback);
        // Frame leaves its last delta in this global, so it is cleared for whatever test runs
        // next.
        g_Frame.deltaTime = 0;
        InstancesTest::TearDown();
    }

    // One frame: real time at its start, then the step's time-source group.
    void Frame(int64_t realMicroseconds, int64_t deltaMicroseconds)
    {
        // Counted before any time passes, because callbacks copy this number while the frame runs.
        // The first frame is therefore 1.
        ++g_Fired.frame;
        // Real time comes before the step, so when a global and a game source are due in one
        // frame, the global one is recorded first.
        TimeSource_AdvanceRealTime(realMicroseconds);
        g_Frame.deltaTime = deltaMicroseconds;
        // Reads the delta from g_Frame, which is why it has to be set on the line above.
        HandleTimeSources();
    }

    void Frames(int32_t count, int64_t realMicroseconds, int64_t deltaMicroseconds)
    {
        for (int32_t i = 0; i < count; ++i)
            Frame(realMicroseconds, deltaMicroseconds);
    }

    // A started source whose callback gets [tag].
    int32_t Started(int32_t parent, double period, int32_t units, int64_t repetitions, int32_t expiry, int32_t tag)
    {
        // The tag is how a test tells sources apart in g_Fired.calls, since they share one
        // callback.
        RValue arguments = ArrayOf({double(tag)});
        const int32_t id = TimeSource_Create(parent, period, units, &callback, &arguments, repetitions, expiry);
        // The array can be freed before the source has fired, because the source keeps its own
        // copy of the arguments.
        RValue_Free(&arguments);
        // A created source stays in the initial state and counts nothing until it is started.
        TimeSource_Start(id);
        return id;
    }

    // Builds an array value of reals. The caller owns the result and has to release it with
    // RValue_Free.
    static RValue ArrayOf(std::initializer_list<double> values)
    {
        RValue array;
        RValue_SetUndefined(&array);
        array.arr = Array_Create();
        array.kind = VALUE_ARRAY;
        // The resize creates the slots that the loop below writes by index, so it must come first.
        Array_Resize(array.arr, int32_t(values.size()));
        int32_t i = 0;
        for (double value : values)
            RValue_SetReal(&array.arr->items[i++], value);
        return array;
    }

    // Warnings and refusals are written to the error console and read here. Illegal settings are
    // raised as errors instead and show up in errors.Messages().
    std::string ErrorText() const { return consoles.error.Text(); }

    RValue callback;
};

TEST_F(TimeSourcesTest, AFrameSourceFiresEveryPeriodAndCountsInFrames)
{
    // Repetitions of -1 mean endless, which is why the remaining count below still reads -1 after
    // two firings.
    const int32_t id = Started(TIME_SOURCE_GLOBAL, 2, kFrames, -1, kAfter, 7);
    Frames(5, 1000, 1000);
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"7", "7"}));
    EXPECT_EQ(g_Fired.self, g_pGlobalObject);
    EXPECT_EQ(TimeSource_GetPeriod(id), 2.0);
    // Frames 2 and 4 end a period and frame 5 has used one frame of the next, so 2 - 1 = 1 is
    // left.
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 1.0);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 2);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), -1);
}

TEST_F(TimeSourcesTest, RepetitionsRunOutIntoStoppedAndAStartRestoresThem)
{
    const int32_t id = Started(TIME_SOURCE_GAME, 0.5, kSeconds, 3, kAfter, 1);
    // Two frames of 0.25 s make one period of 0.5 s, so the three repetitions end in frame 6.
    // Frames 7 and 8 show that nothing fires afterwards.
    Frames(8, 0, 250000);
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{2, 4, 6}));
    EXPECT_EQ(TimeSource_GetState(id), TIME_SOURCE_STOPPED);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 0);
    EXPECT_EQ(TimeSource_GetRepsCompleted(id), 3);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.0);
    // Starting a source that ran out reloads both the repetitions and the period. Its next firing
    // is then two frames on, in frame 10.
    TimeSource_Start(id);
    EXPECT_EQ(TimeSource_GetRepsRemaining(id), 3);
    EXPECT_EQ(TimeSource_GetTimeRemaining(id), 0.5);
    Frames(2, 0, 250000);
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{2, 4, 6, 10}));
}

TEST_F(TimeSourcesTest, TheGlobalTreeCountsRealTimeAndTheGameTreeDeltaTime)
{
    Started(TIME_SOURCE_GLOBAL, 1, kSeconds, -1, kAfter, 0);
    Started(TIME_SOURCE_GAME, 1, kSeconds, -1, kAfter, 1);
    // Frame 1 passes only real time, frame 2 only game time and frame 3 both, so a source
    // listening to the wrong clock would change the recorded order.
    Frame(1000000, 0);
    Frame(0, 1000000);
    Frame(1000000, 1000000);
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"0", "1", "0", "1"}));
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{1, 2, 3, 3}));
}

// A fake clock whose sleeps pass its time on.
struct FakeClock {
    // In microseconds. It is static because the frame clock takes plain functions, which have no
    // object to keep the time in.
    static inline int64_t now = 0;
    static int64_t Now() { return now; }
    // Sleeping is the only thing that moves this clock by itself. Without the addition, code that
    // waits for a point in time would see no progress.
    static void Sleep(int64_t microseconds, bool) { now += microseconds; }
};

// The frame's own timing: real time reaches the global and call_later trees
// when the next frame starts, game time (the body's delta, which includes the
// wait) in the step of the same frame.
TEST_F(TimeSourcesTest, TheFrameClockDrivesRealTimeAndTheBodyDeltaGameTime)
{
    // The test replaces process-wide timing state, so the old values are kept and put back before
    // the results are checked.
    const FrameClock saved = g_FrameClock;
    const FrameState savedFrame = g_Frame;
    const bool savedSleepTiming = g_FrameTiming.sleepTiming;
    const bool savedVersion2 = g_GameVersion2;
    // The room speed paces the frames.
    g_GameVersion2 = false;
    g_FrameClock = {FakeClock::Now, FakeClock::Sleep};
    g_FrameTiming.sleepTiming = true;
    FakeClock::now = 5000000;
    // All three marks start at the clock's present time, so the first frame does not measure a
    // long gap from an older value.
    g_Frame.frameStart = g_Frame.bodyStart = g_Frame.lastBodyTime = FakeClock::now;
    // Four frames a second give 1 / 4 = 0.25 s, or 250000 microseconds, for each frame.
    Room_Current->speed = 4;
    // Frames of 0.25 s: the wait frees recycled objects in real time and
    // sleeps the rest, so what earlier tests left is freed first.
    VXObjectBase_FreePooledWithin(60000000);
    // Both sources wait 0.4 s. Game time reaches 0.25 s in frame 1 and 0.5 s in frame 2, where the
    // game source fires. Real time arrives one frame later, so the call_later callback fires in
    // frame 3.
    TimeSource_CallLater(0.4, kSeconds, &callback, false);
    Started(TIME_SOURCE_GAME, 0.4, kSeconds, 1, kAfter, 1);
    for (int32_t i = 0; i < 3; ++i) {
        // This loop runs the real frame functions in place of the fixture's Frame, so it has to
        // number the frames itself.
        ++g_Fired.frame;
        Run_FrameTiming();
        Run_CountFrame(FakeClock::now);
        Run_FrameStartForRollback();
        Run_Step();
    }
    g_FrameClock = saved;
    g_Frame = savedFrame;
    g_FrameTiming.sleepTiming = savedSleepTiming;
    g_GameVersion2 = savedVersion2;
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"1", "-"}));
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{2, 3}));
}

// One row of the expiry table. The name becomes part of the test's name, and firedIn lists the
// expected frames, counted from 1.
struct ExpiryCase {
    const char* name;
    double period;
    int32_t units, expiry;
    std::vector<int32_t> firedIn;
};

class ExpiryTest : public TimeSourcesTest, public ::testing::WithParamInterface<ExpiryCase> { };

// Frames of 0.3 s over eight frames.
TEST_P(ExpiryTest, SourcesFireInTheFramesTheirExpiryTypeChooses)
{
    const ExpiryCase& c = GetParam();
    Started(TIME_SOURCE_GLOBAL, c.period, c.units, -1, c.expiry, 0);
    // Only real time passes, which is enough because the source hangs below the global root.
    Frames(8, 300000, 0);
    EXPECT_EQ(g_Fired.frames, c.firedIn);
}

INSTANTIATE_TEST_SUITE_P(TimeSources, ExpiryTest,
                         ::testing::Values(
                             // 0.9 s is 0.1 short, nearer than 0.2 over: early; the 0.1 owed comes off the next period.
                             ExpiryCase{"nearestFiresEarly", 1.0, kSeconds, kNearest, {3, 7}},
                             // 1.2 s, remainder 0.2; 1.1 s, remainder 0.1.
                             ExpiryCase{"afterWaitsForThePeriod", 1.0, kSeconds, kAfter, {4, 7}},
                             // Frame units are never early.
                             ExpiryCase{"nearestFramesAreExact", 3, kFrames, kNearest, {3, 6}}),
                         [](const ::testing::TestParamInfo<ExpiryCase>& paramInfo) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs the names to be unique within the suite.
                             return std::string(paramInfo.param.name);
                         });

TEST_F(TimeSourcesTest, PausingTheGameSourcePausesOnlyActiveSourcesBelowIt)
{
    const int32_t active = Started(TIME_SOURCE_GAME, 2, kFrames, -1, kAfter, 1);
    // Left unstarted on purpose: neither the pause nor the resume of its parent may move it out of
    // the initial state.
    const int32_t initial = TimeSource_Create(TIME_SOURCE_GAME, 1, kFrames, &callback, nullptr, 1, kAfter);
    TimeSource_Pause(TIME_SOURCE_GAME);
    EXPECT_EQ(TimeSource_GetState(TIME_SOURCE_GAME), TIME_SOURCE_PAUSED);
    EXPECT_EQ(TimeSource_GetState(active), TIME_SOURCE_PAUSED);
    EXPECT_EQ(TimeSource_GetState(initial), TIME_SOURCE_INITIAL);
    Frames(3, 1000, 1000);
    EXPECT_TRUE(g_Fired.calls.empty());
    TimeSource_Resume(TIME_SOURCE_GAME);
    EXPECT_EQ(TimeSource_GetState(active), TIME_SOURCE_ACTIVE);
    EXPECT_EQ(TimeSource_GetState(initial), TIME_SOURCE_INITIAL);
    Frames(2, 1000, 1000);
    // The three paused frames do not count toward the period, so the two-frame source fires in
    // frame 5, two frames after the resume.
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{5}));
}

TEST_F(TimeSourcesTest, StopAndResetRunDownTheSubtree)
{
    const int32_t parent = Started(TIME_SOURCE_GLOBAL, 3, kFrames, 2, kAfter, 1);
    const int32_t child = Started(parent, 3, kFrames, 2, kAfter, 2);
    // Created without arguments, so its call is recorded as "-".
    const int32_t unstarted = TimeSource_Create(parent, 3, kFrames, &callback, nullptr, 2, kAfter);
    Frames(1, 1000, 0);
    TimeSource_Stop(parent);
    EXPECT_EQ(TimeSource_GetState(parent), TIME_SOURCE_STOPPED);
    EXPECT_EQ(TimeSource_GetState(child), TIME_SOURCE_STOPPED);
    // Stopping the parent stops its active child but leaves a source that has not been started as
    // it is.
    EXPECT_EQ(TimeSource_GetState(unstarted), TIME_SOURCE_INITIAL);
    // One of the three frames was used, yet an explicit stop restores the full period. A source
    // that stops because its repetitions ran out reports 0 instead.
    EXPECT_EQ(TimeSource_GetTimeRemaining(child), 3.0);
    Frames(3, 1000, 0);
    EXPECT_TRUE(g_Fired.calls.empty());
    TimeSource_Reset(parent);
    EXPECT_EQ(TimeSource_GetState(parent), TIME_SOURCE_INITIAL);
    EXPECT_EQ(TimeSource_GetState(child), TIME_SOURCE_INITIAL);
    // Starting the parent also starts the sources below it, including the one that had no start of
    // its own.
    TimeSource_Start(parent);
    EXPECT_EQ(TimeSource_GetState(unstarted), TIME_SOURCE_ACTIVE);
    Frames(3, 1000, 0);
    // All three are due in the same frame; the parent is called before its children, and these in
    // the order they were created.
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"1", "2", "-"}));
}

TEST_F(TimeSourcesTest, ASourceDestroyedInItsOwnCallbackIsDeletedAfterIt)
{
    const int32_t id = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 1);
    bool existsInside = true;
    g_Fired.onFire = [&] {
        // The source is still running its callback, so it is only marked here. It no longer exists
        // for lookups but is counted until the callback has returned.
        TimeSource_Destroy(id);
        existsInside = TimeSource_Exists(id);
        EXPECT_EQ(TimeSource_Count(), 1);
    };
    Frames(3, 1000, 0);
    EXPECT_EQ(g_Fired.calls.size(), 1u);
    EXPECT_FALSE(existsInside);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourcesTest, ACallbackMayDestroyASiblingTheFrameHasNotReachedYet)
{
    const int32_t first = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 1);
    const int32_t second = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 2);
    // The first source fires while the second is still due in the same frame. The hook runs again
    // in frame 2 with an id that is already gone, and the first source has to keep firing
    // regardless.
    g_Fired.onFire = [&] { TimeSource_Destroy(second); };
    Frames(2, 1000, 0);
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"1", "1"}));
    EXPECT_TRUE(TimeSource_Exists(first));
    EXPECT_FALSE(TimeSource_Exists(second));
}

TEST_F(TimeSourcesTest, ATreeWithARunningCallbackIsMarkedAndDeletedAfterIt)
{
    // Its period of 5 frames is longer than the run, so only the child's callback can fire.
    const int32_t parent = Started(TIME_SOURCE_GAME, 5, kFrames, -1, kAfter, 1);
    Started(parent, 1, kFrames, -1, kAfter, 2);
    g_Fired.onFire = [&] {
        // Refused, because the parent still has a child; this is where the message checked below
        // comes from. The next call takes the whole subtree.
        TimeSource_Destroy(parent);
        TimeSource_DestroyTree(parent);
        // The child's callback is still running, so both sources remain allocated and counted
        // until it returns.
        EXPECT_EQ(TimeSource_Count(), 2);
    };
    Frames(2, 0, 1000);
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"2"}));
    EXPECT_EQ(TimeSource_Count(), 0);
    EXPECT_NE(ErrorText().find("Error: Cannot destroy the time source (index " + std::to_string(parent) +
                               ") until its children have been destroyed\n"),
              std::string::npos);
}

TEST_F(TimeSourcesTest, DestroyTreeRemovesASubtreeAndOfARootOnlyItsChildren)
{
    const int32_t parent = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 1);
    Started(parent, 1, kFrames, -1, kAfter, 2);
    Started(TIME_SOURCE_GAME, 1, kFrames, -1, kAfter, 3);
    TimeSource_DestroyTree(parent);
    // The count leaves out the built-in roots: after the parent and its child go, only the source
    // below the game root is left.
    EXPECT_EQ(TimeSource_Count(), 1);
    TimeSource_DestroyTree(TIME_SOURCE_GAME);
    EXPECT_EQ(TimeSource_Count(), 0);
    EXPECT_TRUE(TimeSource_Exists(TIME_SOURCE_GAME));
    Frames(2, 1000, 1000);
    EXPECT_TRUE(g_Fired.calls.empty());
}

TEST_F(TimeSourcesTest, CallLaterRunsOnceOrLoopsUntilCancelled)
{
    // A call that does not loop is deleted once it has run, which leaves one source in the count.
    // Cancelling it later is reported as an unknown index.
    const int32_t once = TimeSource_CallLater(1, kFrames, &callback, false);
    const int32_t loop = TimeSource_CallLater(2, kFrames, &callback, true);
    Frames(4, 1000, 0);
    EXPECT_EQ(g_Fired.frames, (std::vector<int32_t>{1, 2, 4}));
    EXPECT_EQ(TimeSource_Count(), 1);
    TimeSource_CallCancel(once);
    EXPECT_NE(
        ErrorText().find("Error: Index " + std::to_string(once) + " does not correspond to an existing time source\n"),
        std::string::npos);
    TimeSource_CallCancel(loop);
    Frames(4, 1000, 0);
    EXPECT_EQ(g_Fired.frames.size(), 3u);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(TimeSourcesTest, CallLaterCountsRealTimeOnly)
{
    TimeSource_CallLater(0.5, kSeconds, &callback, false);
    // A whole second of game time brings nothing, though the wait is only half a second.
    Frame(0, 1000000);
    EXPECT_TRUE(g_Fired.calls.empty());
    Frame(500000, 0);
    EXPECT_EQ(g_Fired.calls.size(), 1u);
}

// One setting and the period expected to be stored for it. An empty warning means that the value
// is taken without a message.
struct PeriodCase {
    double period;
    int32_t units;
    double stored;
    const char* warning;
};

TEST_F(TimeSourcesTest, PeriodsAreClippedOrTruncatedWithAWarning)
{
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through; it has to end at the minimum like 0. The last row is limited to 2^63 - 1024, the
    // largest double that still fits a signed 64-bit integer.
    const PeriodCase cases[] = {
        {0, kSeconds, 1e-6, "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"},
        {std::nan(""), kSeconds, 1e-6,
         "Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n"},
        {0.5, kFrames, 1, "Warning: Frame-based time source period was too low and will be clipped (min: 1).\n"},
        {2.5, kFrames, 2,
         "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n"},
        {3, kFrames, 3, ""},
        {1.25, kSeconds, 1.25, ""},
        {1e30, kFrames, double(0x7FFFFFFFFFFFFC00), ""},
    };
    for (const PeriodCase& c : cases) {
        // The console text accumulates, so each case starts from an empty one.
        consoles.error.Clear();
        const int32_t id = TimeSource_Create(TIME_SOURCE_GLOBAL, c.period, c.units, &callback, nullptr, 1, kAfter);
        EXPECT_EQ(TimeSource_GetPeriod(id), c.stored) << c.period;
        EXPECT_EQ(ErrorText(), c.warning) << c.period;
    }
    // Adjusting a period only warns; it does not raise an error.
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(TimeSourcesTest, BadSettingsAreReportedAndStillStored)
{
    RValue text;
    RValue_SetUndefined(&text);
    RValue_SetString(&text, "not a function");
    RValue number;
    RValue_SetReal(&number, 3);
    // Every setting but the parent and the period is wrong, so one call shows that checking goes
    // on after the first error. The unit type is reported twice.
    const int32_t id = TimeSource_Create(TIME_SOURCE_GLOBAL, 1, 5, &text, &number, 0, 2);
    EXPECT_EQ(
        errors.Messages(),
        (std::vector<std::string>{"Illegal time source unit type: 5", "Illegal time source unit type: 5",
                                  "Time source callback must be a method or function",
                                  "Time source callback arguments must be an array",
                                  "Illegal time source repetition value: 0", "Illegal time source expiry type: 2"}));
    EXPECT_EQ(ErrorText(), "Error: Time source units were invalid and so the period could not be validated.\n");
    // The illegal unit is kept as given, and the source exists in the initial state.
    EXPECT_EQ(TimeSource_GetUnits(id), 5);
    EXPECT_EQ(TimeSource_GetState(id), TIME_SOURCE_INITIAL);
    errors.Clear();
    RValue script;
    // A number is accepted as a callback only if it names a function, and -1 does not.
    RValue_SetReal(&script, -1);
    // Among negative repetition counts -1 is the endless one; -2 is refused.
    TimeSource_Create(TIME_SOURCE_GLOBAL, 1, kFrames, &script, nullptr, -2, kAfter);
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"Time source callback must be a method or function",
                                        "Illegal time source repetition value: -2"}));
    // Only the string needs releasing, as the other two values are plain reals.
    RValue_Free(&text);
}

// The action receives the ids of a child source and its parent; the message is the exact console
// text expected, empty if nothing may be logged.
struct RefusalCase {
    const char* name;
    std::function<void(int32_t source, int32_t parent)> act;
    std::string message;
};

TEST_F(TimeSourcesTest, RefusalsLogTheirMessageAndChangeNothing)
{
    const int32_t parent = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 1);
    // The child is what makes destroying the parent a refusal.
    const int32_t source = Started(parent, 1, kFrames, -1, kAfter, 2);
    const std::string children = "Error: Cannot destroy the time source (index " + std::to_string(parent) +
        ") until its children have been destroyed\n";
    const RefusalCase cases[] = {
        {"destroyRoot", [](int32_t, int32_t) { TimeSource_Destroy(TIME_SOURCE_GLOBAL); },
         "Error: Cannot destroy a built-in time source\n"},
        {"destroyParent", [](int32_t, int32_t p) { TimeSource_Destroy(p); }, children},
        {"startGlobal", [](int32_t, int32_t) { TimeSource_Start(TIME_SOURCE_GLOBAL); },
         "Error: Cannot change the state of a stateless built-in time source\n"},
        {"pauseGlobal", [](int32_t, int32_t) { TimeSource_Pause(TIME_SOURCE_GLOBAL); },
         "Error: Cannot change the state of a stateless built-in time source\n"},
        {"stopGame", [](int32_t, int32_t) { TimeSource_Stop(TIME_SOURCE_GAME); },
         "Error: Cannot stop a built-in time source\n"},
        {"resetGame", [](int32_t, int32_t) { TimeSource_Reset(TIME_SOURCE_GAME); },
         "Error: Cannot reset a built-in time source\n"},
        {"reconfigureGlobal",
         [this](int32_t, int32_t) {
             // The only action that needs the fixture, for its callback, hence the captured this.
             TimeSource_Reconfigure(TIME_SOURCE_GLOBAL, 1, kFrames, &callback, nullptr, 1, kAfter);
         },
         "Error: Cannot reset a built-in time source\n"},
        {"callLaterRootIsNotSearched", [](int32_t, int32_t) { TimeSource_Start(TIME_SOURCE_CALL_LATER); },
         "Error: Index 2 does not correspond to an existing time source\n"},
        {"cancelCallLaterRoot", [](int32_t, int32_t) { TimeSource_CallCancel(TIME_SOURCE_CALL_LATER); },
         "Error: Cannot destroy a built-in time source\n"},
        {"cancelAPlainSource", [](int32_t s, int32_t) { TimeSource_CallCancel(s); },
         "Error: Index " + std::to_string(source) + " does not correspond to an existing time source\n"},
        {"unknownGetter", [](int32_t, int32_t) { EXPECT_EQ(TimeSource_GetPeriod(999), -1.0); },
         "Error: Index 999 does not correspond to an existing time source\n"},
        {"unknownChildren",
         [](int32_t, int32_t) {
             std::vector<int32_t> ids;
             EXPECT_FALSE(TimeSource_GetChildren(999, &ids));
         },
         "Error: Index 999 does not correspond to an existing time source\n"},
        {"builtInGetters",
         [](int32_t, int32_t) {
             // For a built-in root these getters answer -1 without logging, unlike an unknown id,
             // which also logs. Exists is a plain question and stays silent for an unknown id too.
             EXPECT_EQ(TimeSource_GetPeriod(TIME_SOURCE_GAME), -1.0);
             EXPECT_EQ(TimeSource_GetParent(TIME_SOURCE_GAME), -1);
             EXPECT_EQ(TimeSource_GetState(TIME_SOURCE_GLOBAL), -1);
             EXPECT_FALSE(TimeSource_Exists(999));
         },
         ""},
    };
    for (const RefusalCase& c : cases) {
        consoles.error.Clear();
        c.act(source, parent);
        EXPECT_EQ(ErrorText(), c.message) << c.name;
    }
    // After all the refused calls the tree must look as it did: two sources, the game root active
    // and the parent links unchanged.
    EXPECT_EQ(TimeSource_Count(), 2);
    EXPECT_EQ(TimeSource_GetState(TIME_SOURCE_GAME), TIME_SOURCE_ACTIVE);
    EXPECT_EQ(TimeSource_GetParent(source), parent);
    std::vector<int32_t> ids;
    ASSERT_TRUE(TimeSource_GetChildren(TIME_SOURCE_GLOBAL, &ids));
    EXPECT_EQ(ids, std::vector<int32_t>{parent});
}

TEST_F(TimeSourcesTest, ACallbackThatReconfiguresItsSourceFinishesWithTheOldArguments)
{
    const int32_t id = Started(TIME_SOURCE_GLOBAL, 1, kFrames, -1, kAfter, 1);
    bool reconfigured = false;
    g_Fired.onFire = [&] {
        // The hook runs again for the second firing. Without this check it would reconfigure the
        // source each time.
        if (reconfigured)
            return;
        reconfigured = true;
        RValue arguments = ArrayOf({2});
        TimeSource_Reconfigure(id, 1, kFrames, &callback, &arguments, -1, kAfter);
        RValue_Free(&arguments);
        // Collects while RecordCall has yet to read its arguments. If the running call did not
        // keep the old array alive, the "1" expected below would be read from freed memory.
        GC_Collect(GC_LOAD_GENERATION);
    };
    Frame(1000, 0);
    // Reconfiguring puts the source back to the initial state, so it has to be started again
    // before the new arguments are seen.
    EXPECT_EQ(TimeSource_GetState(id), TIME_SOURCE_INITIAL);
    TimeSource_Start(id);
    Frame(1000, 0);
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"1", "2"}));
}

TEST_F(TimeSourcesTest, TheCallbackAndACopyOfItsArgumentsLiveUntilTheSourceGoes)
{
    // A method of its own, because the fixture's callback stays held until TearDown and could not
    // show when the source lets go.
    RValue method;
    RValue_SetUndefined(&method);
    RValue_NewMethod(&method, RecordCall, nullptr);
    RValue arguments = ArrayOf({4, 5});
    RValue_SetString(&arguments.arr->items[1], "five");
    const int32_t id = TimeSource_Create(TIME_SOURCE_GLOBAL, 1, kFrames, &method, &arguments, -1, kAfter);
    // Changed after the source was created. The call still records 4, which shows that the source
    // copied the array and not just a reference to it.
    RValue_SetReal(&arguments.arr->items[0], 9);
    // Kept only to look the address up in the collector's table; it does not hold the method
    // alive.
    VXObjectBase* held = method.obj;
    RValue_Free(&method);
    RValue_Free(&arguments);
    TimeSource_Start(id);
    GC_Collect(GC_LOAD_GENERATION);
    // The table is read only after the collector's thread has finished its part.
    GC_WaitForThread();
    // An assertion that ends the test, since firing the source would otherwise call a method that
    // is gone.
    ASSERT_TRUE(InTable(held));
    Frame(1000, 0);
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"4,five"}));
    TimeSource_Destroy(id);
    GC_Collect(GC_LOAD_GENERATION);
    GC_WaitForThread();
    // With the source destroyed nothing refers to the method any more, so the next collection
    // removes it.
    EXPECT_FALSE(InTable(held));
}

// Past the largest int the ids start again after the roots, passing over
// those still in use.
TEST_F(TimeSourcesTest, IdsWrapPastTheLargestIntToTheFirstFreeOne)
{
    const int32_t saved = TimeSource_NextId();
    TimeSource_SetNextId(TIME_SOURCE_CALL_LATER + 1);
    // Takes the first id after the roots, so that the wrapped search below finds it in use.
    const int32_t low = Started(TIME_SOURCE_GAME, 1, kFrames, -1, kAfter, 0);
    TimeSource_SetNextId(INT32_MAX);
    const int32_t last = Started(TIME_SOURCE_GAME, 1, kFrames, -1, kAfter, 1);
    const int32_t wrapped = Started(TIME_SOURCE_GAME, 1, kFrames, -1, kAfter, 2);
    // Put back before the checks, so later tests go on from the usual numbering.
    TimeSource_SetNextId(saved);
    EXPECT_EQ(low, TIME_SOURCE_CALL_LATER + 1);
    EXPECT_EQ(last, INT32_MAX);
    // The root call_later has index 2 and low took 3, so the first free id after the wrap is 4.
    EXPECT_EQ(wrapped, TIME_SOURCE_CALL_LATER + 2);
    Frame(0, 1000);
    // The sources fire in the order they were created, although the third has a smaller id than
    // the second.
    EXPECT_EQ(g_Fired.calls, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(TimeSourcesTest, BeatsPerMinuteAndSecondsConvert)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // One beat at 120 a minute lasts 60 / 120 = 0.5 s.
    EXPECT_EQ(Time_BpmToSeconds(120), 0.5);
    EXPECT_EQ(Time_SecondsToBpm(0.5), 120.0);
    // Zero, negative and NaN inputs give infinity. NaN needs its own care, as a comparison with
    // zero is false for it.
    EXPECT_EQ(Time_BpmToSeconds(0), infinity);
    EXPECT_EQ(Time_SecondsToBpm(-1), infinity);
    EXPECT_EQ(Time_SecondsToBpm(std::nan("")), infinity);
}

}  // namespace
