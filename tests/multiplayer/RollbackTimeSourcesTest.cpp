// Time sources in a rollback game under the sync test, where every frame is
// simulated twice: sources counted in frames, under the game source or from
// call_later, move the managed player once a period, as its alarm moves it
// once a frame, with no checksum mismatch; a source made in the draw outlives
// the loaded states; call_laters in seconds still follow real time.
#include "Files/Run/TimeSources.h"
#include "tests/multiplayer/RollbackSessionTestSupport.h"

namespace rollbacktimesources {

using namespace rollbacksession;

constexpr int32_t kPlayer = 0;
constexpr int32_t kPlayerId = 100001;
constexpr double kSecondsUnits = 0;
constexpr double kFramesUnits = 1;
constexpr int32_t kFrames = 100;

RValue& MovePlayer(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    if (CInstance* player = Instance_FindById(kPlayerId))
        player->x += 1.0f;
    return result;
}

class RollbackTimeSourcesTest : public RollbackSessionTest {
protected:
    void SetUp() override
    {
        RollbackSessionTest::SetUp();
        RValue_NewMethod(&mover.v, MovePlayer, nullptr);
        // The frames collect: the game's code would hold it in a variable.
        GC_AddRoot(mover.v.obj);
    }

    void TearDown() override
    {
        RollbackSessionTest::TearDown();
        TimeSource_FreeAll();
        GC_RemoveRoot(mover.v.obj);
    }

    // A managed player whose alarm moves it down one every frame.
    void StartPlayer(std::vector<lxdata::ObjectEventDesc> more = {})
    {
        more.push_back(On(EVENT_CREATE, 0, [](CInstance* self, VXObjectBase*) { self->SetAlarm(0, 1); }));
        more.push_back(On(EVENT_ALARM, 0, [](CInstance* self, VXObjectBase*) {
            self->y += 1.0f;
            self->SetAlarm(0, 1);
        }));
        StartRooms({Managed("player", std::move(more))}, {{Placed(kPlayer, kPlayerId)}});
    }

    // Two players under the sync test, real time passing before each frame;
    // what the back end printed.
    static std::string SyncTest(int32_t frames, int64_t realMicroseconds = 0)
    {
        BeginSession(2, true);
        testing::internal::CaptureStderr();
        for (int32_t i = 0; i < frames; ++i) {
            TimeSource_AdvanceRealTime(realMicroseconds);
            Frame();
        }
        return testing::internal::GetCapturedStderr();
    }

    static const CInstance& Player() { return *Instance_FindById(kPlayerId); }

    Val mover;
};

struct FrameSourceCase {
    const char* name;
    // Makes the source with the mover as its callback.
    void (*make)(const Val& mover);
    float moves;
};

void RepeatOnGameSource(const Val& mover, double frames)
{
    const Val id = Call("time_source_create",
                        {Real(TIME_SOURCE_GAME), Real(frames), Real(kFramesUnits), mover, ArrayOf({}), Real(-1)});
    Call("time_source_start", {id});
}

class RollbackFrameSourceTest : public RollbackTimeSourcesTest,
                                public ::testing::WithParamInterface<FrameSourceCase> { };

TEST_P(RollbackFrameSourceTest, MovesThePlayerOnceAPeriodWithoutAMismatch)
{
    const FrameSourceCase& c = GetParam();
    StartPlayer();
    c.make(mover);
    EXPECT_EQ(SyncTest(kFrames), "");
    EXPECT_NEAR(Player().x, c.moves, 1.0f);
    EXPECT_NEAR(Player().y, float(kFrames), 1.0f) << "the alarm, once a frame";
}

INSTANTIATE_TEST_SUITE_P(
    RollbackTimeSources, RollbackFrameSourceTest,
    ::testing::Values(FrameSourceCase{"gameSourceOf2", [](const Val& m) { RepeatOnGameSource(m, 2); }, 50},
                      FrameSourceCase{"gameSourceOf3", [](const Val& m) { RepeatOnGameSource(m, 3); }, 33},
                      FrameSourceCase{"loopingCallLaterOf2",
                                      [](const Val& m) {
                                          Call("call_later", {Real(2), Real(kFramesUnits), m, Bool(true)});
                                      },
                                      50},
                      FrameSourceCase{"noSource", [](const Val&) {}, 0}),
    [](const ::testing::TestParamInfo<FrameSourceCase>& param) { return std::string(param.param.name); });

// Made in the game's own step after the start, so that the loaded states
// before it do not hold it: each simulation of that frame makes it again,
// under the same id, which the player keeps.
TEST_F(RollbackTimeSourcesTest, ASourceMadeInASimulatedFrameIsMadeOnceWhateverTheLoads)
{
    StartPlayer({On(EVENT_STEP, 0, [this](CInstance* self, VXObjectBase*) {
        if (g_Rollback.currentFrame == 10)
            SetVariable(self, "timer", Call("call_later", {Real(5), Real(kFramesUnits), mover, Bool(false)}));
    })});
    EXPECT_EQ(SyncTest(30), "");
    EXPECT_EQ(Player().x, 1.0f);
    EXPECT_EQ(TimeSource_Count(), 0);
}

TEST_F(RollbackTimeSourcesTest, ASourceMadeInTheDrawOutlivesTheLoadedStates)
{
    bool made = false;
    StartPlayer({On(EVENT_DRAW, 0, [this, &made](CInstance*, VXObjectBase*) {
        if (!made && g_Rollback.currentFrame == 5)
            made = Number(Call("call_later", {Real(3), Real(kFramesUnits), mover, Bool(false)})) >= 0;
    })});
    SyncTest(12);
    EXPECT_TRUE(made);
    EXPECT_EQ(TimeSource_Count(), 0) << "it fired and went";
    EXPECT_GE(Player().x, 1.0f);
}

TEST_F(RollbackTimeSourcesTest, ACallLaterInSecondsFollowsRealTime)
{
    StartPlayer();
    Call("call_later", {Real(0.5), Real(kSecondsUnits), mover, Bool(true)});
    EXPECT_EQ(SyncTest(20, 100000), "");
    EXPECT_EQ(Player().x, 4.0f) << "at 0.5, 1.0, 1.5 and 2.0 s";
}

}  // namespace rollbacktimesources
