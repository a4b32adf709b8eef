// Time sources by the thousand, through the builtins: a step with waiting
// call_laters, with started sources under the game source, the remaining
// time of each, and one-frame call_laters all due in one step cost in
// proportion to the sources, while every source is found, each due callback
// runs once and a looping one-frame call_later still fires once a step.
// 10,000 sources take at most 30 times what 1,000 take on the thread's own
// clock: ten times the work, with room for the caches a busy machine shares
// (TimeSourceBench holds the figures of 2,000 and 20,000 to 15 times);
// sources that walked their siblings would take a hundred times.
#include <ctime>

#include "Files/Run/TimeSources.h"
#include "Lumbrix/FrameState.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace timesourcescale {

constexpr double kNeverDue = 1e9;
constexpr double kFrames = TIME_SOURCE_FRAMES;
constexpr int32_t kSmall = 1000;
constexpr int32_t kLarge = 10000;
constexpr double kMostGrowth = 30;

int64_t g_Calls = 0;

RValue& CountCall(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    ++g_Calls;
    return result;
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The fastest of some runs of the work, each after its preparation.
template <typename Prepare, typename Work>
double Fastest(int32_t runs, Prepare prepare, Work work)
{
    double best = 0;
    for (int32_t run = 0; run < runs; ++run) {
        prepare();
        const double start = ThreadSeconds();
        work();
        const double took = ThreadSeconds() - start;
        best = run == 0 || took < best ? took : best;
    }
    return best;
}

void Step()
{
    HandleTimeSources();
}

void Nothing() { }

// A builtin called by id with the values given, as compiled code calls it;
// found once the game has registered it.
class Builtin {
public:
    explicit Builtin(const char* name) : m_name(name) { }

    double operator()(std::initializer_list<const RValue*> args)
    {
        if (m_id < 0)
            Function_Find(m_name, &m_id);
        std::vector<RValue*> argv;
        for (const RValue* arg : args)
            argv.push_back(const_cast<RValue*>(arg));
        Val result;
        Builtin_Call(nullptr, nullptr, &result.v, int32_t(argv.size()), m_id, argv.data());
        return Number(result);
    }

private:
    const char* m_name;
    int32_t m_id = -1;
};

class TimeSourceScaleTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        Start({}, {RoomWith({})});
        RValue_NewMethod(&callback.v, CountCall, nullptr);
        g_Calls = 0;
    }

    void TearDown() override
    {
        TimeSource_FreeAll();
        g_Frame.deltaTime = 0;
        InstancesTest::TearDown();
    }

    std::vector<double> CallLaters(int32_t count, double period, bool loop)
    {
        const Val periodValue = Real(period);
        const Val units = Real(kFrames);
        const Val repeat = Bool(loop);
        std::vector<double> ids;
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(callLater({&periodValue.v, &units.v, &callback.v, &repeat.v}));
        return ids;
    }

    std::vector<double> GameSources(int32_t count)
    {
        const Val game = Real(TIME_SOURCE_GAME);
        const Val period = Real(kNeverDue);
        const Val units = Real(kFrames);
        std::vector<double> ids;
        for (int32_t i = 0; i < count; ++i) {
            const Val id = Real(create({&game.v, &period.v, &units.v, &callback.v}));
            start({&id.v});
            ids.push_back(id.v.real);
        }
        return ids;
    }

    Val callback;
    Builtin callLater{"call_later"};
    Builtin create{"time_source_create"};
    Builtin start{"time_source_start"};
    Builtin remaining{"time_source_get_time_remaining"};
};

TEST_F(TimeSourceScaleTest, WorkGrowsWithTheSourcesAndEverySourceIsServed)
{
    struct Figures {
        double waiting = 0, gameSources = 0, remaining = 0, due = 0;
    };
    Figures figures[2];
    int32_t size = 0;
    for (const int32_t count : {kSmall, kLarge}) {
        Figures& f = figures[size++];
        CallLaters(count, kNeverDue, false);
        CallLaters(1, 1, true);
        g_Calls = -5;
        f.waiting = Fastest(5, Nothing, Step);
        EXPECT_EQ(g_Calls, 0) << count << ": the looping call_later, once a step";
        TimeSource_FreeAll();

        const std::vector<double> ids = GameSources(count);
        f.gameSources = Fastest(5, Nothing, Step);
        int32_t found = 0;
        f.remaining = Fastest(
            3, [&] { found = 0; },
            [&] {
                for (const double id : ids) {
                    const Val source = Real(id);
                    found += remaining({&source.v}) > kNeverDue - 10 ? 1 : 0;
                }
            });
        EXPECT_EQ(found, count);
        TimeSource_FreeAll();

        f.due = Fastest(
            2,
            [&] {
                EXPECT_EQ(g_Calls, 0) << "each due callback once";
                CallLaters(count, 1, false);
                g_Calls = -count;
            },
            Step);
        EXPECT_EQ(g_Calls, 0) << "each due callback once";
        EXPECT_EQ(TimeSource_Count(), 0);
    }
    EXPECT_LE(figures[1].waiting, kMostGrowth * figures[0].waiting);
    EXPECT_LE(figures[1].gameSources, kMostGrowth * figures[0].gameSources);
    EXPECT_LE(figures[1].remaining, kMostGrowth * figures[0].remaining);
    EXPECT_LE(figures[1].due, kMostGrowth * figures[0].due);
}

}  // namespace timesourcescale
