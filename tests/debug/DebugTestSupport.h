// Shared fixture of the remote-debugger tests: a game whose instance counts
// its steps, sockets bound to 127.0.0.1, the debug server on a free port,
// and an IDE stub that speaks the debugger's protocol over loopback.
#pragma once

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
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
#include "Platform/MemoryManager.h"
#include "tests/networking/ServerTestSupport.h"
#include "tests/support/BytecodeTestSupport.h"

namespace debugtest {

using srvtest::Words;

constexpr uint32_t kStatus = 1;
constexpr uint32_t kPause = 3;
constexpr uint32_t kResume = 4;
constexpr uint32_t kStep = 6;
constexpr uint32_t kRestart = 14;
constexpr uint32_t kQuit = 20;
constexpr int32_t kStepInto = 0;
constexpr int32_t kStepOver = 1;
constexpr int32_t kStepOut = 2;

constexpr uint32_t kProgramState = 11;

// What the IDE learns from a status or program-state reply: whether the
// game is paused and, from a paused program state, the line and name of
// the code that runs.
struct Status {
    bool paused = false;
    int32_t line = -1;
    std::string code;
};

// The code object whose bytecode starts at the address, as the IDE maps it through the game data.
inline const CCode* CodeAt(uint64_t address)
{
    for (const CCode* code = g_pFirstCode; code; code = code->next) {
        if (code->bytecode && uint64_t(uintptr_t(code->bytecode->code)) == address)
            return code;
    }
    return nullptr;
}

inline int32_t LineOf(const CCode* code, int32_t pc)
{
    return DebugInfo_GetLineNumber(DebugInfo_FindLineEntry(code->lineTable, pc), code->source, nullptr);
}

// A buffer over its own copy of the bytes.
inline VMBuffer* BufferOver(const void* bytes, size_t size)
{
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(size ? size : 4, false));
    memcpy(copy, bytes, size);
    auto* buffer = new VMBuffer(copy, int32_t(size), 0, 0);
    buffer->ownsCode = true;
    return buffer;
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

    // A status request with echo and flags 0: the profiler stays off, the pacing on.
    void SendStatus() { Send(kStatus, {0, 0}); }
    void SendProgramState() { Send(kProgramState, {0}); }

    // The next reply: its command and payload; command 0 when none came within the wait.
    template <typename Pump>
    std::pair<uint32_t, std::string> ReadReply(Pump pump,
                                               std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        const std::string header = peer.Receive(12, pump, wait);
        if (header.size() != 12 || WordAt(header, 0) != kDebuggerMagic || WordAt(header, 4) < 12)
            return {0, ""};
        return {WordAt(header, 8), peer.Receive(WordAt(header, 4) - 12, pump, wait)};
    }

    // A status or program-state reply; paused false and line -2 when none
    // came within the wait.
    template <typename Pump>
    Status ReadStatus(Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        Status status{false, -2, ""};
        const auto [command, payload] = ReadReply(pump, wait);
        if ((command != kStatus && command != kProgramState) || payload.size() < 4)
            return status;
        status.paused = WordAt(payload, 0) != 0;
        status.line = -1;
        // A paused program state: the paused flag, the memory figures, the code's address and pc.
        if (command != kProgramState || !status.paused || payload.size() < 28)
            return status;
        uint64_t address = 0;
        memcpy(&address, payload.data() + 16, 8);
        if (const CCode* code = CodeAt(address)) {
            status.code = code->name ? code->name : "";
            status.line = LineOf(code, int32_t(WordAt(payload, 24)));
        }
        return status;
    }

    template <typename Pump>
    Status AskStatus(Pump pump, std::chrono::milliseconds wait = std::chrono::milliseconds(10000))
    {
        SendProgramState();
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
        StartGame();
        VMBreakpoint_ResetAll();
        port = srvtest::FreePort();
        ASSERT_TRUE(Debug_InstallServer(port, 0, false));
    }

    void TearDown() override
    {
        Debug_RemoveServer();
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

    // One object, "stepper", counting its steps, and one instance of it.
    virtual void StartGame()
    {
        lxdata::ObjectDesc stepper = ObjectNamed(
            "stepper", {On(EVENT_STEP, EVENT_STEP_NORMAL, [this](CInstance*, VXObjectBase*) { ++steps; })});
        Start({stepper}, {RoomWith({Placed(0, 100001)})});
    }

    // The IDE connected and its handshake made while the game polls.
    void Connect(Ide& ide)
    {
        ASSERT_TRUE(ide.peer.connected);
        ASSERT_TRUE(ide.Handshake([] { Debug_Poll(); }));
        ASSERT_TRUE(Debug_IsConnected());
    }

    // Polls as frames do until the condition holds; false when it never does.
    // The bound only ends a failing run: a loaded machine running the
    // sanitizer build takes seconds over the heaviest waits.
    template <typename Condition>
    static bool PollUntil(Condition done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
