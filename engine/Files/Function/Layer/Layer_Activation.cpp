// Activating and deactivating the instances of a layer. Active instances'
// elements lead the list and deactivated ones trail it, so each walk stops at
// the first instance already in the state it gives.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"
#include "Files/Object/Instance.h"

namespace {

// The kind must be checked before the cast, since only an instance element has the instance field.
// Callers treat null as "skip this element", whether it comes from another kind or from an empty
// field.
CInstance* LayerActivation_Bound(const CLayerElement* element)
{
    return element->kind == LAYER_ELEMENT_INSTANCE ? static_cast<const CLayerInstanceElement*>(element)->instance
                                                   : nullptr;
}

bool LayerActivation_Deactivated(const CInstance* instance)
{
    return (instance->instanceFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
}

void F_InstanceActivateLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 1, "instance_activate_layer() - wrong number of arguments"))
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    // Walks backwards from the tail, where the deactivated instances are. With active A, B and
    // deactivated C, D it handles D, then C, and ends at B. A layer that is not found gives an
    // empty walk.
    for (const CLayerElement* element = layer ? layer->elementTail : nullptr; element; element = element->previous) {
        CInstance* instance = LayerActivation_Bound(element);
        // Elements without an instance say nothing about the order, so they are passed over and do
        // not end the walk.
        if (!instance)
            continue;
        // Ending here relies on the list order: a deactivated instance placed before an active one
        // would be missed.
        if (!LayerActivation_Deactivated(instance))
            return;
        instance->SetActive(false);
    }
}

void F_InstanceDeactivateLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 1, "instance_deactivate_layer() - wrong number of arguments"))
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    // The mirror walk, from the head: with the same list it handles A, then B, and ends at C.
    for (const CLayerElement* element = layer ? layer->elementHead : nullptr; element; element = element->next) {
        CInstance* instance = LayerActivation_Bound(element);
        if (!instance)
            continue;
        if (LayerActivation_Deactivated(instance))
            return;
        instance->SetActive(true);
    }
}

const BuiltinRow kLayerActivationRows[] = {
    {"instance_activate_layer", F_InstanceActivateLayer, 1, 0},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerActivationRows = kLayerActivationRows;
