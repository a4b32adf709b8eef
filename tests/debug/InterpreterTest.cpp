// The interpreter under a connected debugger: a breakpoint stops the code
// in the wait, steps stop at the next line or back in the caller, a break
// request stops at once, and a long run serves the IDE through its poll.
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"
#include "tests/debug/DebugTestSupport.h"

namespace {

using namespace debugtest;

// Every source text lives as long as the process: the line cache keys on its address.
constexpr const char* kCallerSource = "caller line 1\ncaller line 2\ncaller line 3\n";
constexpr const char* kCalleeSource = "callee line 1\ncallee line 2\n";

// Past every code index of the game, so that no compiled function is taken.
constexpr int32_t kTestCodeIndex = 1 << 30;

std::vector<int> g_Marks;
CCode* g_Callee = nullptr;
int64_t g_LoopTurns = 0;

// (n): records n.
void F_Mark(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    g_Marks.push_back(Arg_GetInt32(args, 0));
}

// (): runs the callee in a run of its own, as a method call would.
void F_RunCallee(RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue*)
{
    VM_Exec(g_Callee, self, other, &result, nullptr, 0, nullptr);
}

// (): true once a status reply took the gathered output; a loop that never
// hears ends after 10^7 turns.
void F_Answered(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    RValue_SetReal(&result, Debug_OutputLength() == 0 || ++g_LoopTurns > 10000000 ? 1.0 : 0.0);
}

// A code object whose source line i holds the instructions of lines[i - 1],
// prepared before any word of it is patched.
std::unique_ptr<CCode> MakeCode(const char* name, const std::vector<std::string>& lines, const char* source)
{
    std::string text;
    std::vector<int32_t> pairs;
    const char* lineStart = source;
    for (const std::string& line : lines) {
        pairs.push_back(int32_t(4 * Assemble(text).size()));
        pairs.push_back(int32_t(lineStart - source));
        lineStart = strchr(lineStart, '\n') + 1;
        text += line + "\n";
    }
    const std::vector<uint32_t> words = Assemble(text);
    auto code = std::make_unique<CCode>(kTestCodeIndex, 0);
    code->bytecode = BufferOver(words.data(), 4 * words.size());
    code->lineTable = BufferOver(pairs.data(), 4 * pairs.size());
    code->source = source;
    code->name = name;
    EXPECT_TRUE(VMBuffer_Prepare(code->bytecode));
    return code;
}

std::string Marked(int n)
{
    return "push.d " + std::to_string(n) + "\nconv.d.v\ncall debug_test_mark 1\npopz.v";
}

uint32_t* WordAtLine(CCode* code, int line)
{
    const auto* pairs = reinterpret_cast<const int32_t*>(code->lineTable->code);
    return reinterpret_cast<uint32_t*>(code->bytecode->code + pairs[2 * (line - 1)]);
}

class DebugInterpreterTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        int32_t id = -1;
        if (!Function_Find("debug_test_mark", &id)) {
            Function_Add("debug_test_mark", F_Mark, 1, false);
            Function_Add("debug_test_callee", F_RunCallee, 0, false);
            Function_Add("debug_test_answered", F_Answered, 0, false);
        }
        g_Marks.clear();
        g_LoopTurns = 0;
        caller = MakeCode("caller", {Marked(1), "call debug_test_callee 0\npopz.v", Marked(3)}, kCallerSource);
        callee = MakeCode("callee", {Marked(10), Marked(11)}, kCalleeSource);
        g_Callee = callee.get();
        ide.emplace(port);
        Connect(*ide);
    }

    void TearDown() override
    {
        // The code's words are put back while the code still exists.
        Debug_RemoveServer();
        g_Callee = nullptr;
        caller.reset();
        callee.reset();
        SourceLines_FreeCache();
        DebugTest::TearDown();
    }

    void Run(CCode* code)
    {
        RValue result;
        RValue_SetUndefined(&result);
        VM_Exec(code, g_pGlobalObject, g_pGlobalObject, &result, nullptr, 0, nullptr);
        RValue_Free(&result);
    }

    std::unique_ptr<CCode> caller;
    std::unique_ptr<CCode> callee;
    std::optional<Ide> ide;
};

struct Stop {
    std::string code;
    int32_t line;
    bool operator==(const Stop&) const = default;
};

TEST_F(DebugInterpreterTest, ABreakpointStopsAndStepsGoToTheNextLineAndOutToTheCaller)
{
    VMBreakpoint_Set(WordAtLine(caller.get(), 2), 0, nullptr);
    VMBreakpoint_ApplyAll();
    std::vector<Stop> stops;
    std::thread idesThread([&] {
        const auto stop = [&] {
            const Status status = ide->NextStop();
            stops.push_back({status.code, status.line});
        };
        stop();
        ide->Send(kStep, {uint32_t(kStepInto)});
        stop();
        ide->Send(kStep, {uint32_t(kStepOut)});
        stop();
        ide->Send(kStep, {uint32_t(kStepInto)});
        stop();
        ide->Send(kResume);
    });
    Run(caller.get());
    idesThread.join();
    EXPECT_EQ(stops, (std::vector<Stop>{{"caller", 2}, {"callee", 1}, {"caller", 2}, {"caller", 3}}));
    EXPECT_EQ(g_Marks, (std::vector<int>{1, 10, 11, 3}));
    EXPECT_EQ(*WordAtLine(caller.get(), 2), 0xFFFF0000u) << "the breakpoint is written back after its stop";
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebugInterpreterTest, ABreakRequestStopsAtTheNextInstruction)
{
    ide->SendProgramState();
    ide->Send(kResume);
    g_VMBreakRequest = 1;
    Run(callee.get());
    const Status status = ide->ReadStatus([] {});
    EXPECT_TRUE(status.paused);
    EXPECT_EQ(status.code, "callee");
    EXPECT_EQ(status.line, 1);
    EXPECT_EQ(g_VMBreakRequest, 0);
    EXPECT_EQ(g_Marks, (std::vector<int>{10, 11}));
}

int64_t g_SecondsNow = 0;
int64_t SecondsClock()
{
    return g_SecondsNow += 1000000;
}

TEST_F(DebugInterpreterTest, ALongRunAnswersTheIdeThroughItsPoll)
{
    const std::vector<uint32_t> words = Assemble("loop:\ncall debug_test_answered 0\nconv.v.b\nbf loop\nexit");
    CCode loop(kTestCodeIndex, 0);
    loop.bytecode = BufferOver(words.data(), 4 * words.size());
    loop.name = "loop";
    Debug_SetClock(SecondsClock);
    g_VMLastPollTime = 0;
    g_RunFlag = 1;
    Debug_AppendOutput("pending");
    ide->SendStatus();
    Run(&loop);
    const Status status = ide->ReadStatus([] {});
    EXPECT_FALSE(status.paused);
    EXPECT_LT(g_LoopTurns, 10000000) << "answered from inside the run";
}

}  // namespace
