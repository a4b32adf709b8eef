// A listening socket and the clients it accepted: TCP servers framed with
// the connect handshake or raw, UDP servers, and WebSocket servers that
// upgrade each client before the handshake. Every member runs with
// SocketMutex held.
//
// Clients in their handshake or upgrade take no place until they finish it
// (the first to finish takes a free place, those after it are refused). All
// servers together hold a bounded number of them (UnfinishedPool): a
// connection accepted past the bound, or short of a socket-table slot or a
// descriptor, takes the room of one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Networking/Socket/ClientTable.h"

class vxSocket;
struct PollShare;
struct UnfinishedPool;

constexpr int32_t kServerMaxClients = 1014;
constexpr int32_t kServerReceiveBufferSize = 65536;
constexpr int32_t kServerDebuggerBufferSize = 131072;
// The most connections one pass of the servers accepts, all servers
// together, shared among those with connections queued (AcceptShare): a
// flood of connects cannot stall a frame.
constexpr int32_t kServerAcceptsPerPoll = 128;
// The most unfinished clients one poll of the servers gives up for
// newcomers, shared the same way: a close costs as much as an accept, and
// clients accepted together, whose windows end together, go over several
// polls. No more than a quarter of the bound either, however small the
// descriptor limit makes it: a client just accepted stays for a few polls,
// time for its answer to be read.
constexpr int32_t kServerGiveUpsPerPoll = 32;
// Microseconds between lines on clients refused, given up or not accepted:
// those between are counted in the next line.
constexpr int64_t kServerLogInterval = 1'000'000;

class vxServer {
public:
    explicit vxServer(bool raw);
    ~vxServer();
    vxServer(const vxServer&) = delete;
    vxServer& operator=(const vxServer&) = delete;

    // 0, -1 for a kind that cannot serve, or the failing bind or listen result.
    int32_t Init(int32_t type, int32_t port, int32_t maxClients, bool debugger);
    void SetId(int32_t id);
    void Poll();
    void PollStream();
    void PollDatagrams();
    // One packet of a client, by the client's state.
    void Receive(vxSocket* client, uint8_t* block, int32_t length, int32_t messageType);
    // The first packet of a WebSocket server's client: its upgrade request.
    void UpgradeWebSocket(vxSocket* client, uint8_t* block, int32_t length);
    // False when the client was not in the clients table.
    bool RemoveClient(vxSocket* client);
    // Its clients have a handshake or an upgrade to finish before they are the game's.
    bool StartsUnfinished() const;
    // A client gone: out of the table, its slot freed, the disconnect event
    // when it had connected. A connection still open is let go of
    // (Socket_Release): the peer gets what the sends reported before it closes.
    void Disconnect(vxSocket* client);

    vxSocket* listening = nullptr;
    ClientTable* clients = nullptr;
    ClientTable* work = nullptr;
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveSize = 0;
    int32_t debuggerBufferSize = kServerDebuggerBufferSize;
    int32_t id = -1;
    bool raw = false;
    int32_t type = 0;
    int32_t maxClients = kServerMaxClients;
    int32_t clientCount = 0;
    // Connections its listening socket held to be accepted when the pass of
    // the servers began, or at its own last poll: the pool of unfinished
    // clients reads it, where asking every server's socket at each server's
    // poll would cost the square of their number.
    int64_t queued = 0;

private:
    // A console line that a flood of peers could ask for thousands of times
    // a second: written at most once an interval, the rest counted.
    struct Throttled {
        int64_t written = INT64_MIN / 2;
        int32_t held = 0;
    };

    void DestroyListening();
    // Clients past their handshake.
    int32_t Connected() const;
    // Every place taken by a client past its handshake.
    bool Full() const;
    // Accepts the connections waiting, its part of the pass's accepts at
    // most (AcceptShare); while the servers hold their most unfinished
    // clients and none can give its room (UnfinishedPool_TakeFor), they wait
    // to be accepted.
    void AcceptWaiting();
    // Accepts at most so many of the connections waiting: how many it accepted.
    int32_t AcceptUpTo(int32_t accepts);
    // Gives up an unfinished client of any server (UnfinishedPool_TakeFor)
    // for a newcomer that needs its room, its socket-table slot or its
    // descriptor; false when there is none such.
    bool GiveUpOldest(UnfinishedPool* pool);
    // Accepts the next connection waiting, refused when the server is full;
    // the client kept goes into *accepted (none when it was refused). False
    // when no connection waited or the accept failed.
    bool AcceptClient(bool full, UnfinishedPool* pool, vxSocket** accepted);
    void Refuse(vxSocket* client);
    // A client that finished its handshake or upgrade once every place was
    // taken: refused as at its accept, the refusal in a binary message once
    // the connection speaks WebSocket.
    void RefuseFinished(vxSocket* client, bool inFrame);
    void GiveUp(vxSocket* client);
    // True when the line may be written now; else it is counted.
    static bool Admit(Throttled* line, int64_t now);
    // Writes the count of lines held back once the interval has passed since
    // the last line (or at once): "%d more " and what they were.
    void WriteHeld(Throttled* line, const char* what, int64_t now, bool atOnce);
    // Reads the clients that are readable or have a backlog, within one
    // share for them all: each takes an equal part of what the others left,
    // and those cut short then share what is left over. Each poll starts at
    // another client, so that the share's end falls on each in turn.
    void ReadClients(std::vector<vxSocket*>* readable);
    // Reads the client within the share; false when it is gone. A client
    // whose peer ended its stream goes once the game has seen the events it
    // handed over: the game answers them, and the peer reads the answers,
    // while its id is still its own.
    bool ReadClient(vxSocket* client, PollShare* share);
    // Sends what waits for each client, and disconnects the clients let go
    // (a debugger's only when its send failed) and those that have not
    // completed their handshake within the connect time-out.
    void TendClients();
    void Drop(vxSocket* client);
    void FreeClient(vxSocket* client);
    void FreeDropped();
    void AnswerHandshake(vxSocket* client, const uint8_t* block, int32_t length);

    // Clients refused while their own bytes were being read: freed once the read is over.
    std::vector<vxSocket*> m_dropped;
    Throttled m_refused;
    Throttled m_givenUp;
    // Accepts that failed (every descriptor taken): the connection stays
    // queued and is tried again at each poll.
    Throttled m_notAccepted;
    // Counts the polls that read clients: where the next one starts.
    uint32_t m_firstRead = 0;
};
