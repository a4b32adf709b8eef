#include "Files/Collision/Collision_Sprite.h"

#include "Files/Object/Instance.h"

bool CollisionSprite_OfInstance(const CInstance* instance, CollisionMaskSprite* out)
{
    const int32_t index = instance->maskIndex >= 0 ? instance->maskIndex : instance->spriteIndex;
    if (!InstanceMask_Get(index, &out->mask))
        return false;
    out->index = index;
    out->frames = InstanceSprite_FrameCount(index);
    out->precise = out->mask.precise;
    out->rotatedRect = false;
    return true;
}

void CollisionSprite_LocalBox(const CollisionMaskSprite& sprite, float xscale, float yscale, float* left, float* top,
                              float* right, float* bottom)
{
    const InstanceMask& m = sprite.mask;
    const float loX = m.left < m.right ? m.left : m.right, hiX = m.left < m.right ? m.right : m.left;
    const float loY = m.top < m.bottom ? m.top : m.bottom, hiY = m.top < m.bottom ? m.bottom : m.top;
    *left = (loX - float(m.originX)) * xscale;
    *right = (hiX - float(m.originX) + 1.0f) * xscale;
    *top = (loY - float(m.originY)) * yscale;
    *bottom = (hiY - float(m.originY) + 1.0f) * yscale;
}

// Until the sprite table answers with mask bits, a precise test falls back
// to the boxes already tested.
bool CollisionSprite_Point(const CollisionMaskSprite&, const CInstance*, int32_t, int32_t)
{
    return true;
}

bool CollisionSprite_Rectangle(const CollisionMaskSprite&, const CInstance*, float, float, float, float)
{
    return true;
}

bool CollisionSprite_Ellipse(const CollisionMaskSprite&, const CInstance*, float, float, float, float)
{
    return true;
}

bool CollisionSprite_Line(const CollisionMaskSprite&, const CInstance*, int32_t, int32_t, int32_t, int32_t)
{
    return true;
}

bool CollisionSprite_Instances(const CollisionMaskSprite&, const CInstance*, const CollisionMaskSprite&,
                               const CInstance*, bool)
{
    return true;
}
