// The sequences' events: the event methods of a sequence that its playing
// instances raise, and the queues of message and moment keyframes that a
// step's heads cross.
#pragma once

#include <cstdint>

class CRoom;
class CSequence;
class CSequenceInstance;
class VXObjectBase;

// Event types and subtypes that reach a sequence's event methods.
constexpr int32_t SEQUENCE_EVENT_TYPE_CREATE = 0;
constexpr int32_t SEQUENCE_EVENT_TYPE_DESTROY = 1;
constexpr int32_t SEQUENCE_EVENT_TYPE_STEP = 3;
constexpr int32_t SEQUENCE_EVENT_TYPE_OTHER = 7;
constexpr int32_t SEQUENCE_EVENT_TYPE_CLEAN_UP = 12;
constexpr int32_t SEQUENCE_EVENT_STEP_NORMAL = 0;
constexpr int32_t SEQUENCE_EVENT_STEP_BEGIN = 1;
constexpr int32_t SEQUENCE_EVENT_STEP_END = 2;
constexpr int32_t SEQUENCE_EVENT_ASYNC_SYSTEM = 75;
constexpr int32_t SEQUENCE_EVENT_BROADCAST_MESSAGE = 76;

// Calls the event method of the instance's sequence with the instance as
// self and other: create (0), destroy (1), clean up (12), step (3: 0 step,
// 1 begin, 2 end). Nothing for other events, a missing sequence or a member
// that is no method.
void SequenceManager_CallInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype);
// Calls the step (3: 0, 1, 2), asynchronous system (7, 75) or broadcast
// message (7, 76) method for every playing instance of the room's sequence
// elements, in the order of the room's list; paused and finished ones are
// skipped. Each element listed when the event began has its turn once, if it
// still plays then; elements made meanwhile hear from the next event on.
void SequenceManager_CallRoomEvent(CRoom* room, int32_t type, int32_t subtype);
// The instance of the room's sequence element of that id, or null.
CSequenceInstance* Sequence_ElementInstance(const CRoom* room, int32_t elementId);
// What the room event does for the element of that id: its instance's
// method of that name, unless the instance is paused or finished. True when
// a method was called.
bool Sequence_CallElementMethod(const CRoom* room, int32_t elementId, const char* name);

// Whether the holder's member of that name holds a method.
bool Sequence_MemberIsMethod(VXObjectBase* holder, const char* name);
// Calls the holder's method member of that name, unbound, with the
// instance as self and other, its result dropped; nothing (false) when the
// member is no method.
bool Sequence_CallMemberMethod(CSequenceInstance* instance, VXObjectBase* holder, const char* name);

// Empties the message and moment queues of one update.
void Sequence_ClearEventQueues();
// Queue the message or moment keyframes crossed by the instance's last head
// move: messages with the element's id, moments with the instance.
void Sequence_CollectMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                   double framesPerSecond);
void Sequence_CollectMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                  double framesPerSecond);
// Each queued message in a map of its own in event_data: first to the
// sequences' "event_broadcast_message" methods, then to the other event 76
// of every live instance made before it.
void Sequence_BroadcastMessages();
// The same for the sprites' messages, queued from one step stage to the next.
void Sequence_BroadcastSpriteMessages();
// Empties the sprite queue (after its broadcast, and when the room ends) and
// lets go of the keyframes it held for the collector.
void Sequence_ClearSpriteMessages();
// Calls the queued moments' methods, in queue order.
void Sequence_RunMomentEvents();
