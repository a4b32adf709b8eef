#include "Files/Extension/Extension.h"

int32_t Extension_FindFunction(const char*)
{
    return -1;
}
