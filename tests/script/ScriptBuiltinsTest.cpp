// The script and time line builtins through the builtin table, on
// writer-made games whose scripts are functions of the test link table.
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Run/Run_Step.h"
#include "Files/TimeLine/TimeLine.h"
#include "Files/TimeLine/TimeLine_Load.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// What the last script or builtin run saw.
struct Seen {
    // Stays -1 when nothing ran, which a run with no arguments, recorded as 0, can't be mistaken
    // for.
    int32_t argc = -1;
    int32_t argumentCount = -1;
    std::vector<double> values;
    std::vector<double> argumentVariables;  // as argument0, argument1, ... read them
};
// Scripts and builtins are plain functions with no way to reach the fixture, so they leave their
// record in a global. A test that runs several calls resets it before each one it wants to tell
// apart.
Seen g_Seen;

// Copies everything while the call is still running, since the argument count and the running
// arguments are only those of this call until it returns. A value that isn't a real is recorded as
// -1.
void See(int argc, const RValue* const* args)
{
    g_Seen.argc = argc;
    g_Seen.argumentCount = g_ScriptArgumentCount;
    g_Seen.values.clear();
    for (int i = 0; i < argc; ++i)
        g_Seen.values.push_back(RValue_Kind(args[i]) == VALUE_REAL ? args[i]->real : -1.0);
    // Read apart from the args passed in, to show that the argument variables and the parameters
    // agree. With no running values the list stays empty.
    const ScriptArguments running = Script_Arguments();
    g_Seen.argumentVariables.clear();
    for (int i = 0; running.values && i < running.count; ++i)
        g_Seen.argumentVariables.push_back(RValue_Kind(&running.values[i]) == VALUE_REAL ? running.values[i].real
                                                                                         : -1.0);
}

// The result depends on the argument count, three arguments giving 30, so a test can tell that the
// script's own result came back to the caller.
RValue& ScriptRecord(VXObjectBase*, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    See(argc, args);
    RValue_SetReal(&result, argc * 10.0);
    return result;
}

// Ping and pong only log their names, which lets the time line tests see which moments ran and in
// what order.
RValue& ScriptPing(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    g_TestEvents.log.push_back("ping");
    return result;
}

RValue& ScriptPong(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    g_TestEvents.log.push_back("pong");
    return result;
}

// Left out of startScripts on purpose: a method made on it has a function that belongs to no
// script.
RValue& NotAScript(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

// A builtin gets its arguments as one array of values, a script as an array of pointers, so the
// addresses are gathered first to share See. The result -7 can't be confused with the script's
// multiple of ten.
void BuiltinRecord(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    std::vector<const RValue*> pointers;
    for (int i = 0; i < argc; ++i)
        pointers.push_back(&args[i]);
    See(argc, pointers.data());
    RValue_SetReal(&result, -7.0);
}

class ScriptBuiltinsTest : public InstancesTest {
protected:
    void SetUp() override
    {
        // Every load of the process registers the builtins again; a fresh
        // table keeps builtin indexes below the first script id.
        Function_FreeTable();
        InstancesTest::SetUp();
        g_Seen = Seen{};
        // The position decides the id: record is 100000, ping 100001 and pong 100002, and the
        // tests use these numbers directly. "ping" is listed without the prefix the other two
        // have; script_get_name is expected to give all three without it. The list must be set
        // before Start.
        startScripts = {{"lxl_Script_record", ScriptRecord}, {"ping", ScriptPing}, {"lxl_Script_pong", ScriptPong}};
        Start({ObjectNamed("runner")}, {RoomWith({Placed(0, 100001)})});
        // Drops what start-up logged, because a test below compares the whole debug text.
        consoles.debug.Clear();
        // Added after Start, so the index looked up here belongs to the table the calls will use.
        Function_Add("test_record", BuiltinRecord, BUILTIN_ANY_ARGUMENTS, false);
        ASSERT_TRUE(Function_Find("test_record", &recordBuiltin));
    }

    void TearDown() override
    {
        // The tests make time lines of their own, which are freed here before the base class takes
        // down the rest.
        TimeLine_FreeAll();
        InstancesTest::TearDown();
    }

    // Each value equals its position, so the values a script saw tell which part of the array was
    // passed.
    static Val Zero5() { return ArrayOf({Real(0), Real(1), Real(2), Real(3), Real(4)}); }

    int32_t recordBuiltin = -1;
};

TEST_F(ScriptBuiltinsTest, NamesOfScriptsBuiltinsAndNumbersOfNothing)
{
    // Three scripts make 100002 the last valid script id and 100003 the first past the end.
    // Smaller numbers name builtins, as 0 and recordBuiltin show; 99999 falls in that range but
    // has no entry, hence the different text.
    const std::pair<double, std::string> cases[] = {
        {100000, "record"},
        {100001, "ping"},
        {100003, "<undefined>"},
        {99999, "<unknown>"},
        {-1, "<undefined>"},
        {0, g_Functions[0].name},
        {double(recordBuiltin), "test_record"},
    };
    for (const auto& [number, name] : cases)
        EXPECT_EQ(Text(Call("script_get_name", {Real(number)})), name) << number;
    EXPECT_EQ(Number(Call("script_exists", {Real(100002)})), 1);
    EXPECT_EQ(Number(Call("script_exists", {Real(100003)})), 0);
}

TEST_F(ScriptBuiltinsTest, AMethodIsNamedByItsScriptAndKeepsTheName)
{
    Val method;
    RValue_NewMethod(&method.v, ScriptPong, nullptr);
    auto* ref = static_cast<CScriptRef*>(method.v.obj);
    ASSERT_EQ(ref->name, nullptr);
    EXPECT_EQ(Text(Call("script_get_name", {method})), "pong");
    EXPECT_NE(ref->name, nullptr) << "cached on the method";
    EXPECT_EQ(Text(Call("script_get_name", {method})), "pong");

    // No script has this function, so there is no name to give and the answer is undefined, not an
    // error text.
    Val stray;
    RValue_NewMethod(&stray.v, NotAScript, nullptr);
    EXPECT_TRUE(Call("script_get_name", {stray}).IsUndefined());
}

TEST_F(ScriptBuiltinsTest, ExecuteRunsTheScriptWithTheRestAndRestoresTheArgumentCount)
{
    // Plays the argument count of a calling script. The call must set its own count, 3, while the
    // script runs and put 7 back afterwards. The script number itself is not passed on, so four
    // arguments become three and the result is 30.
    g_ScriptArgumentCount = 7;
    const Val result = Call("script_execute", {Real(100000), Real(4), Real(5), Real(6)});
    EXPECT_EQ(Number(result), 30);
    EXPECT_EQ(g_Seen.argc, 3);
    EXPECT_EQ(g_Seen.argumentCount, 3);
    EXPECT_EQ(g_Seen.values, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(g_Seen.argumentVariables, (std::vector<double>{4, 5, 6})) << "the passed values, not the caller's";
    EXPECT_EQ(g_ScriptArgumentCount, 7);

    EXPECT_EQ(Number(Call("script_execute", {Real(recordBuiltin), Real(8)})), -7);
    EXPECT_EQ(g_Seen.values, (std::vector<double>{8}));
    EXPECT_TRUE(errors.Messages().empty());

    // Just past the scripts, just below them, negative, and far beyond. The record is reset each
    // time, so an argc still at -1 proves that nothing ran.
    for (double number : {100003.0, 99999.0, -1.0, 200000.0}) {
        g_Seen = Seen{};
        EXPECT_TRUE(Call("script_execute", {Real(number)}).IsUndefined()) << number;
        EXPECT_EQ(errors.Last(), "Trying to execute non-existing script.") << number;
        EXPECT_EQ(g_Seen.argc, -1) << number;
    }
}

// A null message means the call must run with exactly these values; with a message, nothing may
// run and the values are not looked at.
struct ExtCase {
    const char* name;
    std::vector<Val> args;  // after the number
    std::vector<double> values;  // passed, when it runs
    const char* message;  // reported instead
};

TEST_F(ScriptBuiltinsTest, ExecuteExtTakesTheValuesFromTheArrayWithinItsBounds)
{
    // A count is cut to what is left: offset 2 and count 10 over five entries pass {2, 3, 4}. An
    // offset equal to the length is allowed and passes nothing, as does a negative count.
    // Something that isn't an array counts as length 0 for the range check, which comes first:
    // offset 1 is reported as outside 0..0, while offset 0 gets through to the complaint about the
    // array.
    const ExtCase cases[] = {
        {"whole", {Zero5()}, {0, 1, 2, 3, 4}, nullptr},
        {"offset2count10", {Zero5(), Real(2), Real(10)}, {2, 3, 4}, nullptr},
        {"offsetAtTheEnd", {Zero5(), Real(5)}, {}, nullptr},
        {"negativeCount", {Zero5(), Real(1), Real(-2)}, {}, nullptr},
        {"offset6", {Zero5(), Real(6)}, {}, "array base offset 6 is out of range 0..5"},
        {"negativeOffset", {Zero5(), Real(-1)}, {}, "array base offset -1 is out of range 0..5"},
        {"numberOnly", {Real(3)}, {}, "script_execute_ext : argument 2 is not an array"},
        {"numberWithOffset", {Real(3), Real(1)}, {}, "array base offset 1 is out of range 0..0"},
        {"numberWithOffset0", {Real(3), Real(0)}, {}, "script_execute_ext : argument 2 is not an array"},
        {"noArgument", {}, {}, "script_execute_ext : argument 2 is not an array"},
    };
    // Every case runs for a script and for a builtin, which must agree on bounds and messages.
    for (double number : {100000.0, double(recordBuiltin)}) {
        for (const ExtCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (number == 100000.0 ? " script" : " builtin"));
            g_Seen = Seen{};
            errors.Clear();
            std::vector<Val> args = {Real(number)};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const Val result = Call("script_execute_ext", args);
            if (c.message) {
                EXPECT_EQ(errors.Last(), c.message);
                EXPECT_EQ(g_Seen.argc, -1);
                EXPECT_TRUE(result.IsUndefined());
                continue;
            }
            EXPECT_TRUE(errors.Messages().empty());
            EXPECT_EQ(g_Seen.values, c.values);
            EXPECT_EQ(g_Seen.argc, int32_t(c.values.size()));
            // The global argument count is only compared for the script; nothing is asked of it
            // for a builtin.
            if (number == 100000.0) {
                EXPECT_EQ(g_Seen.argumentCount, int32_t(c.values.size()));
            }
        }
    }
    errors.Clear();
    Call("script_execute_ext", {Real(100003), Zero5()});
    EXPECT_EQ(errors.Last(), "Trying to execute non-existing script.");
}

TEST_F(ScriptBuiltinsTest, TimeLineMomentsAndTheirMaximum)
{
    const int32_t timeLine = int32_t(Number(Call("timeline_add")));
    EXPECT_EQ(Number(Call("timeline_max_moment", {Real(timeLine)})), 0);
    EXPECT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 0);
    // Added out of order, so the maximum has to be the latest step, 30, and not the last one
    // added.
    Call("timeline_moment_add_script", {Real(timeLine), Real(30), Real(100001)});
    Call("timeline_moment_add_script", {Real(timeLine), Real(10), Real(100002)});
    EXPECT_EQ(Number(Call("timeline_max_moment", {Real(timeLine)})), 30);
    EXPECT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 2);
    EXPECT_EQ(Text(Call("timeline_get_name", {Real(timeLine)})), "__newtimeline" + std::to_string(timeLine));

    // The deprecated call only logs its line: the size stays at 2 and no error is reported.
    Call("timeline_moment_add", {Real(timeLine), Real(50), Str("code")});
    EXPECT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 2);
    EXPECT_EQ(consoles.debug.Text(), "timeline_moment_add :: deprecated function\n");

    // With step 10 gone the moment at 30 is the one at position 0.
    Call("timeline_moment_clear", {Real(timeLine), Real(10)});
    EXPECT_EQ(TimeLine_Get(timeLine)->GetMomentTime(0), 30);
    Call("timeline_clear", {Real(timeLine)});
    EXPECT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 0);

    // Asking about a time line that doesn't exist answers -1, or 0 for timeline_exists, without an
    // error. Only the second delete below reports one.
    for (const char* name : {"timeline_size", "timeline_max_moment"})
        EXPECT_EQ(Number(Call(name, {Real(timeLine + 1)})), -1) << name;
    EXPECT_EQ(Number(Call("timeline_exists", {Real(timeLine + 1)})), 0);
    EXPECT_TRUE(errors.Messages().empty());

    EXPECT_EQ(Number(Call("timeline_delete", {Real(timeLine)})), 1);
    EXPECT_EQ(Number(Call("timeline_delete", {Real(timeLine)})), 0);
    EXPECT_EQ(errors.Last(), "Trying to delete non-existing timeline.");
}

// The moment runs as the step stage runs a time line for an instance.
class TimeLineRun : public ScriptBuiltinsTest {
protected:
    // Starts the time line on the instance that SetUp placed. At speed 1, three steps are enough
    // to reach moments 0, 1 and 2, the only ones these tests use.
    void RunFirstSteps(int32_t timeLine)
    {
        CInstance* instance = Instance_FindById(100001);
        instance->SetTimelineIndex(timeLine);
        instance->SetTimelineSpeed(1.0f);
        instance->instanceFlags |= INSTANCE_FLAG_TIMELINE_RUNNING;
        for (int32_t step = 0; step < 3; ++step)
            Run_Step();
    }
};

TEST_F(TimeLineRun, ASecondScriptAtOneStepReplacesTheFirst)
{
    const int32_t timeLine = int32_t(Number(Call("timeline_add")));
    Call("timeline_moment_add_script", {Real(timeLine), Real(1), Real(100001)});
    Call("timeline_moment_add_script", {Real(timeLine), Real(1), Real(100002)});
    EXPECT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 1);
    RunFirstSteps(timeLine);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"pong"}));
}

TEST_F(TimeLineRun, MethodsGiveTheirScriptAndABuiltinMethodRunsNothing)
{
    Val script;
    RValue_NewMethod(&script.v, ScriptPong, nullptr);
    // The builtin at position 1: taken as a script position it would run "ping".
    Val builtin = Call("method", {Undefined(), Real(1)});
    ASSERT_FALSE(builtin.IsUndefined());
    const int32_t timeLine = int32_t(Number(Call("timeline_add")));
    Call("timeline_moment_add_script", {Real(timeLine), Real(0), builtin});
    Call("timeline_moment_add_script", {Real(timeLine), Real(2), script});
    // Both moments are stored, the builtin's too, so the missing entry in the log comes from
    // running it and not from a refused add.
    ASSERT_EQ(Number(Call("timeline_size", {Real(timeLine)})), 2);
    RunFirstSteps(timeLine);
    EXPECT_EQ(g_TestEvents.log, (std::vector<std::string>{"pong"}));
}

}  // namespace
