// The particle system builtins: the table of systems, their settings, and
// updating and drawing them by hand.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Draw.h"

namespace {

// The number of the new system goes back to the script as a real; the other handlers here read it
// again with Arg_GetInt32 as argument 0.
void F_PartSystemCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, ParticleSystem_Create(-1, true));
}

void F_PartSystemDestroy(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // No existence test is made first, so a number that names no system reaches
    // ParticleSystem_Destroy as it is.
    ParticleSystem_Destroy(Arg_GetInt32(args, 0));
}

void F_PartSystemExists(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The script receives a real, so the bool is turned into exactly 1.0 or 0.0.
    Result_SetReal(result, ParticleSystem_Exists(Arg_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_PartSystemClear(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_Clear(Arg_GetInt32(args, 0), true);
}

void F_PartSystemDrawOrder(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_SetDrawOrder(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_PartSystemDepth(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_SetDepth(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}

void F_PartSystemPosition(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // Both coordinates pass on unscaled, unlike the physics builtins, which multiply pixels by the
    // world's scale.
    ParticleSystem_SetPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_PartSystemAutomaticUpdate(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_SetAutomaticUpdate(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_PartSystemAutomaticDraw(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_SetAutomaticDraw(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}

void F_PartSystemUpdate(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The automatic update setting is not looked at here; each call goes straight to
    // ParticleSystem_Update.
    ParticleSystem_Update(Arg_GetInt32(args, 0));
}

void F_PartSystemDrawit(RValue&, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    ParticleSystem_DrawIt(Arg_GetInt32(args, 0));
}

// The third column is the number of arguments a handler reads: 3 for part_system_position, which
// uses args[0] to args[2]. Handlers ignore their own count parameter, so one that starts reading a
// further argument needs its row raised with it.
const BuiltinRow kParticleSystemsRows[] = {
    {"part_system_create", F_PartSystemCreate, 0, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1, 0},
    {"part_system_exists", F_PartSystemExists, 1, 0},
    {"part_system_clear", F_PartSystemClear, 1, 0},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2, 0},
    {"part_system_depth", F_PartSystemDepth, 2, 0},
    {"part_system_position", F_PartSystemPosition, 3, 0},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2, 0},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2, 0},
    {"part_system_update", F_PartSystemUpdate, 1, 0},
    {"part_system_drawit", F_PartSystemDrawit, 1, 0},
};

}  // namespace

// The span only points at the table, which has static storage, so it stays valid for the whole
// run. The handlers have internal linkage and are reached from other files through these rows.
const std::span<const BuiltinRow> g_ParticleSystemsRows = kParticleSystemsRows;
