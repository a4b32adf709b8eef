// The other side of the two-process session tests: player 2 of a networked
// session on 127.0.0.1, playing the toy game up to the frame asked for until
// every input before it is confirmed. It prints its port first ("port N"),
// then, when done, its session events ("events C ...") and the confirmed
// frame with the checksum of the frame asked for ("confirmed F checksum C").
// It keeps the session polled until its standard input closes.
//
// Arguments: the port of player 1, the frames to confirm, and optionally
// milliseconds to sleep after every frame (a side held back).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/net/Socket.h"
#include "multiplayer/lib/RollbackSession.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

namespace {

bool InputClosed()
{
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0)
        return false;
    char byte;
    return read(STDIN_FILENO, &byte, 1) <= 0;
}

void Sleep(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s PEER_PORT FRAMES [SLEEP_MS]\n", argv[0]);
        return 2;
    }
    const auto peerPort = uint16_t(atoi(argv[1]));
    const int32_t frames = atoi(argv[2]);
    const int32_t sleepMs = argc > 3 ? atoi(argv[3]) : 0;
    host::SocketSetBindAddress(p2ptest::kLoopbackBytes);

    p2ptest::PeerGame game(2, 1);
    RollbackSession session;
    RollbackSession_Init(&session);
    if (RollbackSession_Start(&session, &game, "lumbrix", 2, p2ptest::kPeerInputSize, 0, 0, false, false) != 0)
        return 1;
    game.backend = static_cast<Peer2PeerBackend*>(session.backend);
    printf("port %d\n", game.backend->Port());
    fflush(stdout);

    int32_t handle = -1;
    RollbackSession_AddPlayer(&session, {PLAYER_REMOTE, 1, p2ptest::LoopbackAddress(), peerPort}, &handle);
    RollbackSession_AddPlayer(&session, {PLAYER_LOCAL, 2}, &handle);
    while (!game.Reached(frames)) {
        if (InputClosed())
            return 1;
        if (!game.FrameTowards(frames))
            Sleep(1);
        else if (sleepMs > 0)
            Sleep(sleepMs);
    }
    std::string events = "events";
    for (int32_t code : game.Codes())
        events += " " + std::to_string(code);
    uint32_t checksum = 0;
    game.backend->Core().ChecksumOfFrame(frames, &checksum);
    printf("%s\nconfirmed %d checksum %u\n", events.c_str(), RollbackSession_ConfirmedFrame(&session), checksum);
    fflush(stdout);
    while (!InputClosed()) {
        game.backend->Poll();
        Sleep(1);
    }
    RollbackSession_Destroy(&session);
    return 0;
}
