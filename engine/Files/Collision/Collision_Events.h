// The step stage's collision pass: every pair of touching instances whose
// objects have a collision event for each other gets its events once.
#pragma once

void HandleCollision();
