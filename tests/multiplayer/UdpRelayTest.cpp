// The relay: its messages on the wire, the user token, and the client
// against a relay the test plays on loopback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/lib/network/UserToken.h"
#include "tests/multiplayer/NetworkTestSupport.h"

namespace {

using nettest::Datagram;
using nettest::g_Now;
using nettest::NetworkTest;
using nettest::RawSocket;
using nettest::Station;

using UdpRelayTest = NetworkTest;

// Encodes a message the way it travels. The buffer is filled with 0xEE first, so a byte that the
// writer counts but does not set shows up as 0xEE rather than as a plausible zero. The datagram is
// then cut to the length UdpRelayMsg_Write returns. A capacity below the full length makes the
// writer leave fields out, which the tests of cut messages use.
Datagram Written(const UdpRelayMsg& msg, int32_t capacity = UDP_RELAY_BUFFER_SIZE)
{
    Datagram bytes(size_t(capacity), 0xEE);
    bytes.resize(size_t(UdpRelayMsg_Write(msg, bytes.data(), capacity)));
    return bytes;
}

// Gives the fields of a type recognisable values, so that a field lost or moved on the wire
// changes the bytes. Other tests rely on these values: "hello" in a chat, "old client" in a
// rejection, room size 3 and player 2 in a response. A type outside the switch, such as 13, gets
// just its header and the message id.
UdpRelayMsg Filled(UdpRelayMsgType type)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(type);
    msg.message_id = 0xA1B2C3D4;
    auto& u = msg.u;
    switch (type) {
    case UdpRelayMsgType::RequestInfo:
        u.request_info.first = 7;
        u.request_info.second = 0x0102030405060708ull;
        memset(u.request_info.user_token, 0x5A, sizeof u.request_info.user_token);
        u.request_info.fourth = 9;
        u.request_info.fifth = 10;
        break;
    case UdpRelayMsgType::ConnectionRejected:
        u.connection_rejected.reason = 4;
        strcpy(u.connection_rejected.text, "old client");
        break;
    case UdpRelayMsgType::ResponseInfo:
        u.response_info.room_size = 3;
        u.response_info.player_index = 2;
        break;
    case UdpRelayMsgType::Ping:
    case UdpRelayMsgType::Pong:
        u.ping.time = 0x1122334455667788ull;
        break;
    case UdpRelayMsgType::MsgAck:
        u.msg_ack.message_id = 41;
        break;
    case UdpRelayMsgType::StartGameRequest:
    case UdpRelayMsgType::StartGame:
        u.start_game.players_mask = 5;
        u.start_game.sequence = 6;
        break;
    case UdpRelayMsgType::EndGame:
        strcpy(u.end_game.text, "over");
        break;
    case UdpRelayMsgType::ChecksumReport:
        u.checksum_report.frame = 600;
        u.checksum_report.checksum = 0xDEADBEEF;
        break;
    case UdpRelayMsgType::ChatMsg:
        u.chat.source = -1;
        u.chat.destination = 2;
        u.chat.sequence = 8;
        strcpy(u.chat.text, "hello");
        break;
    case UdpRelayMsgType::PlayerPrefs:
        u.prefs.player = -1;
        u.prefs.sequence = 3;
        u.prefs.length = 5;
        memcpy(u.prefs.bytes, "prefs", 5);
        break;
    case UdpRelayMsgType::None:
        break;
    }
    return msg;
}

// The lengths are the 16-byte header plus the packed fields. Preferences carry three 4-byte
// numbers and then just the bytes in use, so "prefs" gives 16 + 12 + 5 = 33, while texts go out at
// their full size however short they are.
TEST(UdpRelayMsg, EveryMessageRoundTripsAtItsLength)
{
    struct Case {
        UdpRelayMsgType type;
        size_t length;
    };
    const Case cases[] = {
        {UdpRelayMsgType::RequestInfo, 49},
        {UdpRelayMsgType::ConnectionRejected, 273},
        {UdpRelayMsgType::ResponseInfo, 18},
        {UdpRelayMsgType::Ping, 24},
        {UdpRelayMsgType::Pong, 24},
        {UdpRelayMsgType::MsgAck, 20},
        {UdpRelayMsgType::StartGameRequest, 24},
        {UdpRelayMsgType::StartGame, 24},
        {UdpRelayMsgType::EndGame, 272},
        {UdpRelayMsgType::ChecksumReport, 24},
        {UdpRelayMsgType::ChatMsg, 156},
        {UdpRelayMsgType::PlayerPrefs, 33},
        // Only the header of an unknown type.
        {UdpRelayMsgType(13), 16},
    };
    for (const Case& c : cases) {
        const Datagram bytes = Written(Filled(c.type));
        ASSERT_EQ(bytes.size(), c.length) << int(c.type);
        // The header starts with eight letters and three version bytes. The comparison is given
        // the length 11 because the last of them is zero, where a string comparison would stop.
        // The type follows at byte 11 and the message id at 12, lowest byte first, hence 0xD4.
        EXPECT_EQ(memcmp(bytes.data(), "tvrrelay\x01\x07\x00", 11), 0);
        EXPECT_EQ(bytes[11], uint8_t(c.type));
        EXPECT_EQ(bytes[12], 0xD4);
        UdpRelayMsg read;
        UdpRelayMsg_Read(bytes.data(), int32_t(bytes.size()), &read);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.message_id, 0xA1B2C3D4u);
        // Writing the message that was read and comparing the bytes covers the fields of all types
        // without naming them. The length check above catches a field that both the writer and the
        // reader dropped.
        EXPECT_EQ(Written(read), bytes) << int(c.type);
    }
}

TEST(UdpRelayMsg, FieldsThatDoNotFitAreSkippedOnBothSides)
{
    // Room for the header, source and destination and three bytes more.
    const Datagram cut = Written(Filled(UdpRelayMsgType::ChatMsg), 27);
    // 16 bytes of header and 4 each for source and destination make 24. The sequence would end at
    // byte 28, past the capacity of 27, so it is left out whole and the three spare bytes are not
    // used.
    ASSERT_EQ(cut.size(), 24u);
    UdpRelayMsg read;
    UdpRelayMsg_Read(cut.data(), int32_t(cut.size()), &read);
    EXPECT_EQ(read.u.chat.destination, 2);
    // Fields the datagram did not reach must come out as zero, not as whatever the message held
    // before.
    EXPECT_EQ(read.u.chat.sequence, 0u);
    EXPECT_EQ(read.u.chat.text[0], 0);

    // The request's byte after its 8-byte field would fit, but is not
    // written in that field's place.
    EXPECT_EQ(Written(Filled(UdpRelayMsgType::RequestInfo), 27).size(), 20u);

    // A header cut short keeps the version of a message read from nothing,
    // and type 0: nothing after a field that does not fit is read.
    UdpRelayMsg_Read(cut.data(), 9, &read);
    // Nine bytes hold the eight letters and the first version byte. The message still has the chat
    // type from the read before, so getting None also shows that a read starts afresh and does not
    // leave old fields in place.
    EXPECT_TRUE(UdpRelayMsg_HasVersion(read));
    EXPECT_EQ(read.type, UdpRelayMsgType::None);

    // Preferences claim more than the datagram holds, or more than 800 bytes.
    for (const uint32_t claimed : {500u, 5000u}) {
        UdpRelayMsg prefs = Filled(UdpRelayMsgType::PlayerPrefs);
        // Writing at the maximum length first gives a datagram with more than enough bytes behind
        // the length field. That field lies at offset 24, after the header, player and sequence,
        // and is overwritten with the claim. The datagram is then cut to 28 + 100 bytes, so 100 is
        // the length the reader must settle on for both claims.
        prefs.u.prefs.length = UDP_RELAY_PREFS_MAX;
        Datagram bytes = Written(prefs);
        memcpy(&bytes[24], &claimed, 4);
        bytes.resize(28 + 100);
        UdpRelayMsg_Read(bytes.data(), int32_t(bytes.size()), &read);
        EXPECT_EQ(read.u.prefs.length, 100u) << claimed;
    }
}

TEST(UserToken, AUuidGivesItsSixteenBytes)
{
    struct Case {
        const char* text;
        bool valid;
        const char* line;
    };
    // The second text has 36 characters, as a UUID does, but no dashes, and gets the message about
    // the format. The third and fourth have their dashes in place and fail on the digits: one is a
    // digit short, the other ends in "g". Letters of either case are accepted.
    const Case cases[] = {
        {"00112233-4455-6677-8899-AaBbCcDdEeFf", true, ""},
        {"00112233445566778899aabbccddeeff0011", false,
         "User token should be a valid UUID string. Wrong format: 00112233445566778899aabbccddeeff0011\n"},
        {"00112233-4455-6677-8899-aabbccddeef", false,
         "User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: "
         "00112233-4455-6677-8899-aabbccddeef\n"},
        {"00112233-4455-6677-8899-aabbccddeefg", false,
         "User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: "
         "00112233-4455-6677-8899-aabbccddeefg\n"},
    };
    for (const Case& c : cases) {
        // The capture starts before the parse and is ended in each round, so the output compared
        // belongs to one text. A valid one must print nothing.
        testing::internal::CaptureStdout();
        const std::optional<UserToken> token = UserToken_Parse(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        ASSERT_EQ(token.has_value(), c.valid) << c.text;
        if (!c.valid)
            continue;
        const UserToken expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
        EXPECT_EQ(*token, expected);
    }
}

// A relay client behind a station, and the relay the test plays.
struct RelayLink {
    Station station;
    RawSocket relay;

    RelayLink()
    {
        // The client is told the port of the test's own socket, since it takes messages from that
        // address and ignores others. It holds a pointer to the station's socket, so both live in
        // the same station. Adding it to the poll list is what lets a poll of the station reach
        // it.
        station.relay = std::make_unique<UdpRelayProto>(&station.udp, nettest::kLoopback, relay.port);
        station.poll.push_back(station.relay.get());
    }
    UdpRelayProto& client() { return *station.relay; }

    void Send(const UdpRelayMsg& msg, const RawSocket& from)
    {
        // The count is taken before the datagram leaves, so that the polling which follows can
        // tell its arrival from earlier ones. When this returns the client has been polled, and
        // the tests look at its events and answers straight away.
        const uint32_t before = station.udp.packets_received;
        from.SendTo(station.udp.Port(), Written(msg));
        nettest::PollUntilReceived(station.poll, station.udp, before);
    }
    void Send(const UdpRelayMsg& msg) { Send(msg, relay); }
    // Empties the relay's socket, so a call returns what the client sent since the last one. Tests
    // that later expect silence have to read earlier messages away first.
    std::vector<UdpRelayMsg> Read()
    {
        std::vector<UdpRelayMsg> msgs;
        for (const Datagram& bytes : relay.ReceiveAll()) {
            UdpRelayMsg msg;
            UdpRelayMsg_Read(bytes.data(), int32_t(bytes.size()), &msg);
            msgs.push_back(msg);
        }
        return msgs;
    }
    // Takes events until the client has no more. They are gone from the client afterwards, so a
    // second call shows just what is new.
    std::vector<UdpRelayEvent> Events()
    {
        std::vector<UdpRelayEvent> events;
        UdpRelayEvent event;
        while (client().NextEvent(&event))
            events.push_back(event);
        return events;
    }
    // Chat messages sent after the clock moved on by the milliseconds.
    size_t ChatsAfter(uint32_t milliseconds)
    {
        // Time is the test's own counter, which makes the limits exact to the millisecond. Passing
        // 0 polls without moving it. Messages of other types are read too and dropped.
        g_Now += milliseconds;
        station.Poll();
        size_t chats = 0;
        for (const UdpRelayMsg& msg : Read())
            chats += msg.type == UdpRelayMsgType::ChatMsg;
        return chats;
    }
};

// The id acknowledged travels in the body, apart from the id in the acknowledgement's own header.
UdpRelayMsg Ack(uint32_t id)
{
    UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::MsgAck);
    msg.u.msg_ack.message_id = id;
    return msg;
}

// The two numbers do different work: the sequence decides the order in which chats are delivered,
// the id is what the acknowledgement names.
UdpRelayMsg Chat(uint32_t sequence, uint32_t id)
{
    UdpRelayMsg msg = Filled(UdpRelayMsgType::ChatMsg);
    msg.u.chat.sequence = sequence;
    msg.message_id = id;
    return msg;
}

TEST_F(UdpRelayTest, AMessageIsSentAgainUntilItsAcknowledgement)
{
    RelayLink link;
    link.client().SendChat("hi", 2);
    std::vector<UdpRelayMsg> sent = link.Read();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].u.chat.source, -1);
    EXPECT_EQ(sent[0].u.chat.destination, 2);
    EXPECT_STREQ(sent[0].u.chat.text, "hi");
    const uint32_t id = sent[0].message_id;

    // Nothing goes out again at 199 ms, and the message does at 200. An acknowledgement of another
    // id must not stop it, so it goes out once more 200 ms later; the right id ends the repeats.
    EXPECT_EQ(link.ChatsAfter(199), 0u);
    EXPECT_EQ(link.ChatsAfter(1), 1u);
    link.Send(Ack(id + 1));
    EXPECT_EQ(link.ChatsAfter(200), 1u);
    link.Send(Ack(id));
    EXPECT_EQ(link.ChatsAfter(200), 0u);
    // One message counted, at 832 bytes, however often it went out.
    EXPECT_EQ(link.client().MessagesSent(), 1u);
    // The count is a fixed amount for the message, not its size on the wire, which is 156 bytes
    // for a chat.
    EXPECT_EQ(link.client().BytesSent(), 832u);
}

TEST_F(UdpRelayTest, ChatWaitsAHundredMillisecondsAfterTheLast)
{
    RelayLink link;
    link.client().SendChat("one", 0);
    EXPECT_EQ(link.ChatsAfter(0), 1u);
    g_Now += 40;
    link.client().SendChat("two", 0);
    // The second chat is asked for 40 ms after the first. It is still held at 40 + 59 = 99 ms and
    // leaves at 100. The first is never acknowledged, but its repeat is not due before 200 ms, so
    // it does not disturb the count.
    EXPECT_EQ(link.ChatsAfter(0), 0u);
    EXPECT_EQ(link.ChatsAfter(59), 0u);
    // The last millisecond is stepped by hand because ChatsAfter returns a number and drops the
    // messages, and here the text and sequence are needed.
    g_Now += 1;
    link.station.Poll();
    const std::vector<UdpRelayMsg> sent = link.Read();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0].u.chat.text, "two");
    EXPECT_EQ(sent[0].u.chat.sequence, 1u);
}

TEST_F(UdpRelayTest, OrderedEventsComeOutInSequence)
{
    RelayLink link;
    struct Step {
        uint32_t sequence;
        std::vector<uint32_t> delivered;
    };
    // Chat 1 comes first and is held back. Chat 0 then releases both, in order. The second chat 0
    // has a new message id, so it can be recognised as a repeat by its sequence alone, and yields
    // no event.
    const Step steps[] = {{1, {}}, {0, {0, 1}}, {0, {}}};
    uint32_t id = 70;
    for (const Step& step : steps) {
        link.Send(Chat(step.sequence, id));
        std::vector<uint32_t> delivered;
        for (const UdpRelayEvent& event : link.Events()) {
            EXPECT_EQ(event.type, UdpRelayEvent::ChatMsg);
            EXPECT_STREQ(event.u.chat.text, "hello");
            delivered.push_back(event.u.chat.sequence);
        }
        EXPECT_EQ(delivered, step.delivered) << step.sequence;
        // Every message is acknowledged, the repeated one too.
        const std::vector<UdpRelayMsg> acks = link.Read();
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].type, UdpRelayMsgType::MsgAck);
        EXPECT_EQ(acks[0].u.msg_ack.message_id, id++);
    }
}

TEST_F(UdpRelayTest, PongsAverageTheLastTenSamples)
{
    RelayLink link;
    link.client().SendPing();
    ASSERT_EQ(link.Read().size(), 1u);
    EXPECT_EQ(link.client().ConnectionState(), RELAY_STATE_PINGING);
    auto pong = [&](uint32_t sample) {
        UdpRelayMsg msg = UdpRelayMsg_Make(UdpRelayMsgType::Pong);
        // The time in the pong is the clock less the sample, so the client should measure exactly
        // that sample. The high bits are filled with other data, and a client that used all 64
        // bits would arrive at a wildly different latency.
        msg.u.pong.time = 0xFEDC000000000000ull | (g_Now - sample);
        link.Send(msg);
    };
    for (const uint32_t sample : {10u, 20u, 30u})
        pong(sample);
    // (10 + 20 + 30) / 3 = 20. All three pongs enter the average, yet they answer a single ping
    // and are counted as one.
    EXPECT_DOUBLE_EQ(link.client().AverageLatency(), 20.0);
    EXPECT_EQ(link.client().PongsReceived(), 1);
    EXPECT_EQ(link.client().ConnectionState(), RELAY_STATE_PONGED);
    for (int32_t i = 0; i < 10; ++i)
        pong(50);
    // Ten new samples push the first three out. An average over all thirteen would be 560 / 13,
    // about 43, instead of 50.
    EXPECT_DOUBLE_EQ(link.client().AverageLatency(), 50.0);
    // Pongs are not acknowledged.
    EXPECT_TRUE(link.Read().empty());
}

TEST_F(UdpRelayTest, TheAnswerToTheRequestEndsTheWait)
{
    struct Case {
        UdpRelayMsgType type;
        uint8_t reason;
        UdpRelayEvent::Type event;
    };
    const Case cases[] = {
        {UdpRelayMsgType::ConnectionRejected, 6, UdpRelayEvent::HighLatency},
        {UdpRelayMsgType::ConnectionRejected, 0, UdpRelayEvent::GameFull},
        {UdpRelayMsgType::ConnectionRejected, 3, UdpRelayEvent::ConnectionRejected},
        {UdpRelayMsgType::ConnectionRejected, 4, UdpRelayEvent::NotSupportedProtocolVersion},
        {UdpRelayMsgType::ResponseInfo, 0, UdpRelayEvent::Connected},
    };
    for (const Case& c : cases) {
        // A new client for each case, because an answered one no longer reacts to answers.
        RelayLink link;
        ASSERT_EQ(link.client().SetUserToken("00112233-4455-6677-8899-aabbccddeeff"), 0);
        UdpRelayMsg request = UdpRelayMsg_Make(UdpRelayMsgType::RequestInfo);
        memcpy(request.u.request_info.user_token, link.client().Token().data(), UDP_RELAY_TOKEN_SIZE);
        // Sending the request is what puts the client into the waiting state, in which an answer
        // produces an event.
        link.client().SendReliable(request);
        EXPECT_EQ(link.client().ConnectionState(), RELAY_STATE_WAITING);

        UdpRelayMsg answer = Filled(c.type);
        if (c.type == UdpRelayMsgType::ConnectionRejected)
            answer.u.connection_rejected.reason = c.reason;
        link.Send(answer);
        std::vector<UdpRelayEvent> events = link.Events();
        ASSERT_EQ(events.size(), 1u) << int(c.reason);
        EXPECT_EQ(events[0].type, c.event) << int(c.reason);
        // The state is the same after a rejection as after a response: it tells that the request
        // was answered, not that the player got in. The event carries the difference.
        EXPECT_EQ(link.client().ConnectionState(), RELAY_STATE_CONNECTED);
        if (c.event == UdpRelayEvent::NotSupportedProtocolVersion) {
            EXPECT_STREQ(events[0].u.not_supported.text, "old client");
        }
        if (c.event == UdpRelayEvent::Connected) {
            EXPECT_EQ(events[0].u.connected.room_size, 3);
            EXPECT_EQ(events[0].u.connected.local_player, 2);
        }
        // Once connected, answers change nothing.
        link.Send(answer);
        EXPECT_TRUE(link.Events().empty());
    }
}

TEST_F(UdpRelayTest, TextsAreTerminatedAndPreferencesKeepTheirLength)
{
    RelayLink link;
    UdpRelayMsg end = UdpRelayMsg_Make(UdpRelayMsgType::EndGame);
    // The text fills its field with no terminator. Building a string from the event's text stops
    // at the first zero, so the comparison below holds only if the event has room for one
    // character more and ends there.
    memset(end.u.end_game.text, 'x', UDP_RELAY_TEXT_SIZE);
    link.Send(end);
    UdpRelayMsg prefs = Filled(UdpRelayMsgType::PlayerPrefs);
    // Filled gives sequence 3, but the numbering of a new client starts at 0.
    prefs.u.prefs.sequence = 0;
    link.Send(prefs);
    const std::vector<UdpRelayEvent> events = link.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::string(events[0].u.end_game.text), std::string(UDP_RELAY_TEXT_SIZE, 'x'));
    EXPECT_EQ(events[1].type, UdpRelayEvent::PlayerPrefs);
    EXPECT_EQ(events[1].u.prefs.length, 5u);
    EXPECT_EQ(memcmp(events[1].u.prefs.bytes, "prefs", 5), 0);
}

TEST_F(UdpRelayTest, OnlyTheRelaysAddressAndVersionCount)
{
    RelayLink link;
    RawSocket stranger;
    // The stranger sends from the same loopback address, so just its port sets it apart from the
    // relay.
    link.Send(Chat(0, 1), stranger);
    UdpRelayMsg other = Chat(0, 2);
    other.version[1] = 8;
    link.Send(other);
    EXPECT_TRUE(link.Events().empty());
    EXPECT_TRUE(link.Read().empty());
    EXPECT_TRUE(stranger.ReceiveAll().empty());
    // This chat has the same sequence 0 as the two ignored ones. Had either of them taken that
    // place in the order, it would be dropped as a repeat and no event would come.
    link.Send(Chat(0, 3));
    EXPECT_EQ(link.Events().size(), 1u);
}

TEST_F(UdpRelayTest, UnderASimulatedLatencyMessagesWaitBothWays)
{
    RelayLink link;
    link.client().SetSimulatedLatency(90);
    const uint32_t arrived = g_Now;
    link.Send(Chat(0, 5));
    uint32_t handled = 0;
    uint32_t acknowledged = 0;
    // The clock moves one millisecond per round, so both times are exact to that step. The limit
    // of 400 ends the loop when no acknowledgement comes; the time then stays 0 and the checks
    // below fail.
    while (!acknowledged && g_Now - arrived < 400) {
        ++g_Now;
        link.station.Poll();
        if (!handled && !link.Events().empty())
            handled = g_Now - arrived;
        for (const UdpRelayMsg& msg : link.Read()) {
            if (msg.type == UdpRelayMsgType::MsgAck && msg.u.msg_ack.message_id == 5)
                acknowledged = g_Now - arrived;
        }
    }
    // With 90 ms set, a message may wait from 60 to 119 ms. The acknowledgement is held for a wait
    // of its own after the chat is handled, which puts it between 120 and 238 ms after arrival,
    // well within the loop's limit.
    EXPECT_GE(handled, 60u);
    EXPECT_LE(handled, 119u);
    EXPECT_GE(acknowledged, handled + 60);
    EXPECT_LE(acknowledged, handled + 119);
}

}  // namespace
