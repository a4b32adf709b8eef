/*
 * Gives layers their effect instances and drives them. Set-up makes an owner instance, then walks
 * the layers of every room, creating effects from stored data or from layer names and noting each
 * such layer's id in its room. The step walk calls "step" on effects, with a counter guarding
 * against a second call in the same step, while broadcasts call any method by name. Reset follows
 * the noted ids to drop the effects, then frees the owner and the pool and lets set-up run again.
 */
#include "Files/Layer/Layer_Effects.h"

#include <cstring>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_GCProxy.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"
#include "Files/Room/Room_Table.h"
#include "Files/Shader/EffectsManager.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kSingleLayerMember = "lxAffectsSingleLayerOnly";

bool HasEffectName(const CLayer* layer)
{
    // The match is on the first seven characters and respects case: "effect_rain" passes,
    // "Effect_rain" does not.
    const char* name = layer->name;
    return name && (strncmp(name, "effect_", 7) == 0 || strncmp(name, "filter_", 7) == 0);
}

// The instance becomes the layer's effect and the layer one of the room's effect layers.
void AttachEffect(CRoom* room, CLayer* layer, EffectInstance* instance)
{
    RValue value;
    value.obj = instance;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    Layer_SetEffect(layer, &value);
    room->AddEffectLayer(layer->id);
}

void HookUpFromData(CRoom* room, CLayer* layer)
{
    const LayerEffectInfo* data = layer->effectInfo;
    EffectInstance* instance = EffectInstance_Create(data->typeName);
    // When no instance can be made, the layer gets no effect and its id is not noted in the room.
    if (!instance)
        return;
    AttachEffect(room, layer, instance);
    for (int32_t i = 0; i < data->paramCount; ++i) {
        const LayerEffectParam& param = data->params[i];
        EffectInstance_SetParameterFromData(instance, param.name, param.type, param.count, param.values);
    }
    // The flag goes in as one byte after the data's own parameters, and is sent even when there
    // are none.
    const uint8_t single = data->singleLayer ? 1 : 0;
    EffectInstance_SetParameterFromData(instance, kSingleLayerMember, EFFECT_PARAM_BOOL, 1, &single);
}

void HookUpFromName(CRoom* room, CLayer* layer)
{
    // A layer named "effect_rain" asks for the type "_effect_rain". The joined string belongs to
    // this function and is freed whether or not an instance came back.
    char* typeName = String_Concat("_", layer->name);
    EffectInstance* instance = EffectInstance_Create(typeName);
    MemoryManager_Free(typeName);
    if (instance)
        AttachEffect(room, layer, instance);
}

void MakeOwner()
{
    if (g_EffectsManager.owner || !Object_Exists(g_InternalObjectIndex))
        return;
    g_EffectsManager.owner = new CInstance(0.0f, 0.0f, 0, g_InternalObjectIndex, false);
    // The root keeps the collector from reclaiming the owner while the manager points to it.
    GC_AddRoot(g_EffectsManager.owner);
}

void FreeOwner()
{
    auto* owner = static_cast<CInstance*>(g_EffectsManager.owner);
    if (!owner)
        return;
    CInstance_Unlink(owner);
    // The owner is not deleted here: once it is no longer a root, it is left to the collector.
    GC_RemoveRoot(owner);
    g_EffectsManager.owner = nullptr;
}

// The layer keeps its proxy while its scripts still need it.
void DropEffect(CLayer* layer)
{
    RValue undefined;
    RValue_SetUndefined(&undefined);
    Layer_SetEffect(layer, &undefined);
    if (!Layer_GCProxy_Needed(&layer->beginScript) && !Layer_GCProxy_Needed(&layer->endScript))
        Layer_GCProxy_Detach(layer);
}

}  // namespace

void EffectsManager_HookUpLayer(CRoom* room, CLayer* layer)
{
    if (!room || !layer)
        return;
    // Effect data without a type name gives no effect, and the layer's name is not tried instead.
    // The name path also leaves alone a layer that already has an effect.
    if (layer->effectInfo && layer->effectInfo->typeName)
        HookUpFromData(room, layer);
    else if (!layer->effectInfo && HasEffectName(layer) && RValue_Kind(&layer->effect) == VALUE_UNDEFINED)
        HookUpFromName(room, layer);
}

void EffectsManager_Init()
{
    // Later calls do nothing until EffectsManager_Reset clears the flag, so effects are not made
    // twice.
    if (g_EffectsManager.initialised)
        return;
    MakeOwner();
    for (int32_t i = 0; i < Room_Count(); ++i) {
        CRoom* room = Room_Get(i);
        if (!room)
            continue;
        for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
            if (!layer->effectInfo && HasEffectName(layer)) {
                char* typeName = String_Concat("_", layer->name);
                EffectsManager_GetInfo(typeName);
                MemoryManager_Free(typeName);
            }
            EffectsManager_HookUpLayer(room, layer);
        }
    }
    g_EffectsManager.initialised = true;
}

void EffectsManager_Step(CRoom* room)
{
    if (!room)
        room = Room_Current;
    if (room) {
        // A "step" method may unlink a layer. While a walk is open, unlinked nodes keep their
        // links, so the loop can still go on from one.
        LayerWalkScope walk;
        for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
            // The enabled flag is taken over once a step, for hidden layers too, so a change made
            // after this point counts from the next step.
            layer->effectActive = layer->effectEnabled;
            EffectInstance* instance = EffectInstance_Of(&layer->effect);
            // The counter check keeps an instance that is reached twice, as when two layers hold
            // the same one, from stepping twice.
            if (!layer->visible || !layer->effectActive || !instance || instance->lastStep == g_EffectsManager.step)
                continue;
            FilterHost_CallMethod(&layer->effect, "step", 0, nullptr);
            instance->lastStep = g_EffectsManager.step;
        }
    }
    EffectsManager_TidyPool();
    // The counter advances even without a room; without this, no effect would pass the check above
    // again.
    ++g_EffectsManager.step;
}

void EffectsManager_Reset()
{
    for (int32_t i = 0; i < Room_Count(); ++i) {
        CRoom* room = Room_Get(i);
        if (!room)
            continue;
        for (int32_t e = 0; e < room->effectLayerIds.count; ++e) {
            // A layer removed since its id was noted is not found and is passed over.
            if (CLayer* layer = Layer_FindByID(room, room->effectLayerIds.ids[e]))
                DropEffect(layer);
        }
        room->ClearEffectLayerIds();
    }
    // The owner and the pool go last, after the layers have let go of their effects.
    FreeOwner();
    EffectsManager_FreePool();
    g_EffectsManager.initialised = false;
}

void FilterHost_BroadcastEvent(CRoom* room, const char* name, bool visibleOnly)
{
    if (!room)
        room = Room_Current;
    if (!room)
        return;
    LayerWalkScope walk;
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        // Unlike the step walk, this does not look at whether the effect is active; hidden layers
        // are passed over just when asked.
        if ((visibleOnly && !layer->visible) || !EffectInstance_FromRValue(&layer->effect))
            continue;
        FilterHost_CallMethod(&layer->effect, name, 0, nullptr);
    }
}
