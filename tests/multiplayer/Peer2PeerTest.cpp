// The networked back end with both peers in this process on loopback, on the
// fake clock: the handshake, frames in step, the refusals of local input,
// the input delay, time-sync advice, disconnections and spectators.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "multiplayer/lib/RollbackSession.h"
#include "tests/multiplayer/NetworkTestSupport.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

namespace {

using nettest::g_Now;
using p2ptest::kPeerInputSize;
using p2ptest::LoopbackAddress;
using p2ptest::PeerGame;

using Peer2PeerTest = nettest::NetworkTest;

// The game gets a plain pointer and the caller keeps the owner. Frame, Step, FrameTowards and
// Reached go through that pointer, so the back end has to live as long as the game is driven, and
// the game has to outlive the back end that was given its address.
std::unique_ptr<Peer2PeerBackend> MakeBackend(PeerGame& game, int32_t players = 2)
{
    auto backend = std::make_unique<Peer2PeerBackend>(&game, "lumbrix", 0, players, kPeerInputSize, 0);
    game.backend = backend.get();
    return backend;
}

// Player numbers here count from 1, while handles, statuses and the local index of PeerGame count
// from 0: the player added as number 2 is asked for as LocalStatus(1) and dropped with
// DisconnectPlayer(1).
PlayerDesc Remote(int32_t number, uint16_t port)
{
    return {PLAYER_REMOTE, number, LoopbackAddress(), port};
}

// Two players, one a side; every tick moves the clock on and runs a frame on
// each side that is not held.
struct Pair {
    // The games stand before the back ends because the back ends are made from them, and because
    // members are destroyed in reverse order: each back end goes while the game it points to still
    // exists.
    PeerGame a{2, 0};
    PeerGame b{2, 1};
    std::unique_ptr<Peer2PeerBackend> backendA = MakeBackend(a);
    std::unique_ptr<Peer2PeerBackend> backendB = MakeBackend(b);
    // Runs at the end of each Tick, for a third party such as a spectator. It starts as an empty
    // lambda because calling an unset std::function throws. RunTo does not call it.
    std::function<void()> alsoPoll = [] {};

    // Only the local players are added here. Adding the remote ones is left to Connect, since each
    // needs the port of the other back end, and so that a test can first set a frame delay or add
    // a spectator.
    Pair()
    {
        int32_t handle = -1;
        backendA->AddPlayer({PLAYER_LOCAL, 1}, &handle);
        backendB->AddPlayer({PLAYER_LOCAL, 2}, &handle);
    }
    void Connect()
    {
        int32_t handle = -1;
        backendA->AddPlayer(Remote(2, backendB->Port()), &handle);
        backendB->AddPlayer(Remote(1, backendA->Port()), &handle);
    }
    // The clock moves before either side polls, so that timers see the new time. Side a runs
    // first: what it sends can reach b in the same tick, while b's input reaches a only at a's
    // next poll. That is why a has to predict even when both keep the same pace. A refused frame
    // is ignored here and tried again on the next tick.
    void Tick(uint32_t ms = 16)
    {
        g_Now += ms;
        a.Frame();
        b.Frame();
        alsoPoll();
    }
    void Synchronize()
    {
        // Ticks run frames as well as polls, so a side that finishes the handshake first may
        // already have played some when this returns. A test that needs both games still at frame
        // 0 polls the back ends itself instead.
        for (int32_t i = 0; i < 100 && (backendA->IsSynchronizing() || backendB->IsSynchronizing()); ++i)
            Tick();
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with a pair that is not connected.
        ASSERT_FALSE(backendA->IsSynchronizing());
        ASSERT_FALSE(backendB->IsSynchronizing());
    }
    // Both sides stand at the frame with every input before it confirmed.
    void RunTo(int32_t frame)
    {
        // A side that has arrived only polls, so neither game passes the target while the other
        // catches up and the last inputs travel. After RunTo(20) both games stand at frame 20 and
        // the inputs of frames 0 to 19 are confirmed. The bound of 20 turns per frame ends the
        // loop when a side is stuck.
        for (int32_t i = 0; i < 20 * frame && !(a.Reached(frame) && b.Reached(frame)); ++i) {
            g_Now += 16;
            a.FrameTowards(frame);
            b.FrameTowards(frame);
        }
        ASSERT_TRUE(a.Reached(frame) && b.Reached(frame));
    }
    void RunUntilConfirmed(int32_t frame)
    {
        // Unlike RunTo, this lets the games run past the frame, and it gives up without a failure
        // once the turns are used. A caller that depends on the result has to check ConfirmedFrame
        // itself.
        for (int32_t i = 0;
             i < 20 * frame && (a.backend->ConfirmedFrame() < frame || b.backend->ConfirmedFrame() < frame); ++i)
            Tick();
    }
};

TEST_F(Peer2PeerTest, BothSidesHandshakeThenStayInStepOverSixHundredFrames)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    EXPECT_EQ(pair.a.Codes(), p2ptest::HandshakeCodes());
    EXPECT_EQ(pair.b.Codes(), p2ptest::HandshakeCodes());
    // The codes compared above put the connection at index 0 and the four synchronizing events at
    // 1 to 4, so these two lines look at the first and the last of them.
    EXPECT_EQ(pair.a.events[1].u.synchronizing.count, 1);
    EXPECT_EQ(pair.a.events[4].u.synchronizing.total, UDP_SYNC_ROUND_TRIPS);

    pair.RunUntilConfirmed(600);
    ASSERT_GE(pair.backendA->ConfirmedFrame(), 600);
    ASSERT_GE(pair.backendB->ConfirmedFrame(), 600);
    uint32_t checksumA = 0;
    uint32_t checksumB = 0;
    // The newest state may still rest on predicted inputs, so a stored frame is compared instead.
    // The state of frame 600 is the one after frames 0 to 599 have run, the same range that
    // ExpectedChecksum(600) plays, and all those inputs are confirmed by now.
    ASSERT_TRUE(pair.backendA->Core().ChecksumOfFrame(600, &checksumA));
    ASSERT_TRUE(pair.backendB->Core().ChecksumOfFrame(600, &checksumB));
    // Both hold the state that every player's real inputs give.
    EXPECT_EQ(checksumA, p2ptest::ExpectedChecksum(600));
    EXPECT_EQ(checksumB, p2ptest::ExpectedChecksum(600));
    // AdvanceFrame of the game is called by the back end only to run a frame again, so this sum
    // counts roll-back work. Without any, equal checksums would say nothing about repairing a
    // wrong prediction.
    EXPECT_GT(pair.a.resimulated + pair.b.resimulated, 0) << "predictions were wrong and rolled back";
}

TEST_F(Peer2PeerTest, APeerThatHasSentNoInputHoldsTheOtherWithinTheSavedFrames)
{
    Pair pair;
    pair.Connect();
    // Synchronize would run frames and so send inputs of the second side. Polling alone completes
    // the handshake and leaves both games at frame 0.
    for (int32_t i = 0; i < 100 && (pair.backendA->IsSynchronizing() || pair.backendB->IsSynchronizing()); ++i) {
        g_Now += 16;
        pair.backendA->Poll();
        pair.backendB->Poll();
    }
    for (int32_t i = 0; i < 30; ++i) {
        g_Now += 16;
        // Only the first side plays. Each of its frames uses a predicted input for the peer, until
        // the back end refuses more local input and Frame returns false without moving the game.
        pair.a.Frame();
        pair.backendB->Poll();
    }
    EXPECT_EQ(pair.a.toy.frame, P2P_PREDICTION_FRAMES);
    // The peer's inputs from frame 0 on roll the first side back to frame 0.
    pair.RunTo(40);
    // A roll-back to frame 0 has to run again at least the frames that the first side had played
    // up to the barrier.
    EXPECT_GE(pair.a.resimulated, P2P_PREDICTION_FRAMES);
    uint32_t checksum = 0;
    ASSERT_TRUE(pair.backendA->Core().ChecksumOfFrame(40, &checksum));
    EXPECT_EQ(checksum, p2ptest::ExpectedChecksum(40));
}

TEST_F(Peer2PeerTest, SessionStartMakesTheNetworkedBackEndForTwoToFourPlayers)
{
    PeerGame game(2, 0);
    RollbackSession session;
    RollbackSession_Init(&session);
    // Five players are one too many, and an input size of 31 bytes is refused in the same way
    // below. Neither refusal may leave a back end in the session, which is then used again for the
    // start that succeeds.
    EXPECT_EQ(RollbackSession_Start(&session, &game, "lumbrix", 5, kPeerInputSize, 0, 0, false, false),
              BACKEND_UNSUPPORTED);
    EXPECT_EQ(RollbackSession_Start(&session, &game, "lumbrix", 2, 31, 0, 0, false, false), BACKEND_UNSUPPORTED);
    EXPECT_EQ(session.backend, nullptr);
    ASSERT_EQ(RollbackSession_Start(&session, &game, "lumbrix", 2, kPeerInputSize, 0, 0, false, false), BACKEND_OK);
    auto* backend = dynamic_cast<Peer2PeerBackend*>(session.backend);
    ASSERT_NE(backend, nullptr);
    // The back end was started with port 0, so a number other than 0 shows that the system gave
    // its socket a real port.
    EXPECT_NE(backend->Port(), 0);
    // Without a relay the relay's calls are not supported; preferences are off.
    EXPECT_EQ(backend->Chat("hi", -1), BACKEND_UNSUPPORTED);
    EXPECT_EQ(backend->SetUserToken("00000000-0000-0000-0000-000000000000"), BACKEND_UNSUPPORTED);
    EXPECT_EQ(backend->StartGame(), BACKEND_UNSUPPORTED);
    EXPECT_EQ(backend->SetLocalPrefs(nullptr, 0), BACKEND_NOT_ALLOWED);
    int32_t handle = -1;
    // The session was started for two players, so number 3 lies outside it.
    EXPECT_EQ(backend->AddPlayer({PLAYER_LOCAL, 3}, &handle), BACKEND_PLAYER_OUT_OF_RANGE);
    RollbackSession_Destroy(&session);
}

// Records what adding local input answers inside a roll-back.
class RollbackProbe : public PeerGame {
public:
    using PeerGame::PeerGame;
    // The back end calls this while it replays frames, which makes it the one place where a test
    // can ask for local input in the middle of a roll-back. The base class still has to run the
    // frame afterwards, or the replay would leave the game behind.
    bool AdvanceFrame() override
    {
        const uint8_t input[kPeerInputSize] = {};
        answers.push_back(backend->AddLocalInput(0, input, kPeerInputSize));
        return PeerGame::AdvanceFrame();
    }
    std::vector<int32_t> answers;
};

TEST_F(Peer2PeerTest, LocalInputIsRefusedWhileSynchronizingAndDuringARollBack)
{
    RollbackProbe probe(2, 0);
    PeerGame other(2, 1);
    auto backendA = MakeBackend(probe);
    auto backendB = MakeBackend(other);
    int32_t handle = -1;
    backendA->AddPlayer({PLAYER_LOCAL, 1}, &handle);
    backendA->AddPlayer(Remote(2, backendB->Port()), &handle);
    backendB->AddPlayer({PLAYER_LOCAL, 2}, &handle);
    backendB->AddPlayer(Remote(1, backendA->Port()), &handle);
    const uint8_t input[kPeerInputSize] = {};
    // Nothing has been polled yet, so the handshake cannot have finished, and both the input call
    // and the read of all inputs must be turned away.
    EXPECT_EQ(backendA->AddLocalInput(0, input, kPeerInputSize), BACKEND_NOT_RUNNING);
    uint8_t inputs[2 * kPeerInputSize];
    int32_t disconnected = 0;
    EXPECT_EQ(backendA->SyncInput(inputs, int32_t(sizeof inputs), &disconnected), BACKEND_NOT_RUNNING);

    // Two conditions end the loop: enough frames played and at least one answer recorded. The 200
    // turns are a limit for the case that no roll-back comes, which the assertion after the loop
    // then reports.
    for (int32_t i = 0; i < 200 && (probe.toy.frame < 100 || probe.answers.empty()); ++i) {
        g_Now += 16;
        probe.Frame();
        // The other side runs every second tick, so that the first side predicts.
        if (i % 2 == 0)
            other.Frame();
    }
    ASSERT_FALSE(probe.answers.empty());
    for (int32_t answer : probe.answers)
        EXPECT_EQ(answer, P2P_IN_ROLLBACK);
}

TEST_F(Peer2PeerTest, WithFrameDelayTwoTheFirstInputSendsThreeFramesThenOneEach)
{
    Pair pair;
    // Set before the connection, so that the very first local input is already delayed.
    pair.backendA->SetFrameDelay(2);
    pair.Connect();
    for (int32_t i = 0; i < 100 && (pair.backendA->IsSynchronizing() || pair.backendB->IsSynchronizing()); ++i) {
        g_Now += 16;
        pair.backendA->Poll();
        pair.backendB->Poll();
    }
    ASSERT_TRUE(pair.a.Frame());
    pair.backendB->Poll();
    // The input given at frame 0 counts for frame 2 under a delay of 2. Frames 0 and 1 would have
    // no input at all, so they are sent along with it: the peer has three frames, the last of them
    // 2. The next input lands on frame 3 and goes alone.
    EXPECT_EQ(pair.backendB->LocalStatus(0).last_frame, 2);
    ASSERT_TRUE(pair.a.Frame());
    pair.backendB->Poll();
    EXPECT_EQ(pair.backendB->LocalStatus(0).last_frame, 3);
}

TEST_F(Peer2PeerTest, AutomaticDelayEasesTowardsTheOneWayLatencyPlusThePeersShortfall)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    // The delay is looked at on frames that are multiples of 60.
    while (pair.a.toy.frame < 60)
        pair.Tick();
    // Quiet timers: the clock jumps below.
    pair.backendA->SetDisconnectTimeout(0);
    pair.backendB->SetDisconnectTimeout(0);
    // A delay of -1 hands the choice to the back end; the expectation at the end shows what it
    // chooses.
    pair.backendA->SetFrameDelay(-1);
    // A quality report goes out, the peer answers it, and the answer comes
    // back 100 ms after the report left.
    g_Now += 1001;
    // The order makes the measured time exact: a sends its report, b answers with the clock
    // unmoved, and a reads the answer only after the clock has gone 100 ms further.
    pair.backendA->Poll();
    pair.backendB->Poll();
    g_Now += 100;
    pair.backendA->Poll();
    UdpNetworkStats stats;
    ASSERT_EQ(pair.backendA->GetNetworkStats(reinterpret_cast<int32_t*>(&stats), 1), BACKEND_OK);
    ASSERT_EQ(stats.ping, 100);
    // One-way 50 ms is 3 frames, the peer's delay of 0 is 3 short: towards
    // 6, at most 5 at a time.
    EXPECT_EQ(pair.backendA->LocalFrameDelay(), 5);
}

TEST_F(Peer2PeerTest, TheSideAheadIsAdvisedToWaitAtMostOnceEvery240Frames)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    std::vector<int32_t> adviceFrames;
    // Side a tries two frames a round while b runs in two rounds out of three. In 1500 rounds b
    // plays at most 1000 frames, and a can lead it only by the frames it may predict, which still
    // leaves room for several pieces of advice 240 frames apart.
    for (int32_t i = 0; i < 1500; ++i) {
        g_Now += 16;
        // The event list only grows, so its size before the frames marks where this round's events
        // begin.
        const size_t before = pair.a.events.size();
        pair.a.Frame();
        pair.a.Frame();
        if (i % 3 != 0)
            pair.b.Frame();
        for (size_t e = before; e < pair.a.events.size(); ++e) {
            const SessionEvent& event = pair.a.events[e];
            if (event.code != SESSION_EVENT_TIMESYNC)
                continue;
            EXPECT_GE(event.u.timesync.frames_ahead, 1);
            EXPECT_LE(event.u.timesync.frames_ahead, 9);
            adviceFrames.push_back(pair.a.toy.frame);
        }
    }
    // With fewer than two entries the loop below would compare nothing and pass.
    ASSERT_GE(adviceFrames.size(), 2u);
    for (size_t i = 1; i < adviceFrames.size(); ++i)
        EXPECT_GE(adviceFrames[i] - adviceFrames[i - 1], 240);
    for (const SessionEvent& event : pair.b.events)
        EXPECT_NE(event.code, SESSION_EVENT_TIMESYNC) << "the side behind is never told to wait";
}

TEST_F(Peer2PeerTest, ASilentPeerIsNoticedAt750MsDroppedAt5000AndItsFramesRolledBack)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    pair.RunUntilConfirmed(100);
    // The peer stops; this side runs on until the prediction barrier holds it.
    const uint32_t silentSince = g_Now;
    const int32_t resimulatedBefore = pair.a.resimulated;
    // The frame number of the game is that of the next frame to play, so the last one that the
    // peer gave an input for is one less.
    const int32_t lastOfPeer = pair.b.toy.frame - 1;
    pair.backendB.reset();
    // The game outlives its back end here. Clearing the pointer keeps it from pointing at the
    // destroyed object; b must not be run from now on.
    pair.b.backend = nullptr;
    uint32_t interruptedAt = 0;
    uint32_t disconnectedAt = 0;
    // Steps of 10 ms over at most 600 turns cover 6000 ms, enough to pass the 5000 ms limit. Frame
    // polls before it offers input, so the timers are still served when the barrier refuses every
    // frame.
    for (int32_t i = 0; i < 600 && !disconnectedAt; ++i) {
        g_Now += 10;
        const size_t before = pair.a.events.size();
        pair.a.Frame();
        for (size_t e = before; e < pair.a.events.size(); ++e) {
            const SessionEvent& event = pair.a.events[e];
            if (event.code == SESSION_EVENT_CONNECTION_INTERRUPTED) {
                interruptedAt = g_Now - silentSince;
                EXPECT_EQ(event.u.interrupted.player, 1);
                // The time left until the peer is dropped: 5000 ms less the 750 ms already silent.
                EXPECT_EQ(event.u.interrupted.timeout, 4250);
            }
            if (event.code == SESSION_EVENT_DISCONNECTED_FROM_PLAYER) {
                disconnectedAt = g_Now - silentSince;
                EXPECT_EQ(event.u.disconnected.player, 1);
            }
        }
    }
    EXPECT_GE(interruptedAt, 750u);
    // The upper bounds leave 30 ms because the clock moves in steps of 10 ms and the peer's last
    // packets are read only after the silence began to be counted.
    EXPECT_LE(interruptedAt, 780u);
    EXPECT_GE(disconnectedAt, 5000u);
    EXPECT_LE(disconnectedAt, 5030u);
    EXPECT_TRUE(pair.backendA->LocalStatus(1).disconnected);
    // Dropping the peer keeps its genuine inputs up to its last frame; only the frames after that,
    // played on predictions, are replayed.
    EXPECT_EQ(pair.backendA->LocalStatus(1).last_frame, lastOfPeer);
    EXPECT_GT(pair.a.resimulated, resimulatedBefore) << "the frames after the peer's last were simulated again";
    EXPECT_EQ(pair.backendA->DisconnectPlayer(1), P2P_PLAYER_DISCONNECTED);
    // Alone now, nothing holds this side back.
    const int32_t frame = pair.a.toy.frame;
    // The clock stands still here, so these frames depend only on the barrier being gone, not on a
    // timer.
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_TRUE(pair.a.Frame());
    EXPECT_EQ(pair.a.toy.frame, frame + 20);
}

TEST_F(Peer2PeerTest, WithEveryPlayerDisconnectedTheConfirmedFrameStays)
{
    // There is no local player, hence the index -1; this game is not run, only polled through its
    // back end. Both remote players point at one socket that does not answer.
    PeerGame game(2, -1);
    auto backend = MakeBackend(game);
    nettest::RawSocket silent;
    int32_t handle = -1;
    backend->AddPlayer(Remote(1, silent.port), &handle);
    backend->AddPlayer(Remote(2, silent.port), &handle);
    EXPECT_EQ(backend->DisconnectPlayer(0), BACKEND_OK);
    EXPECT_EQ(backend->DisconnectPlayer(1), BACKEND_OK);
    EXPECT_FALSE(backend->IsSynchronizing());
    backend->Poll();
    // No input has arrived, so there is no confirmed frame and the value has to stay at -1,
    // although no connected player is left to hold it back.
    EXPECT_EQ(backend->ConfirmedFrame(), -1);
}

TEST_F(Peer2PeerTest, ASpectatorIsSentEveryConfirmedFrameWithAllPlayersInputs)
{
    Pair pair;
    nettest::Station spectator;
    int32_t handle = -1;
    // The spectator has to be added before the handshake completes; the same call after
    // Synchronize is refused below.
    ASSERT_EQ(pair.backendA->AddPlayer({PLAYER_SPECTATOR, 0, LoopbackAddress(), spectator.udp.Port()}, &handle),
              BACKEND_OK);
    // A spectator's frame holds the inputs of both players in one block, so its input size is
    // twice that of one player: 4 bytes.
    spectator.endpoint.Attach(&spectator.udp, &spectator.poll, 0, p2ptest::kLoopbackBytes, pair.backendA->Port(),
                              spectator.status, 0, 2 * kPeerInputSize);
    spectator.endpoint.StartSync();
    std::vector<GameInput> received;
    // Installed before Synchronize because the spectator has a handshake of its own, which gets
    // nowhere unless its station is polled too.
    pair.alsoPoll = [&] {
        spectator.Poll();
        for (const UdpProtocolEvent& event : spectator.Events()) {
            if (event.type == UdpProtocolEvent::Input)
                received.push_back(event.u.input);
        }
    };
    pair.Connect();
    pair.Synchronize();
    EXPECT_EQ(pair.backendA->AddPlayer({PLAYER_SPECTATOR, 0, LoopbackAddress(), spectator.udp.Port()}, &handle),
              BACKEND_NOT_ALLOWED);
    pair.RunUntilConfirmed(50);
    pair.Tick();
    // Fewer than the 50 confirmed frames are asked for, because the last of them may still be on
    // their way.
    ASSERT_GE(received.size(), 40u);
    for (size_t i = 0; i < received.size(); ++i) {
        const GameInput& frame = received[i];
        // Index and frame number agreeing from 0 on rules out a gap, a repeat or a changed order.
        ASSERT_EQ(frame.frame, int32_t(i));
        uint8_t expected[2 * kPeerInputSize];
        // Player 0 takes bytes 0 and 1, player 1 takes bytes 2 and 3. For frame 8 that gives 2, 0,
        // 4, 1: the quotient 8 / 3 is 2, times 1 and times 2, and 8 % 7 is 1, which matches player
        // 1 only.
        p2ptest::InputOf(0, frame.frame, expected);
        p2ptest::InputOf(1, frame.frame, expected + kPeerInputSize);
        EXPECT_EQ(0, memcmp(frame.bits, expected, sizeof expected)) << "frame " << frame.frame;
    }
}

TEST_F(Peer2PeerTest, ResynchronisingWaitsForEveryPlayersInputOfTheFrame)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    pair.RunTo(20);
    // Both games stand at frame 20 with inputs up to 19, so neither player has given one for frame
    // 20 yet.
    EXPECT_EQ(pair.backendA->SyncOnFrame(true), P2P_NOT_SYNCHRONIZED);
    uint8_t input[kPeerInputSize];
    p2ptest::InputOf(0, 20, input);
    // The input is added directly rather than through Frame, so the game stays at frame 20 while
    // the frame's inputs are collected one by one.
    ASSERT_EQ(pair.backendA->AddLocalInput(0, input, kPeerInputSize), BACKEND_OK);
    EXPECT_EQ(pair.backendA->SyncOnFrame(true), P2P_NOT_SYNCHRONIZED) << "the peer's input of frame 20 is missing";
    ASSERT_TRUE(pair.b.Frame());
    pair.backendA->Poll();
    EXPECT_EQ(pair.backendA->SyncOnFrame(true), BACKEND_OK);
    // The new generation begins at the frame after the one agreed on: inputs are complete up to
    // 20, so it is 21.
    EXPECT_EQ(pair.backendA->Core().CurrentGeneration(), 21);
    EXPECT_EQ(pair.backendA->ConfirmedFrame(), 20);
}

TEST_F(Peer2PeerTest, SessionStatisticsCountTheTrafficSinceTheLastCallEvery500Ms)
{
    Pair pair;
    pair.Connect();
    pair.Synchronize();
    SessionStats stats = {};
    // A mark in a field that belongs to the game, to show later that the back end fills only its
    // own fields.
    stats.stateBytes = 77;
    pair.backendA->GetSessionStats(&stats);
    EXPECT_EQ(stats.players, nullptr) << "the first call only takes the counters";
    for (int32_t i = 0; i < 20; ++i)
        pair.Tick(16);
    pair.backendA->GetSessionStats(&stats);
    EXPECT_EQ(stats.players, nullptr) << "320 ms later: too soon";
    // Another 320 ms make 640 since the counters were taken, which is past 500. The call that came
    // too early must not have restarted the interval, or this one would also be too early.
    for (int32_t i = 0; i < 20; ++i)
        pair.Tick(16);
    pair.backendA->GetSessionStats(&stats);
    // Side a has one remote player; its own local player gets no entry.
    ASSERT_EQ(stats.playerCount, 1);
    ASSERT_NE(stats.players, nullptr);
    EXPECT_EQ(stats.players[STATS_ENTRY_QUEUE], 1);
    EXPECT_EQ(stats.stateBytes, 77) << "the game's own figures stay";
    EXPECT_GT(stats.network[0], 0) << "kilobits per second sent";
    EXPECT_GT(stats.network[2], 0) << "packets per second sent";
    EXPECT_EQ(stats.network[4], pair.backendA->FrameRate());
    EXPECT_EQ(stats.network[9], -1) << "no relay";
}

// Player 2 written by the test on a plain socket: it answers the back end's
// handshake with its magic and sends what the test gives it.
struct ScriptedRemote {
    nettest::RawSocket socket;
    // The back end's port; a test sets it before the first send.
    uint16_t to = 0;
    uint16_t sequence = 0;

    // Stamps every packet with one fixed magic and the next sequence number, so that handshake
    // replies and inputs look like one continuous sender. The buffer is made for the largest
    // message and then cut to the length written.
    nettest::Datagram Bytes(UdpMsg msg)
    {
        msg.hdr.magic = 0x5151;
        msg.hdr.sequence_number = sequence++;
        nettest::Datagram bytes(UDP_MSG_MAX_SIZE);
        bytes.resize(size_t(UdpMsg_Write(msg, bytes.data())));
        return bytes;
    }
    // The reply returns the random number of the request, which ties it to that request. Anything
    // else the back end sends, such as its own inputs, is read and dropped. The call belongs
    // before the back end's poll, so that the poll finds the replies.
    void AnswerSyncRequests()
    {
        for (const nettest::Datagram& bytes : socket.ReceiveAll()) {
            UdpMsg request;
            if (!UdpMsg_Read(bytes.data(), int32_t(bytes.size()), &request) ||
                request.hdr.type != UdpMsgType::SyncRequest)
                continue;
            UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
            reply.u.sync_reply.random_reply = request.u.sync_request.random_request;
            socket.SendTo(to, Bytes(reply));
        }
    }
    // Frames from the first on, each a single 0 bit: no change.
    nettest::Datagram Inputs(int32_t generation, int32_t first, uint16_t frames)
    {
        UdpMsg msg = UdpMsg_Make(UdpMsgType::Input);
        msg.u.input.start_generation = generation;
        msg.u.input.start_frame = first;
        msg.u.input.input_size = uint8_t(kPeerInputSize);
        // One bit a frame, so the number of bits is also the number of frames.
        msg.u.input.num_bits = frames;
        return Bytes(msg);
    }
};

TEST_F(Peer2PeerTest, APeersNewGenerationIsTakenOnlyFromItsOwnFirstFrameAfterAStoredOne)
{
    PeerGame game(2, 0);
    auto backend = MakeBackend(game);
    ScriptedRemote remote;
    remote.to = backend->Port();
    int32_t handle = -1;
    backend->AddPlayer({PLAYER_LOCAL, 1}, &handle);
    backend->AddPlayer(Remote(2, remote.socket.port), &handle);
    for (int32_t i = 0; i < 100 && backend->IsSynchronizing(); ++i) {
        g_Now += 16;
        remote.AnswerSyncRequests();
        backend->Poll();
    }
    ASSERT_FALSE(backend->IsSynchronizing());
    // Generation G from frame 0 on, frames 0 to 8: 65 bytes, and frame G is
    // where the queue would start that generation, after a frame it never had.
    for (int32_t generation : {1, 2, 5}) {
        const nettest::Datagram hostile = remote.Inputs(generation, 0, 9);
        // The size shows that the packet has the intended form, so that a refusal is due to its
        // generation and not to a malformed message.
        ASSERT_EQ(hostile.size(), 65u);
        remote.socket.SendTo(remote.to, hostile);
        g_Now += 16;
        game.Frame();
        // The status stays at -1, the value before any input, so not even the first of the nine
        // frames was stored.
        EXPECT_EQ(backend->LocalStatus(1).last_frame, -1) << "generation " << generation;
    }
    EXPECT_GT(game.toy.frame, 0) << "the game went on predicting";
    // Generation 0 with frames 0, 1 and 2, hence a last frame of 2. Sent after the refused
    // packets, it shows that they left the connection and the input queue usable.
    remote.socket.SendTo(remote.to, remote.Inputs(0, 0, 3));
    g_Now += 16;
    game.Frame();
    EXPECT_EQ(backend->LocalStatus(1).last_frame, 2) << "genuine inputs are still taken";
}

TEST_F(Peer2PeerTest, The33rdSpectatorIsRefused)
{
    PeerGame game(2, 0);
    auto backend = MakeBackend(game);
    nettest::RawSocket silent;
    int32_t handle = -1;
    // All the spectators share one address and port, so the refusal that follows comes from their
    // number and not from a repeated address.
    for (int32_t i = 0; i < P2P_MAX_SPECTATORS; ++i)
        ASSERT_EQ(backend->AddPlayer({PLAYER_SPECTATOR, 0, LoopbackAddress(), silent.port}, &handle), BACKEND_OK);
    EXPECT_EQ(backend->AddPlayer({PLAYER_SPECTATOR, 0, LoopbackAddress(), silent.port}, &handle),
              P2P_TOO_MANY_SPECTATORS);
}

}  // namespace
