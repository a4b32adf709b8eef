// The debugger commands as the IDE sees them: replies parsed field by field,
// through the IDE stub where the packet matters and through the command
// readers elsewhere.
#include <cstring>
#include <map>
#include <memory>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugRemote/DebugBacklog.h"
#include "Files/DebugRemote/DebugCommands.h"
#include "Files/DebugRemote/DebugDs.h"
#include "Files/DebugRemote/DebugEvaluate.h"
#include "Files/DebugRemote/DebugOutgoing.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/DebugRemote/DebugValues.h"
#include "Files/Function/Interaction/Interaction_Register.h"
#include "Files/Networking/Socket/Outgoing.h"
#include "Files/Networking/Socket/vxServer.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Object/Instance.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/ErrorPrint.h"
#include "host/dialogs/Dialogs.h"
#include "tests/debug/DebugTestSupport.h"
#include "tests/support/ByteFields.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace debugtest;

constexpr uint32_t kBatch = 19;
constexpr uint32_t kHover = 15;
constexpr uint32_t kInstances = 7;
constexpr uint32_t kStructs = 8;
constexpr uint32_t kEvaluate = 10;
constexpr uint32_t kBuffers = 16;
constexpr uint32_t kImages = 18;
constexpr uint32_t kDebugInfo = 21;
constexpr int32_t kSnippetCodeIndex = 1 << 30;

using Fields = ByteFields;

// The fields of a request, written in order.
struct Request {
    std::string bytes;

    template <typename T>
    Request& Put(T value)
    {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    Request& U32(uint32_t value) { return Put(value); }
    Request& U64(uint64_t value) { return Put(value); }
    Request& F64(double value) { return Put(value); }
    Request& Text(const std::string& text)
    {
        U32(uint32_t(text.size()));
        bytes += text;
        return *this;
    }
    Request& Raw(const std::string& more)
    {
        bytes += more;
        return *this;
    }
};

// A snippet of assembled words with its strings and the operands that name them.
// Each function use is a name and the offset of the word its id goes into.
std::string Snippet(const std::vector<uint32_t>& words, const std::vector<std::string>& strings = {},
                    const std::vector<uint32_t>& stringOperands = {},
                    const std::vector<std::pair<std::string, uint32_t>>& functions = {})
{
    Request snippet;
    snippet.Text("watch").U32(uint32_t(4 * words.size()));
    for (uint32_t word : words)
        snippet.U32(word);
    snippet.U32(0).U32(uint32_t(functions.size()));
    for (const auto& [name, offset] : functions)
        snippet.Text(name).U32(1).U32(offset);
    snippet.U32(uint32_t(strings.size()));
    for (const std::string& text : strings)
        snippet.Text(text);
    snippet.U32(uint32_t(stringOperands.size()));
    for (uint32_t offset : stringOperands)
        snippet.U32(offset);
    return snippet.bytes;
}

// The bytes of a reply after its header.
constexpr int32_t kReplyHeader = 12;
Fields AfterHeader(const Buffer_Standard& reply)
{
    return {std::string(reinterpret_cast<const char*>(reply.data) + kReplyHeader, size_t(reply.cursor - kReplyHeader))};
}

// The part one command adds to a reply, read from a request's payload.
Fields ReadCommand(uint32_t command, const std::string& payload)
{
    std::string copy = payload;
    Buffer_Standard request;
    request.InitFromMemory(reinterpret_cast<uint8_t*>(copy.data()), int32_t(copy.size()), BUFFER_FIXED, 1, false);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_BeginReply(&reply, command);
    Debug_ReadCommand(nullptr, &reply, &request, command);
    return AfterHeader(reply);
}

// What a writer adds to a reply.
template <typename Write>
Fields Written(Write write)
{
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    Debug_BeginReply(&buffer, 0);
    write(&buffer);
    return AfterHeader(buffer);
}

int32_t NewStructure(const char* create, std::initializer_list<dstest::Val> args = {})
{
    return int32_t(dstest::Number(dstest::Call(create, args)));
}

std::string Evaluated(const std::string& snippet)
{
    Fields reply = ReadCommand(kEvaluate, Request().U32(1).U32(7).Raw(snippet).bytes);
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 7u);
    const uint32_t kind = reply.U32();
    if (kind == VALUE_STRING)
        return reply.String();
    return kind == VALUE_REAL ? std::to_string(reply.F64()) : "kind " + std::to_string(kind);
}

class DebugCommandTest : public DebugTest {
protected:
    // The whole reply packet to a request sent by the IDE.
    Fields Ask(uint32_t command, const std::string& payload)
    {
        ide->peer.Send(Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + payload.size()), command}) + payload);
        const std::string header = ide->peer.Receive(
            8, [] { Debug_Poll(); }, std::chrono::milliseconds(5000));
        if (header.size() != 8)
            return {};
        const std::string rest = ide->peer.Receive(
            WordAt(header, 4) - 8, [] { Debug_Poll(); }, std::chrono::milliseconds(5000));
        return {header + rest};
    }

    // In debug mode: frame times and messages one by one, breakpoints with conditions.
    void SetUp() override
    {
        DebugTest::SetUp();
        savedDebug = g_GameHeader.debug;
        g_GameHeader.debug = 0;
        ide = std::make_unique<Ide>(port);
        Connect(*ide);
    }

    void TearDown() override
    {
        Debug_RemoveServer();
        Debug_SetReplyBound(kDebugReplyBytes);
        DebugBacklog_SetPollBudget(kDebugPollBudget);
        g_OutgoingTimeOut = kOutgoingTimeOut;
        DebugOutgoing_SetStallTimeOut(kDebugStallTimeOut);
        codes.clear();
        g_GameHeader.debug = savedDebug;
        DebugTest::TearDown();
    }

    // A bytecode object of the game, found by the IDE's addresses.
    CCode* MakeCode(const std::string& text)
    {
        const std::vector<uint32_t> words = Assemble(text);
        auto code = std::make_unique<CCode>(kSnippetCodeIndex, 0);
        code->bytecode = BufferOver(words.data(), 4 * words.size());
        code->name = "code";
        codes.push_back(std::move(code));
        return codes.back().get();
    }

    std::unique_ptr<Ide> ide;
    std::vector<std::unique_ptr<CCode>> codes;
    uint8_t savedDebug = 0;
};

TEST_F(DebugCommandTest, ABatchAnswersEachSubCommandInOnePacket)
{
    Fields reply = Ask(kBatch, Request().U32(2).U32(kHover).U32(kStatus).U32(42).U32(0).bytes);
    EXPECT_EQ(reply.U32(), kDebuggerMagic);
    EXPECT_EQ(reply.U32(), reply.bytes.size());
    EXPECT_EQ(reply.U32(), kBatch);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.U32(), kHover);
    EXPECT_EQ(reply.S32(), -1) << "no instance under the mouse";
    EXPECT_EQ(reply.U32(), kStatus);
    EXPECT_EQ(reply.U32(), 0u) << "running";
    EXPECT_EQ(reply.U32(), 42u) << "the echo";
}

TEST_F(DebugCommandTest, TheHoverInstanceAndTheDebugFileComeInPacketsOfTheirOwn)
{
    Fields hover = Ask(kHover, "");
    EXPECT_EQ(hover.bytes.size(), 16u);
    hover.at = 8;
    EXPECT_EQ(hover.U32(), kHover);
    EXPECT_EQ(hover.S32(), -1);
    Fields info = Ask(kDebugInfo, "");
    ASSERT_EQ(info.bytes.size(), 12u) << "no debug-information file";
    EXPECT_EQ(info.U32(), kDebuggerMagic);
    EXPECT_EQ(info.U32(), 12u);
    EXPECT_EQ(info.U32(), 0u);
    EXPECT_TRUE(Logged("Debug_SendVXDebug: packet size 12\n"));
}

TEST_F(DebugCommandTest, ABufferPageIsCutAtTheEndAndMissingBuffersAreMarked)
{
    const int32_t handle = int32_t(buffertest::NewBuffer(3000, BUFFER_FIXED, 1));
    IBuffer* buffer = Buffer_Get(handle);
    for (int32_t i = 0; i < 3000; ++i)
        buffer->data[i] = uint8_t(i * 7);
    Fields reply = Ask(
        kBuffers, Request().U32(3).U32(uint32_t(handle)).U32(7).U32(999).U32(0).U32(uint32_t(handle)).U32(1).bytes);
    reply.at = 12;
    EXPECT_EQ(reply.U32(), 3u);
    EXPECT_EQ(reply.U32(), uint32_t(handle));
    EXPECT_EQ(reply.U32(), 3000u);
    EXPECT_EQ(reply.U32(), uint32_t(BUFFER_FIXED));
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 0u) << "the cursor";
    EXPECT_EQ(reply.U32(), 2048u) << "page 7 lies past the end: the last page";
    EXPECT_EQ(reply.U32(), 952u);
    EXPECT_EQ(reply.bytes.substr(reply.at, 952), std::string(reinterpret_cast<char*>(buffer->data) + 2048, 952));
    reply.at += 952;
    EXPECT_EQ(reply.U32(), 999u);
    EXPECT_EQ(reply.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(reply.U32(), uint32_t(handle));
    reply.at += 16;
    EXPECT_EQ(reply.U32(), 1024u);
    EXPECT_EQ(reply.U32(), 1024u);
}

TEST_F(DebugCommandTest, InstancesAnswerTheirFieldsOrZero)
{
    CInstance* instance = Instance_FindById(100001);
    ASSERT_NE(instance, nullptr);
    instance->SetPosition(12.5f, -3.0f);
    RValue seven;
    RValue_SetReal(&seven, 7.0);
    RValue_Assign(instance->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, "debug_test_seven")), &seven);
    Fields reply = ReadCommand(kInstances, Request().U32(2).U32(uint32_t(-5)).U32(100001).bytes);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.U32(), 4294967291u);
    EXPECT_EQ(reply.U32(), 0u);
    EXPECT_EQ(reply.U32(), 100001u);
    EXPECT_EQ(reply.U32(), 1u);
    const Fields fields = Written([&](IBuffer* buffer) { Debug_WriteInstance(buffer, instance); });
    EXPECT_EQ(reply.bytes.substr(reply.at), fields.bytes);
    // id, object_index, x, y, direction ... yprevious, sprite_index, image_alpha.
    const std::string golden = Words({100001, 0}) + std::string("\x00\x00\x48\x41\x00\x00\x40\xC0", 8) +
        std::string(12, '\0') + std::string("\x00\x00\x87\x43", 4) + std::string(20, '\0') + Words({0xFFFFFFFFu}) +
        std::string("\x00\x00\x80\x3F", 4);
    EXPECT_EQ(fields.bytes.substr(0, golden.size()), golden);
    // The tail: sequence_instance undefined, then one variable by name.
    const std::string tail = Words({VALUE_UNDEFINED, 1, 0xFFFFFFFFu, 17}) + std::string("debug_test_seven\0", 17) +
        Words({VALUE_REAL}) + std::string("\x00\x00\x00\x00\x00\x00\x1C\x40", 8);
    ASSERT_GE(fields.bytes.size(), tail.size());
    EXPECT_EQ(fields.bytes.substr(fields.bytes.size() - tail.size()), tail);
}

// A status in debug mode, from its paused flag to its output text, holding
// what the tests gather: one frame time of 1500, the game's message "room 3"
// and the text "hello".
void ExpectGatheredStatus(Fields* reply, uint32_t paused, uint32_t echo)
{
    EXPECT_EQ(reply->U32(), paused);
    EXPECT_EQ(reply->U32(), echo);
    ASSERT_EQ(reply->U32(), 1u) << "one frame time in debug mode";
    EXPECT_EQ(reply->F32(), 1500.0f);
    reply->S32();
    reply->U32();
    reply->U64();
    ASSERT_EQ(reply->U16(), 1u);
    EXPECT_EQ(reply->U16(), uint16_t(kDebugMessageGame));
    EXPECT_EQ(reply->String(), "room 3");
    EXPECT_EQ(reply->String(), "hello");
}

TEST_F(DebugCommandTest, StatusSendsAndEmptiesWhatTheLinkGathered)
{
    Debug_ClearFrameTimes();
    g_Frame.deltaTime = 1500;
    Debug_Poll();
    Debug_AddMessage(kDebugMessageGame, "room %d", 3);
    Debug_AppendOutput("hello");
    Fields reply = ReadCommand(kStatus, Request().U32(9).U32(0).bytes);
    ExpectGatheredStatus(&reply, 0, 9);
    EXPECT_EQ(reply.S32(), 0) << "the profiler's report: no frames";
    EXPECT_TRUE(reply.AtEnd());
    EXPECT_EQ(Debug_Messages().count, 0);
    EXPECT_EQ(Debug_OutputLength(), 0);
    EXPECT_EQ(Debug_FrameTimes().count, 0);
    Fields again = ReadCommand(kStatus, Request().U32(9).U32(0).bytes);
    again.at = 8;
    EXPECT_EQ(again.U32(), 0u) << "the frame times went with the first reply";
    g_GameHeader.debug = 1;
    Debug_ClearFrameTimes();
    for (int64_t time : {1000, 2001}) {
        g_Frame.deltaTime = time;
        Debug_Poll();
    }
    Fields summed = ReadCommand(kStatus, Request().U32(9).U32(0).bytes);
    summed.at = 8;
    EXPECT_EQ(summed.S32(), 1500) << "outside debug mode the mean, truncated";
}

TEST_F(DebugCommandTest, AStatusShortOfItsFieldsIsRefused)
{
    g_Frame.timingSwitch = 1;
    for (const std::string& payload : {std::string(), Request().U32(9).bytes, Request().U32(9).bytes + "abc"}) {
        Fields reply = ReadCommand(kStatus, payload);
        EXPECT_TRUE(reply.AtEnd()) << payload.size() << " bytes";
        EXPECT_FALSE(g_Profiler.enabled) << "flags read past the end would switch it on";
        EXPECT_EQ(g_Frame.timingSwitch, 1);
    }
    EXPECT_TRUE(Logged("Debug_WriteStatus: request short of its echo and flags\n"));
}

// Buffer views of 1024 bytes each, asked for again and again by an IDE that
// reads none of the replies: the first replies wait unsent, the requests
// after them wait unanswered, and once the connection has taken nothing for
// the debugger's time-out (lowered here) the client goes; every poll
// meanwhile returns.
TEST_F(DebugCommandTest, AClientThatNeverReadsItsRepliesIsLetGo)
{
    DebugOutgoing_SetStallTimeOut(300'000);
    const int32_t handle = Buffer_Create(1024, BUFFER_FIXED, 1);
    constexpr uint32_t kViews = 8192;
    Request views;
    views.U32(kViews);
    for (uint32_t i = 0; i < kViews; ++i)
        views.U32(uint32_t(handle)).U32(0);
    const std::string packet = Words(
                                   {kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + views.bytes.size()), kBuffers}) +
        views.bytes;
    std::thread ides([&] {
        for (int32_t i = 0; i < 8; ++i)
            ide->peer.Send(packet);
    });
    EXPECT_TRUE(PollUntil([] { return !Debug_IsConnected(); }));
    ide->peer.Close();
    ides.join();
    EXPECT_TRUE(Logged("dropped: replies left unread")) << consoles.debug.Text();
    Buffer_Free(handle);
}

// An array of the reals 0 .. length - 1.
RefDynamicArrayOfRValue* Counting(int32_t length)
{
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, length);
    for (int32_t i = 0; i < array->length; ++i)
        RValue_SetReal(&array->items[i], i);
    return array;
}

// An arrays request naming each array in turn.
std::string ArraysOf(std::initializer_list<const RefDynamicArrayOfRValue*> arrays, uint32_t times = 1)
{
    Request request;
    request.U32(uint32_t(arrays.size()) * times);
    for (uint32_t time = 0; time < times; ++time) {
        for (const RefDynamicArrayOfRValue* array : arrays)
            request.U64(uint64_t(uintptr_t(array))).U32(0);
    }
    return request.bytes;
}

// The entries of an arrays reply that follow its count: each array's address,
// its length twice around a 0, and its values, the reals counting up.
void ExpectCountingArrays(Fields* reply, uint32_t entries, int32_t length)
{
    for (uint32_t entry = 0; entry < entries; ++entry) {
        reply->U64();
        EXPECT_EQ(reply->U32(), uint32_t(length));
        EXPECT_EQ(reply->U32(), 0u);
        EXPECT_EQ(reply->U32(), uint32_t(length));
        for (int32_t i = 0; i < length; ++i) {
            EXPECT_EQ(reply->U32(), uint32_t(VALUE_REAL));
            ASSERT_EQ(reply->F64(), double(i));
        }
    }
}

// An IDE that reads its replies slowly, a piece every 300 ms: TCP on
// loopback hands its reading to the game in steps far apart (it opens the
// window a large segment at a time). It is let go only for the debugger's
// own time-out, never for that of the game's other connections (lowered
// here far below the steps), and its replies keep coming.
TEST_F(DebugCommandTest, AnIdeThatReadsSlowlyIsKept)
{
    g_OutgoingTimeOut = 100'000;
    RefDynamicArrayOfRValue* array = Counting(100000);
    const std::string request = ArraysOf({array});
    const std::string packet = Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + request.size()), 12}) +
        request;
    std::string burst;
    for (int i = 0; i < 12; ++i)
        burst += packet;
    ide->peer.Send(burst);
    size_t read = 0;
    for (int piece = 0; piece < 8; ++piece) {
        read += ide->peer.Receive(64 << 10, [] { Debug_Poll(); }).size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            Debug_Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_EQ(read, size_t(8) << 16);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_FALSE(Logged("dropped")) << consoles.debug.Text();
}

// An IDE that reads its reply slowly, at 1 KiB a second against the
// debugger's time-out (both scaled: the time-out lowered, the pace raised),
// and then stops. TCP lets the game see its reading only once its receive
// buffer has about emptied, further apart than the time-out: what it
// acknowledges keeps it while it reads. Once it has stopped, it goes after
// about the time-out, for what its buffer may still hold.
TEST_F(DebugCommandTest, AnIdeIsKeptWhileItReadsAndLetGoOnceItStops)
{
    constexpr auto kTimeOut = std::chrono::milliseconds(400);
    DebugOutgoing_SetStallTimeOut(std::chrono::microseconds(kTimeOut).count());
    RefDynamicArrayOfRValue* array = Counting(1000000);
    const std::string request = ArraysOf({array});
    ide->peer.Send(Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + request.size()), 12}) + request);
    constexpr double kPace = (120 << 10) / std::chrono::duration<double>(kTimeOut).count();
    // It reads once its buffers have filled.
    const auto asked = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - asked < kTimeOut / 2)
        Debug_Poll();
    size_t read = 0;
    const auto reading = std::chrono::steady_clock::now();
    for (auto now = reading; now - reading < 6 * kTimeOut; now = std::chrono::steady_clock::now()) {
        const auto due = size_t(std::chrono::duration<double>(now - reading).count() * kPace);
        if (due > read)
            read += ide->peer
                        .Receive(
                            std::min<size_t>(due - read, 4096), [] { Debug_Poll(); }, std::chrono::milliseconds(1))
                        .size();
        Debug_Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_GT(read, size_t(500) << 10) << "several buffers' worth";
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_FALSE(Logged("dropped")) << consoles.debug.Text();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(PollUntil([] { return !Debug_IsConnected(); }));
    const auto stayed = std::chrono::steady_clock::now() - stopped;
    EXPECT_GE(stayed, kTimeOut / 2);
    EXPECT_LT(stayed, kTimeOut * 5 / 2);
    EXPECT_TRUE(Logged("dropped: replies left unread")) << consoles.debug.Text();
}

// The rest of a status in debug mode, after its paused flag and echo: the
// frame times, the memory figures, the messages, the output text and the
// profiler's report without frames.
void SkipStatusRest(Fields* reply)
{
    reply->at += 4 * size_t(reply->U32());
    reply->S32();
    reply->U32();
    reply->U64();
    for (uint16_t messages = reply->U16(); messages > 0; --messages) {
        reply->U16();
        reply->String();
    }
    reply->String();
    EXPECT_EQ(reply->S32(), 0);
}

// A reply that would pass the bound (made small here) keeps the entries that
// fit whole, its count saying how many: alone, and in a batch, which keeps
// the sub-replies that fit. An array larger than the bound leaves an empty
// reply with a count of 0; the link goes on.
TEST_F(DebugCommandTest, AReplyPastTheBoundKeepsTheEntriesThatFit)
{
    constexpr int32_t kBound = 64 << 10;
    Debug_SetReplyBound(kBound);
    // Each entry of it 12,020 bytes: five fit.
    RefDynamicArrayOfRValue* array = Counting(1000);
    RefDynamicArrayOfRValue* half = Counting(3000);
    RefDynamicArrayOfRValue* large = Counting(6000);
    const std::string status = Request().U32(5).U32(0).bytes;

    Fields alone = Ask(12, ArraysOf({array}, 2000));
    EXPECT_LE(alone.bytes.size(), size_t(kBound));
    alone.at = 12;
    ASSERT_EQ(alone.U32(), 5u);
    ExpectCountingArrays(&alone, 5, 1000);
    EXPECT_TRUE(alone.AtEnd());
    EXPECT_TRUE(Logged("Debug reply to command 12 is larger than 65536 bytes: entries past it left out\n"))
        << consoles.debug.Text();

    Fields empty = Ask(12, ArraysOf({large}));
    EXPECT_EQ(empty.bytes.size(), 16u) << "an empty reply";
    empty.at = 12;
    EXPECT_EQ(empty.U32(), 0u);

    // A status, the arrays of one sub-command, a status: the second array and
    // the last status do not fit.
    Fields batch = Ask(
        kBatch,
        Request().U32(3).U32(kStatus).Raw(status).U32(12).Raw(ArraysOf({half, half})).U32(kStatus).Raw(status).bytes);
    EXPECT_LE(batch.bytes.size(), size_t(kBound));
    batch.at = 12;
    EXPECT_EQ(batch.U32(), 2u) << "the sub-replies that fit";
    EXPECT_EQ(batch.U32(), kStatus);
    EXPECT_EQ(batch.U32(), 0u) << "running";
    EXPECT_EQ(batch.U32(), 5u) << "the echo";
    SkipStatusRest(&batch);
    EXPECT_EQ(batch.U32(), 12u);
    ASSERT_EQ(batch.U32(), 1u) << "the first array alone";
    ExpectCountingArrays(&batch, 1, 3000);
    EXPECT_TRUE(batch.AtEnd());

    // The next requests, whole.
    Fields fits = Ask(12, ArraysOf({array}, 5));
    fits.at = 12;
    EXPECT_EQ(fits.U32(), 5u);
    ExpectCountingArrays(&fits, 5, 1000);
    EXPECT_TRUE(fits.AtEnd());

    // A reply past the bound gives back the room it took.
    vxSocket idle(eSocketType_TCP);
    Buffer_Standard reply(64, BUFFER_GROW, 1);
    Debug_BeginReply(&reply, 12);
    Debug_WriteBytes(&reply, std::string(kBound, 'x').data(), kBound);
    Debug_SendReply(&idle, &reply);
    EXPECT_EQ(reply.size, kServerDebuggerBufferSize);
}

// The members of a structs reply by name, each struct after its address
// and found word; the address of one not found maps to an empty entry.
std::vector<std::map<std::string, std::string>> StructsOf(Fields* reply)
{
    std::vector<std::map<std::string, std::string>> structs(reply->U32());
    for (auto& members : structs) {
        reply->U64();
        if (reply->U32() == 0)
            continue;
        for (uint32_t member = reply->U32(); member > 0; --member) {
            const std::string name = reply->String();
            const uint32_t kind = reply->U32();
            members[name] = kind == VALUE_STRING ? reply->String() : std::to_string(reply->F64());
        }
    }
    return structs;
}

// One entry can be far larger than the bound (a struct's member, the
// members of one together, an instance's variable, a list page): the reply
// takes nothing that would pass the bound, and never shows an entry with
// part of it. Such a struct is left out as an array is, with the entries
// after it, the count saying how many went; with room, each goes whole.
TEST_F(DebugCommandTest, AnEntryLargerThanTheBoundIsTakenBackWhole)
{
    constexpr int32_t kBound = 64 << 10;
    Debug_SetReplyBound(kBound);
    const std::string text(16 << 10, 't');
    const dstest::Val shared = dstest::NewStruct();
    for (int i = 0; i < 100; ++i)
        shared.v.obj->AddString(("m" + std::to_string(i)).c_str(), text.c_str(), 7);
    const dstest::Val t = dstest::NewStruct();
    t.v.obj->AddReal("n", 5, 0);
    const auto structs = [&](const dstest::Val& first) {
        return Request().U32(2).U64(uint64_t(uintptr_t(first.v.obj))).U64(uint64_t(uintptr_t(t.v.obj))).bytes;
    };
    for (const size_t big : {size_t(kBound) + 1000, size_t(1000)}) {
        SCOPED_TRACE(big);
        const dstest::Val s = dstest::NewStruct();
        s.v.obj->AddReal("a", 1, 0);
        s.v.obj->AddString("big", std::string(big, 'b').c_str(), 7);
        s.v.obj->AddReal("z", 2, 0);
        consoles.debug.Clear();
        Fields reply = Ask(kStructs, structs(s));
        EXPECT_EQ(reply.bytes.size(), WordAt(reply.bytes, 4)) << "framed to its end";
        reply.at = kReplyHeader;
        const auto shown = StructsOf(&reply);
        EXPECT_TRUE(reply.AtEnd());
        if (big > size_t(kBound)) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(Logged("Debug reply to command 8 is larger than 65536 bytes: entries past it left out\n"))
                << consoles.debug.Text();
            continue;
        }
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0],
                  (std::map<std::string, std::string>{
                      {"a", std::to_string(1.0)}, {"big", std::string(big, 'b')}, {"z", std::to_string(2.0)}}));
        EXPECT_EQ(shown[1], (std::map<std::string, std::string>{{"n", std::to_string(5.0)}}));
    }

    Fields together = ReadCommand(kStructs, structs(shared));
    EXPECT_EQ(together.U32(), 0u) << "members that fit only together with none of the rest";
    EXPECT_TRUE(together.AtEnd());

    CInstance* instance = Instance_FindById(100001);
    ASSERT_NE(instance, nullptr);
    const dstest::Val longText(std::string(kBound, 'l'));
    RValue_Assign(instance->FindOrAllocMember(Variable_FindOrAllocSlot(nullptr, "debug_test_long")), &longText.v);
    Fields instances = ReadCommand(kInstances, Request().U32(1).U32(100001).bytes);
    EXPECT_EQ(instances.U32(), 0u) << "an instance with a variable left out is left out";
    EXPECT_TRUE(instances.AtEnd());

    const int32_t list = NewStructure("ds_list_create");
    for (int i = 0; i < 50; ++i)
        dstest::Call("ds_list_add", {dstest::Real(list), dstest::Str(text.c_str())});
    Fields page = ReadCommand(13, Request().U32(1).U32(0).U32(uint32_t(list)).U32(0).bytes);
    EXPECT_EQ(page.U32(), 0u);
    EXPECT_TRUE(page.AtEnd());
}

// What the link gathers (frame times, messages, console text) goes only
// with a reply that holds it whole: a status taken back from a batch that
// it would pass the bound of, or sent empty past the bound, leaves all of it
// for the next status, which the IDE then gets. A program state sent empty
// keeps the console text and the last error alike. The game is paused while
// the IDE asks, so that the polls add no frame times.
TEST_F(DebugCommandTest, WhatTheLinkGatheredStaysUntilAReplyHoldsIt)
{
    RefDynamicArrayOfRValue* array = Counting(100);
    const std::string status = Request().U32(5).U32(0).bytes;
    // The header, the batch's count, the arrays sub-reply whole (its command,
    // count, entry and values), a status one past.
    constexpr int32_t kArraysBatch = 12 + 4 + 4 + 4 + 20 + 100 * 12;
    const struct {
        const char* rule;
        uint32_t command;
        std::string payload;
        int32_t bound;
    } cases[] = {
        {"a status past a batch's bound", kBatch,
         Request().U32(2).U32(12).Raw(ArraysOf({array})).U32(kStatus).Raw(status).bytes, kArraysBatch + 20},
        {"a status past the bound", kStatus, status, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        Debug_SetPaused(false);
        Debug_ClearFrameTimes();
        g_Frame.deltaTime = 1500;
        Debug_Poll();
        Debug_SetPaused(true);
        Debug_AddMessage(kDebugMessageGame, "room %d", 3);
        Debug_AppendOutput("hello");
        Debug_SetReplyBound(c.bound);
        Fields cut = Ask(c.command, c.payload);
        cut.at = 12;
        EXPECT_EQ(cut.U32(), c.command == kBatch ? 1u : 0u) << "the status left out";
        EXPECT_EQ(Debug_FrameTimes().count, 1);
        EXPECT_EQ(Debug_Messages().count, 1);
        EXPECT_EQ(Debug_OutputLength(), 5);

        Debug_SetReplyBound(kDebugReplyBytes);
        Fields next = Ask(kStatus, status);
        next.at = 12;
        ExpectGatheredStatus(&next, 1, 5);
        EXPECT_EQ(Debug_Messages().count, 0);
        EXPECT_EQ(Debug_OutputLength(), 0);
    }

    Debug_AppendOutput("hello");
    Debug_SetLastError("boom");
    Debug_SetReplyBound(40);
    Fields empty = Ask(kProgramState, Request().U32(0).bytes);
    EXPECT_EQ(empty.bytes.size(), 16u);
    EXPECT_EQ(Debug_OutputLength(), 5);
    ASSERT_NE(Debug_LastError(), nullptr);
    EXPECT_STREQ(Debug_LastError(), "boom");
    Debug_SetReplyBound(kDebugReplyBytes);
    Fields whole = Ask(kProgramState, Request().U32(0).bytes);
    EXPECT_GT(whole.bytes.size(), 16u);
    EXPECT_NE(whole.bytes.find(std::string("hello\0", 6)), std::string::npos);
    EXPECT_EQ(whole.bytes.substr(whole.bytes.size() - 9), Words({5}) + std::string("boom\0", 5));
    EXPECT_EQ(Debug_OutputLength(), 0);
    EXPECT_EQ(Debug_LastError(), nullptr);
    Debug_SetPaused(false);
}

// A reply of exactly the bound goes out whole; one byte less leaves it empty.
TEST_F(DebugCommandTest, AReplyOfExactlyTheBoundIsSent)
{
    RefDynamicArrayOfRValue* array = Counting(100);
    const std::string request = ArraysOf({array});
    // The header, the count, the entry's address and three counts, a kind and a real each.
    constexpr int32_t kReplyBytes = 12 + 4 + 20 + 100 * 12;
    Debug_SetReplyBound(kReplyBytes);
    Fields whole = Ask(12, request);
    EXPECT_EQ(whole.bytes.size(), size_t(kReplyBytes));
    Debug_SetReplyBound(kReplyBytes - 1);
    consoles.debug.Clear();
    Fields empty = Ask(12, request);
    EXPECT_EQ(empty.bytes.size(), 16u);
    empty.at = 12;
    EXPECT_EQ(empty.U32(), 0u);
    EXPECT_TRUE(Logged("Debug reply to command 12 is larger than 1235 bytes: entries past it left out\n"))
        << consoles.debug.Text();
}

// Three requests in one send, each for a reply just under the bound: an IDE
// that reads them gets all three whole, each made once the one before has
// mostly gone out.
TEST_F(DebugCommandTest, AnIdeThatReadsGetsEveryReplyOfASendJustUnderTheBound)
{
    constexpr int32_t kValues = (kDebugReplyBytes - 12 - 4 - 20) / 12;
    RefDynamicArrayOfRValue* array = Counting(kValues);
    const std::string request = ArraysOf({array});
    const std::string packet = Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + request.size()), 12}) +
        request;
    ide->peer.Send(packet + packet + packet);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto [command, payload] = ide->ReadReply([] { Debug_Poll(); }, std::chrono::milliseconds(60000));
        ASSERT_EQ(command, 12u);
        ASSERT_EQ(payload.size() + 12, size_t(kDebugReplyBytes) - (kDebugReplyBytes - 36) % 12);
        Fields reply{payload};
        EXPECT_EQ(reply.U32(), 1u);
        reply.U64();
        EXPECT_EQ(reply.U32(), uint32_t(kValues));
        reply.at = payload.size() - 8;
        EXPECT_EQ(reply.F64(), double(kValues - 1));
    }
    EXPECT_TRUE(Debug_IsConnected());
}

// Requests an IDE left waiting when it went are its own: the IDE that
// connects next gets none of their replies, only those to what it asks.
TEST_F(DebugCommandTest, RequestsLeftWaitingGoWithTheirIde)
{
    DebugBacklog_SetPollBudget(0);
    std::string burst;
    for (uint32_t echo = 1; echo <= 20; ++echo)
        burst += Packet(kStatus, {echo, 0});
    ide->peer.Send(burst);
    Debug_Poll();
    const auto [command, payload] = ide->ReadReply([] {}, std::chrono::milliseconds(2000));
    EXPECT_EQ(command, kStatus);
    ide->peer.Close();
    EXPECT_TRUE(PollUntil([] { return !Debug_IsConnected(); }));
    Ide next(port);
    Connect(next);
    next.Send(kStatus, {77, 0});
    for (int poll = 0; poll < 30; ++poll) {
        const auto [answered, status] = next.ReadReply([] { Debug_Poll(); }, std::chrono::milliseconds(2000));
        ASSERT_EQ(answered, kStatus);
        ASSERT_GE(status.size(), 8u);
        EXPECT_EQ(WordAt(status, 4), 77u) << "the new IDE's own echo";
        if (WordAt(status, 4) == 77u)
            break;
    }
}

// A page of a map's entries as the IDE expects it, from the map's traversal:
// the list count, the page's kind, index and start, the entry count, the
// number sent, and each entry's real key and value.
std::string MapPageReply(int32_t map, int32_t start)
{
    std::vector<std::pair<double, double>> order;
    DsMap_Get(map)->ForEach([&](const DsMapNode* node) { order.emplace_back(node->key.real, node->value.real); });
    const auto sent = uint32_t(std::min<size_t>(order.size() - size_t(start), 50));
    Request reply;
    reply.U32(1).U32(1).U32(uint32_t(map)).U32(uint32_t(start)).U32(uint32_t(order.size())).U32(sent);
    for (size_t at = size_t(start); at < size_t(start) + sent; ++at)
        reply.U32(VALUE_REAL).F64(order[at].first).U32(VALUE_REAL).F64(order[at].second);
    return reply.bytes;
}

// A burst of requests in one send, for struct addresses and map pages: a
// poll past its budget (none here: each poll answers one request) leaves the
// rest to the next, and every reply reads as its request asked alone, the
// map's pages as its traversal.
TEST_F(DebugCommandTest, ABurstOfRequestsIsAnsweredPollByPollEachAsAlone)
{
    DebugBacklog_SetPollBudget(0);
    std::vector<dstest::Val> structs;
    for (int i = 0; i < 40; ++i) {
        structs.push_back(dstest::NewStruct());
        structs.back().v.obj->AddReal("n", i, 0);
    }
    const int32_t map = NewStructure("ds_map_create");
    for (int i = 0; i < 3000; ++i)
        dstest::Call("ds_map_add", {dstest::Real(map), dstest::Real(i * 7), dstest::Real(i)});
    constexpr int kRequests = 60;
    std::string send;
    std::vector<std::pair<uint32_t, std::string>> expected;
    for (int request = 0; request < kRequests; ++request) {
        std::string payload;
        if (request % 2 == 0) {
            Request addresses;
            addresses.U32(16);
            for (int entry = 0; entry < 16; ++entry) {
                const int which = (request * 16 + entry) % 48;
                addresses.U64(which < 40 ? uint64_t(uintptr_t(structs[size_t(which)].v.obj)) : 0x5000 + which);
            }
            payload = addresses.bytes;
            expected.emplace_back(kStructs, ReadCommand(kStructs, payload).bytes);
        } else {
            const int32_t start = (request * 47) % 3000;
            payload = Request().U32(1).U32(1).U32(uint32_t(map)).U32(uint32_t(start)).bytes;
            expected.emplace_back(13, MapPageReply(map, start));
        }
        send += Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + payload.size()), expected.back().first}) +
            payload;
    }
    ide->peer.Send(send);
    Debug_Poll();
    const std::string first = ide->peer.Receive(
        1 << 20, [] {}, std::chrono::milliseconds(200));
    ASSERT_GE(first.size(), 12u);
    EXPECT_EQ(first.size(), WordAt(first, 4)) << "one reply after one poll";
    std::string rest = first;
    for (size_t at = 0; at < expected.size(); ++at) {
        SCOPED_TRACE(at);
        while (rest.size() < 12 || rest.size() < WordAt(rest, 4)) {
            const std::string more = ide->peer.Receive(
                1 << 20, [] { Debug_Poll(); }, std::chrono::milliseconds(50));
            ASSERT_FALSE(more.empty() && ide->peer.closed);
            rest += more;
        }
        const uint32_t length = WordAt(rest, 4);
        EXPECT_EQ(WordAt(rest, 8), expected[at].first);
        EXPECT_EQ(rest.substr(12, length - 12), expected[at].second);
        rest.erase(0, length);
    }
}

TEST_F(DebugCommandTest, ListPagesFollowTheirStart)
{
    const int32_t index = NewStructure("ds_list_create");
    for (int i = 0; i < 60; ++i) {
        RValue value;
        RValue_SetReal(&value, i);
        DS_List(index)->Add(&value);
    }
    struct Case {
        int32_t start;
        uint32_t sent;
        double first;
    };
    for (const Case& c : {Case{-1, 0, -1}, Case{40, 20, 40}, Case{0, 50, 0}, Case{70, uint32_t(-10), -1}}) {
        Fields page = Written([&](IBuffer* buffer) { Debug_WriteList(buffer, index, c.start); });
        EXPECT_EQ(page.U32(), 60u) << c.start;
        EXPECT_EQ(page.U32(), c.sent) << c.start;
        const size_t values = int32_t(c.sent) > 0 ? c.sent : 0;
        EXPECT_EQ(page.bytes.size(), 8 + 12 * values) << c.start;
        if (values > 0) {
            EXPECT_EQ(page.U32(), uint32_t(VALUE_REAL));
            EXPECT_EQ(page.F64(), c.first);
        }
    }
    EXPECT_EQ(Written([](IBuffer* buffer) { Debug_WriteList(buffer, 99, 0); }).U32(), 0xFFFFFFFFu);
}

// The pages of one request share each map's walk: every page reads as the
// same page asked for alone, whatever maps come between.
TEST_F(DebugCommandTest, MapPagesOfOneRequestReadAsEachAlone)
{
    const int32_t large = NewStructure("ds_map_create");
    const int32_t small = NewStructure("ds_map_create");
    for (int i = 0; i < 120; ++i)
        dstest::Call("ds_map_add", {dstest::Real(large), dstest::Real(i), dstest::Str(std::to_string(i).c_str())});
    dstest::Call("ds_map_add", {dstest::Real(small), dstest::Str("k"), dstest::Real(1)});
    const std::pair<int32_t, int32_t> pages[] = {{large, 100}, {large, 0},   {small, 0},  {large, 50},
                                                 {99, 0},      {large, 119}, {large, -1}, {large, 130}};
    Request request;
    request.U32(uint32_t(std::size(pages)));
    std::string expected = Request().U32(uint32_t(std::size(pages))).bytes;
    for (const auto& page : pages) {
        request.U32(1).U32(uint32_t(page.first)).U32(uint32_t(page.second));
        expected += Request().U32(1).U32(uint32_t(page.first)).U32(uint32_t(std::max(page.second, 0))).bytes;
        expected += Written([&page](IBuffer* buffer) { Debug_WriteMap(buffer, page.first, page.second); }).bytes;
    }
    EXPECT_EQ(ReadCommand(13, request.bytes).bytes, expected);

    std::vector<double> order;
    DsMap_Get(large)->ForEach([&](const DsMapNode* node) { order.push_back(node->key.real); });
    Fields page = Written([&](IBuffer* buffer) { Debug_WriteMap(buffer, large, 100); });
    EXPECT_EQ(page.U32(), 120u);
    EXPECT_EQ(page.U32(), 20u);
    for (size_t at = 100; at < 120; ++at) {
        EXPECT_EQ(page.U32(), uint32_t(VALUE_REAL));
        EXPECT_EQ(page.F64(), order[at]) << "the page holds the walk's entries from its start";
        EXPECT_EQ(page.U32(), uint32_t(VALUE_STRING));
        page.String();
    }
}

TEST_F(DebugCommandTest, GridPagesSendWholeSmallGridsOrOneColumn)
{
    const int32_t small = NewStructure("ds_grid_create", {dstest::Real(20), dstest::Real(20)});
    const int32_t wide = NewStructure("ds_grid_create", {dstest::Real(21), dstest::Real(20)});
    struct Case {
        int32_t grid;
        int32_t start;
        uint32_t columns;
    };
    for (const Case& c : {Case{small, -1, 20}, Case{wide, -1, 0}, Case{wide, 3, 1}, Case{small, 20, 0}}) {
        Fields page = Written([&](IBuffer* buffer) { Debug_WriteGrid(buffer, c.grid, c.start); });
        page.at = 8;
        EXPECT_EQ(page.U32(), c.columns) << c.grid << " " << c.start;
        EXPECT_EQ(page.bytes.size(), 12 + size_t(c.columns) * 20 * 12) << "each cell a real";
    }
}

TEST_F(DebugCommandTest, EachSetterReplacesAnEntryInRangeOnly)
{
    RValue nine;
    RValue_SetReal(&nine, 9.0);
    const int32_t list = NewStructure("ds_list_create");
    dstest::Call("ds_list_add", {dstest::Real(list), dstest::Real(1), dstest::Real(2)});
    const int32_t grid = NewStructure("ds_grid_create", {dstest::Real(2), dstest::Real(3)});
    const int32_t map = NewStructure("ds_map_create");
    dstest::Call("ds_map_add", {dstest::Real(map), dstest::Str("k"), dstest::Real(1)});
    const int32_t stack = NewStructure("ds_stack_create");
    dstest::Call("ds_stack_push", {dstest::Real(stack), dstest::Real(1), dstest::Real(2)});
    const int32_t queue = NewStructure("ds_queue_create");
    dstest::Call("ds_queue_enqueue", {dstest::Real(queue), dstest::Real(1)});
    const int32_t priority = NewStructure("ds_priority_create");
    dstest::Call("ds_priority_add", {dstest::Real(priority), dstest::Real(1), dstest::Real(5)});
    EXPECT_TRUE(Debug_SetListItem(list, 1, &nine));
    EXPECT_FALSE(Debug_SetListItem(list, 2, &nine));
    EXPECT_FALSE(Debug_SetListItem(list + 50, 0, &nine));
    EXPECT_TRUE(Debug_SetGridCell(grid, 1, 2, &nine));
    EXPECT_FALSE(Debug_SetGridCell(grid, 2, 0, &nine));
    EXPECT_FALSE(Debug_SetGridCell(grid, 0, 3, &nine));
    EXPECT_TRUE(Debug_SetMapValue(map, 0, &nine));
    EXPECT_FALSE(Debug_SetMapValue(map, 1, &nine));
    EXPECT_TRUE(Debug_SetStackItem(stack, 0, &nine));
    EXPECT_FALSE(Debug_SetStackItem(stack, 2, &nine));
    EXPECT_TRUE(Debug_SetQueueItem(queue, 0, &nine));
    EXPECT_FALSE(Debug_SetQueueItem(queue, -1, &nine));
    EXPECT_TRUE(Debug_SetPriorityValue(priority, 0, &nine));
    EXPECT_FALSE(Debug_SetPriorityValue(priority, 1, &nine));
    EXPECT_EQ(dstest::Number(dstest::Call("ds_list_find_value", {dstest::Real(list), dstest::Real(1)})), 9.0);
    EXPECT_EQ(dstest::Number(dstest::Call("ds_grid_get", {dstest::Real(grid), dstest::Real(1), dstest::Real(2)})), 9.0);
    EXPECT_EQ(dstest::Number(dstest::Call("ds_map_find_value", {dstest::Real(map), dstest::Str("k")})), 9.0);
    EXPECT_EQ(dstest::Number(dstest::Call("ds_stack_top", {dstest::Real(stack)})), 9.0) << "counted from the top";
    Fields stored = ReadCommand(17, Request().U32(0).U32(uint32_t(list)).U32(0).U32(1).Text("text").bytes);
    EXPECT_EQ(stored.U32(), 1u);
    EXPECT_EQ(dstest::Text(dstest::Call("ds_list_find_value", {dstest::Real(list), dstest::Real(0)})), "text");
    Fields refused = ReadCommand(17, Request().U32(5).U32(uint32_t(grid)).U32(0).U32(9).U32(0).F64(1).bytes);
    EXPECT_EQ(refused.U32(), 0u);
}

TEST_F(DebugCommandTest, AddressesFromTheIdeAreOnlyComparedWithLiveObjects)
{
    const dstest::Val made = dstest::NewStruct();
    made.v.obj->AddReal("a", 3, 0);
    const auto address = uint64_t(uintptr_t(made.v.obj));
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, 2);
    Fields structs = ReadCommand(kStructs,
                                 Request().U32(3).U64(address).U64(0x1234560).U64(uint64_t(uintptr_t(array))).bytes);
    EXPECT_EQ(structs.U32(), 3u);
    EXPECT_EQ(structs.U64(), address);
    EXPECT_EQ(structs.U32(), 1u);
    EXPECT_EQ(structs.U32(), 1u) << "one member";
    EXPECT_EQ(structs.String(), "a");
    structs.U32();
    structs.F64();
    EXPECT_EQ(structs.U64(), 0x1234560u);
    EXPECT_EQ(structs.U32(), 0u) << "no live struct there";
    structs.U64();
    EXPECT_EQ(structs.U32(), 0u) << "an array is no struct";
    Fields arrays = ReadCommand(12, Request().U32(2).U64(uint64_t(uintptr_t(array))).U32(0).U64(address).U32(0).bytes);
    EXPECT_EQ(arrays.U32(), 2u);
    arrays.U64();
    EXPECT_EQ(arrays.U32(), 2u);
    EXPECT_EQ(arrays.U32(), 0u);
    EXPECT_EQ(arrays.U32(), 2u);
    arrays.at += 2 * 12;
    EXPECT_EQ(arrays.U64(), address);
    EXPECT_EQ(arrays.U32(), 0u) << "a struct is no array";
}

// Past its first entries a request looks addresses up among the objects
// gathered once: each entry still answers as when asked alone.
TEST_F(DebugCommandTest, ManyAddressesOfOneRequestAnswerAsEachAlone)
{
    const dstest::Val made = dstest::NewStruct();
    made.v.obj->AddReal("a", 3, 0);
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_Resize(array, 2);
    const uint64_t addresses[] = {uint64_t(uintptr_t(made.v.obj)), 0x1234560, uint64_t(uintptr_t(array)), 0};
    for (const uint32_t command : {kStructs, 12u}) {
        SCOPED_TRACE(command);
        const auto entry = [command](uint64_t address) {
            Request one = Request().U64(address);
            return command == kStructs ? one.bytes : one.U32(0).bytes;
        };
        Request request;
        request.U32(40);
        std::string expected = Request().U32(40).bytes;
        for (int i = 0; i < 40; ++i) {
            const uint64_t address = addresses[i % std::size(addresses)];
            request.Raw(entry(address));
            expected += ReadCommand(command, Request().U32(1).Raw(entry(address)).bytes).bytes.substr(4);
        }
        EXPECT_EQ(ReadCommand(command, request.bytes).bytes, expected);
    }
}

TEST_F(DebugCommandTest, OnlyInstructionStartsOfLoadedCodeTakeBreakpoints)
{
    CCode* code = MakeCode("push.d 1\nconv.d.v\npopz.v");
    auto* words = reinterpret_cast<uint32_t*>(code->bytecode->code);
    const uint32_t first = words[0];
    const auto at = [&](int word) { return uint64_t(uintptr_t(&words[word])); };
    const auto set = [&](uint64_t address, uint32_t flag) {
        std::string bytes = Request().U32(1).U64(address).U32(flag).U32(0).bytes;
        Buffer_Standard request;
        request.InitFromMemory(reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), BUFFER_FIXED, 1, false);
        Debug_SetBreakpoints(&request);
    };
    set(at(1), 1);
    EXPECT_EQ(VMBreakpoint_Find(&words[1]), nullptr) << "inside push.d's operand";
    set(0x1000, 1);
    set(at(0), 1);
    ASSERT_NE(VMBreakpoint_Find(&words[0]), nullptr);
    EXPECT_EQ(words[0], 0xFFFF0000u) << "patched once the table changed";
    set(at(0), 0);
    EXPECT_EQ(VMBreakpoint_Find(&words[0]), nullptr);
    EXPECT_EQ(words[0], first) << "the word is back";
}

TEST_F(DebugCommandTest, SnippetsRunAsWatchesAndFailWithoutHarm)
{
    const std::vector<uint32_t> sum = Assemble("push.d 2\nconv.d.v\npush.d 3\nconv.d.v\nadd.v.v\nret.v");
    EXPECT_EQ(Evaluated(Snippet(sum)), "5.000000");
    std::vector<uint32_t> named = {0, 0};
    const std::vector<uint32_t> tail = Assemble("conv.s.v\nret.v");
    named.insert(named.end(), tail.begin(), tail.end());
    EXPECT_EQ(Evaluated(Snippet(named, {"first", "second"}, {4})), "first") << "a string of the snippet";
    named[1] = 2;
    EXPECT_EQ(Evaluated(Snippet(named, {"first", "second"}, {4})), "Unable to evaluate") << "past the strings";
    EXPECT_EQ(Evaluated(Snippet(sum, {}, {400})), "Unable to evaluate") << "patched past its code";
    const std::vector<uint32_t> error = Assemble("push.i 1\npush.i 0\ndiv.i.i\nret.i");
    EXPECT_EQ(Evaluated(Snippet(error)), "Unable to evaluate");
    EXPECT_FALSE(g_ErrorPending);
    EXPECT_EQ(Evaluated(Snippet(sum)), "5.000000") << "the game goes on";
    EXPECT_EQ(Debug_WatchInstance, nullptr) << "the private instance went with its evaluation";
}

// Snippets and conditions that never end are stopped by the instruction
// budget: the watch fails as an evaluation error, the condition stops the
// code as a failing one does, and the game goes on.
TEST_F(DebugCommandTest, ALoopingSnippetStopsWithAnEvaluationError)
{
    const std::vector<uint32_t> loop = Assemble("loop:\nb loop\npush.d 1\nconv.d.v\nret.v");
    EXPECT_EQ(Evaluated(Snippet(loop)), "Unable to evaluate");
    EXPECT_TRUE(Logged("Evaluation stopped after "));
    EXPECT_FALSE(g_ErrorPending);
    const std::string snippet = Snippet(loop);
    EXPECT_TRUE(Debug_EvaluateCodePacket(reinterpret_cast<const uint8_t*>(snippet.data()), int32_t(snippet.size())))
        << "a condition that fails stops";
    const std::vector<uint32_t> sum = Assemble("push.d 2\nconv.d.v\npush.d 3\nconv.d.v\nadd.v.v\nret.v");
    EXPECT_EQ(Evaluated(Snippet(sum)), "5.000000") << "the next evaluation has its whole budget";
}

TEST_F(DebugCommandTest, AWatchCallsFunctionsByNameWithTheLinkLeftAlone)
{
    int32_t id = -1;
    if (!Function_Find("debug_test_evaluating", &id)) {
        Function_Add(
            "debug_test_evaluating",
            [](RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*) {
                // Neither the poll nor the wait may serve the IDE while its reply is being built.
                Debug_Poll();
                RValue_SetReal(&result, Debug_IsEvaluating() && Debug_WaitWhilePaused() == 0 ? 1.0 : 0.0);
            },
            0, false);
    }
    std::vector<uint32_t> words = Assemble("call debug_test_evaluating 0\nret.v");
    words[1] = 0;
    EXPECT_EQ(Evaluated(Snippet(words, {}, {}, {{"debug_test_evaluating", 4}})), "1.000000");
    EXPECT_EQ(Evaluated(Snippet(words, {}, {}, {{"no_such_function", 4}})), "Unable to evaluate");
    EXPECT_FALSE(Debug_IsEvaluating());
}

// Dialogs that only count; "Debugger Thread" would serve the IDE meanwhile.
class CountedDialogs : public host::DialogProvider {
public:
    explicit CountedDialogs(int* shown) : m_shown(shown) { }
    void ShowMessage(const char*, const char*) override { ++*m_shown; }
    int ShowErrorDialog(const char*, const char*, bool) override { return host::kErrorDialogAbort; }
    bool OpenFile(const char*, const std::vector<host::FileFilter>&, std::string*) override { return false; }

private:
    int* m_shown;
};

// The watch runs while its request is being read, with the server's lock
// held: the dialog it opens leaves "Debugger Thread" alone, and the watch
// answers.
TEST_F(DebugCommandTest, AWatchThatShowsAMessageAnswers)
{
    int32_t id = -1;
    if (!Function_Find("show_message", &id))
        InitInteractionFunctions();
    int shown = 0;
    host::Dialogs_SetProvider(std::make_unique<CountedDialogs>(&shown));
    // The snippet's string 0 pushed, shown, and show_message's result returned.
    std::vector<uint32_t> words = {0, 0};
    const std::vector<uint32_t> tail = Assemble("conv.s.v\ncall show_message 1\nret.v");
    words.insert(words.end(), tail.begin(), tail.end());
    words[4] = 0;
    const std::string snippet = Snippet(words, {"hello"}, {4}, {{"show_message", 16}});
    Fields reply = Ask(kEvaluate, Request().U32(1).U32(7).Raw(snippet).bytes);
    host::Dialogs_SetProvider(nullptr);
    EXPECT_EQ(shown, 1);
    reply.at = 12;
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 7u);
    EXPECT_NE(reply.U32(), uint32_t(VALUE_STRING)) << "not \"Unable to evaluate\"";
    EXPECT_TRUE(Debug_IsConnected());
}

TEST_F(DebugCommandTest, TheMemoryFigureNeverGoesBelowZero)
{
    Buffer_Standard reply(8, BUFFER_GROW, 1);
    uint64_t pooled = 0;
    EXPECT_GT(Debug_MemoryFigure(nullptr, &reply, &pooled), 0u);
    // Only the reply's size is read: one larger than the whole heap leaves nothing.
    const int32_t size = reply.size;
    reply.size = INT32_MAX;
    EXPECT_EQ(Debug_MemoryFigure(nullptr, &reply, &pooled), 0u);
    reply.size = size;
}

TEST_F(DebugCommandTest, GameBytecodeStillRefusesSnippetStrings)
{
    std::vector<uint32_t> words = {0xC0070000u, 0};
    const std::vector<uint32_t> tail = Assemble("conv.s.v\nret.v");
    words.insert(words.end(), tail.begin(), tail.end());
    VMBuffer* buffer = BufferOver(words.data(), 4 * words.size());
    {
        ErrorSuppressScope quiet;
        EXPECT_FALSE(VMBuffer_Prepare(buffer));
    }
    delete buffer;
}

TEST_F(DebugCommandTest, AConditionalBreakpointStopsOnlyWhenItsConditionHolds)
{
    CCode* code = MakeCode("push.d 1\nconv.d.v\npopz.v\npush.d 2\nconv.d.v\npopz.v");
    auto* words = reinterpret_cast<uint32_t*>(code->bytecode->code);
    const auto condition = [](double value) {
        return Snippet(Assemble("push.d " + std::to_string(value) + "\nconv.d.v\nret.v"));
    };
    struct Case {
        double value;
        bool stops;
    };
    for (const Case& c : {Case{0.0, false}, Case{1.0, true}}) {
        const std::string snippet = condition(c.value);
        std::string bytes = Request()
                                .U32(1)
                                .U64(uint64_t(uintptr_t(&words[3])))
                                .U32(1)
                                .U32(uint32_t(snippet.size()))
                                .Raw(snippet)
                                .bytes;
        Buffer_Standard request;
        request.InitFromMemory(reinterpret_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), BUFFER_FIXED, 1, false);
        Debug_SetBreakpoints(&request);
        bytes.assign(bytes.size(), '\0');
        std::atomic<bool> stopped{false};
        std::thread idesThread([&] {
            if (!c.stops)
                return;
            stopped = ide->NextStop().paused;
            ide->Send(kResume);
        });
        RValue result;
        RValue_SetUndefined(&result);
        VM_Exec(code, g_pGlobalObject, g_pGlobalObject, &result, nullptr, 0, nullptr);
        idesThread.join();
        EXPECT_EQ(stopped.load(), c.stops) << c.value;
        EXPECT_FALSE(Debug_IsPaused());
        Debug_ClearBreakpoints();
    }
}

TEST_F(DebugCommandTest, TheCallStackListsTheOuterRuns)
{
    // Three runs nested through builtins: the innermost writes the stack.
    static std::string written;
    static CCode* inner = nullptr;
    static CCode* middle = nullptr;
    int32_t id = -1;
    if (!Function_Find("debug_test_enter", &id)) {
        Function_Add(
            "debug_test_enter",
            [](RValue& result, VXObjectBase* self, VXObjectBase* other, int, RValue*) {
                CCode* next = g_pCurrentVMState->frame->code == middle ? inner : middle;
                VM_Exec(next, self, other, &result, nullptr, 0, nullptr);
            },
            0, false);
        Function_Add(
            "debug_test_stack",
            [](RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) {
                written = Written([](IBuffer* buffer) { Debug_WriteCallStack(buffer, g_pCurrentVMState, true); }).bytes;
            },
            0, false);
    }
    CCode* outer = MakeCode("call debug_test_enter 0\npopz.v");
    middle = MakeCode("call debug_test_enter 0\npopz.v");
    inner = MakeCode("call debug_test_stack 0\npopz.v");
    RValue result;
    RValue_SetUndefined(&result);
    VM_Exec(outer, g_pGlobalObject, g_pGlobalObject, &result, nullptr, 0, nullptr);
    Fields stack{written};
    EXPECT_EQ(stack.U32(), 0u) << "no arguments";
    EXPECT_EQ(stack.U32(), 2u) << "the two outer runs";
    EXPECT_EQ(stack.U64(), uint64_t(uintptr_t(middle->bytecode->code)));
    EXPECT_EQ(stack.U32(), 0u) << "stopped at its call";
    EXPECT_EQ(Written([](IBuffer* buffer) { Debug_WriteCallStack(buffer, nullptr, false); }).U32(), 0xFFFFFFFFu);
}

TEST_F(DebugCommandTest, ImagesOfMissingSurfacesAndPagesAreMarked)
{
    Fields reply = ReadCommand(kImages, Request().U32(2).U32(77).U32(0).U32(5).U32(1).bytes);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.S32(), -1);
    EXPECT_EQ(reply.S32(), -1);
    EXPECT_TRUE(reply.AtEnd());
}

TEST_F(DebugCommandTest, UnknownSubCommandsAreLoggedAndAddNothing)
{
    Fields reply = ReadCommand(kBatch, Request().U32(0).bytes);
    EXPECT_TRUE(reply.AtEnd());
    EXPECT_TRUE(Logged("Debug_ReadCommand: unknown command 19\n"));
}

class DebugGameDataTest : public DebugCommandTest {
protected:
    void StartGame() override
    {
        lxdata::ObjectDesc first = ObjectNamed("first",
                                               {On(EVENT_STEP, EVENT_STEP_NORMAL, [](CInstance*, VXObjectBase*) {})});
        lxdata::ObjectDesc second = ObjectNamed("second");
        lxdata::RoomDesc room = RoomWith({Placed(0, 100001)});
        room.creationCode = On(EVENT_STEP, EVENT_STEP_END, [](CInstance*, VXObjectBase*) {}).codeIndex;
        lxdata::TimeLineDesc timeline;
        timeline.name = "timeline";
        timeline.moments = {{5, On(EVENT_STEP, EVENT_STEP_BEGIN, [](CInstance*, VXObjectBase*) {}).codeIndex}};
        startScripts = {
            {"script", [](VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**) -> RValue& { return result; }}};
        Start({first, second}, {room}, 2, {timeline});
    }
};

TEST_F(DebugGameDataTest, GameDataListsItsSectionsInOrderWithTheirCounts)
{
    Fields data = Ask(2, "");
    data.at = 8;
    EXPECT_EQ(data.U32(), 2u);
    EXPECT_EQ(data.U32(), 0x5645525Fu);
    EXPECT_EQ(data.U32(), 17u);
    EXPECT_EQ(data.U32(), 0u);
    EXPECT_EQ(data.U32(), 0x434F4445u);
    const uint32_t codeCount = data.U32();
    EXPECT_EQ(codeCount, uint32_t(g_CodeObjectCount));
    for (uint32_t i = 0; i < codeCount; ++i) {
        data.U32();
        data.String();
    }
    EXPECT_EQ(data.U32(), 0x4F424A5Fu);
    EXPECT_EQ(data.U32(), 3u) << "two objects and the internal one";
    EXPECT_EQ(data.U32(), 0u);
    data.at += 20;
    EXPECT_EQ(data.String(), "first");
    std::vector<uint32_t> perType;
    for (int type = 0; type < 15; ++type) {
        perType.push_back(data.U32());
        for (uint32_t e = 0; e < perType.back(); ++e) {
            data.U32();
            data.U32();
            data.U64();
            data.String();
        }
    }
    EXPECT_EQ(perType[EVENT_STEP], 1u);
    EXPECT_EQ(data.U32(), 1u);
    data.at += 20;
    EXPECT_EQ(data.String(), "second");
    data.at += 15 * 4;
    data.at += 24;
    EXPECT_EQ(data.String().rfind("__VXInternalObject__", 0), 0u);
    data.at += 15 * 4;
    EXPECT_EQ(data.U32(), 0x53435254u);
    EXPECT_EQ(data.U32(), 1u) << "one script";
    EXPECT_EQ(data.U32(), 0xFFFFFFFFu) << "compiled: no bytecode";
    EXPECT_EQ(data.String(), "script");
    EXPECT_EQ(data.U32(), 0x46554E43u);
    const uint32_t builtins = data.U32();
    EXPECT_EQ(builtins, uint32_t(g_FunctionCount));
    for (uint32_t i = 0; i < builtins; ++i)
        data.String();
    EXPECT_EQ(data.U32(), 1u);
    EXPECT_EQ(data.S32(), 100000);
    EXPECT_EQ(data.String(), "script");
    EXPECT_EQ(data.U32(), 0x43434F44u);
    EXPECT_EQ(data.U32(), 1u) << "one room";
    EXPECT_EQ(data.String(), "room");
    EXPECT_NE(data.U32(), 0xFFFFFFFFu) << "its creation code";
    data.U64();
    EXPECT_EQ(data.U32(), 0u) << "no placed instance has creation code";
    EXPECT_EQ(data.U32(), 0x544D4C4Eu);
    EXPECT_EQ(data.U32(), 1u);
    EXPECT_EQ(data.String(), "timeline");
    EXPECT_EQ(data.U32(), 1u);
    EXPECT_EQ(data.U32(), 5u);
    data.U32();
    data.U64();
    EXPECT_TRUE(data.AtEnd());
    EXPECT_TRUE(Logged(std::to_string(codeCount) + " code buffers added ("));
}

}  // namespace
