// The particle builtins: particles made, emptied and counted by hand.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Particle/Particle_Args.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/ParticleSystem.h"

namespace {

// The position is read as floats, and the count, in argument 4, is clamped to the 32-bit range by
// Particle_ArgCount.
void F_PartParticlesCreate(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_CreateParticles(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                   Arg_GetInt32(args, 3), Particle_ArgCount(args, 4));
}

// The colour sits in argument 4, before the count, which therefore moves to argument 5.
void F_PartParticlesCreateColor(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_CreateParticlesColour(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                         Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Particle_ArgCount(args, 5));
}

void F_PartParticlesClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_ClearParticles(Arg_GetInt32(args, 0));
}

// The system's count is returned as a real, like the other numeric results here.
void F_PartParticlesCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ParticleSystem_CountParticles(Arg_GetInt32(args, 0)));
}

// The two spellings of colour are separate rows that share one function. Each takes up an index,
// so dropping either would shift the rows after it.
const BuiltinRow kParticleParticlesRows[] = {
    {"part_particles_create", F_PartParticlesCreate, 5, 0},
    {"part_particles_create_color", F_PartParticlesCreateColor, 6, 0},
    {"part_particles_create_colour", F_PartParticlesCreateColor, 6, 0},
    {"part_particles_clear", F_PartParticlesClear, 1, 0},
    {"part_particles_count", F_PartParticlesCount, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ParticleParticlesRows = kParticleParticlesRows;
