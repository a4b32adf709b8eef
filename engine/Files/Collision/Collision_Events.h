// The step stage's collision events.
#pragma once

void HandleCollision();
