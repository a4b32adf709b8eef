// call_later and call_cancel: a method called once or repeatedly after a
// period, through a time source of its own.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Time/Time_Rows.h"
#include "Files/Run/TimeSources.h"
#include "Platform/ErrorPrint.h"

namespace {

void F_CallLater(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, -1.0);
    // The callback is the third argument; without it there is nothing to call.
    if (argc < 3) {
        Error_Print("call_later: 3 or 4 arguments are required");
        return;
    }
    const double period = Arg_GetReal(args, 0);
    const int32_t units = Arg_GetInt32(args, 1);
    const bool loop = argc >= 4 && Arg_GetBool(args, 3);
    Result_SetReal(result, TimeSource_CallLater(period, units, &args[2], loop));
}

void F_CallCancel(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    TimeSource_CallCancel(Arg_GetInt32(args, 0));
}

const BuiltinRow kTimeCallLaterRows[] = {
    {"call_later", F_CallLater, BUILTIN_ANY_ARGUMENTS, 0},
    {"call_cancel", F_CallCancel, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_TimeCallLaterRows = kTimeCallLaterRows;
