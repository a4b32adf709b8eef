// The built-in effect builtins: one effect behind or in front, and the
// effects emptied.
#include "Files/Code/Arguments.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/Effect.h"

namespace {

// Both create builtins come through here and differ only in below. The script's arguments keep
// their order: an integer, two floats, then two integers.
void Effect_CreateFromArgs(bool below, RValue* args)
{
    Effect_Create(below, Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetInt32(args, 3),
                  Arg_GetInt32(args, 4));
}

void F_EffectCreateBelow(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Effect_CreateFromArgs(true, args);
}

void F_EffectCreateAbove(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Effect_CreateFromArgs(false, args);
}

// Like the create builtins, this leaves the result untouched.
void F_EffectClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Effect_Clear();
}

// Compiled code calls these by index, so the order must stay as it is.
const BuiltinRow kParticleEffectsRows[] = {
    {"effect_create_below", F_EffectCreateBelow, 5, 0},
    {"effect_create_above", F_EffectCreateAbove, 5, 0},
    {"effect_clear", F_EffectClear, 0, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ParticleEffectsRows = kParticleEffectsRows;
