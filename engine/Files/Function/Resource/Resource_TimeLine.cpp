// The time line builtins: adding, reading, filling and freeing time lines
// at run time. Those without a result do nothing for an unknown time line.
#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Method.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/TimeLine/TimeLine.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kNoScript = -1;

CTimeLine* TimeLineArg(const RValue* args)
{
    return TimeLine_Get(Arg_GetInt32(args, 0));
}

// The script a moment calls: a number as given, or the script id behind a
// method. A builtin method gives no script: a moment runs numbers below
// 100000 as script positions, which would run an unrelated script.
int32_t MomentScriptArg(const RValue* args)
{
    if (!JS_IsCallable(&args[2]))
        return Arg_GetInt32(args, 2);
    const int32_t function = Method_GetFunctionIndex(Method_FromValue(&args[2]));
    return function >= FUNCTION_ID_SCRIPT_BASE ? function : kNoScript;
}

void F_TimeLineExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, TimeLine_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_TimeLineGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetString(result, TimeLine_GetName(Arg_GetInt32(args, 0)));
}

void F_TimeLineAdd(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, TimeLine_Add());
}

void F_TimeLineDelete(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    const int32_t index = Arg_GetInt32(args, 0);
    if (!TimeLine_Exists(index)) {
        Error_Print("Trying to delete non-existing timeline.");
        return;
    }
    Result_SetReal(result, TimeLine_Delete(index) ? 1.0 : 0.0);
}

void F_TimeLineMomentClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t step = Arg_GetInt32(args, 1);
    if (CTimeLine* timeLine = TimeLineArg(args))
        timeLine->ClearMoment(step);
}

void F_TimeLineClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (CTimeLine* timeLine = TimeLineArg(args))
        timeLine->Clear();
}

void F_TimeLineMomentAdd(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    g_pDebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_TimeLineMomentAddScript(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t step = Arg_GetInt32(args, 1);
    const int32_t script = MomentScriptArg(args);
    CTimeLine* timeLine = TimeLineArg(args);
    if (!timeLine)
        return;
    if (timeLine->FindMoment(step) < 0)
        timeLine->AddMoment(step, script);
    else
        timeLine->SetMomentScript(step, script);
}

void F_TimeLineSize(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CTimeLine* timeLine = TimeLineArg(args);
    Result_SetReal(result, timeLine ? timeLine->GetMomentCount() : -1);
}

// Moments are kept in step order; with none the time of position -1 is 0.
void F_TimeLineMaxMoment(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const CTimeLine* timeLine = TimeLineArg(args);
    Result_SetReal(result, timeLine ? timeLine->GetMomentTime(timeLine->GetMomentCount() - 1) : -1);
}

}  // namespace

const BuiltinRow kResourceTimeLineRows[] = {
    {"timeline_exists", F_TimeLineExists, 1, 0},
    {"timeline_get_name", F_TimeLineGetName, 1, 0},
    {"timeline_add", F_TimeLineAdd, 0, 0},
    {"timeline_delete", F_TimeLineDelete, 1, 0},
    {"timeline_moment_clear", F_TimeLineMomentClear, 2, 0},
    {"timeline_clear", F_TimeLineClear, 1, 0},
    {"timeline_moment_add", F_TimeLineMomentAdd, 3, 0},
    {"timeline_moment_add_script", F_TimeLineMomentAddScript, 3, 0},
    {"timeline_size", F_TimeLineSize, 1, 0},
    {"timeline_max_moment", F_TimeLineMaxMoment, 1, 0},
};
const std::span<const BuiltinRow> g_ResourceTimeLineRows = kResourceTimeLineRows;
