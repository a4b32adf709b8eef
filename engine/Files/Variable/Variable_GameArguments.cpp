// The arguments of the running script. Reads and writes stay inside the
// arguments the call received: a slot at or beyond the count is an error.
#include "Files/Code/Value/Array.h"
#include "Files/Code/Variable/Variable_Arguments.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Variable/Variable_Rows.h"
#include "Platform/ErrorPrint.h"

namespace {

// Matches the rows argument0 to argument15. Only Variable_Set_argument uses this limit; the getter
// checks the index against the argument count alone.
constexpr int32_t kNamedArguments = 16;

// Gives false so that a caller can print the error and fail in one return statement.
bool ReportIllegalAccess()
{
    Error_Print("illegal access of argument, argument is not provided to script");
    return false;
}

bool Variable_Get_argument_relative(VXObjectBase*, int32_t, RValue* out)
{
    RValue_SetReal(out, Event_ArgumentRelative ? 1.0 : 0.0);
    return true;
}

// Has no fallback to argument 0, unlike the setter: with 3 arguments, indexes 0 to 2 are read,
// while -1 and 3 are errors.
bool Variable_Get_argument(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    const ScriptArguments arguments = Script_Arguments();
    if (arrayIndex < 0 || arrayIndex >= arguments.count)
        return ReportIllegalAccess();
    RValue_Copy(out, &arguments.values[arrayIndex]);
    return true;
}

// An index outside the named arguments writes argument 0.
bool Variable_Set_argument(VXObjectBase*, int32_t arrayIndex, const RValue* value)
{
    // The fallback is applied before the count is checked. With 2 arguments, index 20 becomes slot
    // 0 and is written, but index 5 stays 5 and fails; with no arguments, slot 0 fails too.
    const int32_t slot = arrayIndex >= 0 && arrayIndex < kNamedArguments ? arrayIndex : 0;
    const ScriptArguments arguments = Script_Arguments();
    if (slot >= arguments.count)
        return ReportIllegalAccess();
    // The index has already picked the slot, so none is passed on and the write goes to the
    // argument itself, not to an element of it.
    RValue_SetIndexed(&arguments.values[slot], value, nullptr, ARRAY_INDEX_NO_INDEX);
    return true;
}

// argumentN: the argument itself, or its element when an index is given.
template <int32_t N>
bool Variable_GetArgumentN(VXObjectBase*, int32_t arrayIndex, RValue* out)
{
    RValue_Free(out);
    const ScriptArguments arguments = Script_Arguments();
    // A missing argument reads as undefined and the read succeeds, unlike the same slot read
    // through "argument": with 2 arguments, argument2 gives undefined and argument[2] is an error.
    if (arguments.count <= N) {
        RValue_SetUndefined(out);
        return true;
    }
    return RValue_GetIndexed(out, &arguments.values[N], nullptr, arrayIndex, false, false);
}

// Stricter than the read: writing an argument that the call did not receive is an error, so a
// script cannot add arguments this way.
template <int32_t N>
bool Variable_SetArgumentN(VXObjectBase*, int32_t arrayIndex, const RValue* value)
{
    const ScriptArguments arguments = Script_Arguments();
    if (N >= arguments.count)
        return ReportIllegalAccess();
    RValue_SetIndexed(&arguments.values[N], value, nullptr, arrayIndex);
    return true;
}

bool Variable_Get_argument_count(VXObjectBase*, int32_t, RValue* out)
{
    RValue_Free(out);
    RValue_SetReal(out, Script_Arguments().count);
    return true;
}

// N is fixed at compile time for both functions of the row, which leaves arrayIndex free to pick
// an element inside the argument.
template <int32_t N>
constexpr BuiltinVariableRow ArgumentRow(const char* name)
{
    return {name, Variable_GetArgumentN<N>, Variable_SetArgumentN<N>};
}

// A null third entry means that the row has no setter, as for argument_relative and
// argument_count.
constexpr BuiltinVariableRow kVariableGameArgumentsRows[] = {
    {"argument_relative", Variable_Get_argument_relative, nullptr},
    {"argument", Variable_Get_argument, Variable_Set_argument},
    ArgumentRow<0>("argument0"),
    ArgumentRow<1>("argument1"),
    ArgumentRow<2>("argument2"),
    ArgumentRow<3>("argument3"),
    ArgumentRow<4>("argument4"),
    ArgumentRow<5>("argument5"),
    ArgumentRow<6>("argument6"),
    ArgumentRow<7>("argument7"),
    ArgumentRow<8>("argument8"),
    ArgumentRow<9>("argument9"),
    ArgumentRow<10>("argument10"),
    ArgumentRow<11>("argument11"),
    ArgumentRow<12>("argument12"),
    ArgumentRow<13>("argument13"),
    ArgumentRow<14>("argument14"),
    ArgumentRow<15>("argument15"),
    {"argument_count", Variable_Get_argument_count, nullptr},
};

}  // namespace

BuiltinVariableRows VariableRows_GameArguments()
{
    return RowsOf(kVariableGameArgumentsRows);
}
