// The Networking event's maps, and the packet dump of "-networkdebug".
#include "Files/Networking/Console_HexDump.h"
#include "Lumbrix/CommandLine.h"
#include "tests/networking/NetworkTestSupport.h"

namespace {

using namespace nettest;

class EventsTest : public NetworkTest { };

TEST_F(EventsTest, MapsHoldTheirKeys)
{
    int32_t id = -1;
    vxSocket* socket = NewSocket(eSocketType_TCP, &id);
    // The result event and the data event take their address and port from the socket, while the
    // connect event takes them from its arguments. The two addresses differ (.9 and .8) so that a
    // mix-up shows.
    std::strcpy(socket->ip, "10.0.0.9");
    socket->port = 6510;
    Network_PostConnectEvent(3, id, 6510, 40000, "10.0.0.8", kNetworkEventConnect);
    Network_PostConnectResultEvent(id, false);
    const Bytes payload = BytesOf("data");
    socket->Deliver(int32_t(payload.size()), payload.data(), kMessageTypeText);
    // The three posts only queue their events; they run here, in the order they were posted.
    RunEvents();
    ASSERT_EQ(events.size(), 3u);
    const std::string slot = std::to_string(id);
    EXPECT_EQ(events[0],
              (TextMap{{"type", "1"},
                       {"id", "3"},
                       {"socket", slot},
                       {"port", "6510"},
                       {"other_port", "40000"},
                       {"ip", "10.0.0.8"}}));
    EXPECT_EQ(
        events[1],
        (TextMap{
            {"type", "4"}, {"socket", slot}, {"id", slot}, {"succeeded", "0"}, {"ip", "10.0.0.9"}, {"port", "6510"}}));
    // The buffer's id is not known beforehand, so it is taken out before the maps are compared.
    // The payload entry is not the engine's: the fixture's listener adds it from the buffer.
    TextMap data = events[2];
    const int32_t buffer = std::stoi(data.at("buffer"));
    data.erase("buffer");
    EXPECT_EQ(data,
              (TextMap{{"type", "3"},
                       {"id", slot},
                       {"size", "4"},
                       {"ip", "10.0.0.9"},
                       {"port", "6510"},
                       {"message_type", "2"},
                       {"payload", "data"}}));
    // The buffer is freed once its event has run, so a handler has to copy what it wants to keep.
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

// Twenty bytes make one full row and one of four. The second row's offset is 16 in hexadecimal,
// the zero byte shows as a dot, and the short row is not padded before its text.
TEST_F(EventsTest, DumpShowsRowsOfSixteen)
{
    uint8_t block[20];
    for (int i = 0; i < 20; ++i)
        block[i] = uint8_t('A' + i);
    block[1] = 0x00;
    Console_HexDump(block, 20);
    EXPECT_EQ(log.Text(),
              "00000000 ::  41 00 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50\t"
              " A . C D E F G H I J K L M N O P\n"
              "00000010 ::  51 52 53 54\t Q R S T\n");
}

TEST_F(EventsTest, NetworkDebugDumpsWhatIsReceived)
{
    g_CommandLine.networkDebug = true;
    vxSocket* socket = NewSocket(eSocketType_TCP);
    const Bytes payload = BytesOf("hey");
    socket->Deliver(3, payload.data(), kMessageTypeNone);
    // The flag is global, so it is cleared before the check; later tests would otherwise dump as
    // well.
    g_CommandLine.networkDebug = false;
    EXPECT_EQ(log.Text(), "RCV : 00000000 ::  68 65 79\t h e y\n");
}

}  // namespace
