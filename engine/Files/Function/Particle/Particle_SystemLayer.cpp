// The particle system builtins of games with layers: a system made on a
// layer, and the layer of a system read and changed.
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Particle/Particle_Rows.h"
#include "Files/Particle/ParticleSystem.h"

namespace {

// Without a layer nothing is created and the result is -1. The second argument may be left out,
// and the system is then not persistent.
void F_PartSystemCreateLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    const CLayer* layer = LayerArgs_Layer(args, 0);
    const bool persistent = argc > 1 && Arg_GetBool(args, 1);
    Result_SetReal(result, layer ? ParticleSystem_Create(layer->id, persistent) : -1);
}

void F_PartSystemGetLayer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, ParticleSystem_GetLayer(Arg_GetInt32(args, 0)));
}

// The system is moved only when argument 1 names a layer. The result is -1 in both cases, so it
// does not tell whether anything changed.
void F_PartSystemLayer(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    const int32_t system = Arg_GetInt32(args, 0);
    const CLayer* layer = LayerArgs_Layer(args, 1);
    if (layer)
        ParticleSystem_SetLayer(system, layer->id);
    Result_SetReal(result, -1);
}

// These three rows are added only when g_GameVersion2 is set, so the particle, emitter and effect
// rows after them sit three indices higher in such games.
const BuiltinRow kParticleSystemLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, 2, 0},
    {"part_system_get_layer", F_PartSystemGetLayer, 1, 0},
    {"part_system_layer", F_PartSystemLayer, 2, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ParticleSystemLayerRows = kParticleSystemLayerRows;
