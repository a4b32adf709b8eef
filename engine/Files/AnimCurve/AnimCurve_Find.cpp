#include "Files/AnimCurve/AnimCurve_Find.h"

bool AnimCurve_Exists(int32_t)
{
    return false;
}

const char* AnimCurve_GetName(int32_t)
{
    return nullptr;
}

int32_t AnimCurve_FindByName(const char*)
{
    return -1;
}
