// A layer's begin and end scripts and its shader.
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Layer/Layer_Rows.h"

namespace {

// The script value is passed on as it stands, without a conversion that could run script code, so
// the layer may be looked up before the second argument is used.
void F_LayerScriptBegin(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_script_begin() - wrong number of arguments"))
        return;
    if (CLayer* layer = LayerArgs_Layer(args, 0))
        Layer_SetBeginScript(layer, &args[1]);
}

void F_LayerScriptEnd(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_script_end() - wrong number of arguments"))
        return;
    // An unknown layer is passed over without a message, and the result is -1 with or without a
    // layer.
    if (CLayer* layer = LayerArgs_Layer(args, 0))
        Layer_SetEndScript(layer, &args[1]);
}

void F_LayerShader(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_shader() - wrong number of arguments"))
        return;
    // Here the second argument is converted, so both are read first and the layer is looked up
    // last.
    const LayerArgs_LayerRef ref = LayerArgs_ReadLayer(args, 0);
    const int32_t shader = Arg_GetInt32(args, 1);
    if (CLayer* layer = LayerArgs_FindLayer(ref))
        layer->shader = shader;
}

// A copy of a stored hook, with its own reference.
template <RValue CLayer::*Hook>
void LayerHooks_Get(RValue& result, int argc, const RValue* args, const char* countMessage)
{
    // The member pointer is a template argument, so one body serves both hooks; the count message
    // is passed in to name the right builtin.
    if (!LayerArgs_Begin(result, argc, 1, countMessage))
        return;
    // With no such layer the result stays at the real -1; otherwise the assignment replaces it
    // with the hook's value, whatever its kind.
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        RValue_Assign(&result, &(layer->*Hook));
}

void F_LayerGetScriptBegin(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerHooks_Get<&CLayer::beginScript>(result, argc, args, "layer_get_script_begin() - wrong number of arguments");
}

void F_LayerGetScriptEnd(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    LayerHooks_Get<&CLayer::endScript>(result, argc, args, "layer_get_script_end() - wrong number of arguments");
}

void F_LayerGetShader(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_shader() - wrong number of arguments"))
        return;
    // The shader is a plain number, so it needs no reference handling like that of the script
    // hooks.
    if (const CLayer* layer = LayerArgs_Layer(args, 0))
        Result_SetReal(result, layer->shader);
}

// Setters take the layer and a value, getters the layer alone, hence the counts 2 and 1.
const BuiltinRow kLayerHooksRows[] = {
    {"layer_script_begin", F_LayerScriptBegin, 2, 0},
    {"layer_script_end", F_LayerScriptEnd, 2, 0},
    {"layer_shader", F_LayerShader, 2, 0},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1, 0},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1, 0},
    {"layer_get_shader", F_LayerGetShader, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_LayerHooksRows = kLayerHooksRows;
