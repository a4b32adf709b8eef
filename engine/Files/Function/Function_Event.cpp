// Alarms of self and events run by hand.
#include "Files/Code/Arguments.h"
#include "Files/Function/Function_MiscBuiltins.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"

void F_AlarmGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const CInstance* instance = Instance_FromObject(self);
    // Gives -1 when self is not an instance. The index is handed to GetAlarm as it came.
    RValue_SetReal(&result, instance ? instance->GetAlarm(index) : -1.0);
}

void F_AlarmSet(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t steps = Arg_GetInt32(args, 1);
    CInstance* instance = Instance_FromObject(self);
    // A self that is not an instance, or an index outside 0 to INSTANCE_ALARMS - 1, makes the call
    // do nothing, with no message.
    if (instance && index >= 0 && index < INSTANCE_ALARMS)
        instance->SetAlarm(index, steps);
}

void F_EventPerform(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    const int32_t subtype = Arg_GetInt32(args, 1);
    Event_Perform(self, other, type, subtype);
}

void F_EventPerformObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t subtype = Arg_GetInt32(args, 2);
    // The object is named by the script, while self and other stay those of the caller.
    PerformEvent(self, other, object, type, subtype);
}

void F_EventUser(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Event_User(self, other, Arg_GetInt32(args, 0));
}

void F_EventInherited(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue*)
{
    // No event numbers are passed, so the event to inherit has to be known to Event_Inherited
    // already.
    Event_Inherited(self, other);
}

void F_EventPerformAsync(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    const int32_t map = Arg_GetInt32(args, 1);
    // The script gives type first and map second, but this call takes them the other way round.
    // Both are int32_t, so the compiler would not notice a swap.
    Async_PostMapEvent(map, type);
}
