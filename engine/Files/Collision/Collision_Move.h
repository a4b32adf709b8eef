// The cores of the move builtins that need the place tests: bounce off,
// move up to contact with, or move out of solid (or all) instances.
#pragma once

class VXObjectBase;

// Advanced bounces search the free directions around the motion.
void Command_MoveBounce(VXObjectBase* self, bool advanced, bool againstAll);
// Steps one pixel at a time along direction (degrees) while the next place
// is free; up to maxDistance steps rounded, or 1000 when it is not positive.
void Command_MoveContact(VXObjectBase* self, float direction, float maxDistance, bool againstAll);
// Steps along direction until the instance is free, within the same count.
void Command_MoveOutside(VXObjectBase* self, float direction, float maxDistance, bool againstAll);
