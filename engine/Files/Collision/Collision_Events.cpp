#include "Files/Collision/Collision_Events.h"

void HandleCollision() {}
