#include "Files/Sequence/Sequence_Events.h"

#include <vector>

#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/VM/VM.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"

namespace {

// The member of the sequence that holds the event's method, or null.
const char* EventMemberName(int32_t type, int32_t subtype)
{
    switch (type) {
    case SEQUENCE_EVENT_TYPE_CREATE:
        return "event_create";
    case SEQUENCE_EVENT_TYPE_DESTROY:
        return "event_destroy";
    case SEQUENCE_EVENT_TYPE_CLEAN_UP:
        return "event_clean_up";
    case SEQUENCE_EVENT_TYPE_STEP:
        switch (subtype) {
        case SEQUENCE_EVENT_STEP_NORMAL:
            return "event_step";
        case SEQUENCE_EVENT_STEP_BEGIN:
            return "event_step_begin";
        case SEQUENCE_EVENT_STEP_END:
            return "event_step_end";
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

const char* RoomEventMemberName(int32_t type, int32_t subtype)
{
    if (type == SEQUENCE_EVENT_TYPE_STEP)
        return EventMemberName(type, subtype);
    if (type != SEQUENCE_EVENT_TYPE_OTHER)
        return nullptr;
    if (subtype == SEQUENCE_EVENT_ASYNC_SYSTEM)
        return "event_async_system";
    if (subtype == SEQUENCE_EVENT_BROADCAST_MESSAGE)
        return "event_broadcast_message";
    return nullptr;
}

// The holder's member of that name while it holds a method, else null.
const RValue* MethodMember(VXObjectBase* holder, const char* name)
{
    const RValue* member = VXObjectBase_GetMemberByName(holder, name);
    if (!member || RValue_Kind(member) != VALUE_OBJECT || !member->obj || !member->obj->IsMethod())
        return nullptr;
    return member;
}

}  // namespace

bool Sequence_MemberIsMethod(VXObjectBase* holder, const char* name)
{
    return MethodMember(holder, name) != nullptr;
}

bool Sequence_CallMemberMethod(CSequenceInstance* instance, VXObjectBase* holder, const char* name)
{
    const RValue* member = MethodMember(holder, name);
    if (!member)
        return false;
    // Held here: the method may replace the member it was read from.
    ScopedRValue method;
    RValue_Copy(&method.value, member);
    auto* function = static_cast<CScriptRef*>(method.value.obj);
    RValue_Free(&function->boundSelf);
    RValue_SetUndefined(&function->boundSelf);
    ScopedRValue result;
    // A throw the method hands to an outer run's handler ends the event, as
    // it ends an instance's: the element's start or freeing around it goes on.
    try {
        Method_CallIfMethod(instance, &result.value, &method.value, 0, nullptr);
    } catch (const VMThrowToOuterRun&) {
    }
    return true;
}

void SequenceManager_CallInstanceEvent(CSequenceInstance* instance, int32_t type, int32_t subtype)
{
    const char* name = EventMemberName(type, subtype);
    if (!instance || !name)
        return;
    if (CSequence* sequence = SequenceInstance_Sequence(instance))
        Sequence_CallMemberMethod(instance, sequence, name);
}

CSequenceInstance* Sequence_ElementInstance(const CRoom* room, int32_t elementId)
{
    const CLayerElement* element = Layer_FindElementOfKind(room, elementId, LAYER_ELEMENT_SEQUENCE);
    if (!element)
        return nullptr;
    return SequenceManager_GetInstance(static_cast<const CLayerSequenceElement*>(element)->instanceId);
}

bool Sequence_CallElementMethod(const CRoom* room, int32_t elementId, const char* name)
{
    CSequenceInstance* instance = Sequence_ElementInstance(room, elementId);
    if (!instance || instance->paused || instance->finished)
        return false;
    CSequence* sequence = SequenceInstance_Sequence(instance);
    return sequence && Sequence_CallMemberMethod(instance, sequence, name);
}

void SequenceManager_CallRoomEvent(CRoom* room, int32_t type, int32_t subtype)
{
    const char* name = RoomEventMemberName(type, subtype);
    if (!room || !name)
        return;
    // The elements listed when the event began, each once: a method may
    // delete elements, whose places the list fills with its last ids.
    const RoomIdList& list = room->sequenceElementIds;
    const std::vector<int32_t> ids(list.ids, list.ids + list.count);
    for (const int32_t id : ids)
        Sequence_CallElementMethod(room, id, name);
}
