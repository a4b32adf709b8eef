#include "Files/Object/Instance_Motion.h"

void Instance_ApplyFrictionGravity(CInstance*) {}

bool Instance_AdvancePath(CInstance*)
{
    return false;
}
