// Two processes on 127.0.0.1: player 1 in this process, on the fake clock,
// and player 2 in the peer process, on the real one. They handshake and stay
// in step, converge under delay and out-of-order sends, notice a killed peer,
// advise the side ahead to wait, and shrug off a hostile sender.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/multiplayer/NetworkTestSupport.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

extern char** environ;

namespace {

using nettest::Datagram;
using nettest::g_Now;
using p2ptest::kPeerInputSize;
using p2ptest::LoopbackAddress;
using p2ptest::PeerGame;
using Clock = std::chrono::steady_clock;

using Peer2PeerProcessTest = nettest::NetworkTest;

// The peer process with a pipe to its standard input and one from its
// standard output.
class PeerProcess {
public:
    PeerProcess(uint16_t port, int32_t frames, int32_t sleepMs)
    {
        int toChild[2];
        int fromChild[2];
        EXPECT_EQ(pipe(toChild), 0);
        EXPECT_EQ(pipe(fromChild), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const std::string args[] = {LX_ROLLBACK_PEER_PATH, std::to_string(port), std::to_string(frames),
                                    std::to_string(sleepMs)};
        char* argv[] = {const_cast<char*>(args[0].c_str()), const_cast<char*>(args[1].c_str()),
                        const_cast<char*>(args[2].c_str()), const_cast<char*>(args[3].c_str()), nullptr};
        EXPECT_EQ(posix_spawn(&_pid, argv[0], &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        _input = toChild[1];
        _output = fromChild[0];
        fcntl(_output, F_SETFL, O_NONBLOCK);
    }
    ~PeerProcess()
    {
        CloseInput();
        Wait();
        close(_output);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // A whole line of output when one has come.
    bool Line(std::string* line)
    {
        char chunk[256];
        ssize_t got;
        while ((got = read(_output, chunk, sizeof chunk)) > 0)
            _pending.append(chunk, size_t(got));
        const size_t end = _pending.find('\n');
        if (end == std::string::npos)
            return false;
        *line = _pending.substr(0, end);
        _pending.erase(0, end + 1);
        return true;
    }
    void CloseInput()
    {
        if (_input >= 0)
            close(_input);
        _input = -1;
    }
    void Kill() { kill(_pid, SIGKILL); }
    // The exit code, or -1 for a process ended by a signal.
    int Wait()
    {
        if (_pid <= 0)
            return _status;
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = 0;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return _status;
    }

private:
    pid_t _pid = 0;
    int _status = -1;
    int _input = -1;
    int _output = -1;
    std::string _pending;
};

// The numbers among the words of a line.
std::vector<int64_t> Numbers(const std::string& text)
{
    std::istringstream in(text);
    std::vector<int64_t> numbers;
    std::string word;
    while (in >> word) {
        if (word.find_first_not_of("-0123456789") == std::string::npos)
            numbers.push_back(std::stoll(word));
    }
    return numbers;
}

// Player 1 here, player 2 in the peer process.
struct TwoProcesses {
    PeerGame game{2, 0};
    std::unique_ptr<Peer2PeerBackend> backend;
    std::unique_ptr<PeerProcess> peer;
    std::vector<int32_t> peerEvents;
    // The confirmed frame and the checksum.
    std::vector<int64_t> peerResult;
    uint16_t peerPort = 0;

    void Start(int32_t frames, int32_t sleepMs = 0, uint16_t localPort = 0)
    {
        backend = std::make_unique<Peer2PeerBackend>(&game, "lumbrix", localPort, 2, kPeerInputSize, 0);
        game.backend = backend.get();
        peer = std::make_unique<PeerProcess>(backend->Port(), frames, sleepMs);
        std::string line;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!peer->Line(&line) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(line.rfind("port ", 0), 0u) << line;
        peerPort = uint16_t(Numbers(line).at(0));
        int32_t handle = -1;
        backend->AddPlayer({PLAYER_LOCAL, 1}, &handle);
        backend->AddPlayer({PLAYER_REMOTE, 2, LoopbackAddress(), peerPort}, &handle);
    }
    // Plays up to the frame until both sides have confirmed what comes
    // before it; the clock moves on by the step at every turn.
    void Run(
        int32_t frames, uint32_t step, const std::function<void()>& eachTurn = [] {})
    {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((!game.Reached(frames) || peerResult.empty()) && Clock::now() < deadline) {
            g_Now += step;
            if (!game.FrameTowards(frames))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            eachTurn();
            ReadPeer();
        }
        ASSERT_TRUE(game.Reached(frames));
        ASSERT_EQ(peerResult.size(), 2u);
    }
    void ReadPeer()
    {
        std::string line;
        while (peer->Line(&line)) {
            if (line.rfind("events", 0) == 0) {
                peerEvents.clear();
                for (int64_t code : Numbers(line))
                    peerEvents.push_back(int32_t(code));
            } else if (line.rfind("confirmed", 0) == 0) {
                peerResult = Numbers(line);
            }
        }
    }
    uint32_t Checksum(int32_t frames) const
    {
        uint32_t checksum = 0;
        EXPECT_TRUE(backend->Core().ChecksumOfFrame(frames, &checksum));
        return checksum;
    }
    uint32_t PeerChecksum() const { return uint32_t(peerResult.at(1)); }
};

TEST_F(Peer2PeerProcessTest, BothProcessesHandshakeInOrderThenConfirmTheSameStates)
{
    TwoProcesses session;
    session.Start(600);
    session.Run(600, 1);
    // The handshake's events come first; time-sync advice may follow.
    const std::vector<int32_t> handshake = p2ptest::HandshakeCodes();
    const std::vector<int32_t> codes = session.game.Codes();
    ASSERT_GE(codes.size(), handshake.size());
    ASSERT_GE(session.peerEvents.size(), handshake.size());
    EXPECT_TRUE(std::equal(handshake.begin(), handshake.end(), codes.begin()));
    EXPECT_TRUE(std::equal(handshake.begin(), handshake.end(), session.peerEvents.begin()));
    for (int32_t code : codes)
        EXPECT_NE(code, SESSION_EVENT_DISCONNECTED_FROM_PLAYER);
    EXPECT_GE(session.peerResult.at(0), 599);
    EXPECT_EQ(session.Checksum(600), p2ptest::ExpectedChecksum(600));
    EXPECT_EQ(session.PeerChecksum(), p2ptest::ExpectedChecksum(600));
    session.peer->CloseInput();
    EXPECT_EQ(session.peer->Wait(), 0);
}

TEST_F(Peer2PeerProcessTest, UnderDelayAndOutOfOrderSendsTheStatesConvergeThroughRollBacks)
{
    TwoProcesses session;
    setenv("rollback_network_delay", "90", 1);
    setenv("rollback_oop_percent", "20", 1);
    session.Start(90);
    unsetenv("rollback_network_delay");
    unsetenv("rollback_oop_percent");
    // This side's clock runs four times as fast as the peer's: no silence
    // on it is the peer's.
    session.backend->SetDisconnectTimeout(0);
    session.Run(90, 4);
    EXPECT_GT(session.game.resimulated, 0);
    EXPECT_EQ(session.Checksum(90), p2ptest::ExpectedChecksum(90));
    EXPECT_EQ(session.PeerChecksum(), p2ptest::ExpectedChecksum(90));
}

TEST_F(Peer2PeerProcessTest, AKilledPeerIsNoticedThenDroppedAndItsFramesRolledBack)
{
    TwoProcesses session;
    session.Start(100);
    session.Run(100, 1);
    session.peer->Kill();
    EXPECT_EQ(session.peer->Wait(), -1);
    // Whatever was under way has arrived; silence from here on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.backend->Poll();
    const uint32_t killedAt = g_Now;
    const int32_t resimulated = session.game.resimulated;
    uint32_t interruptedAt = 0;
    uint32_t disconnectedAt = 0;
    for (int32_t i = 0; i < 1000 && !disconnectedAt; ++i) {
        g_Now += 10;
        const size_t before = session.game.events.size();
        session.game.Frame();
        for (size_t e = before; e < session.game.events.size(); ++e) {
            const SessionEvent& event = session.game.events[e];
            if (event.code == SESSION_EVENT_CONNECTION_INTERRUPTED) {
                interruptedAt = g_Now;
                EXPECT_EQ(event.u.interrupted.timeout, 4250);
            } else if (event.code == SESSION_EVENT_DISCONNECTED_FROM_PLAYER) {
                disconnectedAt = g_Now;
            }
        }
    }
    ASSERT_NE(interruptedAt, 0u);
    ASSERT_NE(disconnectedAt, 0u);
    // Both count from the last datagram, which came at most a keep-alive
    // interval before the kill.
    EXPECT_LE(interruptedAt - killedAt, 760u);
    EXPECT_GE(interruptedAt - killedAt, 500u);
    EXPECT_NEAR(double(disconnectedAt - interruptedAt), 4250.0, 10.0);
    EXPECT_EQ(session.backend->LocalStatus(1).last_frame, 99);
    EXPECT_GT(session.game.resimulated, resimulated) << "the frames after its last were simulated again";
}

TEST_F(Peer2PeerProcessTest, TheSideAheadOfAHeldBackPeerIsAdvisedToWait)
{
    TwoProcesses session;
    // The peer sleeps 3 ms after each frame.
    session.Start(270, 3);
    session.Run(270, 1);
    std::vector<int32_t> waits;
    for (const SessionEvent& event : session.game.events) {
        if (event.code == SESSION_EVENT_TIMESYNC)
            waits.push_back(event.u.timesync.frames_ahead);
    }
    ASSERT_FALSE(waits.empty());
    for (int32_t wait : waits) {
        EXPECT_GE(wait, 1);
        EXPECT_LE(wait, 9);
    }
    EXPECT_EQ(session.Checksum(270), session.PeerChecksum());
}

// The transport's fuzz corpus, whole, cut in half and with its magic bytes
// changed.
std::vector<Datagram> HostileDatagrams()
{
    std::vector<Datagram> datagrams;
    for (const char* folder : {"udp_protocol_receive", "udp_relay_msg"}) {
        const std::filesystem::path dir = std::filesystem::path(LX_SOURCE_DIR) / "tests/fuzz/corpus" / folder;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::ifstream file(entry.path(), std::ios::binary);
            const Datagram bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            datagrams.push_back(bytes);
            datagrams.emplace_back(bytes.begin(), bytes.begin() + ptrdiff_t(bytes.size() / 2));
            Datagram patched = bytes;
            for (size_t i = 5; i < 7 && i < patched.size(); ++i)
                patched[i] ^= 0x5A;
            datagrams.push_back(patched);
        }
    }
    return datagrams;
}

// A port no socket holds now.
uint16_t FreePort()
{
    const nettest::RawSocket probe;
    return probe.port;
}

// A socket on this side's port, so that what it sends comes from the peer
// the other side knows; only a port asked for by number can be shared.
void SendFromPort(uint16_t from, uint16_t to, const std::vector<Datagram>& datagrams)
{
    const host::SocketHandle socket = host::SocketOpenDatagram();
    host::SocketSetOption(socket, host::SocketOption::ReuseAddress, 1);
    ASSERT_EQ(host::SocketBind(socket, host::SocketBindAddress(from)), 0);
    for (const Datagram& bytes : datagrams)
        host::SocketSendTo(socket, bytes.data(), int(bytes.size()), 0, host::SocketBindAddress(to));
    host::SocketClose(socket);
}

TEST_F(Peer2PeerProcessTest, AHostileSenderLeavesBothSidesRunningInStep)
{
    const std::vector<Datagram> hostile = HostileDatagrams();
    ASSERT_GE(hostile.size(), 30u);
    TwoProcesses session;
    session.Start(200, 0, FreePort());
    nettest::RawSocket stranger;
    int32_t turn = 0;
    session.Run(200, 1, [&] {
        if (session.backend->IsSynchronizing() || turn++ % 20 != 0)
            return;
        SendFromPort(session.backend->Port(), session.peerPort, hostile);
        for (const Datagram& bytes : hostile)
            stranger.SendTo(session.backend->Port(), bytes);
    });
    EXPECT_EQ(session.Checksum(200), p2ptest::ExpectedChecksum(200));
    EXPECT_EQ(session.PeerChecksum(), p2ptest::ExpectedChecksum(200));
    session.peer->CloseInput();
    EXPECT_EQ(session.peer->Wait(), 0);
}

}  // namespace
