// The particle family: particle types, systems, particles, emitters and the
// built-in effects.
#pragma once

void InitParticleFunctions();
