// Alarms, events run by hand, the game speed, the collector's switches and
// debug output, through the builtin table on writer-made games.
#include "Files/Code/GC/GC.h"
#include "Files/Run/Run_Handlers.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/CommandLine.h"
#include "Lumbrix/GameSpeed.h"
#include "Window/ErrorShow.h"
#include "tests/support/GameFnsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace lxdata;

class MiscTest : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        RegisterGameFamilies();
    }

    // Finds an instance by the id given to Placed, so Start has to run first.
    static CInstance* Inst(int32_t id) { return Instance_FindById(id); }
};

TEST_F(MiscTest, AlarmsOfSelfWithinTheTwelveSlots)
{
    Start({ObjectNamed("a")}, {RoomWith({Placed(0, 100001)})});
    CInstance* self = Inst(100001);
    // The slots are 0 to 11. Setting 12 or -1 must change nothing, not even the nearest real slot,
    // which is why slots 11 and 0 are read back below.
    CallOn(self, self, "alarm_set", {Real(3), Real(40)});
    CallOn(self, self, "alarm_set", {Real(12), Real(5)});
    CallOn(self, self, "alarm_set", {Real(-1), Real(5)});
    struct Case {
        double index, expected;
    };
    // -1 answers both for an alarm that isn't running and for an index outside the slots.
    for (const Case& c : {Case{3, 40}, Case{0, -1}, Case{11, -1}, Case{12, -1}, Case{-1, -1}})
        EXPECT_EQ(Number(CallOn(self, self, "alarm_get", {Real(c.index)})), c.expected) << c.index;
    EXPECT_EQ(self->GetAlarm(3), 40);
    // Without an instance as self there is no alarm.
    EXPECT_EQ(Number(Call("alarm_get", {Real(3)})), -1);
}

TEST_F(MiscTest, AnAlarmSetByTheBuiltinFiresInItsStep)
{
    ObjectDesc a = ObjectNamed("a", {Log(EVENT_ALARM, 2, "alarm2")});
    Start({a}, {RoomWith({Placed(0, 100001)})});
    CInstance* self = Inst(100001);
    CallOn(self, self, "alarm_set", {Real(2), Real(1)});
    // The step event by itself must not fire the alarm.
    PerformEventForAll(EVENT_STEP, EVENT_STEP_NORMAL);
    // An alarm of 1 fires in the first round. The second round shows that it stops there, as the
    // log may hold a single entry.
    for (int step = 0; step < 2; ++step)
        HandleAlarm();
    EXPECT_EQ(g_TestEvents.log, std::vector<std::string>{"alarm2:100001"});
}

TEST_F(MiscTest, UserEventsAndEventsPerformedByHand)
{
    ObjectDesc parent = ObjectNamed(
        "parent", {Log(EVENT_OTHER, EVENT_OTHER_USER0 + 3, "parent-user3"), Log(EVENT_STEP, 0, "parent-step")});
    // The closing 0 makes object 0, the parent above, the parent of this one. Both have a handler
    // for user event 3, so the log shows which of them ran.
    ObjectDesc child = ObjectNamed("child",
                                   {Log(EVENT_OTHER, EVENT_OTHER_USER0 + 3, "child-user3"),
                                    On(EVENT_STEP, 0,
                                       [](CInstance* self, VXObjectBase* other) {
                                           g_TestEvents.log.push_back("child-step");
                                           CallOn(self, other, "event_inherited");
                                       })},
                                   0);
    // Has no parent, so event_inherited finds nothing to run and must simply return.
    ObjectDesc orphan = ObjectNamed("orphan", {On(EVENT_STEP, 0, [](CInstance* self, VXObjectBase* other) {
                                        g_TestEvents.log.push_back("orphan-step");
                                        CallOn(self, other, "event_inherited");
                                    })});
    Start({parent, child, orphan}, {RoomWith({Placed(1, 100001), Placed(2, 100002)})});
    CInstance* self = Inst(100001);
    // The number is added to EVENT_OTHER_USER0, and the child's own handler wins over the
    // parent's.
    CallOn(self, self, "event_user", {Real(3)});
    // A number whose subtype would pass the int32 range names no event.
    CallOn(self, self, "event_user", {Real(2147483647.0)});
    CallOn(self, self, "event_perform", {Real(EVENT_STEP), Real(0)});
    // Runs object 0's handler with the child instance as self, going past the child's own, so the
    // log has the parent's text with the child's id.
    CallOn(self, self, "event_perform_object", {Real(0), Real(EVENT_OTHER), Real(EVENT_OTHER_USER0 + 3)});
    CInstance* orphanInstance = Inst(100002);
    CallOn(orphanInstance, orphanInstance, "event_perform", {Real(EVENT_STEP), Real(0)});
    // The child's step logs its own line first and then calls event_inherited, so the parent's
    // line follows with the same instance id.
    EXPECT_EQ(g_TestEvents.log,
              (std::vector<std::string>{"child-user3:100001", "child-step", "parent-step:100001", "parent-user3:100001",
                                        "orphan-step"}));
}

TEST_F(MiscTest, AsynchronousEventsCarryTheirMapOnceInALaterStep)
{
    // Static because the handler is a lambda without captures and can reach only such a variable.
    // It keeps its contents if the test runs again in one process, hence the clear.
    static std::vector<std::string> seen;
    seen.clear();
    ObjectDesc listener = ObjectNamed("listener", {On(EVENT_OTHER, 70, [](CInstance* self, VXObjectBase*) {
                                          Val key = Str("n");
                                          const CDS_Map* map = DsMap_Get(g_AsyncLoad);
                                          const DsMapNode* node = map ? map->Find(&key.v) : nullptr;
                                          seen.push_back(std::to_string(self->id) + ":" +
                                                         (node ? std::to_string(int(node->value.real)) : "-"));
                                      })});
    Start({listener}, {RoomWith({Placed(0, 100001)})});
    const int32_t map = DsMap_CreateFromPairs(1, "n", 7.0, static_cast<const char*>(nullptr));
    // This only queues the event. The handler runs when HandleAsyncEvents is called, so nothing
    // has been seen yet.
    Call("event_perform_async", {Real(70), Real(map)});
    EXPECT_TRUE(seen.empty());
    HandleAsyncEvents();
    EXPECT_EQ(seen, std::vector<std::string>{"100001:7"});
    // The map is destroyed once the event has been delivered, so script code must not use its id
    // afterwards.
    EXPECT_EQ(DsMap_Get(map), nullptr);
    // The event has left the queue, so a second round must not deliver it again.
    HandleAsyncEvents();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(MiscTest, GameSpeedInFramesOrMicroseconds)
{
    // The speed is shared by the whole process and is set back at the end.
    const double saved = g_GameSpeed.fps.load();
    Call("game_set_speed", {Real(60), Real(0)});
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 60);
    // Type 0 counts frames per second and type 1 microseconds per frame, and each is worked out
    // from the other: 1000000 / 60 is 16666.67, and a frame of 20000 microseconds gives 50 frames.
    EXPECT_NEAR(Number(Call("game_get_speed", {Real(1)})), 16666.67, 0.01);
    Call("game_set_speed", {Real(20000), Real(1)});
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 50);
    // Each tick adds one frame of 20000 microseconds, which makes 40000 after two. The next call
    // has to bring this back to 0.
    GameSpeed_Tick();
    GameSpeed_Tick();
    ASSERT_EQ(g_GameSpeed.accumulated, 40000);
    Call("game_set_speed", {Real(30), Real(2)});
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 50) << "another type keeps the speed";
    EXPECT_EQ(g_GameSpeed.accumulated, 0) << "and restarts its timer";
    EXPECT_EQ(g_GameSpeed.frameTime.load(), 0);
    Call("game_set_speed", {Real(30), Real(7)});
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 50);

    // A negative speed is reported and the old one stays in force.
    Call("game_set_speed", {Real(-1), Real(0)});
    EXPECT_EQ(errors.Last(), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 50);

    // Zero is allowed, and the time per frame then reads 0 instead of being divided out.
    Call("game_set_speed", {Real(0), Real(0)});
    EXPECT_EQ(Number(Call("game_get_speed", {Real(0)})), 0);
    EXPECT_EQ(Number(Call("game_get_speed", {Real(1)})), 0);
    GameSpeed_SetFPS(saved);
}

TEST_F(MiscTest, CollectorSwitchesAndStatistics)
{
    const bool enabled = GC_IsEnabled();
    const int64_t target = GC_GetTargetFrameTime();
    Call("gc_enable", {Bool(false)});
    // The switch can be set with a bool or a number, but is read back as a real.
    Val is = Call("gc_is_enabled");
    EXPECT_EQ(is.Kind(), VALUE_REAL);
    EXPECT_EQ(Number(is), 0);
    Call("gc_enable", {Real(1)});
    EXPECT_EQ(Number(Call("gc_is_enabled")), 1);

    // A negative time is stored as 0. The getter answers in int64 and doesn't mind an extra
    // undefined argument.
    Call("gc_target_frame_time", {Real(-5)});
    Val frameTime = Call("gc_get_target_frame_time", {Undefined()});
    ASSERT_EQ(frameTime.Kind(), VALUE_INT64);
    EXPECT_EQ(frameTime.v.v64, 0);
    Call("gc_target_frame_time", {Int64(2500)});
    EXPECT_EQ(Call("gc_get_target_frame_time").v.v64, 2500);

    // The number of generations and the length of the per-generation array have to agree, at five.
    Val stats = Call("gc_get_stats");
    ASSERT_EQ(stats.Kind(), VALUE_OBJECT);
    const RValue* generations = VXObjectBase_FindMemberByName(stats.v.obj, "num_generations");
    ASSERT_NE(generations, nullptr);
    EXPECT_EQ(generations->real, 5);
    const RValue* counts = VXObjectBase_FindMemberByName(stats.v.obj, "num_objects_in_generation");
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(RValue_Kind(counts), VALUE_ARRAY);
    EXPECT_EQ(counts->arr->length, 5);

    GC_Enable(enabled);
    GC_SetTargetFrameTime(target);
}

TEST_F(MiscTest, LongDebugMessagesAreWrittenInPieces)
{
    consoles.output.Clear();
    // Longer than two full pieces of 1023 characters. Joined together, the output must be the same
    // text with one line end, so nothing is lost or added at the seams.
    const std::string text(2500, 'x');
    Call("show_debug_message", {Str(text.c_str())});
    EXPECT_EQ(consoles.output.Text(), text + "\n");

    consoles.output.Clear();
    // One character more than a piece holds, so the last piece is a single character.
    const std::string exact(1024, 'y');
    Call("show_debug_message", {Str(exact.c_str())});
    EXPECT_EQ(consoles.output.Text(), exact + "\n");

    consoles.output.Clear();
    Call("show_debug_message", {Real(2.5)});
    // The text must be written as it is. Used as a format, its %s would ask for an argument that
    // doesn't exist.
    Call("show_debug_message", {Str("100%s")});
    EXPECT_EQ(consoles.output.Text(), "2.50\n100%s\n");
}

TEST_F(MiscTest, PiecesOfALongMessageAre1023CharactersWithoutLineEnds)
{
    // Takes the place of the output console and keeps each write apart, which the joined text in
    // the test above can't show.
    TestConsole console{g_pOutputConsole};
    Call("show_debug_message", {Str(std::string(2500, 'z').c_str())});
    const std::vector<std::string> pieces = console.Writes();
    // 2500 is 1023 + 1023 + 454, and only the last piece ends the line.
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], std::string(1023, 'z'));
    EXPECT_EQ(pieces[1], std::string(1023, 'z'));
    EXPECT_EQ(pieces[2], std::string(454, 'z') + "\n");
}

TEST_F(MiscTest, TheDebugOverlayBit)
{
    const int32_t saved = g_CommandLine.debugOverlayFlags;
    // A different bit is set beforehand to show that the overlay switches 0x2 alone: 0x10 becomes
    // 0x12 and then 0x10 again.
    g_CommandLine.debugOverlayFlags = 0x10;
    Call("show_debug_overlay", {Bool(true)});
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0x12);
    Call("show_debug_overlay", {Bool(false)});
    EXPECT_EQ(g_CommandLine.debugOverlayFlags, 0x10);
    g_CommandLine.debugOverlayFlags = saved;
}

TEST_F(MiscTest, DebugEventsAlwaysGiveANewStruct)
{
    // The memory dump answers with a struct whose totalUsed is an int64 and above 0, because the
    // game has allocated memory by now.
    Val dump = Call("debug_event", {Str("DumpMe"), Bool(true)});
    ASSERT_EQ(dump.Kind(), VALUE_OBJECT);
    const RValue* used = VXObjectBase_FindMemberByName(dump.v.obj, "totalUsed");
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(RValue_Kind(used), VALUE_INT64);
    EXPECT_GT(used->v64, 0);

    // An unknown command also gets a struct, a new and empty one, so a script can look into the
    // answer without checking it first.
    Val unknown = Call("debug_event", {Str("NoSuchCommand")});
    ASSERT_EQ(unknown.Kind(), VALUE_OBJECT);
    EXPECT_NE(unknown.v.obj, dump.v.obj);
    EXPECT_EQ(Number(Call("variable_struct_names_count", {unknown})), 0);

    // The console setting and the break switch outlive the test, so both are put back after use.
    const bool outputDebug = g_ConsoleSettings.outputDebugString;
    Call("debug_event", {Str("OutputDebugOn")});
    EXPECT_TRUE(g_ConsoleSettings.outputDebugString);
    Call("debug_event", {Str("OutputDebugOff")});
    EXPECT_FALSE(g_ConsoleSettings.outputDebugString);
    g_ConsoleSettings.outputDebugString = outputDebug;

    EXPECT_FALSE(Debug_BreakOnError());
    Call("debug_event", {Str("BreakOnError")});
    EXPECT_TRUE(Debug_BreakOnError());
    Debug_SetBreakOnError(false);
}

}  // namespace
