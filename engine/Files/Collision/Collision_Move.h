// The cores of the move builtins that need the place tests: bounce off,
// move up to contact with, or move out of solid (or all) instances, and jump
// to a random free place.
#pragma once

class VXObjectBase;

// Advanced bounces search the free directions around the motion.
void Command_MoveBounce(VXObjectBase* self, bool advanced, bool againstAll);
// Steps one pixel at a time along direction (degrees) while the next place
// is free; up to maxDistance steps rounded (held to the int range), or 1000
// when it is not positive or not a number. A direction that is not finite
// changes nothing. A long walk looks ahead through the collision tree over
// stretches that double, and takes a stretch with nothing in reach at once:
// its cost follows the distance to what it can meet, not the instances of
// the room. It stops where stepping stops; a long rest with nothing to meet
// ends as far along the line as its steps count.
void Command_MoveContact(VXObjectBase* self, float direction, float maxDistance, bool againstAll);
// Steps along direction until the instance is free, within the same count.
void Command_MoveOutside(VXObjectBase* self, float direction, float maxDistance, bool againstAll);
// Up to 100 tries of a random place in the room, snapped down to the grid,
// where self is free; self stays put when none is. The whole box stays in
// the room when self has a sprite or mask, else the position stays in it.
void Command_MoveRandom(VXObjectBase* self, float hsnap, float vsnap);
