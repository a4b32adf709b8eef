/*
 * Runs one listening server and the clients it accepted. A stream poll first ends the clients that
 * are done or too late, waits once on the sockets left, accepts newcomers within the bounds of
 * AcceptShare and UnfinishedPool, then shares its reading among the clients that have something to
 * read. Receive sends each block on by its client's state: a ws client starts awaiting its
 * upgrade, a client that is not raw must answer the greeting, and a raw one skips that answer. The
 * table clients holds who belongs to the server, while work is the copy one poll walks. Both kinds
 * of poll hold SocketMutex throughout, and Poll does nothing until Init has succeeded.
 */
#include "Files/Networking/Socket/vxServer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Networking/Network_Config.h"
#include "Files/Networking/Network_Events.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Network_Sockets.h"
#include "Files/Networking/Socket/AcceptShare.h"
#include "Files/Networking/Socket/UnfinishedPool.h"
#include "Files/Networking/Socket/vxSocket.h"
#include "Files/Networking/WebSocket/WebSocket_Frame.h"
#include "Files/Networking/WebSocket/WebSocket_Upgrade.h"
#include "Files/Networking/Winsock/Winsock.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "host/net/Socket.h"
#include "host/net/SocketPoll.h"

namespace {

// Endings of the lines WriteHeld writes, which follow a count, as in "Server(3): 12 more clients
// refused".
constexpr const char* kRefusedLine = "clients refused";
constexpr const char* kGivenUpLine = "clients given up before their handshake ended, their places wanted";
constexpr const char* kNotAcceptedLine = "accepts failed";

}  // namespace

vxServer::vxServer(bool isRaw) : raw(isRaw)
{
    receiveBuffer = static_cast<uint8_t*>(LX_ALLOC(kServerReceiveBufferSize, true));
    receiveSize = kServerReceiveBufferSize;
    Winsock_Startup();
}

vxServer::~vxServer()
{
    // The counts still held back are written whatever the interval, as no later poll of this
    // server will write them.
    const int64_t now = Timing_Microseconds();
    WriteHeld(&m_refused, kRefusedLine, now, true);
    WriteHeld(&m_givenUp, kGivenUpLine, now, true);
    WriteHeld(&m_notAccepted, kNotAcceptedLine, now, true);
    DestroyListening();
    delete clients;
    delete work;
    MemoryManager_Free(receiveBuffer);
}

// Leaves listening null, which Poll and SetId take to mean that the server is not open. Init calls
// it before it opens a socket and on each failure after that, so a failed Init leaves nothing to
// poll.
void vxServer::DestroyListening()
{
    delete listening;
    listening = nullptr;
}

// Gives 0 on success, -1 for a type it does not serve or a socket that cannot be opened, else the
// result of the failed Bind or Listen. The type is checked before the old listening socket goes,
// so a refused type leaves that socket in place.
int32_t vxServer::Init(int32_t serverType, int32_t port, int32_t maximum, bool debugger)
{
    maxClients = maximum;
    type = serverType;
    if (type >= 8 || type == eSocketType_Bluetooth)
        return -1;
    DestroyListening();
    listening = new vxSocket(type);
    listening->debugger = debugger;
    listening->OpenServerSocket();
    if (listening->handle == host::kInvalidSocket) {
        g_pDebugConsole->Output("Error: Can't open main server socket\n");
        DestroyListening();
        return -1;
    }
    const int32_t bound = listening->Bind(host::SocketBindAddress(uint16_t(port)));
    if (bound != 0) {
        g_pDebugConsole->Output("cannot bind port ");
        DestroyListening();
        return bound;
    }
    if (Socket_IsStreamKind(type)) {
        // The connections it accepts take the option from it, so that while
        // they close (in TIME_WAIT) a server made again on the port binds
        // through the retry; no second listener can take the port.
        host::SocketSetOption(listening->handle, host::SocketOption::ReuseAddress, 1);
        const int32_t listened = listening->Listen(host::kSocketBacklogLongest);
        if (listened != 0) {
            g_pDebugConsole->Output("cannot listen on selected port");
            DestroyListening();
            return listened;
        }
    } else {
        // A datagram server accepts nobody: its one socket receives for all peers, so it carries
        // the buffer itself, where a stream server's debugger clients each get one in
        // AcceptClient.
        listening->debuggerBuffer = new Buffer_Standard(debuggerBufferSize, 1, 1);
    }
    listening->port = port;
    clients = new ClientTable;
    // The listening socket sits in the same table as its clients, so that one wait covers them
    // all. That is why walks of the table that mean clients leave it out.
    ClientTable_Add(clients, listening);
    work = new ClientTable;
    return 0;
}

void vxServer::SetId(int32_t serverId)
{
    id = serverId;
    if (listening)
        listening->id = serverId;
}

void vxServer::Poll()
{
    if (!listening)
        return;
    if (Socket_IsStreamKind(type))
        PollStream();
    else
        PollDatagrams();
}

namespace {

// The handles of the work table that can be read now, sorted; none when the wait failed.
std::vector<host::SocketHandle> ReadyHandles(const ClientTable& work)
{
    bool ready[kClientTableCapacity];
    const int result = host::SocketPollReadableSet(work.handles, work.handleCount, ready);
    if (result < 0)
        Winsock_LogLastError();
    std::vector<host::SocketHandle> handles;
    // A failed wait leaves ready unfilled, so it is read only when result is above 0.
    for (int i = 0; result > 0 && i < work.handleCount; ++i) {
        if (ready[i])
            handles.push_back(work.handles[i]);
    }
    // Sorted because the polls look their sockets up by binary search.
    std::sort(handles.begin(), handles.end());
    return handles;
}

}  // namespace

// The order matters: clients ended by TendClients must be gone before the copy is made, or the
// copy would keep pointers to freed sockets. A client accepted in this poll is not in the copy, so
// its first read comes with a later poll.
void vxServer::PollStream()
{
    SocketMutexGuard lock;
    TendClients();
    *work = *clients;
    const std::vector<host::SocketHandle> ready = ReadyHandles(*work);
    // With no connection to accept, an old count would keep the server a contender for the
    // unfinished pool. AcceptUpTo reads the queue anew.
    queued = 0;
    if (std::binary_search(ready.begin(), ready.end(), listening->handle))
        AcceptWaiting();
    // The clients given up for newcomers have left the work table.
    std::vector<vxSocket*> readable;
    // A client with a backlog is read even when its descriptor is not ready, since the wait tells
    // nothing of what the socket object itself still holds.
    for (vxSocket* socket : work->sockets) {
        if (socket && socket != listening &&
            (std::binary_search(ready.begin(), ready.end(), socket->handle) || socket->HasBacklog()))
            readable.push_back(socket);
    }
    ReadClients(&readable);
}

namespace {

// An equal part of what is left for each of count readers.
PollShare Portion(const PollShare& left, int32_t count)
{
    // Rounded down, but at least 1 while something is left: 10 for 4 readers gives 2 each, 3 for 5
    // gives 1, and 0 stays 0.
    auto part = [count](int32_t value) { return value > 0 ? std::max(value / count, 1) : 0; };
    PollShare portion;
    portion.packets = part(left.packets);
    portion.frames = part(left.frames);
    portion.bytes = part(left.bytes);
    return portion;
}

}  // namespace

// Shares one poll's reading in two passes. The first offers each client an equal part of what is
// left, so what one does not use goes to those after it: of 100 packets for 4 clients the first is
// offered 25, and if it uses 5, the next is offered 95 / 3 = 31. The second pass offers the
// remainder to the clients that used up their part.
void vxServer::ReadClients(std::vector<vxSocket*>* readable)
{
    if (readable->empty())
        return;
    // Each poll that reads starts one client further on, so that the same ones are not first every
    // time: with clients A, B, C and m_firstRead at 4, the order is B, C, A.
    std::rotate(readable->begin(), readable->begin() + long(m_firstRead % readable->size()), readable->end());
    ++m_firstRead;
    PollShare left;
    std::vector<vxSocket*> cut;
    for (int pass = 0; pass < 2 && !readable->empty(); ++pass) {
        cut.clear();
        for (size_t i = 0; i < readable->size() && !left.Spent(); ++i) {
            vxSocket* client = (*readable)[i];
            const PollShare given = Portion(left, int32_t(readable->size() - i));
            PollShare part = given;
            const bool open = ReadClient(client, &part);
            // ReadClient leaves in part what was not used, so the difference is what this client
            // took.
            left.packets -= given.packets - part.packets;
            left.frames -= given.frames - part.frames;
            left.bytes -= given.bytes - part.bytes;
            // A client that is no longer open has been freed, so its pointer must not reach the
            // second pass.
            if (open && part.Spent())
                cut.push_back(client);
        }
        readable->swap(cut);
    }
}

int32_t vxServer::Connected() const
{
    int32_t connected = 0;
    for (vxSocket* client : clients->sockets)
        connected += client && client != listening && client->state == kSocketStateConnected ? 1 : 0;
    return connected;
}

// Unfinished clients do not count, so more may start than there are places. With maxClients 2 and
// one connected, three may be in their handshakes, and whoever finishes first gets the place. The
// ends of the handshake and of the upgrade therefore ask again.
bool vxServer::Full() const
{
    return Connected() >= maxClients;
}

void vxServer::AcceptWaiting()
{
    const int32_t accepts = AcceptShare_Take(this);
    // The accepts not used go back: of 8 taken with 3 used, 5 are left to AcceptShare.
    AcceptShare_Leave(accepts - AcceptUpTo(accepts));
}

// Gives how many connections it took off the queue, those refused or lost at once included, since
// they cost an accept as well.
int32_t vxServer::AcceptUpTo(int32_t accepts)
{
    if (accepts <= 0)
        return 0;
    // No room is made for a newcomer that is not there.
    int64_t waiting = host::SocketAcceptQueue(listening->handle);
    // Set before the pool is gathered, which reads it. A negative count stands as none queued here
    // but does not stop the loop below: waiting then counts down away from 0, and accepting goes
    // on until the accepts run out or one fails.
    queued = std::max<int64_t>(waiting, 0);
    UnfinishedPool pool = UnfinishedPool_Gather(this);
    int32_t connected = Connected();
    // With pool.most at 40 and two contenders, a quarter is 10 and this server's part 5, or less
    // if kServerGiveUpsPerPoll is below 10. The part is at least 1.
    int32_t giveUps = UnfinishedPool_Share(pool, std::min(kServerGiveUpsPerPoll, pool.most / 4));
    int32_t accepted = 0;
    for (; accepted < accepts && waiting != 0; ++accepted, --waiting) {
        const bool full = connected >= maxClients;
        // A full server's newcomers are refused and never join the pool, so nobody is given up for
        // them. The test for a count above 0 lets a newcomer in when most is 0 and the pool is
        // empty, where there would be nobody to give up.
        if (!full && StartsUnfinished() && pool.count > 0 && pool.count >= pool.most) {
            // Leaving the loop here keeps the connection in the system's queue, for a later poll
            // to accept once a window has run out.
            if (giveUps == 0 || !GiveUpOldest(&pool))
                break;
            --giveUps;
        }
        vxSocket* client = nullptr;
        if (!AcceptClient(full, &pool, &client))
            break;
        // Both tallies follow each accept, so that the next turn tests true figures without
        // walking the table again. A newcomer has the latest connectStart, so adding it at the end
        // keeps the pool oldest first.
        if (client && client->state == kSocketStateConnected)
            ++connected;
        else if (client && Client_Unfinished(client))
            UnfinishedPool_Add(&pool, client);
    }
    return accepted;
}

// Makes room for a newcomer under the bound, in the socket table or among the descriptors. The
// client leaves the pool before it is freed, so it cannot be picked twice. False means that nobody
// may be given up yet.
bool vxServer::GiveUpOldest(UnfinishedPool* pool)
{
    vxSocket* oldest = UnfinishedPool_TakeFor(pool, this, Timing_Microseconds());
    if (!oldest)
        return false;
    // A client of another server is given up by its own.
    oldest->server->GiveUp(oldest);
    return true;
}

// Posts no event, because the game was never told of an unfinished client. The client must leave
// both tables before it is freed: PollStream walks work after accepting and would otherwise read a
// freed socket.
void vxServer::GiveUp(vxSocket* client)
{
    const int64_t now = Timing_Microseconds();
    if (Admit(&m_givenUp, now))
        g_pDebugConsole->Output("Client(%d) given up: its handshake unfinished after %lld ms, its place wanted: %s\n",
                                client->id, static_cast<long long>((now - client->connectStart) / 1000), client->ip);
    RemoveClient(client);
    // Gone before the poll reaches it.
    ClientTable_Remove(work, client);
    client->state = kSocketStateClosed;
    client->Close();
    FreeClient(client);
}

// Lets through one line of its kind per kServerLogInterval and counts the others, so that a flood
// of peers cannot flood the console.
bool vxServer::Admit(Throttled* line, int64_t now)
{
    if (now - line->written < kServerLogInterval) {
        ++line->held;
        return false;
    }
    line->written = now;
    return true;
}

// Writes how many lines Admit held back, and starts a new interval by doing so. Of five refusals
// in quick succession after a quiet spell, the first is written in full and the other four later
// become "4 more".
void vxServer::WriteHeld(Throttled* line, const char* what, int64_t now, bool atOnce)
{
    if (line->held == 0 || (!atOnce && now - line->written < kServerLogInterval))
        return;
    g_pDebugConsole->Output("Server(%d): %d more %s\n", id, line->held, what);
    line->held = 0;
    line->written = now;
}

// False means that no connection could be taken, which ends the caller's loop. True means that one
// left the queue, but accepted stays null if it was refused or its greeting could not be sent.
bool vxServer::AcceptClient(bool full, UnfinishedPool* pool, vxSocket** accepted)
{
    host::SocketHandle handle = listening->Accept();
    // Every descriptor taken: an unfinished client gives its own.
    if (handle == host::kInvalidSocket && !full && host::SocketLastError() == host::kSocketErrorTooManyFiles &&
        GiveUpOldest(pool))
        handle = listening->Accept();
    if (handle == host::kInvalidSocket) {
        // An empty queue is no failure: the server accepts until it finds one.
        if (host::SocketLastError() != host::kSocketErrorWouldBlock && Admit(&m_notAccepted, Timing_Microseconds()))
            Winsock_LogLastError();
        return false;
    }
    auto* client = new vxSocket(handle, type, true);
    client->server = this;
    client->framed = !raw;
    // The pool's window and the time-out in TendClients are both measured from here, so it is set
    // before the client can be found in any table.
    client->connectStart = Timing_Microseconds();
    if (full) {
        Refuse(client);
        return true;
    }
    // A debugger's client keeps -1 as its id and has no table slot, which is why FreeClient
    // deletes it directly.
    int32_t slot = -1;
    if (listening->debugger) {
        client->debugger = true;
    } else {
        // With the table full, one unfinished client may be given up for its slot, and the
        // allocation is tried once more before the newcomer is refused.
        slot = Socket_AllocSlot();
        if (slot < 0 && GiveUpOldest(pool))
            slot = Socket_AllocSlot();
        if (slot < 0) {
            Refuse(client);
            return true;
        }
        // UnfinishedPool_Gather finds the client through these two fields.
        g_SocketSlots[slot].serverClient = true;
        g_SocketSlots[slot].socket = client;
    }
    ++clientCount;
    ClientTable_Add(clients, client);
    client->GetPeerName();
    g_pDebugConsole->Output("Client(%d) Connected: %s\n", slot, client->ip);
    client->port = listening->port;
    client->id = slot;
    // A ws client cannot be greeted yet: its greeting is a frame, which may follow only the answer
    // to its upgrade.
    if (!raw && type != eSocketType_ws) {
        client->state = kSocketStateAwaitingAnswer;
        if (client->SendOwn(reinterpret_cast<const uint8_t*>(kHandshakeGreeting), kHandshakeGreetingSize) < 0) {
            g_pDebugConsole->Output("send error");
            // Gone before its greeting: its place and slot are given back.
            RemoveClient(client);
            // Freed at once rather than through Drop, as no read of this client is under way.
            FreeClient(client);
            return true;
        }
    }
    if (client->debugger)
        client->debuggerBuffer = new Buffer_Standard(debuggerBufferSize, 1, 1);
    if (type == eSocketType_ws) {
        client->state = kSocketStateAwaitingUpgrade;
    } else if (raw) {
        client->state = kSocketStateConnected;
        Network_PostConnectEvent(id, client->id, client->port, client->otherPort, client->ip, kNetworkEventConnect);
    }
    *accepted = client;
    return true;
}

// For a connection that is in no table and has no slot, so it is closed and deleted directly. Both
// console lines hang on the one Admit, so a refusal held back does not report its send error
// either.
void vxServer::Refuse(vxSocket* client)
{
    client->GetPeerName();
    const bool logged = Admit(&m_refused, Timing_Microseconds());
    if (logged)
        g_pDebugConsole->Output("Client Refused: %s\n", client->ip);
    if (client->Write(kHandshakeRefusal, kHandshakeRefusalSize) != kHandshakeRefusalSize && logged)
        g_pDebugConsole->Output("send error");
    client->Close();
    delete client;
}

// For a client that is already in the table but finds every place taken when it finishes. A ws
// client past its upgrade must get the refusal as a frame; before that, or on a plain stream, it
// gets the bare bytes.
void vxServer::RefuseFinished(vxSocket* client, bool inFrame)
{
    const bool logged = Admit(&m_refused, Timing_Microseconds());
    if (logged)
        g_pDebugConsole->Output("Client Refused: %s\n", client->ip);
    const auto* refusal = reinterpret_cast<const uint8_t*>(kHandshakeRefusal);
    const int32_t sent = inFrame ? client->SendOwnFrame(kWebSocketOpBinary, refusal, kHandshakeRefusalSize)
                                 : client->SendOwn(refusal, kHandshakeRefusalSize);
    if (sent < 0 && logged)
        g_pDebugConsole->Output("send error");
    Drop(client);
}

// False means that the client has been freed and the caller must not touch it again.
bool vxServer::ReadClient(vxSocket* client, PollShare* share)
{
    const bool took = client->ReadStream(this, share);
    // ReadStream may end in a Drop, which leaves the client allocated until the read has returned;
    // it is freed here, before anything else is asked of it.
    if (std::find(m_dropped.begin(), m_dropped.end(), client) != m_dropped.end()) {
        FreeDropped();
        return false;
    }
    // Gone at the first poll that finds its end with nothing more to hand
    // over and nothing handed over that the game has still to see. A Close,
    // or a frame that broke the protocol, ends it at once: nothing may
    // follow the Close answered, and its id is not taken again before the
    // game has seen its events all the same.
    if (!took && client->Ended() && (client->EndedByProtocol() || !Socket_EventsWaiting(client->id))) {
        Disconnect(client);
        return false;
    }
    return true;
}

void vxServer::TendClients()
{
    const int64_t now = Timing_Microseconds();
    WriteHeld(&m_refused, kRefusedLine, now, false);
    WriteHeld(&m_givenUp, kGivenUpLine, now, false);
    WriteHeld(&m_notAccepted, kNotAcceptedLine, now, false);
    // Milliseconds to microseconds, widened first: 3,000,000 ms would overflow 32 bits once
    // multiplied.
    const int64_t limit = int64_t(g_network_connect_timeout) * 1000;
    for (vxSocket* client : clients->sockets) {
        if (!client || client == listening)
            continue;
        // Outgoing bytes are tended before letGo is tested, so that a client let go while they are
        // written is ended in this same pass.
        if (!client->debugger)
            client->TendOutgoing(now);
        else if (client->FlushOutgoing() < 0)
            client->LetGo("send failed, error", host::SocketLastError());
        client->GiveBackIdle(now);
        const bool waiting = Client_Unfinished(client);
        // Dropped, not waited on for ever: a silent client would hold its place and socket slot for good.
        if (client->letGo) {
            client->Abort();
            Disconnect(client);
        } else if (waiting && now - client->connectStart > limit) {
            client->Close();
            Disconnect(client);
        }
    }
}

void vxServer::Disconnect(vxSocket* client)
{
    g_pDebugConsole->Output("Client(%d) Disconnected: %s\n", client->id, client->ip);
    // Everything the event needs is copied first, since the client is freed before the event is
    // posted.
    const int32_t state = client->state;
    const int32_t clientId = client->id;
    const int32_t port = client->port;
    const int32_t otherPort = client->otherPort;
    const std::string ip = client->ip;
    const bool debugger = client->debugger;
    // Only a connection past its handshake is the IDE's link (one the link
    // let go is closed already): a stray one that goes before it finished
    // leaves the link as it is.
    if (debugger && !Client_Unfinished(client)) {
        Debug_ClearBreakpoints();
        Debug_SetPaused(false);
        Debug_SetConnected(false);
    }
    RemoveClient(client);
    client->state = kSocketStateClosed;
    FreeClient(client);
    // A client that never became connected was never announced, so its end is not either. The
    // debugger's end is told through Debug_SetConnected instead.
    if (state == kSocketStateConnected && !debugger)
        Network_PostConnectEvent(id, clientId, port, otherPort, ip.c_str(), kNetworkEventDisconnect);
}

// Takes the client out of the server but does not free it, since its own ReadStream may still be
// on the stack. ReadClient frees it once that returns.
void vxServer::Drop(vxSocket* client)
{
    RemoveClient(client);
    client->state = kSocketStateClosed;
    m_dropped.push_back(client);
}

void vxServer::FreeClient(vxSocket* client)
{
    if (client->debugger)
        delete client;
    else
        FreeSocketByPointer(client);
}

void vxServer::FreeDropped()
{
    for (vxSocket* client : m_dropped)
        FreeClient(client);
    m_dropped.clear();
}

void vxServer::PollDatagrams()
{
    SocketMutexGuard lock;
    *work = *clients;
    const std::vector<host::SocketHandle> ready = ReadyHandles(*work);
    for (vxSocket* socket : work->sockets) {
        if (!socket || !std::binary_search(ready.begin(), ready.end(), socket->handle))
            continue;
        // Bounded, so that one busy socket cannot hold the poll, and SocketMutex with it, for as
        // long as datagrams keep coming.
        for (int32_t taken = 0; taken < kPacketsPerPoll; ++taken) {
            const int32_t got = socket->TakeDatagram(&receiveBuffer, &receiveSize);
            if (got < 0)
                break;
            socket->otherPort = socket->port;
            // An empty datagram uses up one of the takes but is not handed on.
            if (got > 0)
                Receive(socket, receiveBuffer, got, kMessageTypeNone);
        }
    }
}

void vxServer::Receive(vxSocket* client, uint8_t* block, int32_t length, int32_t messageType)
{
    if (client->state == kSocketStateAwaitingUpgrade) {
        UpgradeWebSocket(client, block, length);
        return;
    }
    if (client->state == kSocketStateAwaitingAnswer) {
        AnswerHandshake(client, block, length);
        return;
    }
    // A datagram server's socket goes through no handshake, so its state is not asked; on a
    // stream, blocks in any other state are dropped.
    if (client->state != kSocketStateConnected && !Socket_IsDatagramKind(type))
        return;
    // The length is tested first, so that both words read lie inside the block. A debugger's block
    // without this header is delivered like any other.
    if (client->debugger && length >= 12 && ReadWord(block) == kDebuggerMagic &&
        ReadWord(block + 4) == kDebuggerHeaderSize) {
        client->debuggerBuffer->Seek(0, 0);
        ProcessDebugPacket(client, client->debuggerBuffer, block, length);
        return;
    }
    client->Deliver(length, block, messageType);
}

void vxServer::AnswerHandshake(vxSocket* client, const uint8_t* block, int32_t length)
{
    // The first 12 bytes decide: two fixed words, then the answer's size. Anything after them is
    // not looked at.
    if (length < 12 || ReadWord(block) != kHandshakeWordA || ReadWord(block + 4) != kHandshakeWordB ||
        ReadWord(block + 8) != uint32_t(kHandshakeAnswerSize)) {
        g_pDebugConsole->Output("ERROR: login failed\n");
        Drop(client);
        return;
    }
    // Asked again because other clients may have taken the last places while this handshake was
    // under way.
    if (Full()) {
        RefuseFinished(client, type == eSocketType_ws);
        return;
    }
    uint8_t confirmation[kHandshakeConfirmationSize];
    WriteWord(confirmation, kHandshakeWordC);
    WriteWord(confirmation + 4, kHandshakeWordD);
    WriteWord(confirmation + 8, uint32_t(kHandshakeConfirmationSize));
    const int32_t sent = type == eSocketType_ws
        ? client->SendOwnFrame(kWebSocketOpBinary, confirmation, kHandshakeConfirmationSize)
        : client->SendOwn(confirmation, kHandshakeConfirmationSize);
    if (sent < 0) {
        g_pDebugConsole->Output("send error");
        Drop(client);
        return;
    }
    if (client->debugger) {
        DebuggerDestroyIPSocket();
        Debug_SetConnected(true);
    } else {
        Network_PostConnectEvent(id, client->id, client->port, client->otherPort, client->ip, kNetworkEventConnect);
    }
    // From here on the client counts in Connected and no longer as unfinished, so neither the pool
    // nor the handshake time-out can end it.
    client->state = kSocketStateConnected;
}

void vxServer::UpgradeWebSocket(vxSocket* client, uint8_t* block, int32_t length)
{
    std::string key;
    const char* request = reinterpret_cast<const char*>(block);
    const char* reason = WebSocketUpgrade_Check(request, size_t(length), &key);
    // A request that passes the check but whose head does not end within the block is refused too,
    // rather than waited on.
    if (!reason && WebSocketUpgrade_HeadLength(request, size_t(length)) == 0)
        reason = "request header too long";
    if (reason) {
        g_pDebugConsole->Output("Socket(%d): WS handshake failed (%s).\n", client->id, reason);
        if (length < 4 || memcmp(block, "GET", 3) != 0) {
            g_pDebugConsole->Output("Request data:");
            for (int32_t i = 0; i < length; ++i) {
                // Signed, so that bytes from 128 up turn negative and are written in hex like
                // control characters: 65 gives " A", 10 gives " 0a" and 200 gives " c8".
                const auto c = static_cast<signed char>(block[i]);
                g_pDebugConsole->Output(c > 31 ? " %c" : " %02x", c > 31 ? c : block[i]);
            }
            g_pDebugConsole->Output("\n");
        }
        Drop(client);
        return;
    }
    // A full server refuses before it switches protocols, as at an accept.
    if (Full()) {
        RefuseFinished(client, false);
        return;
    }
    // The answer must go out before the greeting, as the peer reads frames only after the switch
    // of protocols.
    const std::string answer = WebSocketUpgrade_Answer(key);
    if (client->SendOwn(reinterpret_cast<const uint8_t*>(answer.data()), int32_t(answer.size())) < 0 ||
        (!raw &&
         client->SendOwnFrame(kWebSocketOpBinary, reinterpret_cast<const uint8_t*>(kHandshakeGreeting),
                              kHandshakeGreetingSize) < 0)) {
        g_pDebugConsole->Output("send error");
        Drop(client);
        return;
    }
    g_pDebugConsole->Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->id);
    if (raw) {
        client->state = kSocketStateConnected;
        Network_PostConnectEvent(id, client->id, client->port, client->otherPort, client->ip, kNetworkEventConnect);
        return;
    }
    // connectStart is left as it was, so the upgrade and the answer together get one time-out, not
    // one each.
    client->state = kSocketStateAwaitingAnswer;
}

// A raw ws client still has its upgrade to finish; a raw client of another type is connected as
// soon as it is accepted. The pool also asks this, to tell whether queued connections will need
// room in it.
bool vxServer::StartsUnfinished() const
{
    return !raw || type == eSocketType_ws;
}

// The count drops only when the client was really in the table, so a second removal changes
// nothing. The table itself is missing until an Init has succeeded.
bool vxServer::RemoveClient(vxSocket* client)
{
    if (!clients || !ClientTable_Remove(clients, client))
        return false;
    --clientCount;
    return true;
}
