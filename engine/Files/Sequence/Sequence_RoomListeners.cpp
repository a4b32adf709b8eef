#include "Files/Sequence/Sequence_RoomListeners.h"

#include <algorithm>
#include <unordered_map>

#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Events.h"

namespace {

bool Stale(const SequenceRoomListeners& listeners, const CRoom* room)
{
    return listeners.room != room || listeners.elementChanges != room->sequenceElementChanges ||
        listeners.sequenceChanges != g_SequenceManager.instanceSequenceChanges;
}

void Group(SequenceRoomListeners* listeners, const CRoom* room)
{
    listeners->room = room;
    listeners->elementChanges = room->sequenceElementChanges;
    listeners->sequenceChanges = g_SequenceManager.instanceSequenceChanges;
    listeners->sequences.clear();
    listeners->positions.clear();
    std::unordered_map<int32_t, size_t> groups;
    for (int32_t i = 0; i < room->sequenceElementIds.count; ++i) {
        const CSequenceInstance* instance = Sequence_ElementInstanceAt(room, i);
        if (!instance)
            continue;
        const auto [found, added] = groups.try_emplace(instance->sequenceIndex, listeners->sequences.size());
        if (added) {
            listeners->sequences.push_back(instance->sequenceIndex);
            listeners->positions.emplace_back();
        }
        listeners->positions[found->second].push_back(i);
    }
}

// The positions from first on of the groups whose sequence holds the method, ascending.
std::vector<int32_t> Due(const SequenceRoomListeners& listeners, const char* member, int32_t first)
{
    std::vector<int32_t> due;
    for (size_t g = 0; g < listeners.sequences.size(); ++g) {
        CSequence* sequence = SequenceManager_GetSequence(listeners.sequences[g]);
        if (!sequence || !Sequence_MemberIsMethod(sequence, member))
            continue;
        const std::vector<int32_t>& positions = listeners.positions[g];
        due.insert(due.end(), std::lower_bound(positions.begin(), positions.end(), first), positions.end());
    }
    std::sort(due.begin(), due.end());
    return due;
}

}  // namespace

bool SequenceRoomListeners_Call(SequenceRoomListeners* listeners, CRoom* room, const char* member)
{
    if (!room)
        return false;
    bool called = false;
    int32_t next = 0;
    for (;;) {
        if (Stale(*listeners, room))
            Group(listeners, room);
        const std::vector<int32_t> due = Due(*listeners, member, next);
        bool regroup = false;
        for (const int32_t position : due) {
            // The positions moved: the list is walked on from the one after the last call.
            if (Stale(*listeners, room)) {
                regroup = true;
                break;
            }
            next = position + 1;
            called = Sequence_CallElementMethod(room, position, member) || called;
        }
        if (!regroup)
            return called;
    }
}
