// Stand-in until the sprite table exists.
#include "Files/Variable/Variable_Sprite.h"

bool VariableSprite_GetSize(int32_t, int32_t*, int32_t*)
{
    return false;
}
