// The alarms of self.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Misc/Misc_Rows.h"
#include "Files/Object/Instance.h"

namespace {

// Sets and reads the alarms of the instance running the script. Both builtins turn self into an
// instance first, since self may be another sort of object; without one, setting does nothing and
// reading gives -1. Setting also ignores an index outside 0 to INSTANCE_ALARMS - 1.
void F_AlarmSet(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const int32_t steps = Arg_GetInt32(args, 1);
    CInstance* instance = Instance_FromObject(self);
    if (instance && index >= 0 && index < INSTANCE_ALARMS)
        instance->SetAlarm(index, steps);
}

void F_AlarmGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t index = Arg_GetInt32(args, 0);
    const CInstance* instance = Instance_FromObject(self);
    Result_SetReal(result, instance ? instance->GetAlarm(index) : -1.0);
}

const BuiltinRow kMiscAlarmRows[] = {
    {"alarm_set", F_AlarmSet, 2, 0},
    {"alarm_get", F_AlarmGet, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_MiscAlarmRows = kMiscAlarmRows;
