// A layer's visibility, offsets and speeds, and whether it exists.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"

namespace {

// A setter of one float field: silent when the layer is not found.
template <float CLayer::*Field>
void LayerProperties_SetFloat(RValue& result, int argc, const RValue* args, const char* countMessage)
{
    // On a wrong count this returns before any argument is read, so args[1] is not touched when it
    // was not passed.
    if (!LayerArgs_Begin(result, argc, 2, countMessage))
        return;
    // The layer argument is only read here and is looked up after the value has been converted.
    // The layer pointer is thus fresh when it is written through, with no conversion between
    // lookup and store.
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const float value = Arg_GetFloat(args, 1);
    // Field is a template argument, so each instance of this function writes one fixed member and
    // needs no switch. The value is stored as given, without a range check.
    if (CLayer* layer = LayerArgs_FindLayer(ref))
        layer->*Field = value;
}

// A getter of one float field: 0 when the layer is not found.
template <float CLayer::*Field>
void LayerProperties_GetFloat(RValue& result, int argc, const RValue* args, const char* countMessage)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 1, countMessage))
        return;
    // The starting 0 is overwritten only when the layer is found, so a script can't tell a missing
    // layer from a field that is 0; layer_exists can.
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetReal(result, layer->*Field);
}

// Unlike the float setters, this one prints a console notice when the layer is not found. It is a
// notice and not an error.
void F_LayerSetVisible(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_set_visible() - wrong number of arguments"))
        return;
    if (CLayer* layer = LayerArgs_Layer(args, 0))
        layer->visible = Arg_GetBool(args, 1);
    else
        g_pDebugConsole->Output("layer_set_visible() - could not find specified layer in current room\n");
}

// The result is a real, 1 or 0. A hidden layer and a missing one both give 0, and only the console
// notice tells them apart.
void F_LayerGetVisible(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_BeginWith(result, 0.0, argc, 1, "layer_get_visible() - wrong number of arguments"))
        return;
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetReal(result, layer->visible ? 1.0 : 0.0);
    else
        g_pDebugConsole->Output("layer_get_visible() - could not find specified layer in current room\n");
}

// The count check comes first in the condition, so a wrong count ends it before args[0] is read
// and leaves the 0 in place. A missing layer is the ordinary negative answer here and prints
// nothing.
void F_LayerExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (LayerArgs_BeginWith(result, 0.0, argc, 1, "layer_exists() - wrong number of arguments") &&
        LayerArgs_Layer(args, 0))
        Result_SetReal(result, 1.0);
}

// This and the other offset and speed functions only pick the member and the message; the shared
// templates do the counting, the lookup and the access.
void F_LayerX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_SetFloat<&CLayer::x>(result, argc, args, "layer_x() - wrong number of arguments");
}

void F_LayerY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_SetFloat<&CLayer::y>(result, argc, args, "layer_y() - wrong number of arguments");
}

void F_LayerGetX(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_GetFloat<&CLayer::x>(result, argc, args, "layer_get_x() - wrong number of arguments");
}

void F_LayerGetY(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_GetFloat<&CLayer::y>(result, argc, args, "layer_get_y() - wrong number of arguments");
}

// Only the speed is stored; the layer's offset does not change in this call.
void F_LayerHSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_SetFloat<&CLayer::hspeed>(result, argc, args, "layer_hspeed() - wrong number of arguments");
}

void F_LayerVSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_SetFloat<&CLayer::vspeed>(result, argc, args, "layer_vspeed() - wrong number of arguments");
}

void F_LayerGetHSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_GetFloat<&CLayer::hspeed>(result, argc, args, "layer_get_hspeed() - wrong number of arguments");
}

void F_LayerGetVSpeed(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerProperties_GetFloat<&CLayer::vspeed>(result, argc, args, "layer_get_vspeed() - wrong number of arguments");
}

// The number after each function agrees with the count its body checks: 2 for the setters, 1 for
// the getters and layer_exists. Since rows are also called by index, inserting or moving one here
// shifts those that follow, including the tables registered later.
const BuiltinRow kLayerPropertiesRows[] = {
    {"layer_set_visible", F_LayerSetVisible, 2, 0},
    {"layer_get_visible", F_LayerGetVisible, 1, 0},
    {"layer_exists", F_LayerExists, 1, 0},
    {"layer_x", F_LayerX, 2, 0},
    {"layer_y", F_LayerY, 2, 0},
    {"layer_get_x", F_LayerGetX, 1, 0},
    {"layer_get_y", F_LayerGetY, 1, 0},
    {"layer_hspeed", F_LayerHSpeed, 2, 0},
    {"layer_vspeed", F_LayerVSpeed, 2, 0},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1, 0},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1, 0},
};

}  // namespace

// A const at namespace scope is private to its file by default. The extern declaration in
// Layer_Rows.h is what makes this span visible to the registrar, so that include has to stay.
const std::span<const BuiltinRow> g_LayerPropertiesRows = kLayerPropertiesRows;
