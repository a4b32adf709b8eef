// The script builtins: naming and running scripts and builtins by number.
// Numbers below 100000 are builtin positions, from 100000 script ids.
#include <algorithm>
#include <cstring>

#include "Files/Code/Arguments.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Script/Script.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

bool IsBuiltinNumber(int32_t number)
{
    return number >= 0 && number < FUNCTION_ID_SCRIPT_BASE && number < g_FunctionCount;
}

bool IsScriptNumber(int32_t number)
{
    return number >= FUNCTION_ID_SCRIPT_BASE && Script_Exists(number);
}

// Copies of argument values, released on every way out: a script may keep
// or free what it is given, and the originals belong to the caller, who may
// drop them meanwhile (an argument array the code it runs empties), so the
// collector is shown the copies.
struct ArgumentCopies {
    ArgumentCopies(const RValue* from, int32_t n)
        : values(n > 0 ? static_cast<RValue*>(LX_ALLOC(sizeof(RValue) * uint64_t(n), true)) : nullptr),
          count(n),
          held(values, n)
    {
        for (int32_t i = 0; i < count; ++i)
            RValue_Copy(&values[i], &from[i]);
    }
    ~ArgumentCopies()
    {
        for (int32_t i = 0; i < count; ++i)
            RValue_Free(&values[i]);
        MemoryManager_Free(values);
    }
    ArgumentCopies(const ArgumentCopies&) = delete;
    ArgumentCopies& operator=(const ArgumentCopies&) = delete;

    RValue* values;
    int32_t count;
    const GCHeldValues held;
};

void RunScript(RValue& result, VXObjectBase* self, VXObjectBase* other, int32_t id, int32_t count, const RValue* values)
{
    ArgumentCopies copies(values, count);
    const ArgumentList list{count, copies.values};
    Script_Execute(id, self, other, count, &result, &list);
}

void ReportMissingScript()
{
    Error_Print("Trying to execute non-existing script.");
}

constexpr char kScriptPrefix[] = "lxl_Script_";

// Scripts are named without the prefix that compiled games give them.
const char* BareScriptName(const char* name)
{
    const size_t length = sizeof(kScriptPrefix) - 1;
    return strncmp(name, kScriptPrefix, length) == 0 ? name + length : name;
}

// The name of the script a method value calls, cached on the method once found.
void MethodName(RValue& result, CScriptRef* method)
{
    if (!method->name) {
        const CScript* script = method->script;
        if (!script && method->compiled)
            script = Script_FindByCodeFunction(method->compiled);
        if (!script)
            return;
        method->name = script->name;
    }
    Result_SetString(result, BareScriptName(method->name));
}

void F_ScriptExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, Script_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ScriptGetName(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    if (JS_IsCallable(&args[0])) {
        MethodName(result, static_cast<CScriptRef*>(args[0].obj));
        return;
    }
    const int32_t number = Arg_GetInt32(args, 0);
    if (number < 0)
        Result_SetString(result, "<undefined>");
    else if (number >= FUNCTION_ID_SCRIPT_BASE)
        Result_SetString(result, Script_GetName(number));
    else if (number < g_FunctionCount)
        Result_SetString(result, g_Functions[number].name);
    else
        Result_SetString(result, "<unknown>");
}

void F_ScriptExecute(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    const int32_t number = Arg_GetInt32(Arg_FirstOrUndefined(argc, args), 0);
    const int32_t count = argc > 1 ? argc - 1 : 0;
    if (IsBuiltinNumber(number))
        Builtin_CallRow(&g_Functions[number], result, self, other, count, args + 1);
    else if (IsScriptNumber(number))
        RunScript(result, self, other, number, count, args + 1);
    else
        ReportMissingScript();
}

void F_ScriptExecuteExt(RValue& result, VXObjectBase* self, VXObjectBase* other, int argc, RValue* args)
{
    const bool isArray = argc >= 2 && RValue_Kind(&args[1]) == VALUE_ARRAY;
    // Every number is read before the array is measured: a conversion may resize it.
    const int32_t number = isArray ? Arg_GetInt32(args, 0) : 0;
    const int32_t offsetArg = argc >= 3 ? Arg_GetIndex(args, 2) : 0;
    const int32_t countArg = argc >= 4 ? Arg_GetIndex(args, 3) : 0;
    RefDynamicArrayOfRValue* array = isArray ? args[1].arr : nullptr;
    int32_t n = array ? Array_GetLength(array) : 0;
    int32_t offset = 0;
    if (argc >= 3) {
        offset = offsetArg;
        if (offset < 0 || offset > n) {
            Error_Print("array base offset %d is out of range 0..%d", offset, n);
            return;
        }
        n -= offset;
    }
    if (argc >= 4)
        n = std::max(std::min(countArg, n), 0);
    if (!isArray) {
        Error_Print("script_execute_ext : argument 2 is not an array");
        return;
    }
    const RValue* values = n > 0 ? Array_GetItemPtr(array, offset) : nullptr;
    if (IsBuiltinNumber(number)) {
        ArgumentCopies copies(values, n);
        Builtin_CallRow(&g_Functions[number], result, self, other, n, copies.values);
    } else if (IsScriptNumber(number)) {
        RunScript(result, self, other, number, n, values);
    } else {
        ReportMissingScript();
    }
}

}  // namespace

const BuiltinRow kResourceScriptRows[] = {
    {"script_exists", F_ScriptExists, 1, 0},
    {"script_get_name", F_ScriptGetName, 1, 0},
    {"script_execute", F_ScriptExecute, BUILTIN_ANY_ARGUMENTS, 0},
    {"script_execute_ext", F_ScriptExecuteExt, BUILTIN_ANY_ARGUMENTS, 0},
};
const std::span<const BuiltinRow> g_ResourceScriptRows = kResourceScriptRows;
