// The networked back end through a relay the test plays on loopback: the
// request for the session, the players the relay assigns, the start it
// holds, chat, preferences and the end of the game, and relay events that
// do not fit the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "multiplayer/lib/network/UdpRelayProto.h"
#include "tests/multiplayer/NetworkTestSupport.h"
#include "tests/multiplayer/Peer2PeerTestSupport.h"

namespace {

using nettest::Datagram;
using nettest::RawSocket;
using p2ptest::kPeerInputSize;
using p2ptest::PeerGame;

using Peer2PeerRelayTest = nettest::NetworkTest;

// The hex letters are lower case in the first groups and upper case in the last, so the byte
// comparison in the first test covers both cases as well as the dashes.
constexpr const char* kToken = "0123abcd-4567-89ef-0123-456789ABCDEF";

// The test's side of the relay: it plays the relay on a raw socket and drives the back end by
// polling it from the same thread. The back end holds a pointer to the game, so it is declared
// after it and destroyed before it.
struct RelaySession {
    RawSocket relay;
    PeerGame game{2, 0};
    std::unique_ptr<Peer2PeerBackend> backend;
    uint32_t nextId = 100;

    RelaySession()
    {
        // The 7 is the connection id that the first test expects back in the header of every peer
        // message.
        RelayEndpoint endpoint = {{127, 0, 0, 1}, relay.port, 7};
        // Local port 0 lets the system choose, so tests ask Port() for the real one. The 2 is only
        // the starting player count, which a fitting assignment from the relay replaces.
        backend = std::make_unique<Peer2PeerBackend>(&game, "lumbrix", 0, 2, kPeerInputSize, 0, endpoint);
        game.backend = backend.get();
    }

    // Polls until the condition holds; loopback delivers at once, the loop
    // only covers a scheduler's delay.
    void PollUntil(const std::function<bool()>& done)
    {
        // Does not poll at all when the condition already holds, and gives up silently after 500
        // polls, so callers have to check the outcome themselves. The second test of the condition
        // saves a sleep once a poll has met it.
        for (int32_t i = 0; i < 500 && !done(); ++i) {
            backend->Poll();
            if (!done())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Send(UdpRelayMsg msg)
    {
        // The message is a copy, and its id is always overwritten here: 100 for the first one
        // sent, then 101, and so on. Callers need not set one.
        msg.message_id = nextId++;
        Datagram bytes(UDP_RELAY_BUFFER_SIZE);
        // Cuts the buffer down to the length the writer returns, so that the datagram carries no
        // trailing bytes.
        bytes.resize(size_t(UdpRelayMsg_Write(msg, bytes.data(), UDP_RELAY_BUFFER_SIZE)));
        relay.SendTo(backend->Port(), bytes);
    }
    // Sends the message and polls until the back end has posted an event
    // or the polls run out.
    void Deliver(const UdpRelayMsg& msg)
    {
        // Counts events instead of looking for a certain one. A message that posts none uses up
        // all 500 polls, so tests of such messages call Send and then poll or wait on a status.
        const size_t before = game.events.size();
        Send(msg);
        PollUntil([&] { return game.events.size() > before; });
    }
    // The relay messages the back end sent, and the count of peer messages.
    std::vector<UdpRelayMsg> Read(std::vector<UdpMsg>* peerMsgs = nullptr)
    {
        // Reading empties the socket: what is returned or skipped here is not seen by a later
        // call. Tests use this to throw away earlier traffic before they count messages.
        std::vector<UdpRelayMsg> msgs;
        for (const Datagram& bytes : relay.ReceiveAll()) {
            // Relay and peer messages arrive on the same socket, so each datagram is sorted by its
            // form. Peer messages are dropped unless the caller passes a list.
            if (UdpRelayMsg_IsRelay(bytes.data(), int32_t(bytes.size()))) {
                UdpRelayMsg msg;
                UdpRelayMsg_Read(bytes.data(), int32_t(bytes.size()), &msg);
                msgs.push_back(msg);
            } else if (peerMsgs) {
                UdpMsg msg;
                if (UdpMsg_Read(bytes.data(), int32_t(bytes.size()), &msg))
                    peerMsgs->push_back(msg);
            }
        }
        return msgs;
    }
    // Asks the relay for the session, which answers with the players; what
    // the back end sent to other players through the relay by then.
    std::vector<UdpMsg> Connect(uint8_t players, uint8_t local)
    {
        // Lets the back end send its own request before the answer comes; the first test shows
        // that one poll is enough for that.
        backend->Poll();
        UdpRelayMsg response = UdpRelayMsg_Make(UdpRelayMsgType::ResponseInfo);
        response.u.response_info.room_size = players;
        response.u.response_info.player_index = local;
        Send(response);
        // Waits for the connection state, not for an event, because an assignment the session
        // turns down posts none.
        PollUntil([&] { return backend->Relay()->ConnectionState() == RELAY_STATE_CONNECTED; });
        // One more poll gives the endpoints of the newly assigned players a turn to send before
        // the socket is read.
        backend->Poll();
        std::vector<UdpMsg> peerMsgs;
        Read(&peerMsgs);
        return peerMsgs;
    }
    std::vector<int32_t> Codes() const { return game.Codes(); }
};

// Bit i of the mask stands for the player with index i, so 0b011 names players 0 and 1 and leaves
// out index 2.
UdpRelayMsg StartGame(uint32_t mask, uint32_t sequence)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::StartGame);
    msg.u.start_game.players_mask = mask;
    msg.u.start_game.sequence = sequence;
    return msg;
}

TEST_F(Peer2PeerRelayTest, TheRelayIsAskedWithTheTokenThenAssignsThePlayers)
{
    RelaySession session;
    // A malformed token is refused by its own code and does not stop a valid one from being set
    // afterwards.
    EXPECT_EQ(session.backend->SetUserToken("not a token"), P2P_INVALID_TOKEN);
    ASSERT_EQ(session.backend->SetUserToken(kToken), BACKEND_OK);
    session.backend->Poll();
    const std::vector<UdpRelayMsg> asked = session.Read();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, UdpRelayMsgType::RequestInfo);
    // Each pair of hex digits becomes one byte and the dashes disappear, so the 36 characters
    // shrink to 16 bytes.
    const uint8_t token[16] = {0x01, 0x23, 0xab, 0xcd, 0x45, 0x67, 0x89, 0xef,
                               0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(0, memcmp(asked[0].u.request_info.user_token, token, sizeof token));

    // Three players with local index 1, which leaves indices 0 and 2 as the others to be reached.
    const std::vector<UdpMsg> peerMsgs = session.Connect(3, 1);
    ASSERT_EQ(session.Codes(), std::vector<int32_t>{SESSION_EVENT_SERVER_ASSIGNED_PLAYER});
    EXPECT_EQ(session.game.events[0].u.assigned.player_id, 1);
    EXPECT_EQ(session.game.events[0].u.assigned.num_players, 3);
    EXPECT_EQ(session.backend->NumPlayers(), 3);
    EXPECT_EQ(session.backend->LocalPlayer(), 1);
    EXPECT_TRUE(session.backend->IsSynchronizing());
    // Every other player is reached through the relay, with the session's
    // connection id.
    std::vector<int32_t> queues;
    for (const UdpMsg& msg : peerMsgs) {
        EXPECT_EQ(msg.hdr.type, UdpMsgType::SyncRequest);
        EXPECT_EQ(msg.hdr.connection_id, 7u);
        queues.push_back(msg.hdr.queue);
    }
    // Only the presence of both queues is checked; the order and number of the requests are left
    // open.
    EXPECT_NE(std::find(queues.begin(), queues.end(), 0), queues.end());
    EXPECT_NE(std::find(queues.begin(), queues.end(), 2), queues.end());

    // The relay's start leaves out player 3, who is disconnected at once.
    session.Send(StartGame(0b011, 0));
    // Bit 2 is clear in 0b011, so the status at index 2 is the one to change, while index 0 has
    // its bit set and stays connected.
    session.PollUntil([&] { return session.backend->LocalStatus(2).disconnected != 0; });
    EXPECT_TRUE(session.backend->LocalStatus(2).disconnected);
    EXPECT_FALSE(session.backend->LocalStatus(0).disconnected);
    EXPECT_TRUE(session.backend->IsSynchronizing()) << "player 1 has not synchronized";
}

TEST_F(Peer2PeerRelayTest, TheGameStartsOnlyWhenTheRelaySaysSo)
{
    RelaySession session;
    // A session of one has no other player to handshake with, so the relay's start is all that is
    // still awaited.
    session.Connect(1, 0);
    for (int32_t i = 0; i < 5; ++i)
        session.backend->Poll();
    EXPECT_EQ(session.Codes(), std::vector<int32_t>{SESSION_EVENT_SERVER_ASSIGNED_PLAYER});
    // The start request carries the players that can play.
    EXPECT_EQ(session.backend->StartGame(), BACKEND_OK);
    std::vector<UdpRelayMsg> sent = session.Read();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, UdpRelayMsgType::StartGameRequest);
    // Bit 0 is set for the only player, the local one.
    EXPECT_EQ(sent[0].u.start_game_request.players_mask, 1u);

    session.Deliver(StartGame(0b1, 0));
    EXPECT_EQ(session.Codes(), (std::vector<int32_t>{SESSION_EVENT_SERVER_ASSIGNED_PLAYER, SESSION_EVENT_RUNNING}));
    EXPECT_FALSE(session.backend->IsSynchronizing());
    // Asking again once the game runs is still answered with OK.
    EXPECT_EQ(session.backend->StartGame(), BACKEND_OK);
}

TEST_F(Peer2PeerRelayTest, ChecksumsOfConfirmedFramesAreReportedEveryFrameThenEvery60)
{
    RelaySession session;
    session.Connect(1, 0);
    session.Deliver(StartGame(0b1, 0));
    ASSERT_FALSE(session.backend->IsSynchronizing());
    session.backend->SetChecksumReport(true);
    // Discards what was sent before the first frame, so that the loop reads only what the frames
    // cause.
    session.Read();
    std::vector<uint32_t> reported;
    for (int32_t i = 0; i < 140; ++i) {
        ASSERT_TRUE(session.game.Frame());
        for (const UdpRelayMsg& msg : session.Read()) {
            if (msg.type == UdpRelayMsgType::ChecksumReport)
                reported.push_back(msg.u.checksum_report.frame);
        }
    }
    // Frames 0 to 10 are each reported, then the step is 60: 10 + 60 = 70 and 70 + 60 = 130. The
    // next would be 190, beyond the 140 frames played.
    EXPECT_EQ(reported, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 70, 130}));
}

TEST_F(Peer2PeerRelayTest, ChatPreferencesAndTheEndOfTheGameBecomeSessionEvents)
{
    RelaySession session;
    session.Connect(2, 0);
    // Drops the assignment event, so that the events below are counted from index 0.
    session.game.events.clear();

    UdpRelayMsg chat = UdpRelayMsg_Make(UdpRelayMsgType::ChatMsg);
    chat.u.chat.source = 1;
    chat.u.chat.destination = -1;
    memset(chat.u.chat.text, 'c', sizeof chat.u.chat.text);  // no terminator
    session.Deliver(chat);
    UdpRelayMsg prefs = UdpRelayMsg_Make(UdpRelayMsgType::PlayerPrefs);
    prefs.u.prefs.player = 1;
    prefs.u.prefs.length = 3;
    memcpy(prefs.u.prefs.bytes, "abc", 3);
    session.Deliver(prefs);
    UdpRelayMsg end = UdpRelayMsg_Make(UdpRelayMsgType::EndGame);
    strcpy(end.u.end_game.text, "over");
    session.Deliver(end);

    ASSERT_EQ(session.Codes(),
              (std::vector<int32_t>{SESSION_EVENT_CHAT, SESSION_EVENT_PREFERENCES, SESSION_EVENT_GAME_ENDED}));
    const SessionEvent& said = session.game.events[0];
    EXPECT_EQ(said.u.chat.from, 1);
    EXPECT_EQ(said.u.chat.to, -1);
    // The text filled to the end has to be cut to one less than the event's buffer, which leaves
    // room for the terminator.
    EXPECT_EQ(strlen(said.u.chat.text), size_t(SESSION_EVENT_CHAT_TEXT_SIZE - 1));
    EXPECT_EQ(session.game.events[1].u.preferences.player, 1);
    EXPECT_EQ(session.game.events[1].u.preferences.size, 3);
    EXPECT_EQ(0, memcmp(session.game.events[1].u.preferences.bytes, "abc", 3));
    EXPECT_STREQ(session.game.events[2].u.game_ended.text, "over");

    // What the game says goes through the relay; preferences are not in use.
    session.Read();
    EXPECT_EQ(session.backend->Chat("hello", 1), BACKEND_OK);
    const std::vector<UdpRelayMsg> sent = session.Read();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, UdpRelayMsgType::ChatMsg);
    EXPECT_EQ(sent[0].u.chat.destination, 1);
    EXPECT_STREQ(sent[0].u.chat.text, "hello");
    EXPECT_EQ(session.backend->SetLocalPrefs(reinterpret_cast<const uint8_t*>("x"), 1), BACKEND_NOT_ALLOWED);
}

TEST_F(Peer2PeerRelayTest, AssignmentsOutsideTheSessionAreIgnored)
{
    struct Case {
        uint8_t players;
        uint8_t local;
    };
    // No players at all, too many players, and two local indices past the end: with 4 players the
    // last index is 3, with 2 it is 1.
    for (const Case& c : {Case{0, 0}, Case{5, 0}, Case{4, 4}, Case{2, 3}}) {
        RelaySession session;
        session.Connect(c.players, c.local);
        session.backend->Poll();
        EXPECT_TRUE(session.Codes().empty()) << int(c.players) << " players, local " << int(c.local);
        // Both values are those from before any assignment: the count given to the constructor and
        // -1 for a local player not yet known.
        EXPECT_EQ(session.backend->NumPlayers(), 2);
        EXPECT_EQ(session.backend->LocalPlayer(), -1);
    }
}

TEST_F(Peer2PeerRelayTest, AStartNamingPlayersBeyondTheSessionIsIgnored)
{
    RelaySession session;
    session.Connect(2, 0);
    uint32_t sequence = 0;
    // The masks name index 2 alone, index 2 beside the valid index 0, and index 31. None has bit 1
    // set, so a mask applied even in part would disconnect player index 1, which is what the loop
    // checks.
    for (uint32_t mask : {0b100u, 0b101u, 0x80000000u}) {
        session.Send(StartGame(mask, sequence++));
        for (int32_t i = 0; i < 5; ++i)
            session.backend->Poll();
        EXPECT_FALSE(session.backend->LocalStatus(1).disconnected) << mask;
    }
    // A fitting mask that also leaves out index 1 does disconnect it, which shows that the earlier
    // starts were turned down for their masks and not lost on the way.
    session.Send(StartGame(0b01, sequence));
    session.PollUntil([&] { return session.backend->LocalStatus(1).disconnected != 0; });
    EXPECT_TRUE(session.backend->LocalStatus(1).disconnected);
}

}  // namespace
