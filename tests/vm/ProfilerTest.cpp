// The profiler on a fake microsecond clock: the call tree the interpreter
// builds, the clock reads of a section, the report, the dumps and the
// debugger's packet; and on the real clock, its counts shown in microseconds.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/GameHeader.h"
#include "tests/vm/VMTestSupport.h"

namespace {

int64_t g_Now = 0;
int64_t g_Tick = 0;
int64_t g_Reads = 0;

// Every read comes g_Tick microseconds after the one before.
int64_t FakeClock()
{
    g_Now += g_Tick;
    ++g_Reads;
    return g_Now;
}

int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <typename T>
T ReadAt(const IBuffer* buffer, int32_t offset)
{
    T value;
    memcpy(&value, buffer->data + offset, sizeof(T));
    return value;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProfilerTest : public VMTest {
protected:
    void SetUp() override
    {
        VMTest::SetUp();
        g_Now = 1000;
        g_Tick = 0;
        g_Profiler.clock = FakeClock;
        g_Profiler.Init(nullptr, 0);
        g_Profiler.SetEnabled(true);
        savedName = g_GameHeader.gameName;
        g_GameHeader.gameName = name;
        snprintf(folder, sizeof(folder), "/tmp/lx_profiler_XXXXXX");
        ASSERT_NE(mkdtemp(folder), nullptr);
    }
    void TearDown() override
    {
        g_Profiler.Shutdown();
        g_GameHeader.gameName = savedName;
        std::remove(Path().c_str());
        rmdir(folder);
        VMTest::TearDown();
    }
    std::string Path() const { return std::string(folder) + "/profile.txt"; }
    // One frame: code objects 910 and 911 each call test_sum, then a drawn marker.
    void TwoScriptsFrame(int64_t firstCall, int64_t secondCall, int64_t draw)
    {
        const int32_t sum = VMTest_Builtin("test_sum");
        g_Profiler.BeginFrame();
        g_Profiler.BeginStep();
        g_Profiler.Push(PROFILE_CODE, 910);
        g_Profiler.Push(PROFILE_BUILTIN, sum);
        g_Now += firstCall;
        g_Profiler.Pop();
        g_Profiler.Pop();
        g_Profiler.Push(PROFILE_CODE, 911);
        g_Profiler.Push(PROFILE_BUILTIN, sum);
        g_Now += secondCall;
        g_Profiler.Pop();
        g_Profiler.Pop();
        g_Profiler.EndStep();
        g_Profiler.Push(PROFILE_MARKER, PROFILE_DRAW_ROOM);
        g_Now += draw;
        g_Profiler.Pop();
        g_Profiler.EndFrame();
    }

    char name[8] = "probe";
    char* savedName = nullptr;
    char folder[64] = {};
};

const char* kCaller = R"(
    push.d 1
    conv.d.v
    push.d 2
    conv.d.v
    call test_sum 2
    ret.v
)";

TEST_F(ProfilerTest, TheInterpreterOpensScriptAndBuiltinSections)
{
    std::unique_ptr<CCode> main(
        VMTest_MakeCode("call 100000 0\npopz.v\ncall 100001 0\npopz.v\npush.d 0\nconv.d.v\nret.v"));
    CCode* s0 = VMTest_MakeCode(kCaller);
    CCode* s1 = VMTest_MakeCode(kCaller);
    s0->index = 900;
    s1->index = 901;
    VMTest_SetScripts({s0, s1});
    g_Profiler.BeginFrame();
    Val result;
    VMTest_Run(main.get(), &result.v);
    g_Profiler.EndFrame();

    // root -> s0 -> test_sum, root -> s1 -> test_sum: the builtin's node under each script.
    const uint32_t sum = uint32_t(VMTest_Builtin("test_sum"));
    ASSERT_EQ(g_Profiler.nodes.size(), 5u);
    EXPECT_EQ(g_Profiler.nodes[1].key, (1u << 28) | 900u);
    EXPECT_EQ(g_Profiler.nodes[2].key, sum);
    EXPECT_EQ(g_Profiler.nodes[3].key, (1u << 28) | 901u);
    EXPECT_EQ(g_Profiler.nodes[4].key, sum);
    EXPECT_EQ(g_Profiler.nodes[1].nextSibling, 3);
    EXPECT_EQ(g_Profiler.nodes[3].firstChild, 4);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(g_Profiler.nodes[i].calls, 1u) << i;
    EXPECT_TRUE(g_Profiler.stack.empty());
}

// A library builtin called from the fast loop is timed.
TEST_F(ProfilerTest, ALibraryBuiltinIsTimedWhileProfiling)
{
    std::unique_ptr<CCode> main(VMTest_MakeCode("push.s \"abc\"\nconv.s.v\ncall string_length 1\nret.v"));
    g_Profiler.BeginFrame();
    Val result;
    VMTest_Run(main.get(), &result.v);
    g_Profiler.EndFrame();
    EXPECT_EQ(result.v.real, 3);
    ASSERT_EQ(g_Profiler.nodes.size(), 2u);
    EXPECT_EQ(g_Profiler.nodes[1].key, uint32_t(VMTest_Builtin("string_length")));
    EXPECT_EQ(g_Profiler.nodes[1].calls, 1u);
}

// Compiled code calls builtins through the table; while profiling each call is timed.
TEST_F(ProfilerTest, ABuiltinCalledFromCompiledCodeIsTimedWhileProfiling)
{
    const int32_t length = VMTest_Builtin("string_length");
    g_Profiler.BeginFrame();
    Val text;
    RValue_SetString(&text.v, "abcd");
    RValue* argv[] = {&text.v};
    Val result;
    Builtin_Call(nullptr, nullptr, &result.v, 1, length, argv);
    g_Profiler.EndFrame();
    EXPECT_EQ(result.v.real, 4);
    ASSERT_EQ(g_Profiler.nodes.size(), 2u);
    EXPECT_EQ(g_Profiler.nodes[1].key, uint32_t(length));
    EXPECT_EQ(g_Profiler.nodes[1].calls, 1u);
    EXPECT_TRUE(g_Profiler.stack.empty());
}

TEST_F(ProfilerTest, OffRecordsNothing)
{
    g_Profiler.SetEnabled(false);
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_Profiling);
    Val result;
    Run(kCaller, &result.v);
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.nodes.size(), 1u);
    EXPECT_EQ(g_Profiler.frameCount, 0);
}

// Pushes cost g_Tick a read while the reads of pops and work cost nothing.
void PushCosting(int64_t tick, int32_t kind, int32_t id)
{
    g_Tick = tick;
    g_Profiler.Push(kind, id);
    g_Tick = 0;
}

// The first push of a frame and every 64th are timed, the others take out
// the smaller of the last two timings. A timed push is measured from its
// first read, so what comes before that read stays in the enclosing sections.
TEST_F(ProfilerTest, TimesAreNetOfThePushOverhead)
{
    // Two timings of 10 a push.
    g_Profiler.BeginFrame();
    for (int i = 0; i < 65; ++i) {
        PushCosting(10, PROFILE_BUILTIN, 1);
        g_Profiler.Pop();
    }
    g_Profiler.EndFrame();
    const uint64_t framesBefore = g_Profiler.totalFrameTime;

    g_Profiler.BeginFrame();
    const int64_t reads = g_Reads;
    PushCosting(100, PROFILE_CODE, 900);  // timed at 100 a read, kept from the estimate
    for (int i = 0; i < 64; ++i) {
        PushCosting(10, PROFILE_BUILTIN, 0);  // the last one timed
        g_Now += 5;
        g_Profiler.Pop();
    }
    g_Profiler.Pop();
    // One read at each end of a section, two in a timed push.
    EXPECT_EQ(g_Reads - reads, 2 + 63 + 2 + 65);
    g_Profiler.EndFrame();
    ASSERT_EQ(g_Profiler.nodes.size(), 4u);
    EXPECT_EQ(g_Profiler.nodes[3].total, 64u * 5u);
    EXPECT_EQ(g_Profiler.nodes[2].total, 64u * 5u + 10u);
    EXPECT_EQ(g_Profiler.totalFrameTime - framesBefore, 64u * 5u + 10u + 100u);

    // Pushes cheaper than the estimate leave their parent and the frame at 0, not wrapped round.
    const uint64_t parentBefore = g_Profiler.nodes[2].total;
    const uint64_t framesAfter = g_Profiler.totalFrameTime;
    g_Profiler.BeginFrame();
    PushCosting(10, PROFILE_CODE, 900);
    for (int i = 0; i < 3; ++i) {
        PushCosting(0, PROFILE_BUILTIN, 0);
        g_Profiler.Pop();
    }
    g_Profiler.Pop();
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.nodes[2].total, parentBefore);
    EXPECT_EQ(g_Profiler.totalFrameTime, framesAfter);
    g_Profiler.Pop();  // an empty stack: nothing happens
    EXPECT_EQ(g_Profiler.current, 0);
}

// Thirty scripts call the same thirty builtins twice: past the child index's
// first size, each section still finds the node under its own parent, and
// the nodes stay in first-call order with their links.
TEST_F(ProfilerTest, SectionsFindTheirNodeUnderEachParentAsTheTreeGrows)
{
    constexpr int32_t kScripts = 30;
    constexpr int32_t kBuiltins = 30;
    g_Profiler.BeginFrame();
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t script = 0; script < kScripts; ++script) {
            g_Profiler.Push(PROFILE_CODE, 900 + script);
            for (int32_t builtin = 0; builtin < kBuiltins; ++builtin) {
                g_Profiler.Push(PROFILE_BUILTIN, builtin);
                g_Profiler.Pop();
            }
            g_Profiler.Pop();
        }
    }
    g_Profiler.EndFrame();
    ASSERT_EQ(g_Profiler.nodes.size(), size_t(1 + kScripts * (1 + kBuiltins)));
    for (int32_t script = 0; script < kScripts; ++script) {
        const auto at = 1 + script * (1 + kBuiltins);
        const ProfilerNode& code = g_Profiler.nodes[size_t(at)];
        EXPECT_EQ(code.key, (1u << 28) | uint32_t(900 + script));
        EXPECT_EQ(code.calls, 2u);
        EXPECT_EQ(code.firstChild, at + 1);
        EXPECT_EQ(code.nextSibling, script < kScripts - 1 ? at + 1 + kBuiltins : -1);
        for (int32_t builtin = 0; builtin < kBuiltins; ++builtin) {
            const ProfilerNode& node = g_Profiler.nodes[size_t(at + 1 + builtin)];
            EXPECT_EQ(node.key, uint32_t(builtin)) << script << " " << builtin;
            EXPECT_EQ(node.calls, 2u) << script << " " << builtin;
            EXPECT_EQ(node.nextSibling, builtin < kBuiltins - 1 ? at + 2 + builtin : -1) << script << " " << builtin;
        }
    }
}

// On the real clock spans are kept in its counts: the report, the debugger's
// node totals and its frame samples show them in microseconds.
TEST_F(ProfilerTest, RealClockSpansAreShownInMicroseconds)
{
    g_Profiler.clock = nullptr;
    g_Profiler.Init(nullptr, 0);
    g_Profiler.SetEnabled(true);
    g_Profiler.BeginFrame();
    const int64_t outerStart = SteadyMicroseconds();
    g_Profiler.Push(PROFILE_MARKER, PROFILE_DRAW_ROOM);
    const int64_t innerStart = SteadyMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int64_t innerEnd = SteadyMicroseconds();
    g_Profiler.Pop();
    const int64_t outerEnd = SteadyMicroseconds();
    g_Profiler.EndFrame();
    // The steady readings bracket the section; the tolerance covers the counter's measured rate.
    const int64_t tolerance = 2 + (outerEnd - outerStart) / 100;
    const auto expectSpan = [&](int64_t micros, const char* where) {
        EXPECT_GE(micros, innerEnd - innerStart - tolerance) << where;
        EXPECT_LE(micros, outerEnd - outerStart + tolerance) << where;
    };

    const std::string report = g_Profiler.Report();
    const size_t line = report.find("[DrawRoom]");
    ASSERT_NE(line, std::string::npos) << report;
    double msPerFrame = 0;
    ASSERT_EQ(sscanf(report.c_str() + line + 10, "%lf", &msPerFrame), 1) << report;
    expectSpan(int64_t(msPerFrame * 1000.0 + 0.5), "report");

    const int32_t handle = Buffer_Create(16, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(handle);
    g_Profiler.WriteDebugPacket(buffer, INT64_MAX);
    ASSERT_EQ(ReadAt<int32_t>(buffer, 16), 2);
    expectSpan(ReadAt<uint32_t>(buffer, 20 + 20 + 8), "node total");
    // Samples after the nodes and their flag: the frame, the step, the count, then per node its id and frame time.
    const int32_t samples = 20 + 2 * 20 + 4;
    EXPECT_GE(ReadAt<int32_t>(buffer, samples), innerEnd - innerStart - tolerance);
    expectSpan(ReadAt<int32_t>(buffer, samples + 4 * 7), "node frame time");
    Buffer_Free(handle);
}

TEST_F(ProfilerTest, TheReportMergesSectionsDearestFirst)
{
    CCode first(910, 0);
    first.name = "first_code";
    TwoScriptsFrame(300, 100, 600);
    TwoScriptsFrame(300, 100, 600);
    // Code object 911 does not exist: its name is unknown.
    EXPECT_EQ(g_Profiler.Report(),
              "probe (Win32)\n"
              "\n"
              "Frame Count:                   2\n"
              "Frame total ms:                2\n"
              "Average frame time(ms):        1.00\n"
              "Average step time(ms):         0.40\n"
              "\n"
              "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
              "[DrawRoom]                                         0.600        0.600        1.000\n"
              "[DoAStep]                                          0.400        0.400        1.000\n"
              "test_sum                                           0.400        0.200        2.000\n"
              "first_code                                         0.300        0.300        1.000\n"
              "<?>                                                0.100        0.100        1.000\n");
}

TEST_F(ProfilerTest, DumpsEveryIntervalAndOnceAtTheEnd)
{
    g_Profiler.Init(Path().c_str(), 5);
    EXPECT_TRUE(g_Profiler.enabled);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NE(access(Path().c_str(), F_OK), 0) << i;
        TwoScriptsFrame(300, 100, 600);
        g_Now += 999000;  // a frame a second
    }
    // The first frame starts the interval; the seventh ends more than 5 s after it.
    const std::string dumped = ReadFile(Path());
    EXPECT_NE(dumped.find("Frame Count:                   7\n"), std::string::npos) << dumped;
    TwoScriptsFrame(300, 100, 600);
    EXPECT_EQ(ReadFile(Path()), dumped);
    g_Profiler.DumpIfRequested();
    EXPECT_NE(ReadFile(Path()).find("Frame Count:                   8\n"), std::string::npos);
}

TEST_F(ProfilerTest, AnUnwritableDumpLeavesNoFile)
{
    const std::string missing = std::string(folder) + "/absent/profile.txt";
    g_Profiler.Init(missing.c_str(), 0);
    TwoScriptsFrame(300, 100, 600);
    g_Profiler.DumpIfRequested();
    EXPECT_NE(access(missing.c_str(), F_OK), 0);
}

TEST_F(ProfilerTest, PausingStopsAtOnce)
{
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_Profiling);
    g_Profiler.SetPaused(true);
    EXPECT_FALSE(g_Profiling);
    g_Profiler.EndFrame();
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_Profiling);
    EXPECT_EQ(g_Profiler.frameCount, 0);
    g_Profiler.SetPaused(false);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_Profiling);
}

TEST_F(ProfilerTest, TheDebuggerPacket)
{
    const int32_t handle = Buffer_Create(16, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(handle);
    g_Profiler.WriteDebugPacket(buffer, INT64_MAX);
    EXPECT_EQ(buffer->cursor, 4);
    int32_t word = -1;
    memcpy(&word, buffer->data, 4);
    EXPECT_EQ(word, 0);

    TwoScriptsFrame(300, 100, 600);
    g_Profiler.WriteDebugPacket(buffer, INT64_MAX);
    const uint8_t* at = buffer->data + 4;
    int32_t frames = 0, nodes = 0;
    float frameMs = 0, stepMs = 0;
    memcpy(&frames, at, 4);
    memcpy(&frameMs, at + 4, 4);
    memcpy(&stepMs, at + 8, 4);
    memcpy(&nodes, at + 16, 4);
    EXPECT_EQ(frames, 1);
    EXPECT_FLOAT_EQ(frameMs, 1.0f);
    EXPECT_FLOAT_EQ(stepMs, 0.4f);
    ASSERT_EQ(nodes, 7);
    // Node 1 is the step marker: id 21 + kind 6 x 100000, one call of 400 µs.
    uint32_t node[3];
    memcpy(node, at + 20 + 20, 12);
    EXPECT_EQ(node[0], 600021u);
    EXPECT_EQ(node[1], 1u);
    EXPECT_EQ(node[2], 400u);
    // Sample recording is on without a dump file: flag 1, then the frame's samples.
    uint32_t sampled = 0;
    memcpy(&sampled, at + 20 + 7 * 20, 4);
    EXPECT_EQ(sampled, 1u);
    EXPECT_EQ(buffer->cursor, 4 + 20 + 7 * 20 + 4 + 4 * (3 + 3 * 7));
    // Kept until the IDE has the packet; once cleared, the next one is empty again.
    EXPECT_EQ(g_Profiler.frameCount, 1);
    g_Profiler.ClearDebugPacket();
    EXPECT_EQ(g_Profiler.nodes.size(), 1u);
    EXPECT_EQ(g_Profiler.frameCount, 0);
    EXPECT_TRUE(g_Profiler.samples.empty());
    Buffer_Free(handle);
}

// Samples past the room a reply has left: the newest whole frames that fit
// go, the tree before them; without room for the tree, the packet of no
// frames. Kept past their cap, the oldest frames are dropped, half at a time.
TEST_F(ProfilerTest, TheDebuggerPacketKeepsTheNewestFramesThatFit)
{
    constexpr int64_t kTreeBytes = 20 + 7 * 20 + 4;
    constexpr size_t kFrameEntries = 3 + 3 * 7;
    for (int frame = 0; frame < 5; ++frame)
        TwoScriptsFrame(300, 100, 600 + frame);
    const int32_t handle = Buffer_Create(16, BUFFER_GROW, 1);
    IBuffer* buffer = Buffer_Get(handle);
    const struct {
        int64_t room;
        int32_t leftOut;
        int32_t frames;  // whose samples follow the tree; -1: no tree
    } cases[] = {
        {INT64_MAX, 0, 5},
        {kTreeBytes + 4 * 2 * kFrameEntries + 50, 3, 2},
        {kTreeBytes + 4 * 2 * kFrameEntries, 3, 2},
        {kTreeBytes + 4 * 2 * kFrameEntries - 1, 4, 1},
        {kTreeBytes, 5, 0},
        {kTreeBytes - 1, 5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        buffer->Seek(BUFFER_SEEK_START, 0);
        EXPECT_EQ(g_Profiler.WriteDebugPacket(buffer, c.room), c.leftOut);
        if (c.frames < 0) {
            EXPECT_EQ(buffer->cursor, 4);
            EXPECT_EQ(ReadAt<int32_t>(buffer, 0), 0);
            continue;
        }
        ASSERT_EQ(buffer->cursor, kTreeBytes + 4 * int64_t(kFrameEntries) * c.frames);
        for (int32_t frame = 0; frame < c.frames; ++frame)
            EXPECT_EQ(ReadAt<int32_t>(buffer, int32_t(kTreeBytes + 4 * kFrameEntries * frame)),
                      1000 + 5 - c.frames + frame);
    }
    g_Profiler.ClearDebugPacket();
    EXPECT_TRUE(g_Profiler.samples.empty());

    g_Profiler.sampleCap = 4 * kFrameEntries;
    for (int frame = 0; frame < 5; ++frame)
        TwoScriptsFrame(300, 100, 600 + frame);
    ASSERT_EQ(g_Profiler.samples.size(), 2 * kFrameEntries);
    EXPECT_EQ(g_Profiler.samples[0], 1003);
    EXPECT_EQ(g_Profiler.samples[kFrameEntries], 1004);
    Buffer_Free(handle);
}

}  // namespace
