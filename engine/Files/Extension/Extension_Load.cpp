#include "Files/Extension/Extension_Load.h"

bool Extension_Load(uint8_t*, uint32_t, uint8_t*)
{
    return true;
}

bool Extension_Prepare()
{
    return true;
}
