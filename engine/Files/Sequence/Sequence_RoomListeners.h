// The sequence elements of the room that a message's broadcast calls, found
// without a walk of every element for every message.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

// The room's sequence elements grouped by the sequence their instance plays,
// made again, at most once a message, when the room's element list or an
// instance's sequence changed. Each message asks each group's sequence once
// for its method.
struct SequenceRoomListeners {
    const CRoom* room = nullptr;
    uint32_t elementChanges = 0;
    uint32_t sequenceChanges = 0;
    // Each group's sequence index and its positions in the room's list, ascending.
    std::vector<int32_t> sequences;
    std::vector<std::vector<int32_t>> positions;
};

// What SequenceManager_CallRoomEvent does with the member for one message:
// every playing element whose sequence holds the method, in the order of
// the room's list when the message began, each once. A method may delete
// elements (passed over when their turn comes), make them (they hear from
// the next message on) or turn instances to other sequences: from then on
// the rest of the list is asked element by element. A sequence that gains
// the method during the message hears from the next message on (or sooner,
// once the rest is asked element by element). True when a method was called.
bool SequenceRoomListeners_Call(SequenceRoomListeners* listeners, CRoom* room, const char* member);
