/*
 * Queues bytes in fixed-size blocks until a connection takes them. Append goes through
 * Outgoing_Room and Outgoing_Commit, the same pair that serves writing in place; Flush gathers
 * blocks from the head into pieces, writes them and frees those emptied. Committing, consuming and
 * clearing change a queue's waiting count and the atomic process-wide total together, and
 * Outgoing_Admits tests that total. Writes and peer acknowledgements move lastTaken on, from which
 * Outgoing_Stalled measures.
 */
#include "Files/Networking/Socket/Outgoing.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

int64_t g_OutgoingBound = kOutgoingBound;
int64_t g_OutgoingTimeOut = kOutgoingTimeOut;
int64_t g_OutgoingGrace = kOutgoingGrace;

struct OutgoingBlock {
    OutgoingBlock* next;
    // The bytes from start to end wait; capacity ends the block.
    int64_t start;
    int64_t end;
    int64_t capacity;

    // The bytes follow the record in the same allocation, so one free releases both.
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

namespace {

// Every block takes this much, its record included: what a queue holds
// beyond what waits is the part of its head block already taken and the
// part of its tail block not yet filled.
constexpr int64_t kBlockSize = int64_t(64) << 10;

// The debugger's thread queues replies while the game's thread waits in a dialog.
std::atomic<int64_t> g_total{0};

OutgoingBlock* NewBlock()
{
    auto* block = static_cast<OutgoingBlock*>(LX_ALLOC(uint64_t(kBlockSize), false));
    *block = OutgoingBlock{nullptr, 0, 0, kBlockSize - int64_t(sizeof(OutgoingBlock))};
    return block;
}

// Drops count bytes from the head, freeing the blocks they empty.
void Consume(Outgoing* queue, int64_t count)
{
    queue->waiting -= count;
    g_total -= count;
    // With 100 and 50 bytes waiting in two blocks, a count of 120 frees the first and moves the
    // second's start by 20. The count must not exceed what waits.
    while (count > 0) {
        OutgoingBlock* head = queue->head;
        const int64_t used = std::min(count, head->end - head->start);
        head->start += used;
        count -= used;
        if (head->start < head->end)
            return;
        queue->head = head->next;
        // The last block goes even when it had room left, and a tail kept here would point the
        // next Outgoing_Room at freed memory.
        if (!queue->head)
            queue->tail = nullptr;
        MemoryManager_Free(head);
    }
}

}  // namespace

int64_t Outgoing_Total()
{
    return g_total;
}

bool Outgoing_Admits(int32_t socketId, int64_t length, int64_t room)
{
    // Read once, so that the test and the printed figure agree even if another thread changes the
    // total.
    const int64_t total = g_total;
    // Only what exceeds the room is added: 5000 bytes with room for 2000 count as 3000.
    if (total + std::max<int64_t>(0, length - room) <= g_OutgoingBound)
        return true;
    g_pDebugConsole->Output("Socket(%d): send of %lld bytes refused, %lld bytes already wait to go out\n", socketId,
                            static_cast<long long>(length), static_cast<long long>(total));
    return false;
}

uint8_t* Outgoing_Room(Outgoing* queue, int64_t* room)
{
    OutgoingBlock* tail = queue->tail;
    // A full tail gets a successor before the room is measured, so the room is never zero. The new
    // block is linked at once and stays in the chain even if nothing is committed.
    if (!tail || tail->end == tail->capacity) {
        OutgoingBlock* block = NewBlock();
        if (tail)
            tail->next = block;
        else
            queue->head = block;
        queue->tail = tail = block;
    }
    *room = tail->capacity - tail->end;
    return tail->Bytes() + tail->end;
}

void Outgoing_Commit(Outgoing* queue, int64_t count)
{
    if (count <= 0)
        return;
    // The clock starts when an empty queue gets bytes; otherwise the idle time before would count
    // and Outgoing_Stalled could be true at once.
    if (queue->waiting == 0)
        queue->lastTaken = Timing_Microseconds();
    // The count must fit the room that Outgoing_Room gave for this same tail.
    queue->tail->end += count;
    queue->waiting += count;
    queue->committed += count;
    g_total += count;
}

void Outgoing_Append(Outgoing* queue, const uint8_t* bytes, int64_t length)
{
    while (length > 0) {
        int64_t room = 0;
        uint8_t* at = Outgoing_Room(queue, &room);
        const int64_t count = std::min(room, length);
        std::memcpy(at, bytes, size_t(count));
        Outgoing_Commit(queue, count);
        bytes += count;
        length -= count;
    }
}

int64_t Outgoing_Flush(Outgoing* queue, OutgoingWrite write, void* connection)
{
    int64_t taken = 0;
    // Goes round again only after a write taken in full, for blocks beyond the piece limit.
    while (queue->waiting > 0) {
        host::SocketPiece pieces[host::kSocketPieceLimit];
        int count = 0;
        int64_t offered = 0;
        for (OutgoingBlock* block = queue->head; block && count < host::kSocketPieceLimit; block = block->next) {
            pieces[count++] = {block->Bytes() + block->start, size_t(block->end - block->start)};
            offered += block->end - block->start;
        }
        const int64_t written = write(connection, pieces, count);
        if (written < 0)
            return -1;
        if (written > 0) {
            Consume(queue, written);
            taken += written;
            queue->lastTaken = Timing_Microseconds();
        }
        // A write cut short is the connection full: a reader as fast as the
        // writes is not chased within one poll.
        if (written < offered)
            break;
    }
    return taken;
}

void Outgoing_BeginTaking(Outgoing* queue, const host::SocketPeerTaking& taking)
{
    queue->acknowledged = taking.acknowledged;
    queue->widestTake = std::max(queue->widestTake, taking.window);
}

void Outgoing_NoteTaking(Outgoing* queue, const host::SocketPeerTaking& taking, int64_t now)
{
    queue->widestTake = std::max(queue->widestTake, taking.window);
    // A count of -1 in either look shows no progress. Growth from 5000 to 8000 raises widestTake
    // to at least 3000 and restarts the stall clock.
    if (queue->acknowledged >= 0 && taking.acknowledged > queue->acknowledged) {
        queue->widestTake = std::max(queue->widestTake, taking.acknowledged - queue->acknowledged);
        queue->lastTaken = now;
    }
    queue->acknowledged = taking.acknowledged;
}

bool Outgoing_Stalled(const Outgoing& queue, int64_t now, int64_t timeOut)
{
    return queue.waiting > 0 && now - queue.lastTaken > timeOut;
}

void Outgoing_Splice(Outgoing* queue, Outgoing* from)
{
    if (!from->head)
        return;
    if (queue->waiting == 0)
        queue->lastTaken = Timing_Microseconds();
    if (queue->tail)
        queue->tail->next = from->head;
    else
        queue->head = from->head;
    queue->tail = from->tail;
    queue->waiting += from->waiting;
    // Only the bytes moved are added, not all that the other queue ever committed. The
    // process-wide total stays as it is, since they still wait.
    queue->committed += from->waiting;
    *from = Outgoing{};
}

void Outgoing_Clear(Outgoing* queue)
{
    // Must come before the reset below, which clears waiting and would leave the total too high
    // for good.
    g_total -= queue->waiting;
    for (OutgoingBlock* block = queue->head; block;) {
        OutgoingBlock* next = block->next;
        MemoryManager_Free(block);
        block = next;
    }
    *queue = Outgoing{};
}

int64_t Outgoing_HeldBytes(const Outgoing& queue)
{
    int64_t held = 0;
    // Blocks count whole, 65536 bytes each with the record, however little waits in them.
    for (const OutgoingBlock* block = queue.head; block; block = block->next)
        held += block->capacity + int64_t(sizeof(OutgoingBlock));
    return held;
}

int64_t Outgoing_WriteSocket(void* handle, const host::SocketPiece* pieces, int count)
{
    return host::SocketSendNow(*static_cast<host::SocketHandle*>(handle), pieces, count);
}
