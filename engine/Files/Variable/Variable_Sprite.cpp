/*
 * Looks up a sprite's size by index; if none is found, both outputs stay as they were.
 */
#include "Files/Variable/Variable_Sprite.h"

#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

bool VariableSprite_GetSize(int32_t sprite, int32_t* width, int32_t* height)
{
    const CSprite* found = Sprite_Get(sprite);
    if (!found)
        return false;
    *width = found->width;
    *height = found->height;
    return true;
}
