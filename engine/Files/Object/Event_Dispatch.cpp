/*
 * Finds an object's event and runs its code. The public functions filter a request and end in
 * EventDispatch_Dispatch, which looks the event up, opens a DispatchScope, publishes the context
 * and calls Event_ExecuteCode. Event code may dispatch further events, so scopes nest and each one
 * gives the context back to the event around it. Event_Inherited depends on that context to know
 * which event is running and whose code it is.
 */
#include "Files/Object/Event_Dispatch.h"

#include "Files/Code/Code.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/Exception.h"
#include "Files/Code/VM/VM.h"
#include "Files/Object/Event_Context.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/ErrorPrint.h"

int32_t Event_NestingDepth = 0;
bool Event_ArgumentRelative = false;

namespace {

// Create, destroy, alarm, other and pre-create: the types that still run
// for persistent instances while a room change is pending.
constexpr uint32_t kTypesDuringRoomChange = 0x4087;

// Saves the context and the depth for one dispatch and restores both when
// it ends, also when a script exception passes through.
class DispatchScope {
public:
    DispatchScope() : m_type(Run_CurrentEventType), m_subtype(Run_CurrentEventSubtype), m_object(Run_CurrentResourceId)
    {
        ++Event_NestingDepth;
    }
    ~DispatchScope()
    {
        Run_CurrentEventType = m_type;
        Run_CurrentEventSubtype = m_subtype;
        Run_CurrentResourceId = m_object;
        --Event_NestingDepth;
    }
    // A copy would restore the context and lower the depth a second time.
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    int32_t m_type;
    int32_t m_subtype;
    int32_t m_object;
};

// Reads Room_Current without a test, so the caller must have checked it, as PerformEvent does. In
// a persistent room the listed types run for instances that are not persistent too.
bool RunsWhileRoomChangePending(const VXObjectBase* self, int32_t type)
{
    if (g_PendingRoom == PENDING_ROOM_NONE)
        return true;
    // The range test comes first because a shift by a negative count or by 32 and more is
    // undefined. In 0x4087 bits 0, 1, 2, 7 and 14 are set, so an alarm (2) may run and a step (3)
    // may not.
    if (type < 0 || type >= EVENT_TYPES || !((kTypesDuringRoomChange >> type) & 1))
        return false;
    const CInstance* instance = Instance_FromObject(self);
    const bool persistentInstance = instance && (instance->instanceFlags & INSTANCE_FLAG_PERSISTENT);
    return persistentInstance || Room_Current->persistent;
}

void EventDispatch_Dispatch(VXObjectBase* self, VXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    const CObject* object = Object_Find(objectIndex);
    if (!object)
        return;
    const CEvent* event = object->FindEvent(type, subtype);
    // A missing object or event is normal and ends quietly, before the scope opens.
    if (!event)
        return;
    {
        DispatchScope scope;
        // The scope has already counted this dispatch, so 32 may nest and the 33rd is refused. The
        // return still runs the destructor, which takes the count back.
        if (Event_NestingDepth > EVENT_MAX_NESTING) {
            Error_Print("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
            return;
        }
        Run_CurrentEventType = type;
        Run_CurrentEventSubtype = subtype;
        // The owner can differ from objectIndex when the event is inherited. If C inherits the
        // event from B, whose parent is A, the owner is B and Event_Inherited goes on to A; with C
        // here it would run B's code again.
        Run_CurrentResourceId = event->owner;
        Event_ExecuteCode(event, self, other);
    }
    // Comes after the scope has closed, when the outer context and depth are back in place.
    GC_SafePoint();
}

}  // namespace

void Event_ExecuteCode(const CEvent* event, VXObjectBase* self, VXObjectBase* other)
{
    const bool relative = Event_ArgumentRelative;
    Event_ArgumentRelative = false;
    if (event->code) {
        RValue result;
        RValue_SetUndefined(&result);
        // A throw the code hands to an outer run's handler ends the event;
        // what the engine does around it (a destroy's removal, a create's
        // instance) goes on, and no more game code runs until the handler.
        try {
            Code_ExecuteAndReport(self, other, event->code, &result);
        } catch (const VMThrowToOuterRun&) {
        }
        RValue_Free(&result);
    }
    Event_ArgumentRelative = relative;
}

void PerformEvent(VXObjectBase* self, VXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    if (!self || self->objectKind != OBJECT_KIND_INSTANCE)
        Error_Print("Attempt to dispatch event on non-instance object");
    if (!Room_Current)
        return;
    // Clean-up ignores a pending room change and is held back only by a pending error; every other
    // type follows the room change rule.
    if (type == EVENT_CLEAN_UP ? g_ErrorPending : !RunsWhileRoomChangePending(self, type))
        return;
    EventDispatch_Dispatch(self, other, objectIndex, type, subtype);
}

void PerformEventNoChecks(VXObjectBase* self, VXObjectBase* other, int32_t objectIndex, int32_t type, int32_t subtype)
{
    EventDispatch_Dispatch(self, other, objectIndex, type, subtype);
}

void PerformOwnEvent(CInstance* instance, VXObjectBase* other, int32_t type, int32_t subtype)
{
    // Event_Perform passes the result of Instance_FromObject unchecked, so a caller that is no
    // instance ends here.
    if (!instance)
        return;
    try {
        PerformEvent(instance, other, instance->objectIndex, type, subtype);
    } catch (const VXLXLException& exception) {
        Exception_ReportUnhandled(&exception.value);
    }
}

void PerformEventForAll(int32_t type, int32_t subtype)
{
    if (g_PendingRoom != PENDING_ROOM_NONE || !Room_Current)
        return;
    for (CInstance* instance = Room_Current->activeHead; instance;) {
        // Read before the event runs, since its code may take the instance out of the list.
        CInstance* next = instance->nextInstance;
        if (instance->IsLive())
            PerformEvent(instance, instance, instance->objectIndex, type, subtype);
        instance = next;
    }
}

// Works only while an event runs, since it reads the published context. Each inherited call
// publishes its own owner, so a chain of calls climbs the parents and stops where none exists.
void Event_Inherited(VXObjectBase* self, VXObjectBase* other)
{
    const CObject* owner = Object_Find(Run_CurrentResourceId);
    if (!owner || !Object_Exists(owner->parentIndex))
        return;
    PerformEvent(self, other, owner->parentIndex, Run_CurrentEventType, Run_CurrentEventSubtype);
}

void Event_Perform(VXObjectBase* self, VXObjectBase* other, int32_t type, int32_t subtype)
{
    PerformOwnEvent(Instance_FromObject(self), other, type, subtype);
}

// Number 0 gives subtype 10 and 5 gives 15. The sum is made in 64 bits because adding 10 to a
// number near INT32_MAX would overflow.
void Event_User(VXObjectBase* self, VXObjectBase* other, int32_t number)
{
    // A subtype past the int32 range names no event.
    const int64_t subtype = int64_t(EVENT_OTHER_USER0) + number;
    if (subtype <= INT32_MAX)
        Event_Perform(self, other, EVENT_OTHER, int32_t(subtype));
}
