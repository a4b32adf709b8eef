// Shared fixture of the remote-debugger tests: a game whose instance counts
// its steps, sockets bound to 127.0.0.1, the debug server on a free port,
// and an IDE stub that speaks the debugger's protocol over loopback. The
// stub's status request is answered by a stand-in of the debugger commands:
// whether the game is paused, and the line and name of the code that runs.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/VM/VM_Breakpoint.h"
#include "Files/Code/VM/VM_DebugInfo.h"
#include "Files/Debug/Debug_Capture.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/DebugRemote/DebugPacket.h"
#include "Files/DebugRemote/DebugServer.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Shutdown.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/RunnerState.h"
#include "tests/networking/ServerTestSupport.h"

namespace debugtest {

using srvtest::Words;

constexpr uint32_t kStatus = 1;
constexpr uint32_t kPause = 3;
constexpr uint32_t kResume = 4;
constexpr uint32_t kStep = 6;
constexpr uint32_t kRestart = 14;
constexpr uint32_t kQuit = 20;
constexpr int32_t kStepInto = 0;
constexpr int32_t kStepOut = 2;

// What the stand-in answers to a status request.
struct Status {
    bool paused = false;
    int32_t line = -1;
    std::string code;
};

// The line of the code the interpreter runs now; -1 when none.
inline int32_t RunningLine()
{
    const VMState* state = g_pCurrentVMState;
    if (!state)
        return -1;
    return DebugInfo_GetLineNumber(DebugInfo_FindLineEntry(state->lineTable, state->currentPc), state->source, nullptr);
}

// Counts its answers, whichever thread gives them.
inline std::atomic<int> g_StatusAnswers{0};

inline void AnswerStatus(vxSocket* client, IBuffer* reply, IBuffer*, uint32_t command)
{
    if (command != kStatus)
        return;
    Debug_BeginReply(reply, command);
    Debug_WriteU32(reply, Debug_IsPaused() ? 1 : 0);
    Debug_WriteS32(reply, RunningLine());
    Debug_WriteString(reply, g_pCurrentVMState ? g_pCurrentVMState->name : nullptr);
    Debug_SendReply(client, reply);
    ++g_StatusAnswers;
}

inline std::string Packet(uint32_t command, std::initializer_list<uint32_t> payload = {})
{
    return Words({kDebuggerMagic, kDebuggerHeaderSize, uint32_t(16 + 4 * payload.size()), command}) + Words(payload);
}

inline uint32_t WordAt(const std::string& bytes, size_t at)
{
    return ReadWord(reinterpret_cast<const uint8_t*>(bytes.data()) + at);
}

// The IDE: a TCP peer on 127.0.0.1 that makes the handshake and sends
// requests. Every wait runs pump meanwhile; the IDE's own thread passes one
// that does nothing, while the game's thread serves the link.
class Ide {
public:
    explicit Ide(int port) : peer(port) { }

    template <typename Pump>
    bool Handshake(Pump pump)
    {
        const std::string greeting(kHandshakeGreeting, kHandshakeGreetingSize);
        if (peer.Receive(greeting.size(), pump) != greeting)
            return false;
        peer.Send(Words({kHandshakeWordA, kHandshakeWordB, 16, 0}));
        return peer.Receive(kHandshakeConfirmationSize, pump).size() == size_t(kHandshakeConfirmationSize);
    }

    void Send(uint32_t command, std::initializer_list<uint32_t> payload = {}) { peer.Send(Packet(command, payload)); }

    // The stand-in's answer to a status request; paused false and line -2
    // when none came within the wait.
    template <typename Pump>
    Status ReadStatus(Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        Status status{false, -2, ""};
        const std::string header = peer.Receive(12, pump, wait);
        if (header.size() != 12 || WordAt(header, 0) != kDebuggerMagic || WordAt(header, 8) != kStatus)
            return status;
        const std::string payload = peer.Receive(WordAt(header, 4) - 12, pump, wait);
        if (payload.size() < 12 || payload.size() < 12 + WordAt(payload, 8))
            return status;
        status.paused = WordAt(payload, 0) != 0;
        status.line = int32_t(WordAt(payload, 4));
        status.code = payload.substr(12, WordAt(payload, 8) - 1);
        return status;
    }

    template <typename Pump>
    Status AskStatus(Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        Send(kStatus);
        return ReadStatus(pump, wait);
    }

    // Asks until the game answers from a stop: a request taken in the same
    // poll as the step before it is answered while the game still runs.
    Status NextStop()
    {
        Status status;
        for (int i = 0; i < 20 && !status.paused; ++i)
            status = AskStatus([] {});
        return status;
    }

    srvtest::Peer peer;
};

class DebugTest : public buffertest::BufferTest {
protected:
    void SetUp() override
    {
        BufferTest::SetUp();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        lxdata::ObjectDesc stepper = ObjectNamed(
            "stepper", {On(EVENT_STEP, EVENT_STEP_NORMAL, [this](CInstance*, VXObjectBase*) { ++steps; })});
        Start({stepper}, {RoomWith({Placed(0, 100001)})});
        VMBreakpoint_ResetAll();
        g_StatusAnswers = 0;
        Debug_SetCommandHandler(AnswerStatus);
        port = srvtest::FreePort();
        ASSERT_TRUE(Debug_InstallServer(port, 0, false));
    }

    void TearDown() override
    {
        Debug_RemoveServer();
        Debug_SetCommandHandler(nullptr);
        Debug_SetClock(nullptr);
        Debug_FreeCapture();
        Debug_SetRestartPending(false);
        VMStep_Clear();
        VMBreakpoint_ResetAll();
        g_VMBreakRequest = 0;
        g_Frame = FrameState{};
        g_RunFlag = 0;
        Network_Shutdown();
        const uint8_t any[4] = {0, 0, 0, 0};
        host::SocketSetBindAddress(any);
        BufferTest::TearDown();
    }

    // The IDE connected and its handshake made while the game polls.
    void Connect(Ide& ide)
    {
        ASSERT_TRUE(ide.peer.connected);
        ASSERT_TRUE(ide.Handshake([] { Debug_Poll(); }));
        ASSERT_TRUE(Debug_IsConnected());
    }

    // Polls as frames do until the condition holds; false when it never does.
    template <typename Condition>
    static bool PollUntil(Condition done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Debug_Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool Logged(const std::string& line) const { return consoles.debug.Text().find(line) != std::string::npos; }

    int port = 0;
    int steps = 0;
};

}  // namespace debugtest
