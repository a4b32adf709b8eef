// Instance motion in the step stage's movement group.
#pragma once

class CInstance;

// Friction and gravity applied to the instance's speed.
void Instance_ApplyFrictionGravity(CInstance* instance);
// Moves the instance along its path; true when it reached the path's end.
bool Instance_AdvancePath(CInstance* instance);
