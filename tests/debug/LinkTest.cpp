// The link itself: the handshake, the link-state commands, the frame while
// paused, the quit and the loss of the connection, the ping, and what the
// link gathers for the IDE.
#include "Files/Debug/Profiler.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Run/FramePacing.h"
#include "Files/Run/Game_Commands.h"
#include "Files/Run/Game_Save.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/PendingRoom.h"
#include "tests/debug/DebugTestSupport.h"
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace debugtest;

// Every test starts with a running game, a server installed with ping port 0 and no IDE connected,
// so a test can still change the server before it connects a peer of its own.
class DebugLinkTest : public DebugTest { };

TEST_F(DebugLinkTest, TheHandshakeConnectsAndClosesThePingSocket)
{
    // The ping port is fixed when the server is installed, and the fixture installed one with port
    // 0, so that server has to go before another can take the same debug port.
    Debug_RemoveServer();
    const int pingPort = srvtest::FreePort(SOCK_DGRAM);
    ASSERT_TRUE(Debug_InstallServer(port, pingPort, false));
    // The index is taken before the handshake, because the slot is free again afterwards. With no
    // slot in use the search ends at the array's end, and the assertion below stops the test
    // before that index is read.
    const int32_t slot = int32_t(
        std::find_if(std::begin(g_SocketSlots), std::end(g_SocketSlots), [](const SocketSlot& s) { return s.inUse; }) -
        std::begin(g_SocketSlots));
    ASSERT_LT(slot, kSocketSlotCount) << "the ping socket holds a slot";
    Ide ide(port);
    Connect(ide);
    EXPECT_TRUE(Logged("Debugger connected\n"));
    EXPECT_TRUE(Logged("DebuggerDestroyIPSocket " + std::to_string(slot) + "\n"));
    EXPECT_FALSE(g_SocketSlots[slot].inUse) << "the ping socket's slot is free again";
    EXPECT_TRUE(g_VMDebugLoop);
}

TEST_F(DebugLinkTest, CommandsOutsideTheTableAreLoggedAndAnswerNothing)
{
    Ide ide(port);
    Connect(ide);
    for (uint32_t command : {0u, 5u, 22u}) {
        const std::string line = "ProcessDebugPacket called with unknown command " + std::to_string(command) + "\n";
        ide.Send(command);
        // Waiting for the log line first proves the packet was handled, so the silence checked
        // next is the answer to it and not a request still under way.
        EXPECT_TRUE(PollUntil([&] { return Logged(line); })) << command;
        // One byte is enough to show a reply of any kind. The server is polled during the 50 ms,
        // so a reply still queued would get out.
        EXPECT_EQ(ide.peer.Receive(
                      1, [] { Debug_Poll(); }, std::chrono::milliseconds(50)),
                  "")
            << command;
    }
    EXPECT_TRUE(Debug_IsConnected());
}

// A frame whose clock moves on by itself and that never sleeps.
int64_t g_FakeNow = 0;
// Each reading moves the time on by 1000, so a wait on this clock ends without real time passing.
// The value is not reset between tests and so never runs backwards.
int64_t FakeNow()
{
    return g_FakeNow += 1000;
}
void NoSleep(int64_t, bool) { }

// Runs whole frames through Run_Frame on the fake clock. The frame clock is a global, so the one
// found at SetUp is kept and put back at the end.
class DebugFrameTest : public DebugTest {
protected:
    void SetUp() override
    {
        DebugTest::SetUp();
        saved = g_FrameClock;
        g_FrameClock = {FakeNow, NoSleep};
        g_RunFlag = 1;
    }
    void TearDown() override
    {
        g_FrameClock = saved;
        DebugTest::TearDown();
    }
    FrameClock saved{};
};

TEST_F(DebugFrameTest, APausedGameSkipsTheFrameBodyAndStillServesTheDebugger)
{
    Ide ide(port);
    ASSERT_TRUE(ide.Handshake([] { Run_Frame(); }));
    ide.Send(kPause);
    const auto frames = [] {
        for (int i = 0; i < 3; ++i)
            Run_Frame();
    };
    // PollUntil calls Debug_Poll and not Run_Frame, so no step runs between the pause and the
    // reading of the counter below.
    ASSERT_TRUE(PollUntil([] { return Debug_IsPaused(); })) << consoles.debug.Text();
    // The handshake ran an unknown number of frames, so the later checks count from here and not
    // from 0.
    const int pausedAt = steps;
    frames();
    EXPECT_EQ(steps, pausedAt);
    const Status status = ide.AskStatus([] { Run_Frame(); });
    EXPECT_TRUE(status.paused) << "the paused frame polled the server";
    ide.Send(kResume);
    // Only polls run here too, so the three frames that follow give exactly three steps of the one
    // instance.
    ASSERT_TRUE(PollUntil([] { return !Debug_IsPaused(); }));
    frames();
    EXPECT_EQ(steps, pausedAt + 3);
}

// A game whose header's debug byte is 1 made no profiler tables at start:
// the IDE's switch makes them, and the frames after it are profiled.
TEST_F(DebugFrameTest, TheProfilerTheIdeSwitchesOnRunsWhateverTheDebugByte)
{
    const uint8_t savedDebug = g_GameHeader.debug;
    g_GameHeader.debug = 1;
    // Tables left from an earlier start would hide whether the IDE's request makes them.
    g_Profiler.Shutdown();
    Ide ide(port);
    ASSERT_TRUE(ide.Handshake([] { Run_Frame(); }));
    // After paused, echo, mean frame time, memory figure, pooled bytes and
    // the output text: the profiler's frame count.
    const auto profiledFrames = [&ide] {
        // The second word holds the flags: 1 switches the profiler on, where SendStatus sends 0.
        ide.Send(kStatus, {0, 1});
        const auto [command, payload] = ide.ReadReply([] { Run_Frame(); });
        if (command != kStatus || payload.size() < 28)
            return -1;
        // The word at 24 is the length of the output text, which starts at 28, so the count has no
        // fixed place: with 5 bytes of text it lies at 33.
        const size_t count = 28 + WordAt(payload, 24);
        // A payload too short for the count gives -1, which cannot be mistaken for a profile of 0
        // frames.
        return payload.size() >= count + 4 ? int32_t(WordAt(payload, count)) : -1;
    };
    EXPECT_EQ(profiledFrames(), 0) << "switched on by this request";
    for (int i = 0; i < 3; ++i)
        Run_Frame();
    // At least 3, not exactly 3: frames that ReadReply pumps while it waits for the answer may be
    // counted as well.
    EXPECT_GE(profiledFrames(), 3);
    g_Profiler.Shutdown();
    g_GameHeader.debug = savedDebug;
}

// Frames of many sections each, the profiler on at the IDE's word and
// recording samples, outside debug mode (a status sends the mean frame time).
class DebugProfileTest : public DebugFrameTest {
protected:
    static constexpr int kSections = 1000;
    static constexpr int32_t kBound = 1 << 20;

    void SetUp() override
    {
        DebugFrameTest::SetUp();
        savedDebug = g_GameHeader.debug;
        g_GameHeader.debug = 1;
        g_Profiler.Init(nullptr, 0);
        // As for a game of the first format.
        g_Profiler.sampleRecording = true;
        Debug_SetReplyBound(kBound);
        ide = std::make_unique<Ide>(port);
        // The handshake is pumped with Debug_Poll, so no frame runs before the test asks for its
        // first status.
        ASSERT_TRUE(ide->Handshake([] { Debug_Poll(); }));
    }
    void TearDown() override
    {
        // The IDE goes while its server still exists; the base TearDown removes the server.
        ide.reset();
        Debug_SetReplyBound(kDebugReplyBytes);
        g_Profiler.Shutdown();
        g_GameHeader.debug = savedDebug;
        DebugFrameTest::TearDown();
    }
    // DebugTest::SetUp calls this override, so the game is started before the profiler is set up.
    // Each step then opens sections with the ids 0 to 999, the same in every frame, which makes
    // the sample bytes of frames comparable.
    void StartGame() override
    {
        lxdata::ObjectDesc sections = ObjectNamed("sections",
                                                  {On(EVENT_STEP, EVENT_STEP_NORMAL, [](CInstance*, VXObjectBase*) {
                                                      for (int32_t id = 0; id < kSections; ++id) {
                                                          Profiler_PushMarker(0);
                                                          ProfilerScope section(PROFILE_CODE, id);
                                                          Profiler_PopIfEnabled();
                                                      }
                                                  })});
        Start({sections}, {RoomWith({Placed(0, 100001)})});
    }

    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Run_Frame();
    }

    // A status with the profiler on, answered while the game polls and runs
    // no frame: the profiler's frame count and the bytes after the tree,
    // or -1 when the reply holds no profile.
    std::pair<int32_t, size_t> ProfiledStatus()
    {
        ide->Send(kStatus, {0, 1});
        return ReadProfiledStatus();
    }
    // Kept apart from the sending so that a status queued behind other requests can be read later.
    // It pumps with Debug_Poll alone, so waiting adds no frame to the count.
    std::pair<int32_t, size_t> ReadProfiledStatus()
    {
        const auto [command, payload] = ide->ReadReply([] { Debug_Poll(); }, std::chrono::milliseconds(20000));
        // After paused, echo, mean frame time, memory figure and pooled bytes: the output text.
        if (command != kStatus || payload.size() < 28)
            return {-1, 0};
        const size_t profile = 28 + WordAt(payload, 24);
        if (payload.size() < profile + 4)
            return {-1, 0};
        // With a frame count of 0 no tree is looked for, and everything after the count word is
        // returned as the remaining size.
        if (WordAt(payload, profile) == 0 || payload.size() < profile + 20)
            return {int32_t(WordAt(payload, profile)), payload.size() - profile - 4};
        // The profile opens with 20 bytes, the last word of which is the number of nodes. Nodes
        // take 20 bytes each and one more word follows them, so with 1000 nodes the samples start
        // 20024 bytes into the profile.
        const size_t nodes = WordAt(payload, profile + 16);
        const size_t samples = profile + 20 + 20 * nodes + 4;
        // The sizes are unsigned: without the minimum, a node count reaching past the payload
        // would wrap to a huge number instead of giving 0.
        return {int32_t(WordAt(payload, profile)), payload.size() - std::min(samples, payload.size())};
    }

    std::unique_ptr<Ide> ide;
    uint8_t savedDebug = 0;
};

// Frames with no status past the reply's bound of samples: the status after
// them holds every frame's tree and the newest frames' samples that fit, and
// each status after it the frames since, whole. The same gap made by replies
// the IDE leaves unread, the status waiting behind them.
TEST_F(DebugProfileTest, SamplesPastTheBoundLeaveEveryStatusItsPayload)
{
    EXPECT_EQ(ProfiledStatus().first, 0) << "switched on by this request";
    Frames(1);
    // The samples of a single frame are the unit for all later checks, which works because every
    // frame runs the same sections.
    const size_t frameBytes = ProfiledStatus().second;
    // More than 12000 bytes a frame means that 300 frames make over 3600000, well past the bound
    // of 1048576, so the long gap really has to lose samples.
    ASSERT_GT(frameBytes, size_t(4 * 3 * kSections));
    // The status after a gap of 300 frames, then statuses 20 frames apart.
    const auto expectStatuses = [&](const std::pair<int32_t, size_t>& first) {
        // The count still covers the whole gap, although the samples of its older frames were left
        // out.
        EXPECT_EQ(first.first, 300);
        EXPECT_GT(first.second, size_t(kBound) / 2) << "the newest frames' samples";
        EXPECT_LT(first.second, 300 * frameBytes);
        EXPECT_TRUE(Logged("Debug status: the profile of ")) << consoles.debug.Text();
        for (int status = 0; status < 3; ++status) {
            Frames(20);
            const auto [frames, sampleBytes] = ProfiledStatus();
            EXPECT_EQ(frames, 20);
            // An exact match shows both that nothing was cut and that nothing of the long gap is
            // sent again.
            EXPECT_EQ(sampleBytes, 20 * frameBytes);
        }
    };
    // The log is emptied before each gap, so that the line about the profile must come from the
    // status after that gap.
    consoles.debug.Clear();
    Frames(300);
    expectStatuses(ProfiledStatus());

    // Replies the IDE does not read yet, then a status: they pass what the
    // system's buffers take by more than may wait unsent.
    constexpr int kUnread = 12;
    // A small receive buffer makes the unread replies pile up on the server's side: twelve of them
    // come to nearly 12 MiB against 64 KiB here.
    ide->peer.KeepReceiveBuffer(64 << 10);
    // The largest array whose reply stays within the bound: 36 bytes go before the values and each
    // value takes 12, so 87378 values make 1048572 bytes, 4 below the bound.
    constexpr int32_t kValues = (kBound - 12 - 4 - 20) / 12;
    RefDynamicArrayOfRValue* array = Array_Create();
    // Held by a global: the frames collect what nothing holds.
    g_pGlobalObject->AddObject("unread", array, 0);
    Array_Resize(array, kValues);
    for (int32_t i = 0; i < kValues; ++i)
        RValue_SetReal(&array->items[i], i);
    // The payload is a word 1, the array's address in 8 bytes and a last word left at 0. Packet
    // takes only words, so this request is put together by hand.
    std::string request = Words({1}) + std::string(12, '\0');
    const auto address = uint64_t(uintptr_t(array));
    memcpy(request.data() + 4, &address, 8);
    const std::string arrays = Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + request.size()), 12}) +
        request;
    std::string send;
    for (int i = 0; i < kUnread; ++i)
        send += arrays;
    consoles.debug.Clear();
    // All requests leave in one send, with the status last, so its answer has to come after the
    // twelve array replies.
    ide->peer.Send(send + Packet(kStatus, {0, 1}));
    // The frames run while the IDE reads nothing; this is the gap the waiting status must report
    // in full.
    Frames(300);

    // Reading makes room and the polls let the server send on. No frame runs meanwhile, so the
    // status behind these replies still counts 300.
    for (int i = 0; i < kUnread; ++i) {
        const auto [command, payload] = ide->ReadReply([] { Debug_Poll(); }, std::chrono::milliseconds(20000));
        ASSERT_EQ(command, 12u);
        ASSERT_EQ(payload.size() + 12, size_t(12 + 4 + 20 + 12 * kValues));
    }
    expectStatuses(ReadProfiledStatus());
}

TEST_F(DebugLinkTest, StepMakesTheWaitReturnOneAndResumeZero)
{
    Ide ide(port);
    Connect(ide);
    // The command is sent before the wait begins, because the wait holds this thread and nothing
    // else could send it.
    ide.Send(kStep, {uint32_t(kStepInto)});
    EXPECT_EQ(Debug_WaitWhilePaused(), 1);
    EXPECT_EQ(g_VMStep.mode, kStepInto);
    EXPECT_FALSE(Debug_IsPaused());
    ide.Send(kResume);
    EXPECT_EQ(Debug_WaitWhilePaused(), 0);
    // The step set by the first wait is dropped by the resume, so running code would not stop
    // again.
    EXPECT_EQ(g_VMStep.mode, -1);
    EXPECT_FALSE(Debug_IsPaused());
}

TEST_F(DebugLinkTest, QuitAndACloseKillTheServer)
{
    Ide ide(port);
    Connect(ide);
    ide.Send(kQuit);
    ASSERT_TRUE(PollUntil([this] { return Logged("Got Debugger quit command\n"); }));
    EXPECT_TRUE(Debug_HasServer()) << "the server stays while the IDE is connected";
    ide.peer.Close();
    ASSERT_TRUE(PollUntil([] { return !Debug_HasServer(); }));
    EXPECT_TRUE(Logged("Debugger disconnected\n"));
    EXPECT_TRUE(Logged("Killing debug server\n"));
    // A poll after the server is gone must simply return, as the game's frames go on polling.
    Debug_Poll();
    Ide late(port);
    EXPECT_FALSE(late.peer.connected) << "nothing listens any more";
}

TEST_F(DebugLinkTest, ALostConnectionClearsBreakpointsAndResumes)
{
    uint32_t code[2] = {0x9D000000u, 0x9D000000u};
    Ide ide(port);
    Connect(ide);
    // Setting only records the breakpoint; applying writes the marker into the code, which the
    // assertion below confirms before the connection is lost.
    VMBreakpoint_Set(&code[1], 0, nullptr);
    VMBreakpoint_ApplyAll();
    ASSERT_EQ(code[1], 0xFFFF0000u);
    ide.Send(kPause);
    ASSERT_TRUE(PollUntil([] { return Debug_IsPaused(); }));
    ide.peer.Close();
    ASSERT_TRUE(PollUntil([] { return !Debug_IsConnected(); }));
    EXPECT_TRUE(Logged("Debugger disconnected\n"));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(g_VMDebugLoop);
    EXPECT_EQ(code[1], 0x9D000000u) << "the patched word is the code's own again";
    for (const VMBreakpoint& record : g_VMBreakpoints)
        EXPECT_EQ(record.address, VM_BREAKPOINT_UNUSED);
}

TEST_F(DebugLinkTest, AConnectionThatNeverFinishedItsHandshakeLeavesTheIdeConnected)
{
    uint32_t code[2] = {0x9D000000u, 0x9D000000u};
    srvtest::Peer stray(port);
    ASSERT_TRUE(stray.connected);
    // Receiving the greeting proves that the server accepted this peer. It never answers, so its
    // handshake stays open.
    ASSERT_EQ(stray.Receive(kHandshakeGreetingSize, [] { Debug_Poll(); }).size(), size_t(kHandshakeGreetingSize));
    Ide ide(port);
    Connect(ide);
    VMBreakpoint_Set(&code[1], 0, nullptr);
    VMBreakpoint_ApplyAll();
    ide.Send(kPause);
    ASSERT_TRUE(PollUntil([] { return Debug_IsPaused(); }));
    stray.Close();
    // The expected outcome is that nothing changes, so there is no condition to wait for; 50 polls
    // a millisecond apart give the server time to notice the close.
    for (int i = 0; i < 50; ++i) {
        Debug_Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_TRUE(Debug_IsPaused());
    EXPECT_EQ(code[1], 0xFFFF0000u) << "the breakpoint stays";
    EXPECT_FALSE(Logged("Debugger disconnected\n"));
    EXPECT_TRUE(ide.AskStatus([] { Debug_Poll(); }).paused);
    // The patched array lives in this function, and TearDown runs only after it is gone, so its
    // breakpoint is dropped here.
    VMBreakpoint_ResetAll();
}

TEST_F(DebugLinkTest, RestartRestartsTheGameAndResumes)
{
    Ide ide(port);
    Connect(ide);
    // The runner's own messages are recorded only with a debug byte of 0, and the restart message
    // is checked below.
    g_GameHeader.debug = 0;
    // Pausing first gives the later check its meaning: the game is running again because of the
    // restart.
    ide.Send(kPause);
    ide.Send(kRestart);
    ASSERT_TRUE(PollUntil([] { return Debug_RestartPending(); }));
    EXPECT_EQ(g_PendingRoom, PENDING_ROOM_RESTART);
    EXPECT_FALSE(Debug_IsPaused());
    const DebugMessageList& messages = Debug_Messages();
    ASSERT_EQ(messages.count, 1);
    EXPECT_EQ(messages.records[0].kind, kDebugMessageGame);
    EXPECT_STREQ(messages.records[0].text, "Game restarted");
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_FALSE(Debug_RestartPending()) << "the restart carried out takes the request";
}

TEST_F(DebugLinkTest, ARestartWritesTheBreakpointsAgainWhileADebuggerIsAttached)
{
    uint32_t code[2] = {0x9D000000u, 0x9D000000u};
    VMBreakpoint_Set(&code[1], 0, nullptr);
    g_PendingRoom = PENDING_ROOM_RESTART;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(code[1], 0x9D000000u) << "no debugger: the code stays as it is";
    Ide ide(port);
    Connect(ide);
    g_PendingRoom = PENDING_ROOM_RESTART;
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(code[1], 0xFFFF0000u);
    // The code's word is put back before its record is removed, and both happen while the local
    // array still exists.
    VMBreakpoint_RestoreAll();
    VMBreakpoint_Remove(&code[1]);
    EXPECT_EQ(code[1], 0x9D000000u);
}

TEST_F(DebugLinkTest, AStepStillRunningWhenTheGameRestartsIsDropped)
{
    Ide ide(port);
    Connect(ide);
    g_GameHeader.debug = 0;
    ide.Send(kStep, {uint32_t(kStepOver)});
    // The step must be in force before the restart is sent, or the check that it outlasts the
    // request would prove nothing.
    ASSERT_TRUE(PollUntil([] { return g_VMStep.mode == kStepOver; }));
    ide.Send(kRestart);
    ASSERT_TRUE(PollUntil([] { return Debug_RestartPending(); }));
    EXPECT_EQ(g_VMStep.mode, kStepOver) << "the game runs on until the restart";
    EXPECT_FALSE(Run_ProcessPendingRoom());
    EXPECT_EQ(g_VMStep.mode, -1) << "the restarted game runs unstopped";
    EXPECT_FALSE(Debug_RestartPending());
}

int64_t g_PingNow = 0;
// Unlike the frame clock above, reading this one does not move it, so the test can place a poll
// exactly on the edge of the interval.
int64_t PingClock()
{
    return g_PingNow;
}

TEST_F(DebugLinkTest, ThePingGoesOutOnceEveryHalfSecond)
{
    Debug_RemoveServer();
    uint16_t pingPort = 0;
    const int listener = nettest::BoundSocket(SOCK_DGRAM, &pingPort);
    g_PingNow = 1000000;
    // The clock is set before the server is installed, so the first interval counts from 1000000
    // and not from real time.
    Debug_SetClock(PingClock);
    ASSERT_TRUE(Debug_InstallServer(port, pingPort, false));
    const std::string ping = Words({kFramedMagic, kFramedHeaderSize, 8}) + "LXS:Ping";
    const std::string line = "PingIP 127.0.0.1 Port:" + std::to_string(pingPort) + "\n";
    const auto pings = [&] { return consoles.debug.Count(line); };
    std::vector<int> counted;
    // A ping needs more than 500000 since the last: 500000 gives none, 500001 the first. From
    // there 1000001 is exactly 500000 later and gives none, while 1000002 gives the second.
    for (int64_t at : {250000, 500000, 500001, 750000, 1000001, 1000002}) {
        g_PingNow = 1000000 + at;
        Debug_Poll();
        counted.push_back(pings());
    }
    EXPECT_EQ(counted, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    std::vector<std::string> received;
    // Two long waits collect the expected datagrams; the short third one should run out and so
    // shows that no further ping was sent.
    for (int wait : {2000, 2000, 50}) {
        pollfd entry{listener, POLLIN, 0};
        char datagram[64];
        // A failed recv returns -1, which as a size would be enormous; the maximum turns it into
        // an empty string that fails the comparison.
        if (poll(&entry, 1, wait) == 1)
            received.emplace_back(datagram, size_t(std::max<ssize_t>(recv(listener, datagram, sizeof datagram, 0), 0)));
    }
    close(listener);
    EXPECT_EQ(received, (std::vector<std::string>{ping, ping}));
    EXPECT_TRUE(Logged("---sent= 20\n"));
}

TEST_F(DebugLinkTest, FrameTimesAreKeptOneByOneInDebugModeElseSummed)
{
    g_Frame.deltaTime = 16000;
    g_GameHeader.debug = 0;
    // Two polls more than the array holds: the count stops at its size and the extra times are not
    // stored past the end.
    for (int i = 0; i < kDebugFrameTimeCount + 2; ++i)
        Debug_Poll();
    EXPECT_EQ(Debug_FrameTimes().count, kDebugFrameTimeCount);
    EXPECT_EQ(Debug_FrameTimes().times[kDebugFrameTimeCount - 1], 16000.0f);
    g_GameHeader.debug = 1;
    Debug_Poll();
    Debug_Poll();
    // The two polls made with the debug byte at 1 add 16000 each.
    EXPECT_EQ(Debug_FrameTimes().sum, 32000);
    EXPECT_EQ(Debug_FrameTimes().sumCount, 2);
}

TEST_F(DebugLinkTest, TheMessageAfterTheLimitIsDroppedWithTheOverflowByte)
{
    for (int i = 0; i < kDebugMessageLimit; ++i)
        Debug_AddMessage(kDebugMessageText, "message %d", i);
    // A list that is exactly full has not overflowed yet; only the next message sets the byte.
    EXPECT_EQ(Debug_Messages().overflow, 0);
    Debug_AddMessage(kDebugMessageText, "one too many");
    const DebugMessageList& messages = Debug_Messages();
    EXPECT_EQ(messages.count, kDebugMessageLimit);
    EXPECT_EQ(messages.overflow, 1);
    // Numbering starts at 0, so this is the 4096th message, and the refused one did not overwrite
    // it.
    EXPECT_STREQ(messages.records[kDebugMessageLimit - 1].text, "message 4095");
    Debug_ClearMessages();
    EXPECT_EQ(Debug_Messages().count, 0);
    EXPECT_EQ(Debug_Messages().overflow, 0);
}

TEST_F(DebugLinkTest, AMessageIsCutTo511Characters)
{
    Debug_AddMessage(kDebugMessageGame, "%s", std::string(600, 'x').c_str());
    // Of the 600 characters 511 remain, as the last byte of the record's text is the terminator.
    EXPECT_EQ(strlen(Debug_Messages().records[0].text), size_t(kDebugMessageTextSize - 1));
}

TEST_F(DebugLinkTest, CapturedOutputStopsAt32766Characters)
{
    const std::string block(10000, 'a');
    for (int i = 0; i < 4; ++i)
        Debug_AppendOutput(block.c_str());
    // Three blocks give 30000 characters, so of the fourth only 2766 still fit: a block is cut,
    // not refused whole.
    EXPECT_EQ(Debug_OutputLength(), 32766);
    Debug_AppendOutput("more");
    EXPECT_EQ(Debug_OutputLength(), 32766);
    EXPECT_EQ(strlen(Debug_OutputText()), 32766u);
    Debug_ClearOutputText();
    EXPECT_EQ(Debug_OutputLength(), 0);
    Debug_AppendOutput("again");
    EXPECT_EQ(Debug_OutputLength(), 5);
}

TEST_F(DebugLinkTest, DebugMessagesOfScriptsReachTheIdeOnlyWhileConnected)
{
    int32_t id = -1;
    // Registered functions outlast a test, so the rows are added only if the name is not known
    // yet.
    if (!Function_Find("show_debug_message", &id))
        Function_AddRows(g_MiscDebugRows);
    Call("show_debug_message", {Str("before")});
    EXPECT_EQ(Debug_Messages().count, 0);
    Ide ide(port);
    Connect(ide);
    Call("show_debug_message", {Str("hello")});
    Call("debug_event", {Str("gg_callback")});
    const DebugMessageList& messages = Debug_Messages();
    ASSERT_EQ(messages.count, 2);
    EXPECT_EQ(messages.records[0].kind, kDebugMessageText);
    EXPECT_STREQ(messages.records[0].text, "hello");
    EXPECT_STREQ(messages.records[1].text, "gg_callback");
}

// Room switches, restarts, saves and loads tell the IDE, in a game whose
// debug byte is 0.
TEST_F(DebugLinkTest, TheRunnersOwnMessagesNeedTheGamesDebugByte)
{
    Ide ide(port);
    Connect(ide);
    const int32_t buffer = Buffer_Create(256, BUFFER_GROW, 1);
    const auto happen = [buffer] {
        SwitchRoom(0);
        Command_RestartGame();
        // The restart is only asked for, never carried out: the request is dropped here, as is the
        // queued load below, so the second round starts like the first.
        g_PendingRoom = PENDING_ROOM_NONE;
        Game_SaveBuffer(buffer);
        Game_LoadBuffer(buffer);
        Game_ClearQueuedLoad();
    };
    // This round uses the debug byte as the fixture leaves it; the same actions are repeated below
    // with 0, so the byte alone makes the difference.
    happen();
    EXPECT_EQ(Debug_Messages().count, 0);
    g_GameHeader.debug = 0;
    happen();
    std::vector<std::string> texts;
    for (int32_t i = 0; i < Debug_Messages().count; ++i) {
        EXPECT_EQ(Debug_Messages().records[i].kind, kDebugMessageGame);
        texts.push_back(Debug_Messages().records[i].text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Room switch from room to room", "Game restarted", "Save game", "Load game"}));
}

TEST_F(DebugLinkTest, WithoutAServerEveryEntryReturnsAtOnce)
{
    Debug_RemoveServer();
    Debug_SetPaused(true);
    EXPECT_FALSE(Debug_IsPaused());
    // A pause had just been asked for, so a wait that took it without a server would never be
    // ended by any IDE.
    EXPECT_EQ(Debug_WaitWhilePaused(), 0);
    Debug_SetConnected(true);
    EXPECT_FALSE(Debug_IsConnected());
    Debug_Poll();
    Debug_StartThread();
    Debug_StopThread();
    EXPECT_EQ(consoles.debug.Text().find("Debugger"), std::string::npos);
}

TEST_F(DebugLinkTest, TheServerListensOnLoopbackOnly)
{
    Debug_RemoveServer();
    const uint8_t any[4] = {0, 0, 0, 0};
    // SetUp bound sockets to 127.0.0.1. With the wildcard address the install must fail although
    // the same port worked before, and TearDown sets this address anyway, so nothing is put back
    // here.
    host::SocketSetBindAddress(any);
    EXPECT_FALSE(Debug_InstallServer(port, 0, false));
    EXPECT_FALSE(Debug_HasServer());
    EXPECT_TRUE(Logged("Debug server refused: sockets do not bind to a loopback address\n"));
}

}  // namespace
