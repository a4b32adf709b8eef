// Reading a variable of the instance a target number selects.
#include "Files/Code/Array.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Code/ErrorPrint.h"
#include "Win32/RunnerHooks.h"

bool g_VariableNotFound = false;

bool Variable_GetOnTargetVM(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool forWrite, bool grow)
{
    g_VariableNotFound = false;
    if (target >= 100000) {
        CInstance* instance = Instance_FindById(target);
        if (instance && !(instance->instanceFlags & (INSTANCE_FLAG_DELETED | INSTANCE_FLAG_DESTROY_DEFERRED)))
            return Variable_GetOnObject(instance, id, arrayIndex, out, forWrite, grow);
    }
    g_VariableNotFound = true;
    return false;
}

bool Variable_GetChecked(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    g_ArrayIndexError.failed = false;
    if (Variable_GetOnTargetVM(target, id, arrayIndex, out, false, false))
        return true;
    if (g_ArrayIndexError.failed) {
        Error_Print("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_ArrayIndexError.index,
                    g_ArrayIndexError.length, target, id, id, arrayIndex);
    } else if (g_VariableNotFound) {
        Error_Print("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
    } else {
        Error_Print("Variable Get %d (%d, %d)", target, id, arrayIndex);
    }
    return false;
}
