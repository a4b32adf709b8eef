#include "Files/Sequence/Sequence_Find.h"

bool Sequence_Exists(int32_t)
{
    return false;
}

const char* Sequence_GetName(int32_t)
{
    return nullptr;
}

int32_t Sequence_FindByName(const char*)
{
    return -1;
}
