/*
 * Calls one named method on a room's sequence elements, with groups kept in the caller's
 * SequenceRoomListeners from one message to the next. Each call regroups if Stale says so, lets
 * Due pick the positions whose sequence has the method, and calls those in list order. If an
 * instance turns to another sequence meanwhile, the groups no longer hold and the remaining
 * elements are asked directly.
 */
#include "Files/Sequence/Sequence_RoomListeners.h"

#include <algorithm>
#include <unordered_map>

#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Events.h"

namespace {

// The counters are only tested for being different, never for order. New listeners hold a null
// room, so their first call groups.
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
        const CSequenceInstance* instance = Sequence_ElementInstance(room, room->sequenceElementIds.ids[i]);
        // An instance of a destroyed sequence hears nothing, whatever its slot holds now.
        if (!instance || !SequenceInstance_Sequence(instance))
            continue;
        // The size before the push is the index the new group will have; a known sequence keeps
        // its number. Elements playing 4, 9, 4 give sequences 4, 9 and positions {0, 2}, {1}.
        const auto [found, added] = groups.try_emplace(instance->sequenceIndex, listeners->sequences.size());
        if (added) {
            listeners->sequences.push_back(instance->sequenceIndex);
            listeners->positions.emplace_back();
        }
        listeners->positions[found->second].push_back(i);
    }
}

// The positions of the groups whose sequence holds the method, ascending.
std::vector<int32_t> Due(const SequenceRoomListeners& listeners, const char* member)
{
    std::vector<int32_t> due;
    for (size_t g = 0; g < listeners.sequences.size(); ++g) {
        CSequence* sequence = SequenceManager_GetSequence(listeners.sequences[g]);
        // Asked anew for each message, since none of the counters that Stale compares records a
        // change of a sequence's members.
        if (sequence && Sequence_MemberIsMethod(sequence, member))
            due.insert(due.end(), listeners.positions[g].begin(), listeners.positions[g].end());
    }
    // Groups follow one another, so {0, 2} and {1} arrive as 0, 2, 1 and must be put back in list
    // order. No position is in two groups, so none repeats.
    std::sort(due.begin(), due.end());
    return due;
}

}  // namespace

bool SequenceRoomListeners_Call(SequenceRoomListeners* listeners, CRoom* room, const char* member)
{
    if (!room)
        return false;
    if (Stale(*listeners, room))
        Group(listeners, room);
    const std::vector<int32_t> due = Due(*listeners, member);
    if (due.empty())
        return false;
    // Turns go by ids, not positions: a deletion moves the list's last id
    // into the deleted one's place, behind or ahead of the walk.
    const RoomIdList& list = room->sequenceElementIds;
    const std::vector<int32_t> ids(list.ids, list.ids + list.count);
    const uint32_t switches = g_SequenceManager.instanceSequenceChanges;
    bool called = false;
    size_t next = 0;
    for (const int32_t position : due) {
        if (g_SequenceManager.instanceSequenceChanges != switches)
            break;
        // The call stands left of the || so that it still runs once called is true.
        called = Sequence_CallElementMethod(room, ids[size_t(position)], member) || called;
        next = size_t(position) + 1;
    }
    // Tested again after the loop because the last due element may have made the change. With five
    // ids and positions 1 and 3 due, a change during 1 leaves next at 2, so 2, 3 and 4 are asked.
    if (g_SequenceManager.instanceSequenceChanges == switches)
        return called;
    for (size_t p = next; p < ids.size(); ++p)
        called = Sequence_CallElementMethod(room, ids[p], member) || called;
    return called;
}
