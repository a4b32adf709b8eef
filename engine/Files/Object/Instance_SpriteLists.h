// The instances that show each sprite (sprite_index) or take it as their mask
// (mask_index): a change of a sprite reaches those instances alone, at a cost
// in proportion to them rather than to every instance.
#pragma once

#include <cstdint>

class CInstance;

// Takes the instance off the lists of its sprite and its mask.
void InstanceSprites_Unfile(CInstance* instance);
// Marks the bounding box of every instance that shows the sprite or takes it
// as its mask out of date; the collision tree hears of those in the running room.
void InstanceSprites_MarkBoxes(int32_t sprite);
