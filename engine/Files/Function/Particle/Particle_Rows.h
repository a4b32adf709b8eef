// The row tables of the particle family's binding files, in the order the
// registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_ParticleTypesRows;
extern const std::span<const BuiltinRow> g_ParticleSystemsRows;
// Games with layers only.
extern const std::span<const BuiltinRow> g_ParticleSystemLayerRows;
extern const std::span<const BuiltinRow> g_ParticleParticlesRows;
extern const std::span<const BuiltinRow> g_ParticleEmittersRows;
extern const std::span<const BuiltinRow> g_ParticleEffectsRows;
