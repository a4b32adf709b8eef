// The step stage: the event groups of one step in their fixed order, ended
// early as soon as one of them asks for a room change.
#pragma once

class CInstance;

void Run_Step();
// Advances the instance's image by its speed and runs Animation End when it wraps.
void CInstance_AnimateImage(CInstance* instance);
// The image of an instance whose sprite plays a sequence of its own moves
// along that sequence; false, doing nothing, for any other instance.
bool CInstance_AnimateBySequence(CInstance* instance);
// Moves the instance onto the position of its sprite's own sequence, wrapped
// by the loop mode; the frames track gives the image index. Unless no events
// are wanted, the messages crossed are queued; a wrap or a stop at the end
// runs Animation End.
void CInstance_SetSequenceImageIndex(CInstance* instance, float position, bool noEvents);
