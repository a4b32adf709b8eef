// The emitter builtins: a system's emitters, their regions, bursts and streams.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Particle/Particle_Args.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/ParticleEmitter.h"

namespace {

// Gives the script whatever ParticleEmitter_Create returns for the system named in argument 0.
void F_PartEmitterCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ParticleEmitter_Create(Arg_GetInt32(args, 0)));
}

// The system comes first and the emitter second, an order the other builtins that name one emitter
// share.
void F_PartEmitterDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_Destroy(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_PartEmitterDestroyAll(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_DestroyAll(Arg_GetInt32(args, 0));
}

// The answer is turned into the number 1 or 0, as the result is set as a real.
void F_PartEmitterExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ParticleEmitter_Exists(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1)) ? 1.0 : 0.0);
}

void F_PartEmitterClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_Clear(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// Arguments 2 to 5 are read as floats so that fractions survive; the last two are integers.
void F_PartEmitterRegion(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_SetRegion(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetFloat(args, 2),
                              Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                              Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

// The count goes through Particle_ArgCount instead of Arg_GetInt32, so a huge number is clamped
// and not wrapped: 3000000000 becomes 2147483647, 2.9 becomes 2 and NaN becomes 0. A negative
// count such as -5 is passed on as it is.
void F_PartEmitterBurst(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_Burst(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                          Particle_ArgCount(args, 3));
}

// Takes the same arguments as the burst and reads the count the same way, negatives included, but
// hands them to the emitter's stream setting.
void F_PartEmitterStream(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleEmitter_SetStream(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                              Particle_ArgCount(args, 3));
}

// The third value of a row is its argument count and must cover the highest index the function
// reads: F_PartEmitterRegion reads up to args[7], so its row says 8.
const BuiltinRow kParticleEmittersRows[] = {
    {"part_emitter_create", F_PartEmitterCreate, 1, 0},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2, 0},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1, 0},
    {"part_emitter_exists", F_PartEmitterExists, 2, 0},
    {"part_emitter_clear", F_PartEmitterClear, 2, 0},
    {"part_emitter_region", F_PartEmitterRegion, 8, 0},
    {"part_emitter_burst", F_PartEmitterBurst, 4, 0},
    {"part_emitter_stream", F_PartEmitterStream, 4, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ParticleEmittersRows = kParticleEmittersRows;
