// The instance of an instance element, as a reference.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"

namespace {

// The payload of an instance reference: the id sign-extended, these bits set.
constexpr int64_t kInstanceRefBits = 0x7FF8000000000000;
constexpr double kNoInstance = -4.0;

void F_LayerInstanceGetInstance(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, kNoInstance, argc, 1, "layer_instance_get_instance() - wrong number of arguments"))
        return;
    const CLayerElement* element = LayerArgs_Element(args, 0);
    if (!element || element->kind != LAYER_ELEMENT_INSTANCE)
        return;
    const int32_t id = static_cast<const CLayerInstanceElement*>(element)->instanceId;
    RValue_Free(&result);
    result.v64 = int64_t(id) | kInstanceRefBits;
    result.flags = 0;
    result.kind = VALUE_REF;
}

const BuiltinRow kLayerInstanceRefRows[] = {
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerInstanceRefRows = kLayerInstanceRefRows;
