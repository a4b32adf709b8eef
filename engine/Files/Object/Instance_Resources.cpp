// Sprites answer from the sprite table; paths are stand-ins until the path
// table exists.
#include "Files/Object/Instance_Resources.h"

#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

bool InstanceMask_Get(int32_t sprite, InstanceMask* out)
{
    const CSprite* found = Sprite_Get(sprite);
    if (!found)
        return false;
    *out = {found->bbox_left, found->bbox_top, found->bbox_right, found->bbox_bottom,
            found->xoffset,   found->yoffset,  found->use_mask};
    return true;
}

int32_t InstanceSprite_FrameCount(int32_t sprite)
{
    const CSprite* found = Sprite_Get(sprite);
    return found ? found->num_subimages : -1;
}

bool InstanceSprite_GetPlayback(int32_t sprite, InstanceSpritePlayback* out)
{
    const CSprite* found = Sprite_Get(sprite);
    if (!found)
        return false;
    *out = {found->speed_type, found->speed};
    return true;
}

bool InstancePath_Get(int32_t, float*, InstancePathPoint*, InstancePathPoint*)
{
    return false;
}

bool InstancePath_GetPosition(int32_t, float, InstancePathPoint*, float*)
{
    return false;
}
