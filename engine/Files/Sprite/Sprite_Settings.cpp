/*
 * Applies a script's change to a sprite first and marks the affected instances for a new box
 * second, so a box worked out afterwards sees the new values. Setters that take an index look the
 * sprite up and do nothing when there is none; the others need a valid sprite pointer.
 */
#include "Files/Sprite/Sprite_Settings.h"

#include <vector>

#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_Table.h"

void Sprite_SetCollisionMask(CSprite* sprite, bool separate, int32_t mode, const SpriteBox& box, int32_t kind,
                             uint32_t tolerance)
{
    sprite->use_mask = kind != SPRITE_MASK_RECTANGLE;
    // The tolerance moves to the top byte, where a pixel word has its alpha: 16 becomes
    // 0x10000000.
    sprite->SetCollisionMask(separate, mode, box, kind, tolerance << 24);
    Sprite_InvalidateInstanceBBoxes(sprite->index);
}

void Sprite_SetOffset(int32_t index, int32_t xoffset, int32_t yoffset)
{
    CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    sprite->xoffset = xoffset;
    sprite->yoffset = yoffset;
    // Has to follow the two stores, as the box is worked out again for the new origin.
    sprite->ComputeBoundingBox();
    Sprite_InvalidateInstanceBBoxes(index);
}

void Sprite_SetBBoxMode(int32_t index, int32_t mode)
{
    CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    sprite->SetBBoxMode(mode);
    Sprite_InvalidateInstanceBBoxes(index);
}

void Sprite_SetBBox(int32_t index, const SpriteBox& box)
{
    CSprite* sprite = Sprite_Get(index);
    if (!sprite)
        return;
    sprite->SetBBox(box.left, box.top, box.right, box.bottom);
    Sprite_InvalidateInstanceBBoxes(index);
}

CNineSliceData* Sprite_GetNineSlice(CSprite* sprite)
{
    // The sprite is given the new settings at once, so later calls return the same object.
    if (!sprite->nineslice)
        sprite->SetNineSliceData(new CNineSliceData());
    return sprite->nineslice;
}

void Sprite_SetNineSlice(CSprite* sprite, CNineSliceData* data)
{
    // Read before the old settings may go: only enabled ones shape the box,
    // and games attach the same settings again from every instance's event.
    const CNineSliceData* old = sprite->nineslice;
    // Swapping one disabled set for another marks nothing. Neither does attaching the same pointer
    // again, so edits made inside attached settings need Sprite_InvalidateNineSliceBBoxes.
    const bool reshapes = data != old && ((old && old->enabled) || (data && data->enabled));
    sprite->SetNineSliceData(data);
    if (reshapes)
        Sprite_InvalidateInstanceBBoxes(sprite->index);
}

void Sprite_InvalidateNineSliceBBoxes(const CNineSliceData* data)
{
    // One flag per table slot, compared by pointer, so settings shared by several sprites flag
    // them all and the instances are then marked in one call.
    std::vector<bool> holders(size_t(Sprite_Count()), false);
    bool any = false;
    for (int32_t index = 0; index < Sprite_Count(); ++index) {
        const CSprite* sprite = Sprite_Get(index);
        if (sprite && sprite->nineslice == data)
            holders[size_t(index)] = any = true;
    }
    if (any)
        Sprite_InvalidateInstanceBBoxesOf(holders);
}
