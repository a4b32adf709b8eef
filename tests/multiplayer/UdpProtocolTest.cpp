// The endpoint of one peer on loopback: the handshake, sequence filtering,
// the input stream and its acknowledgements, quality reports, silence, the
// simulated latency, and the datagrams it must drop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/lib/BitVector.h"
#include "tests/multiplayer/MultiplayerTestSupport.h"
#include "tests/multiplayer/NetworkTestSupport.h"

namespace {

using nettest::Datagram;
using nettest::g_Now;
using nettest::NetworkTest;
using nettest::RawSocket;
using nettest::ScriptedPeer;
using nettest::Station;
using rollbacktest::MakeInput;

using UdpProtocolTest = NetworkTest;

// A running endpoint whose peer the test writes.
struct Running {
    // The station comes first because the peer is built on it.
    Station station;
    ScriptedPeer peer{station};

    // After the handshake both sides are drained: Events drops the connection events and Read
    // drops what the endpoint has sent so far. A test then sees only the traffic it causes itself.
    explicit Running(int32_t input_size = 2)
    {
        station.AttachTo(peer.socket.port, input_size);
        peer.Synchronize();
        station.Events();
        peer.Read();
    }

    UdpNetworkStats Stats() const
    {
        UdpNetworkStats stats;
        station.endpoint.NetworkStats(&stats);
        return stats;
    }
};

// An input message from the peer; each change is a bit index and its value.
UdpMsg InputMsg(int32_t generation, int32_t frame, int32_t size, const std::vector<std::vector<int32_t>>& frames)
{
    UdpMsg msg = UdpMsg_Make(UdpMsgType::Input);
    UdpInputPayload& input = msg.u.input;
    input.start_generation = generation;
    input.start_frame = frame;
    input.input_size = uint8_t(size);
    // -1 in both fields acknowledges nothing, so a test that wants an acknowledgement has to fill
    // them in.
    input.ack_frame = -1;
    input.ack_generation = -1;
    int32_t offset = 0;
    for (const std::vector<int32_t>& changes : frames) {
        // A change is a set bit, a second bit with the new value, and the index in eight bits. The
        // value is always written as set, so this helper can only turn bits on. A clear bit ends
        // the frame: {{3}} takes 10 + 1 = 11 bits, and an empty frame takes one.
        for (int32_t index : changes) {
            BitVector_SetBit(input.bits, &offset);
            BitVector_SetBit(input.bits, &offset);
            BitVector_WriteNibble(input.bits, index, &offset);
        }
        BitVector_ClearBit(input.bits, &offset);
    }
    input.num_bits = uint16_t(offset);
    return msg;
}

// A station whose endpoint was made under the setting.
std::unique_ptr<Station> StationWith(const char* setting, const char* value)
{
    // The variable is set only while the station is built, which is when the endpoint must read
    // it. Stations made later in the same process are not affected.
    setenv(setting, value, 1);
    auto station = std::make_unique<Station>();
    unsetenv(setting);
    return station;
}

// Its frame delay shows up in RemoteFrameDelay, so tests use it as a marker of whether a message
// was taken.
UdpMsg QualityReport(int8_t frame_delay)
{
    UdpMsg msg = UdpMsg_Make(UdpMsgType::QualityReport);
    msg.u.quality_report.frame_delay = frame_delay;
    return msg;
}

TEST_F(UdpProtocolTest, FiveRepliesConnectThenSynchronize)
{
    Station station;
    ScriptedPeer peer(station);
    station.AttachTo(peer.socket.port);
    peer.Synchronize();
    const std::vector<UdpProtocolEvent> events = station.Events();
    // The first reply gives two events, Connected and a Synchronizing with count 1. Replies two to
    // four give counts 2 to 4, and the fifth gives Synchronized instead of a count: 2 + 3 + 1 = 6.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, UdpProtocolEvent::Connected);
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(events[size_t(i)].type, UdpProtocolEvent::Synchronizing);
        EXPECT_EQ(events[size_t(i)].u.synchronizing.count, i);
        EXPECT_EQ(events[size_t(i)].u.synchronizing.total, 5);
    }
    EXPECT_EQ(events[5].type, UdpProtocolEvent::Synchronized);
    EXPECT_TRUE(station.endpoint.IsConnected());
}

TEST_F(UdpProtocolTest, ASyncReplyWhileRunningIsTakenOnlyWithTheKnownMagic)
{
    Running running;
    running.station.endpoint.SetDisconnectTimeout(5000);
    running.station.endpoint.SetDisconnectNotifyStart(750);
    // The endpoint has to be in the interrupted state first, since the NetworkResumed event is how
    // the test sees that a message was accepted.
    g_Now += 751;
    running.station.Poll();
    ASSERT_EQ(running.station.Events().size(), 1u);

    const UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
    // A reply with another magic must not count as a sign of life, so no event may come. 0x5151 is
    // the magic the scripted peer used in the handshake.
    running.peer.magic = 0x7777;
    running.peer.Send(reply);
    EXPECT_TRUE(running.station.Events().empty());
    running.peer.magic = 0x5151;
    running.peer.Send(reply);
    const std::vector<UdpProtocolEvent> events = running.station.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, UdpProtocolEvent::NetworkResumed);
}

TEST_F(UdpProtocolTest, SequencesMoreThanHalfTheCounterBehindAreDropped)
{
    Running running;
    struct Step {
        uint16_t sequence;
        int8_t delay;
        int32_t expected;
    };
    // The distance is taken in 16 bits. 40000 and 65530 are 20000 and 25530 ahead of the step
    // before, both under half of 65536. From 65530 to 3 is 9. The last step is 65006 ahead, which
    // counts as behind, so its delay of 5 is ignored and 4 stays.
    const Step steps[] = {
        {20000, 1, 1},
        {40000, 2, 2},
        {65530, 3, 3},
        // 9 after the wrap.
        {3, 4, 4},
        // 530 behind the last.
        {uint16_t(3 - 530), 5, 4},
    };
    for (const Step& step : steps) {
        running.peer.sequence = step.sequence;
        running.peer.Send(QualityReport(step.delay));
        EXPECT_EQ(running.station.endpoint.RemoteFrameDelay(), step.expected) << step.sequence;
    }
}

TEST_F(UdpProtocolTest, AnAckDropsThePendingInputsUpToItsFrame)
{
    Running running;
    // Frames 0 to 10 hold 1, and 11 and 12 hold 3, so the size of a later message tells which
    // frame it was encoded against.
    for (int32_t frame = 0; frame <= 12; ++frame)
        running.station.endpoint.QueueInput(MakeInput(0, frame, {uint8_t(frame >= 11 ? 3 : 1), 0}));
    // Nothing pending on the peer's side: the message counts for its acknowledgement.
    UdpMsg ack9 = InputMsg(0, 0, 0, {});
    ack9.u.input.ack_generation = 0;
    ack9.u.input.ack_frame = 9;
    running.peer.Send(ack9);
    // Frames 10, 11 and 12 are left. An acknowledgement covers its own frame and all before it.
    EXPECT_EQ(running.Stats().send_queue_len, 3);

    UdpMsg ack11 = UdpMsg_Make(UdpMsgType::InputAck);
    ack11.u.input_ack.ack_generation = 0;
    ack11.u.input_ack.ack_frame = 11;
    // The plain InputAck has the same effect as the acknowledgement inside an input message, and
    // leaves frame 12.
    running.peer.Send(ack11);
    EXPECT_EQ(running.Stats().send_queue_len, 1);

    // Frame 12 now goes against frame 11, which it equals, as does frame 13.
    running.peer.Read();
    running.station.endpoint.QueueInput(MakeInput(0, 13, {3, 0}));
    const std::vector<UdpMsg> sent = running.peer.ReadOf(UdpMsgType::Input);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().u.input.start_frame, 12);
    // One closing bit for each of frames 12 and 13. Against frame 9, frame 12 would have cost ten
    // bits more for its changed bit.
    EXPECT_EQ(sent.back().u.input.num_bits, 2);
}

TEST_F(UdpProtocolTest, InputsCostOneBitAndTenPerChangedBit)
{
    Running running;
    running.station.endpoint.QueueInput(MakeInput(0, 0, {0, 0}));
    std::vector<UdpMsg> sent = running.peer.ReadOf(UdpMsgType::Input);
    ASSERT_EQ(sent.size(), 1u);
    // Before any acknowledgement the reference is all zero, so a zero input changes nothing and
    // costs just the bit that ends its frame.
    EXPECT_EQ(sent[0].u.input.num_bits, 1);

    UdpMsg ack = UdpMsg_Make(UdpMsgType::InputAck);
    ack.u.input_ack.ack_frame = 0;
    // Frame 0 has to be acknowledged first, or the next message would carry it again and start
    // there.
    running.peer.Send(ack);
    running.station.endpoint.QueueInput(MakeInput(0, 1, {0x01, 0x02}));
    sent = running.peer.ReadOf(UdpMsgType::Input);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].u.input.start_frame, 1);
    // Two changed bits at ten each and the closing bit.
    EXPECT_EQ(sent[0].u.input.num_bits, 21);
}

TEST_F(UdpProtocolTest, AQualityReplyGivesTheRoundTrip)
{
    // Running is not used here because it reads away everything sent during the handshake,
    // including the quality report this test needs.
    Station station;
    ScriptedPeer peer(station);
    station.AttachTo(peer.socket.port);
    peer.Synchronize();
    const std::vector<UdpMsg> reports = peer.ReadOf(UdpMsgType::QualityReport);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].u.quality_report.frame_rate, 60);

    g_Now += 37;
    UdpMsg reply = UdpMsg_Make(UdpMsgType::QualityReply);
    // The peer returns the ping value unchanged. The endpoint compares it with its own clock,
    // which moves only when the test moves g_Now, so the result is exactly 37.
    reply.u.quality_reply.pong = reports[0].u.quality_report.ping;
    peer.Send(reply);
    EXPECT_EQ(station.endpoint.RoundTripTime(), 37);
}

TEST_F(UdpProtocolTest, SilenceInterruptsThenDisconnects)
{
    Running running;
    running.station.endpoint.SetDisconnectTimeout(5000);
    running.station.endpoint.SetDisconnectNotifyStart(750);
    const uint32_t start = g_Now;
    struct Moment {
        uint32_t at;
        int32_t events;
    };
    // Both limits are exclusive: nothing happens at 750 or 5000, only one millisecond later. No
    // event at 5000 also shows that the interruption is reported once and not on each poll.
    for (const Moment moment : {Moment{750, 0}, Moment{751, 1}, Moment{5000, 0}, Moment{5001, 1}}) {
        g_Now = start + moment.at;
        running.station.Poll();
        const std::vector<UdpProtocolEvent> events = running.station.Events();
        ASSERT_EQ(int32_t(events.size()), moment.events) << moment.at;
        if (moment.at == 751) {
            EXPECT_EQ(events[0].type, UdpProtocolEvent::NetworkInterrupted);
            // What is left of the timeout when the notice starts: 5000 - 750.
            EXPECT_EQ(events[0].u.network_interrupted.disconnect_timeout, 4250);
        } else if (moment.events) {
            EXPECT_EQ(events[0].type, UdpProtocolEvent::Disconnected);
        }
    }
}

TEST_F(UdpProtocolTest, ASendLatencyOf90HoldsEachMessage60To119Ms)
{
    const std::unique_ptr<Station> made = StationWith("rollback_network_delay", "90");
    Station& station = *made;
    RawSocket peer;
    station.AttachTo(peer.port);
    // The hold varies from message to message, so one message would say little about its bounds.
    for (int32_t message = 0; message < 20; ++message) {
        const uint32_t queued = g_Now;
        station.endpoint.QueueInput(MakeInput(0, 0, {0, 0}));
        int32_t left = -1;
        // The clock moves one millisecond per poll, which gives the hold exactly. If nothing
        // leaves within 200 ms the loop ends with left at -1 and the lower bound fails.
        while (left < 0 && g_Now - queued < 200) {
            station.Poll();
            for (const Datagram& bytes : peer.ReceiveAll()) {
                // Byte 9 of a datagram is the message type. Other messages may leave in the same
                // poll and must not be timed.
                if (bytes[9] == uint8_t(UdpMsgType::Input))
                    left = int32_t(g_Now - queued);
            }
            ++g_Now;
        }
        EXPECT_GE(left, 60);
        EXPECT_LE(left, 119);
    }
}

struct Malformed {
    const char* name;
    std::function<void(Running&)> deliver;
};

// The copy is overwritten in place and keeps its length, so the new bytes must fit inside it.
Datagram Patched(Datagram bytes, size_t at, std::vector<uint8_t> with)
{
    for (size_t i = 0; i < with.size(); ++i)
        bytes[at + i] = with[i];
    return bytes;
}

TEST_F(UdpProtocolTest, MalformedDatagramsAreDropped)
{
    // One frame that sets bit 3, 11 bits in all. Most cases damage this message, and it is also
    // the genuine one sent after each of them.
    const UdpMsg change3 = InputMsg(0, 0, 2, {{3}});
    const Malformed cases[] = {
        {"short",
         [](Running& r) {
             // One byte less than a message that has no payload, so the header itself is
             // incomplete.
             Datagram bytes = r.peer.Bytes(UdpMsg_Make(UdpMsgType::KeepAlive));
             bytes.pop_back();
             r.peer.Deliver(bytes);
         }},
        {"type 0", [](Running& r) { r.peer.Deliver(Patched(r.peer.Bytes(QualityReport(9)), 9, {0})); }},
        {"type 8", [](Running& r) { r.peer.Deliver(Patched(r.peer.Bytes(QualityReport(9)), 9, {8})); }},
        {"short payload",
         [](Running& r) {
             // The header is whole here and the payload lacks its last byte.
             Datagram bytes = r.peer.Bytes(QualityReport(9));
             bytes.pop_back();
             r.peer.Deliver(bytes);
         }},
        {"num bits 4096",
         [&](Running& r) {
             // num_bits sits at offset 60 with the low byte first, so these bytes are 4096. The
             // datagram is then stretched to the maximum size, so that the count is refused for
             // itself and not for a lack of bytes.
             Datagram bytes = Patched(r.peer.Bytes(change3), 60, {0x00, 0x10});
             bytes.resize(UDP_MSG_MAX_SIZE);
             r.peer.Deliver(bytes);
         }},
        {"num bits past the length",
         [&](Running& r) {
             // 17 bits need three bytes, but the 11 bits of change3 fill only two.
             r.peer.Deliver(Patched(r.peer.Bytes(change3), 60, {17, 0}));
         }},
        {"input size 0", [&](Running& r) { r.peer.Deliver(Patched(r.peer.Bytes(change3), 62, {0})); }},
        {"input size 31", [&](Running& r) { r.peer.Deliver(Patched(r.peer.Bytes(change3), 62, {31})); }},
        {"foreign input size", [&](Running& r) { r.peer.Send(InputMsg(0, 0, 1, {{3}})); }},
        {"bit index at size * 8", [](Running& r) { r.peer.Send(InputMsg(0, 0, 2, {{16}})); }},
        {"unfinished frame",
         [&](Running& r) {
             UdpMsg cut = change3;
             // Ten bits hold the whole change but not the bit that ends the frame.
             cut.u.input.num_bits = 10;
             r.peer.Send(cut);
         }},
        {"negative frame", [](Running& r) { r.peer.Send(InputMsg(0, -5, 2, {{3}})); }},
        {"frame jump", [](Running& r) { r.peer.Send(InputMsg(-1, 1, 2, {{3}})); }},
        {"new generation before its first frame", [](Running& r) { r.peer.Send(InputMsg(5, 0, 2, {{3}})); }},
        {"wrong magic",
         [&](Running& r) {
             // The magic is put back afterwards because the shared check below sends a genuine
             // message from the same peer.
             r.peer.magic = 0x1234;
             r.peer.Send(change3);
             r.peer.magic = 0x5151;
         }},
        {"wrong sender",
         [&](Running& r) {
             RawSocket stranger;
             // The count is read before sending, so the poll can wait for it to rise. The datagram
             // does reach the socket and is then refused by its sender's address.
             const uint32_t before = r.station.udp.packets_received;
             stranger.SendTo(r.station.udp.Port(), r.peer.Bytes(change3));
             nettest::PollUntilReceived(r.station.poll, r.station.udp, before);
             EXPECT_EQ(r.station.refused, 1);
         }},
    };
    for (const Malformed& c : cases) {
        Running running;
        c.deliver(running);
        // An input would show up as an event and a quality report as a frame delay of 9, so these
        // two checks cover both kinds of message used above.
        EXPECT_TRUE(running.station.Events().empty()) << c.name;
        EXPECT_EQ(running.station.endpoint.RemoteFrameDelay(), 0) << c.name;
        // The next genuine message is taken as if nothing had come before.
        running.peer.Send(change3);
        const std::vector<UdpProtocolEvent> events = running.station.Events();
        // Frame 0 is still the next one expected. Had the bad datagram moved the receive position,
        // this message would give no event or a different frame.
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].u.input.frame, 0) << c.name;
        EXPECT_EQ(events[0].u.input.bits[0], 0x08) << c.name;
    }
}

TEST_F(UdpProtocolTest, WithAConnectionIdTheQueueByteAndTheSenderMustMatch)
{
    Station station;
    RawSocket peer;
    // The 3 is the queue the endpoint belongs to, and 77 is the connection id that turns on the
    // check of the queue byte.
    station.endpoint.Attach(&station.udp, &station.poll, 3, nettest::kLoopback, peer.port, station.status, 77, 2);
    const host::SocketAddressV4 right = host::SocketBindAddress(peer.port);
    const host::SocketAddressV4 other = host::SocketBindAddress(uint16_t(peer.port + 1));
    const uint8_t queue3[1] = {3};
    const uint8_t queue4[1] = {4};
    EXPECT_TRUE(station.endpoint.Accepts(right, queue3, 1));
    EXPECT_FALSE(station.endpoint.Accepts(right, queue4, 1));
    // With a length of 0 there is no queue byte, so a correct address is not enough.
    EXPECT_FALSE(station.endpoint.Accepts(right, queue3, 0));
    EXPECT_FALSE(station.endpoint.Accepts(other, queue3, 1));
}

TEST_F(UdpProtocolTest, APeerThatNeverAcknowledgesGetsWhatFitsThenTheRest)
{
    Running running;
    int32_t messages = 0;
    for (int32_t frame = 0; frame < 600; ++frame) {
        // Both bytes change from frame to frame, so the unacknowledged inputs soon outgrow one
        // message.
        running.station.endpoint.QueueInput(MakeInput(0, frame, {uint8_t(frame * 37), uint8_t(frame * 11)}));
        for (const UdpMsg& msg : running.peer.ReadOf(UdpMsgType::Input)) {
            EXPECT_LT(msg.u.input.num_bits, MAX_COMPRESSED_BITS);
            // Without an acknowledgement each message starts again at frame 0 and takes only as
            // many frames as stay under the bit limit. The rest stay queued, and every call still
            // sends one message.
            EXPECT_EQ(msg.u.input.start_frame, 0);
            ++messages;
        }
    }
    EXPECT_EQ(messages, 600);
    UdpMsg ack = UdpMsg_Make(UdpMsgType::InputAck);
    ack.u.input_ack.ack_frame = 300;
    running.peer.Send(ack);
    running.station.endpoint.QueueInput(MakeInput(0, 600, {0, 0}));
    const std::vector<UdpMsg> sent = running.peer.ReadOf(UdpMsgType::Input);
    ASSERT_FALSE(sent.empty());
    // Acknowledging frame 300 drops frames 0 to 300, so the stream goes on from the next one.
    EXPECT_EQ(sent.back().u.input.start_frame, 301);
}

// The stream of the inputs, each against the one before, the first against
// the reference: bit by bit, as the format lays it out.
std::vector<uint8_t> StreamOf(const GameInput& reference, const std::vector<GameInput>& inputs, int32_t* num_bits)
{
    // The buffer starts zeroed at full size, because the bits are written before their number is
    // known. It is cut to length at the end.
    std::vector<uint8_t> stream(MAX_COMPRESSED_BITS / 8);
    int32_t offset = 0;
    const GameInput* previous = &reference;
    for (const GameInput& input : inputs) {
        // Bits go in ascending order, the lowest of each byte first. An unchanged bit writes
        // nothing, so the reader has to hold the same reference to rebuild the input.
        for (int32_t i = 0; i < input.size * 8; ++i) {
            const int32_t bit = (input.bits[i / 8] >> (i % 8)) & 1;
            if (bit == ((previous->bits[i / 8] >> (i % 8)) & 1))
                continue;
            BitVector_SetBit(stream.data(), &offset);
            bit ? BitVector_SetBit(stream.data(), &offset) : BitVector_ClearBit(stream.data(), &offset);
            BitVector_WriteNibble(stream.data(), i, &offset);
        }
        BitVector_ClearBit(stream.data(), &offset);
        previous = &input;
    }
    *num_bits = offset;
    // Rounded up to whole bytes: 21 bits take 3.
    stream.resize(size_t(offset + 7) / 8);
    return stream;
}

// inputs must not be empty, since its first element gives the expected start. When the bit counts
// differ, the assertion returns before the bytes are compared.
void ExpectStream(const UdpMsg& msg, const GameInput& reference, const std::vector<GameInput>& inputs)
{
    int32_t num_bits = 0;
    const std::vector<uint8_t> expected = StreamOf(reference, inputs, &num_bits);
    ASSERT_EQ(msg.u.input.num_bits, num_bits);
    // Whole bytes are compared, so the unused bits of the last byte must be zero as well.
    EXPECT_EQ(std::vector<uint8_t>(msg.u.input.bits, msg.u.input.bits + expected.size()), expected);
    EXPECT_EQ(msg.u.input.start_generation, inputs.front().generation);
    EXPECT_EQ(msg.u.input.start_frame, inputs.front().frame);
}

TEST_F(UdpProtocolTest, EveryInputMessageCarriesThePendingInputsFromTheAcknowledgedOne)
{
    Running running;
    UdpProtocol& endpoint = running.station.endpoint;
    std::vector<GameInput> inputs;
    for (int32_t frame = 0; frame < 8; ++frame)
        inputs.push_back(MakeInput(0, frame, {uint8_t(frame * 37), uint8_t(0x80 >> frame)}));
    // Stands for the state before frame 0, the reference while nothing is acknowledged.
    const GameInput zero = MakeInput(0, -1, {0, 0});
    // The newest input message; polls made while the peer delivers send more.
    auto sent = [&] {
        const std::vector<UdpMsg> msgs = running.peer.ReadOf(UdpMsgType::Input);
        EXPECT_FALSE(msgs.empty());
        // A message is returned even when none came, so the caller's comparison fails instead of
        // reading past an empty vector.
        return msgs.empty() ? UdpMsg_Make(UdpMsgType::Input) : msgs.back();
    };
    auto ack = [&](int32_t generation, int32_t frame) {
        UdpMsg msg = UdpMsg_Make(UdpMsgType::InputAck);
        msg.u.input_ack.ack_generation = generation;
        msg.u.input_ack.ack_frame = frame;
        running.peer.Send(msg);
    };
    // With nothing acknowledged, message n repeats frames 0 to n, so a lost datagram is made up
    // for by the next one.
    for (int32_t frame = 0; frame < 6; ++frame) {
        endpoint.QueueInput(inputs[size_t(frame)]);
        ExpectStream(sent(), zero, std::vector<GameInput>(inputs.begin(), inputs.begin() + frame + 1));
    }
    // An acknowledgement moves the reference on.
    ack(0, 2);
    endpoint.QueueInput(inputs[6]);
    ExpectStream(sent(), inputs[2], std::vector<GameInput>(inputs.begin() + 3, inputs.begin() + 7));
    // A new generation drops frames 5 and 6; the stream ends where its inputs start.
    endpoint.OnNewGeneration(5);
    const GameInput next = MakeInput(5, 5, {0xFF, 0x01});
    endpoint.QueueInput(next);
    // The header has room for one start_generation, so frames 3 and 4 go out alone and the new
    // input waits, although it is already queued.
    ExpectStream(sent(), inputs[2], {inputs[3], inputs[4]});
    // Once the old generation is acknowledged, the new one goes against all zero bits.
    ack(0, 4);
    endpoint.QueueInput(MakeInput(5, 6, {0xFF, 0x03}));
    // The first input sets nine bits and the second changes one more: 9 * 10 + 1 plus 10 + 1 is
    // 102 bits.
    ExpectStream(sent(), zero, {next, MakeInput(5, 6, {0xFF, 0x03})});
}

TEST_F(UdpProtocolTest, TwoEndpointsSynchronizeAndExchangeInputs)
{
    Station a;
    Station b;
    // Each endpoint needs the other's port, so both sockets must exist before either is attached.
    a.AttachTo(b.udp.Port());
    b.AttachTo(a.udp.Port());
    a.endpoint.StartSync();
    b.endpoint.StartSync();
    for (int32_t i = 0; i < 200 &&
         (a.endpoint.CurrentState() != UdpProtocol::State::Running ||
          b.endpoint.CurrentState() != UdpProtocol::State::Running);
         ++i) {
        a.Poll();
        b.Poll();
        // The datagrams travel over real sockets, so the loop gives them real time. It ends after
        // 200 rounds, and the assertions below then report a handshake that did not finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(a.endpoint.CurrentState(), UdpProtocol::State::Running);
    ASSERT_EQ(b.endpoint.CurrentState(), UdpProtocol::State::Running);
    // The handshake events are dropped so that b's list starts with its inputs.
    a.Events();
    b.Events();

    std::vector<GameInput> sent;
    std::vector<GameInput> received;
    auto take = [&] {
        for (const UdpProtocolEvent& event : b.Events()) {
            if (event.type == UdpProtocolEvent::Input)
                received.push_back(event.u.input);
        }
    };
    for (int32_t frame = 0; frame < 40; ++frame) {
        // The first byte keeps its value for three frames and the second changes on each one, so
        // the stream mixes repeated and changed bits.
        sent.push_back(MakeInput(0, frame, {uint8_t(frame / 3), uint8_t(frame % 2 ? 0x81 : 0)}));
        a.endpoint.QueueInput(sent.back());
        // The inputs of b matter for what they carry: its messages bring a the acknowledgements
        // that empty a's queue.
        b.endpoint.QueueInput(MakeInput(0, frame, {0, 0}));
        // The current count is passed, so this waits for at least one new datagram.
        nettest::PollUntilReceived(b.poll, b.udp, b.udp.packets_received);
        nettest::PollUntilReceived(a.poll, a.udp, a.udp.packets_received);
        take();
    }
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(received[i].Equals(sent[i], false)) << i;
    }
    UdpNetworkStats stats;
    a.endpoint.NetworkStats(&stats);
    // b queues its message before it has read a's input of the same frame, so the last frame may
    // still be waiting for its acknowledgement.
    EXPECT_LE(stats.send_queue_len, 1);
}

TEST_F(UdpProtocolTest, AnOutOfOrderMessageLeavesAfterTheOthers)
{
    // At 100 percent every message qualifies, yet only the first is held and the next two leave at
    // once, so one message is held at a time.
    const std::unique_ptr<Station> made = StationWith("rollback_oop_percent", "100");
    Station& station = *made;
    ScriptedPeer peer(station);
    station.AttachTo(peer.socket.port);
    // Not running: each sends an input message with nothing pending.
    for (int32_t i = 0; i < 3; ++i)
        station.endpoint.QueueInput(MakeInput(0, i, {0, 0}));
    std::vector<uint16_t> sequences;
    for (const UdpMsg& msg : peer.Read())
        sequences.push_back(msg.hdr.sequence_number);
    EXPECT_EQ(sequences, (std::vector<uint16_t>{1, 2}));
    // Held at most a second.
    g_Now += 1000;
    // The held message goes out from the poll, not from a later send. Reading only input messages
    // keeps out anything else the poll may send.
    station.endpoint.OnPoll();
    sequences.clear();
    for (const UdpMsg& msg : peer.ReadOf(UdpMsgType::Input))
        sequences.push_back(msg.hdr.sequence_number);
    EXPECT_EQ(sequences, (std::vector<uint16_t>{0}));
}

TEST_F(UdpProtocolTest, ReceivedDatagramsWaitForTheSimulatedLatency)
{
    const std::unique_ptr<Station> made = StationWith("rollback_network_delay", "90");
    Station& station = *made;
    ScriptedPeer peer(station);
    station.AttachTo(peer.socket.port);
    station.endpoint.StartSync();
    // The request itself leaves late.
    g_Now += 200;
    station.Poll();
    const std::vector<UdpMsg> requests = peer.ReadOf(UdpMsgType::SyncRequest);
    ASSERT_EQ(requests.size(), 1u);
    UdpMsg reply = UdpMsg_Make(UdpMsgType::SyncReply);
    // The reply has to return the number from the request, or the endpoint would not count it.
    reply.u.sync_reply.random_reply = requests[0].u.sync_request.random_request;
    const uint32_t arrived = g_Now;
    peer.Send(reply);
    // The reply has reached the socket but gives no event until its hold is over. The first event
    // marks that moment, to the millisecond.
    while (station.Events().empty() && g_Now - arrived < 200) {
        ++g_Now;
        station.Poll();
    }
    EXPECT_GE(g_Now - arrived, 60u);
    EXPECT_LE(g_Now - arrived, 119u);
}

TEST_F(UdpProtocolTest, ANewGenerationDropsThePendingInputsFromItsFrameOn)
{
    Running running;
    for (int32_t frame = 8; frame <= 11; ++frame)
        running.station.endpoint.QueueInput(MakeInput(0, frame, {0, 0}));
    // Here the input of the new generation is queued before OnNewGeneration is called, so the call
    // must go by generation as well as by frame, or it would drop this frame 10 too.
    running.station.endpoint.QueueInput(MakeInput(10, 10, {0, 0}));
    running.station.endpoint.OnNewGeneration(10);
    // Frames 8 and 9 of the old generation stay, 10 and 11 go, the new one stays.
    EXPECT_EQ(running.Stats().send_queue_len, 3);
}

TEST_F(UdpProtocolTest, ThePeersReportsOfThePlayersMerge)
{
    Running running;
    struct Report {
        bool disconnected;
        int32_t generation;
        int32_t last_frame;
        bool connected;
        int32_t expected_frame;
    };
    // Player 1's reports in turn: an older generation keeps the larger frame,
    // and a disconnection stays.
    const Report reports[] = {
        {false, 5, 40, true, 40},
        {false, 3, 30, true, 40},
        {true, 5, 50, false, 50},
        {false, 7, 20, false, 20},
    };
    for (const Report& report : reports) {
        UdpMsg msg = InputMsg(0, 0, 0, {});
        msg.u.input.peer_connect_status[1].disconnected = report.disconnected;
        msg.u.input.peer_connect_status[1].generation = report.generation;
        msg.u.input.peer_connect_status[1].last_frame = report.last_frame;
        running.peer.Send(msg);
        int32_t last_frame = 0;
        EXPECT_EQ(running.station.endpoint.PeerConnectStatus(1, &last_frame), report.connected);
        EXPECT_EQ(last_frame, report.expected_frame);
    }
}

TEST_F(UdpProtocolTest, DisconnectsAskedOrMade)
{
    Running running;
    UdpMsg request = InputMsg(0, 0, 0, {});
    request.u.input.disconnect_requested = true;
    running.peer.Send(request);
    // The request comes with every message of a peer that is leaving, so a repeat must not give a
    // second event.
    running.peer.Send(request);
    const std::vector<UdpProtocolEvent> events = running.station.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, UdpProtocolEvent::Disconnected);

    running.station.endpoint.Disconnect();
    // After Disconnect the endpoint still sends, and its messages now carry the request that tells
    // the peer.
    running.station.endpoint.QueueInput(MakeInput(0, 0, {0, 0}));
    const std::vector<UdpMsg> sent = running.peer.ReadOf(UdpMsgType::Input);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].u.input.disconnect_requested);
    const uint32_t start = g_Now;
    // The endpoint stays attached for 5000 ms after Disconnect, so the request can still go out,
    // and lets go on the first poll after that.
    g_Now = start + 5000;
    running.station.Poll();
    EXPECT_TRUE(running.station.endpoint.IsAttached());
    g_Now = start + 5001;
    running.station.Poll();
    EXPECT_FALSE(running.station.endpoint.IsAttached());
}

TEST_F(UdpProtocolTest, TheFrameAdvantageCountsWhatThePeerRanSince)
{
    Running running;
    // Ten frames without changes, frames 0 to 9 in ten bits, so the last frame received from the
    // peer is 9.
    running.peer.Send(InputMsg(0, 0, 2, std::vector<std::vector<int32_t>>(10)));
    g_Now += 100;
    // Frame 20 against the peer's frame 9 and 100 ms at 60 frames a second.
    running.station.endpoint.UpdateFrameAdvantage(20, 2);
    // In 100 ms the peer has run 6 more frames, which puts it at 15, so frame 20 is 5 ahead.
    EXPECT_EQ(running.Stats().local_frame_advantage, 20 - 9 - 6);
}

}  // namespace
