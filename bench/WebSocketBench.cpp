// Echo of 1 KiB WebSocket messages over the loopback interface: our client
// against our raw WebSocket server (the server's client sending each message
// back once its data event is posted, as a game would), beside a
// libwebsockets client and server echoing the same in this binary. One
// iteration is one message there and back. Goal: at least half the rate of
// libwebsockets.
#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/Function/DataStructures/DataStructures_Register.h"
#include "Files/Function/Network/Network_Register.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Networking/Network_CreateServer.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Network_Update.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "host/net/Socket.h"

namespace {

// Payload of one message in both benchmarks. The libwebsockets loop also counts received bytes in
// steps of this size, so both ends have to send exactly this much.
constexpr size_t kMessageSize = 1024;

// Binding to port 0 lets the kernel pick an unused port, and getsockname reads back which one. The
// probe is closed before returning so that the server can bind the port itself. The result is in
// host byte order.
int FreePort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

void Prepare()
{
    // Google Benchmark may call a benchmark function several times while it settles the iteration
    // count, so the set-up sits in a static initialiser that runs once a process. The console is
    // static too, because the global pointers keep referring to it.
    static const bool ready = [] {
        MemoryManager_Init();
        static DummyConsole quiet;
        g_pDebugConsole = &quiet;
        g_pErrorConsole = &quiet;
        g_pOutputConsole = &quiet;
        CRC32_InitTable();
        DS_Init();
        Buffer_Init();
        Network_Init();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        host::SocketSetBindAddress(loopback);
        return true;
    }();
    (void)ready;
}

int32_t LiveBuffers()
{
    int32_t last = 0, capacity = 0;
    return Buffer_Count(&last, &capacity);
}

// Runs frames until a packet more has been delivered somewhere.
void UpdateUntilDelivered(int32_t before)
{
    // Any change of the count ends the wait, so nothing else may allocate or free a buffer
    // meanwhile.
    while (LiveBuffers() == before)
        Network_Update();
}

// The test thread plays both ends: it sends from the client, runs updates until that arrives,
// sends back from the accepted socket and waits again.
void BM_EchoOurs(benchmark::State& state)
{
    Prepare();
    const int port = FreePort();
    const int32_t server = Network_CreateServer(eSocketType_ws, port, 8, true);
    const int32_t id = Socket_AllocSlot();
    auto* client = new vxSocket(eSocketType_ws);
    // The client is entered in the slot table by hand, and its id must match the slot, since
    // FreeSocket releases it by that id at the end.
    g_SocketSlots[id].socket = client;
    client->id = id;
    client->AllocReceiveBuffer(kSocketReceiveBufferSize);
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    if (server < 0 || client->Connect(url.c_str(), 0, false) != 0) {
        state.SkipWithError("no connection");
        return;
    }
    // A successful Connect does not yet give us the server's end. Updates run until a slot holds a
    // connected socket marked as a server's client, and that socket sends the echoes.
    vxSocket* accepted = nullptr;
    while (!accepted) {
        Network_Update();
        for (const SocketSlot& slot : g_SocketSlots) {
            if (slot.inUse && slot.serverClient && slot.socket->state == kSocketStateConnected)
                accepted = slot.socket;
        }
    }
    const std::vector<uint8_t> message(kMessageSize, 0x5a);
    for (auto _ : state) {
        const int32_t before = LiveBuffers();
        client->SendWebSocket(message.data(), int32_t(kMessageSize), false, false);
        UpdateUntilDelivered(before);
        accepted->SendWebSocket(message.data(), int32_t(kMessageSize), false, false);
        // The first delivery has raised the count by one, so the second wait starts there: with 5
        // buffers before the iteration, the first wait ends at 6 and this one when 6 changes.
        UpdateUntilDelivered(before + 1);
        Async_FreeAll();
    }
    state.SetItemsProcessed(state.iterations());
    FreeSocket(id);
    FreeSocket(server);
    Async_FreeAll();
}
// The rate is taken from wall-clock time, because CPU time would leave out time spent blocked in
// the kernel.
BENCHMARK(BM_EchoOurs)->UseRealTime()->MinTime(1.0);

// libwebsockets: one context serves the echo and holds the client.
struct LwsEcho {
    lws* client = nullptr;
    bool established = false;
    bool failed = false;
    size_t received = 0;
    // lws_write puts the frame header in the LWS_PRE bytes before the payload pointer, so the
    // buffer needs that gap in front.
    std::vector<uint8_t> outgoing = std::vector<uint8_t>(LWS_PRE + kMessageSize, 0x5a);
};
LwsEcho g_Lws;

// The library allocates this for each connection as raw memory, from the size given in the
// protocol table.
struct LwsSession {
    std::vector<uint8_t> message;
};

// Serves both ends: the server's cases keep their data in the session, the client's in g_Lws. It
// runs inside lws_service, on the benchmark's own thread, so nothing is locked.
int LwsCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t length)
{
    auto* session = static_cast<LwsSession*>(user);
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED:
        // The memory is raw, so the vector must be constructed before the first receive and
        // destroyed by hand on close.
        new (session) LwsSession();
        break;
    case LWS_CALLBACK_CLOSED:
        session->~LwsSession();
        break;
    case LWS_CALLBACK_RECEIVE:
        // The first piece of a message reserves the header gap; later pieces are appended behind
        // it. A whole 1024-byte message leaves LWS_PRE + 1024 bytes here.
        if (session->message.empty())
            session->message.resize(LWS_PRE);
        session->message.insert(session->message.end(), static_cast<uint8_t*>(in), static_cast<uint8_t*>(in) + length);
        // The echo waits for the last piece, and is written only once the library reports the
        // socket writable.
        if (lws_is_final_fragment(wsi))
            lws_callback_on_writable(wsi);
        break;
    case LWS_CALLBACK_SERVER_WRITEABLE:
        lws_write(wsi, session->message.data() + LWS_PRE, session->message.size() - LWS_PRE, LWS_WRITE_BINARY);
        // Emptying the vector makes the next receive reserve the gap again, while its capacity is
        // kept.
        session->message.clear();
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        g_Lws.established = true;
        break;
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        g_Lws.failed = true;
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        // Bytes are counted, not calls, since one message may arrive in several pieces.
        g_Lws.received += length;
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        lws_write(wsi, g_Lws.outgoing.data() + LWS_PRE, kMessageSize, LWS_WRITE_BINARY);
        break;
    default:
        break;
    }
    return 0;
}

// The name must match the protocol the client asks for. The entry of nulls ends the list.
const lws_protocols kLwsProtocols[] = {
    {"echo", LwsCallback, sizeof(LwsSession), 4096, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void BM_EchoLibwebsockets(benchmark::State& state)
{
    lws_set_log_level(0, nullptr);
    const int port = FreePort();
    lws_context_creation_info info{};
    info.port = port;
    info.iface = "127.0.0.1";
    info.protocols = kLwsProtocols;
    lws_context* context = lws_create_context(&info);
    // An earlier run leaves its flags and byte total behind, so they are reset before connecting.
    g_Lws = LwsEcho{};
    lws_client_connect_info connect{};
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = port;
    connect.path = "/";
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "echo";
    g_Lws.client = lws_client_connect_via_info(&connect);
    while (context && g_Lws.client && !g_Lws.established && !g_Lws.failed)
        lws_service(context, 0);
    if (!g_Lws.established) {
        state.SkipWithError("no connection");
        lws_context_destroy(context);
        return;
    }
    for (auto _ : state) {
        // The total keeps growing over the run: after three echoes it is 3072, and the fourth is
        // complete at 4096. The request below only asks for the writable callback, which sends the
        // message from within lws_service.
        const size_t expected = g_Lws.received + kMessageSize;
        lws_callback_on_writable(g_Lws.client);
        while (g_Lws.received < expected)
            lws_service(context, 0);
    }
    state.SetItemsProcessed(state.iterations());
    lws_context_destroy(context);
}
BENCHMARK(BM_EchoLibwebsockets)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
