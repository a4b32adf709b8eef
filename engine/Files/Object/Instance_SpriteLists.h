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
// How many times a sprite changed in a way that reshapes boxes, since the
// start: a box made before the count last moved may be of a sprite as it
// no longer is, also one an instance shows again only now.
uint64_t InstanceSprites_Changes();
