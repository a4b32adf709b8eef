// What the queued event keyframes do: each message goes to the game in a
// map of its own, then each moment calls its method.
#include <optional>
#include <string>
#include <vector>

#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/Sequence_RoomListeners.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"

namespace {

constexpr const char* kBroadcastMember = "event_broadcast_message";

// A missing message is the number 0. The sequences hear it first; then the
// instances live and made before the walk began. A handler may destroy the
// map and make another in its slot: only the event's own is destroyed.
// Without askSequences the sequences are known to have no method for it.
// True when game code ran: a sequence's method or an instance's handler.
bool BroadcastOne(SequenceRoomListeners* listeners, const char* eventType, int32_t elementId, const char* message,
                  bool askSequences)
{
    const int32_t map = DsMap_CreateFromPairs(3, "event_type", 0.0, eventType, "element_id", double(elementId),
                                              static_cast<const char*>(nullptr), "message", 0.0, message);
    const uint64_t serial = DsMap_Serial(map);
    g_EventData = map;
    bool ran = askSequences && SequenceRoomListeners_Call(listeners, Room_Current, kBroadcastMember);
    Event_ForEachEligible(Event_TakeStamp(), EVENT_OTHER, SEQUENCE_EVENT_BROADCAST_MESSAGE,
                          [&ran](CInstance* instance) {
                              ran = true;
                              PerformOwnEvent(instance, instance, EVENT_OTHER, SEQUENCE_EVENT_BROADCAST_MESSAGE);
                          });
    DsMap_DestroyIfSerial(map, serial);
    g_EventData = -1;
    return ran;
}

// The count is read again after each record; a keyframe without a key has
// no messages. A record's messages are copied before the first goes out:
// a handler may free the sequence that holds them. The sequences are asked
// again only after game code ran (until then no method can have been bound),
// and a message costs a look at each sequence the room plays, not at each
// element: a pass stays linear in the elements.
void Broadcast(const SequenceMessageQueue& queue, const char* eventType)
{
    SequenceRoomListeners listeners;
    bool askSequences = true;
    for (int32_t i = 0; i < queue.count; ++i) {
        const SequenceMessageQueue::Record record = queue.records[i];
        const CMessageEventKey* key = record.keyframe ? record.keyframe->GetFirstKeyData() : nullptr;
        if (!key)
            continue;
        std::vector<std::optional<std::string>> messages;
        for (int32_t m = 0; m < key->messageCount; ++m)
            messages.push_back(key->messages[m] ? std::optional<std::string>(key->messages[m]) : std::nullopt);
        for (const std::optional<std::string>& message : messages)
            askSequences = BroadcastOne(&listeners, eventType, record.payload, message ? message->c_str() : nullptr,
                                        askSequences);
    }
}

}  // namespace

void Sequence_BroadcastMessages()
{
    Broadcast(g_SequenceMessageQueue, "sequence event");
}

void Sequence_BroadcastSpriteMessages()
{
    Broadcast(g_SequenceSpriteQueue, "sprite event");
}

void Sequence_RunMomentEvents()
{
    for (int32_t i = 0; i < g_SequenceMomentQueue.count; ++i) {
        const SequenceMomentQueue::Record record = g_SequenceMomentQueue.records[i];
        CMomentEventKey* key = record.keyframe ? record.keyframe->GetFirstKeyData() : nullptr;
        if (key && record.payload)
            Sequence_CallMemberMethod(record.payload, key, "event");
    }
}
