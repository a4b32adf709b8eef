// The time-source builtins on the time-source cores: argument counts and
// defaults, getters that turn -1 into undefined, children, call_later.
#include <cmath>

#include "Files/Run/TimeSource_Tree.h"
#include "Files/Run/TimeSources.h"
#include "Lumbrix/FrameState.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// Holds one entry for each run of the callback, in the order the runs happened, so a test can
// check how often it ran and with what. It is a plain global because the callback is a free
// function with no fixture to reach.
std::vector<int32_t> g_Calls;

RValue& CountCall(VXObjectBase*, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    // A run without arguments is logged as -1, which tells it apart from a run that was handed a
    // value such as 7.
    g_Calls.push_back(argc > 0 ? RValue_GetInt32(args[0]) : -1);
    return result;
}

class TimeSourceBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
        g_Calls.clear();
        Start({}, {RoomWith({})});
        RValue_NewMethod(&callback.v, CountCall, nullptr);
    }

    void TearDown() override
    {
        // Sources outlive the test body that made them: the endless one in the first test is still
        // running here and would go on into the next test.
        TimeSource_FreeAll();
        g_Frame.deltaTime = 0;
        InstancesTest::TearDown();
    }

    // Frames of the game tree, each one frame long.
    static void Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            // The real-time clock and the frame delta move by the same amount before the sources
            // are stepped, so both agree on how long the frame was.
            TimeSource_AdvanceRealTime(16666);
            g_Frame.deltaTime = 16666;
            HandleTimeSources();
        }
    }

    // A refused call gives -1, which is why callers check for an id of at least 0 before using it.
    double Create(std::initializer_list<Val> args) { return Number(Call("time_source_create", args)); }

    Val callback;
};

TEST_F(TimeSourceBuiltinsTest, CreateTakesFourToSevenArgumentsWithTheirDefaults)
{
    // These counts sit just outside the accepted range on either side. The full list has eight
    // values, so the resize cuts it after the units for 3 and leaves it whole for 8.
    for (int count : {3, 8}) {
        std::vector<Val> args = {Real(TIME_SOURCE_GAME),
                                 Real(1),
                                 Real(TIME_SOURCE_FRAMES),
                                 callback,
                                 ArrayOf({}),
                                 Real(1),
                                 Real(1),
                                 Real(1)};
        args.resize(size_t(count));
        // Without this, the message from the first pass could satisfy the check in the second.
        errors.Clear();
        EXPECT_EQ(Number(Call("time_source_create", args)), -1) << count;
        EXPECT_EQ(errors.Last(), "time_source_create: 4-7 arguments are required") << count;
    }

    const double once = Create({Real(TIME_SOURCE_GAME), Real(2), Real(TIME_SOURCE_FRAMES), callback});
    ASSERT_GE(once, 0);
    EXPECT_EQ(Number(Call("time_source_get_reps_remaining", {Real(once)})), 1);
    EXPECT_EQ(Number(Call("time_source_get_reps_completed", {Real(once)})), 0);
    EXPECT_EQ(Number(Call("time_source_get_units", {Real(once)})), TIME_SOURCE_FRAMES);
    EXPECT_EQ(Number(Call("time_source_get_period", {Real(once)})), 2);
    EXPECT_EQ(Number(Call("time_source_get_state", {Real(once)})), TIME_SOURCE_INITIAL);
    Call("time_source_start", {Real(once)});
    // A period of 2 is due on the second frame; the two further frames show that it does not
    // repeat. The single -1 expected also proves that the default argument list is empty.
    Frames(4);
    EXPECT_EQ(g_Calls, std::vector<int32_t>{-1});

    const double forever = Create(
        {Real(TIME_SOURCE_GAME), Real(1), Real(TIME_SOURCE_FRAMES), callback, ArrayOf({Real(7)}), Real(-1)});
    // Repetitions of -1 mean endless, and the getter reports that as undefined instead of a
    // number.
    EXPECT_EQ(Call("time_source_get_reps_remaining", {Real(forever)}).Kind(), VALUE_UNDEFINED);
    Call("time_source_start", {Real(forever)});
    Frames(3);
    // The leading -1 is left from the first source; the three 7s are the endless one, firing once
    // a frame with its array element as the argument.
    EXPECT_EQ(g_Calls, (std::vector<int32_t>{-1, 7, 7, 7}));
}

TEST_F(TimeSourceBuiltinsTest, GettersOfRootsAndUnknownIdsAreUndefined)
{
    const double id = Create({Real(TIME_SOURCE_GAME), Real(1), Real(TIME_SOURCE_SECONDS), callback});
    EXPECT_EQ(Number(Call("time_source_get_parent", {Real(id)})), TIME_SOURCE_GAME);
    // The state getter is checked apart from the loop below, which expects undefined for the game
    // root as well.
    EXPECT_EQ(Call("time_source_get_state", {Real(9999)}).Kind(), VALUE_UNDEFINED);
    for (const char* getter :
         {"time_source_get_parent", "time_source_get_period", "time_source_get_units", "time_source_get_time_remaining",
          "time_source_get_reps_completed", "time_source_get_reps_remaining"}) {
        EXPECT_EQ(Call(getter, {Real(TIME_SOURCE_GAME)}).Kind(), VALUE_UNDEFINED) << getter;
        EXPECT_EQ(Call(getter, {Real(9999)}).Kind(), VALUE_UNDEFINED) << getter;
    }
    // The kind is checked too, since a plain number 1 would pass the value check alone.
    EXPECT_EQ(Call("time_source_exists", {Real(id)}).Kind(), VALUE_BOOL);
    EXPECT_EQ(Call("time_source_exists", {Real(id)}).v.real, 1);
    EXPECT_EQ(Call("time_source_exists", {Real(9999)}).v.real, 0);
}

TEST_F(TimeSourceBuiltinsTest, ChildrenAndDestroyingATree)
{
    const double parent = Create({Real(TIME_SOURCE_GAME), Real(1), Real(TIME_SOURCE_SECONDS), callback});
    // A source without children gives an empty array, while an unknown id gives undefined and an
    // error.
    EXPECT_EQ(Show(Call("time_source_get_children", {Real(parent)})), "[  ]");
    const double a = Create({Real(parent), Real(1), Real(TIME_SOURCE_SECONDS), callback});
    const double b = Create({Real(parent), Real(1), Real(TIME_SOURCE_SECONDS), callback});
    Val children = Call("time_source_get_children", {Real(parent)});
    ASSERT_EQ(children.Kind(), VALUE_ARRAY);
    ASSERT_EQ(children.v.arr->length, 2);
    // Children are listed in the order they were created.
    EXPECT_EQ(children.v.arr->items[0].real, a);
    EXPECT_EQ(children.v.arr->items[1].real, b);

    consoles.error.Clear();
    EXPECT_EQ(Call("time_source_get_children", {Real(9999)}).Kind(), VALUE_UNDEFINED);
    EXPECT_NE(consoles.error.Text().find("Error: Index 9999 does not correspond to an existing time source"),
              std::string::npos);

    consoles.error.Clear();
    // Without the second argument a parent that still has children is refused and stays alive;
    // passing true takes the whole tree down.
    Call("time_source_destroy", {Real(parent)});
    EXPECT_NE(consoles.error.Text().find("until its children have been destroyed"), std::string::npos);
    EXPECT_EQ(Call("time_source_exists", {Real(parent)}).v.real, 1);
    Call("time_source_destroy", {Real(parent), Bool(true)});
    for (double id : {parent, a, b})
        EXPECT_EQ(Call("time_source_exists", {Real(id)}).v.real, 0) << id;
}

TEST_F(TimeSourceBuiltinsTest, CallLaterAndCallCancel)
{
    const double id = Number(Call("call_later", {Real(2), Real(TIME_SOURCE_FRAMES), callback}));
    ASSERT_GE(id, 0);
    Call("call_cancel", {Real(id)});
    // The id from call_later is an ordinary time source id, so the time_source builtins accept it.
    EXPECT_EQ(Call("time_source_exists", {Real(id)}).v.real, 0);
    // Four frames is longer than the period of 2, so a source that survived the cancel would have
    // shown up in the log.
    Frames(4);
    EXPECT_TRUE(g_Calls.empty());

    const double looping = Number(Call("call_later", {Real(1), Real(TIME_SOURCE_FRAMES), callback, Bool(true)}));
    ASSERT_GE(looping, 0);
    Frames(3);
    EXPECT_EQ(g_Calls.size(), 3u);
    Call("call_cancel", {Real(looping)});
    // The count must stay at 3: more frames pass after the cancel, and a live loop would have
    // reached 5.
    Frames(2);
    EXPECT_EQ(g_Calls.size(), 3u);

    EXPECT_EQ(Number(Call("call_later", {Real(1), Real(TIME_SOURCE_FRAMES)})), -1);
    EXPECT_EQ(errors.Last(), "call_later: 3 or 4 arguments are required");
    Call("time_source_destroy");
    EXPECT_EQ(errors.Last(), "time_source_destroy: 1 or 2 arguments are required");
}

TEST_F(TimeSourceBuiltinsTest, BeatsPerMinute)
{
    // Both conversions divide 60 by their argument: 60 / 120 = 0.5 and 60 / 0.5 = 120.
    EXPECT_EQ(Number(Call("time_bpm_to_seconds", {Real(120)})), 0.5);
    EXPECT_EQ(Number(Call("time_seconds_to_bpm", {Real(0.5)})), 120);
    EXPECT_TRUE(std::isinf(Number(Call("time_bpm_to_seconds", {Real(0)}))));
    // Plain division would give -60 here, so negative input is expected to be treated like zero.
    // The check accepts infinity of either sign.
    EXPECT_TRUE(std::isinf(Number(Call("time_seconds_to_bpm", {Real(-1)}))));
}

}  // namespace
