// The step stage: the event groups of one step in their fixed order, ended
// early as soon as one of them asks for a room change.
#pragma once

class CInstance;

void Run_Step();
// Advances the instance's image by its speed and runs Animation End when it wraps.
void CInstance_AnimateImage(CInstance* instance);
