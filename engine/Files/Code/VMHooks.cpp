/*
 * Answers each query with false and leaves the argument untouched.
 */
#include "Files/Code/VMHooks.h"

bool VM_GetRunningCodeInfo(VMRunningCodeInfo*)
{
    return false;
}
