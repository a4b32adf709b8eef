#include "Files/Function/Function_Math.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Method.h"

void InitMathFunctions()
{
    Function_Add("method", F_Method, 2, false);
    Function_Add("method_get_index", F_MethodGetIndex, 1, false);
    Function_Add("method_get_self", F_MethodGetSelf, 1, false);
    Function_Add("weak_ref_create", F_WeakRefCreate, 1, false);
    Function_Add("weak_ref_alive", F_WeakRefAlive, 1, false);
    Function_Add("weak_ref_any_alive", F_WeakRefAnyAlive, -1, false);
}
