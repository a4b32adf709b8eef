// The bytes a connection has not taken yet, oldest first, in a chain of
// blocks: a send appends at the tail, a flush hands the connection the
// blocks from the head and frees each one it took whole. Nothing that waits
// is ever moved again, and what a queue holds follows what waits in it. One
// bound covers the bytes waiting in every queue of the process.
#pragma once

#include <cstdint>

#include "host/net/Socket.h"

// The most bytes that may wait across all queues.
constexpr int64_t kOutgoingBound = int64_t(256) << 20;
// Microseconds a connection may take nothing while bytes wait for it.
constexpr int64_t kOutgoingTimeOut = 10'000'000;
// Microseconds the game's end gives every connection still owed bytes, in all.
constexpr int64_t kOutgoingGrace = 1'000'000;

// The bound, the time-out and the grace in force: the constants above,
// set otherwise by tests.
extern int64_t g_OutgoingBound;
extern int64_t g_OutgoingTimeOut;
extern int64_t g_OutgoingGrace;

struct OutgoingBlock;

struct Outgoing {
    OutgoingBlock* head = nullptr;
    OutgoingBlock* tail = nullptr;
    int64_t waiting = 0;
    // Bytes ever queued: with what waits, tells whether a given byte was taken.
    int64_t committed = 0;
    // When the connection last took bytes or the peer acknowledged more, or
    // when bytes came to wait in an empty queue (microsecond clock).
    int64_t lastTaken = 0;
    // The bytes the peer had acknowledged when last looked at (-1 when that
    // cannot be told), and the most it was seen to take at once: its receive
    // window, or what it acknowledged between two looks.
    int64_t acknowledged = -1;
    int64_t widestTake = 0;
};

// Bytes waiting in every queue.
int64_t Outgoing_Total();
// False, with a console line, when the bytes of a send of length that its
// connection would not take at once (it has room for room bytes now) would
// take the total past the bound: the socket's send is refused.
bool Outgoing_Admits(int32_t socketId, int64_t length, int64_t room);

// Copies the bytes to the tail.
void Outgoing_Append(Outgoing* queue, const uint8_t* bytes, int64_t length);
// Room at the tail for bytes written in place, at least one byte; *room
// says how much. Outgoing_Commit then adds what was written there.
uint8_t* Outgoing_Room(Outgoing* queue, int64_t* room);
void Outgoing_Commit(Outgoing* queue, int64_t count);

// Hands pieces to the connection: the bytes it took (0 when none now), or
// -1 when the write failed.
using OutgoingWrite = int64_t (*)(void* connection, const host::SocketPiece* pieces, int count);
// Writes what waits, oldest first, until the connection takes no more (a
// write takes less than it was offered): the bytes taken, or -1 when a
// write failed (what it took before stays taken).
int64_t Outgoing_Flush(Outgoing* queue, OutgoingWrite write, void* connection);
// What the peer takes, as the system sees it: an acknowledged count that
// grew is the peer taking bytes, whether or not its buffers let the
// connection take more of the queue. Begin sets the count from which a new
// wait is counted; Note adds what a later look saw, at now.
void Outgoing_BeginTaking(Outgoing* queue, const host::SocketPeerTaking& taking);
void Outgoing_NoteTaking(Outgoing* queue, const host::SocketPeerTaking& taking, int64_t now);
// True when bytes wait and the connection has taken none for the time-out
// (microseconds; g_OutgoingTimeOut but for a connection of its own rule).
bool Outgoing_Stalled(const Outgoing& queue, int64_t now, int64_t timeOut);
// Moves what waits in from to the end of queue, without copying it.
void Outgoing_Splice(Outgoing* queue, Outgoing* from);
// Drops what waits and frees the blocks.
void Outgoing_Clear(Outgoing* queue);
// Bytes the queue's blocks take, for the memory it holds.
int64_t Outgoing_HeldBytes(const Outgoing& queue);

// The write to an OS socket; the connection is its host::SocketHandle.
int64_t Outgoing_WriteSocket(void* handle, const host::SocketPiece* pieces, int count);
