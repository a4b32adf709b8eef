// The physics family: the world, fixture templates, bodies, joints and the
// world's particles.
#pragma once

void InitPhysicsFunctions();
