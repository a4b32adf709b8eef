// The row tables of the physics family's binding files, in the order the
// registrar adds them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_PhysicsWorldRows;
extern const std::span<const BuiltinRow> g_PhysicsFixtureRows;
extern const std::span<const BuiltinRow> g_PhysicsBodyRows;
extern const std::span<const BuiltinRow> g_PhysicsJointRows;
extern const std::span<const BuiltinRow> g_PhysicsParticleRows;
extern const std::span<const BuiltinRow> g_PhysicsParticleGroupRows;
extern const std::span<const BuiltinRow> g_PhysicsParticleSettingsRows;
