// Events run by hand: the parent's event, any event of self or of an
// object, a user event, and an asynchronous event carrying a ds_map.
#include "Files/Code/Arguments.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/IO/AsyncRequest.h"
#include "Files/Object/Event_Dispatch.h"

namespace {

void F_EventInherited(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue*)
{
    Event_Inherited(self, other);
}

void F_EventPerform(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    const int32_t subtype = Arg_GetInt32(args, 1);
    Event_Perform(self, other, type, subtype);
}

// The event of the type carrying the ds_map runs in a later step.
void F_EventPerformAsync(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    const int32_t map = Arg_GetInt32(args, 1);
    Async_PostMapEvent(map, type);
}

void F_EventUser(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    Event_User(self, other, Arg_GetInt32(args, 0));
}

void F_EventPerformObject(RValue&, VXObjectBase* self, VXObjectBase* other, int, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0);
    const int32_t type = Arg_GetInt32(args, 1);
    const int32_t subtype = Arg_GetInt32(args, 2);
    PerformEvent(self, other, object, type, subtype);
}

const BuiltinRow kMiscEventRows[] = {
    {"event_inherited", F_EventInherited, 0, 0},          {"event_perform", F_EventPerform, 2, 0},
    {"event_perform_async", F_EventPerformAsync, 2, 0},   {"event_user", F_EventUser, 1, 0},
    {"event_perform_object", F_EventPerformObject, 3, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscEventRows = kMiscEventRows;
