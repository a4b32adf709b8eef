// Effect builtins: making effect instances by type name, reading and setting
// their parameters, and putting them on room layers.
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/Array.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Function/Layer/Layer_Args.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Shader/EffectsManager.h"

namespace {

// The getter and the setter of the single-layer switch both use this key, so they must keep
// sharing it: with two spellings, a value set by one would not be seen by the other.
constexpr const char* kSingleLayerMember = "lxAffectsSingleLayerOnly";

// Sets the start value -1; false, after reporting, for a wrong count or
// (with a type message) a first argument that is no FX object.
bool EffectArgs(RValue& result, RValue* args, bool countOk, const char* countMessage, const char* typeMessage)
{
    // Set before any check, so a refused call returns -1. Setters that succeed return -1 as well,
    // since they never write the result again.
    Result_SetReal(result, -1.0);
    // The count is tested before args[0] is touched, because a call with no arguments has no first
    // value to inspect.
    if (!countOk) {
        Error_Print("%s", countMessage);
        return false;
    }
    // A null type message turns this test off. fx_create needs that, as its first argument is a
    // name and not an FX object.
    if (typeMessage && !EffectInstance_IsRValue(&args[0])) {
        Error_Print("%s", typeMessage);
        return false;
    }
    return true;
}

// Makes no check of its own: call it only after EffectArgs has returned true with a type message,
// which establishes that args[0] is an FX object.
EffectInstance* InstanceArg(RValue* args)
{
    return EffectInstance_Of(&args[0]);
}

void F_FxCreate(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 1, "fx_create() - wrong number of arguments", nullptr))
        return;
    const char* name = Arg_GetString(args, 0);
    // A null name never reaches the factory. Both a null name and a failed creation leave -1, and
    // neither is reported here.
    if (EffectInstance* instance = name ? EffectInstance_Create(name) : nullptr)
        Result_SetObject(result, instance);
}

void F_FxGetName(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 1, "fx_get_name() - wrong number of arguments",
                    "fx_get_name() - parameter should be an FX object"))
        return;
    const EffectInstance* instance = InstanceArg(args);
    // An instance may lack its info or the info its name; the script then gets the number -1
    // instead of a string.
    if (instance->info && instance->info->name)
        Result_SetString(result, instance->info->name);
}

void F_FxGetParameterNames(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 1, "fx_get_parameter_names() - wrong number of arguments",
                    "fx_get_parameter_names() - parameter should be an FX object"))
        return;
    // The names are written straight into the result, over the start value.
    EffectInstance_GetParameterNames(InstanceArg(args), &result);
}

void F_FxGetParameter(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 2, "fx_get_parameter() - wrong number of arguments",
                    "fx_get_parameter() - first parameter should be an FX object"))
        return;
    const char* name = Arg_GetString(args, 1);
    // With a null name nothing is looked up and the result stays -1.
    if (name)
        EffectInstance_GetParameter(InstanceArg(args), name, &result);
}

void F_FxGetParameters(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 1, "fx_get_parameters() - wrong number of arguments",
                    "fx_get_parameters() - parameter should be an FX object"))
        return;
    EffectInstance_GetParameters(InstanceArg(args), &result);
}

void F_FxGetSingleLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 1, "fx_get_single_layer() - wrong number of arguments",
                    "fx_get_single_layer() - parameter should be an FX object"))
        return;
    // The member is read into a local value, which stays inside this function; only the yes or no
    // taken from it goes to the script.
    ScopedRValue member;
    EffectInstance_GetMember(InstanceArg(args), kSingleLayerMember, &member.value);
    // Undefined is tested first, so a member that was never set counts as off and is not passed on
    // for conversion to a bool.
    const bool set = RValue_Kind(&member.value) != VALUE_UNDEFINED && Arg_GetBool(&member.value, 0);
    Result_SetReal(result, set ? 1.0 : 0.0);
}

void F_FxSetParameter(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The table lets any number of arguments through, so this is where the minimum of object, name
    // and one value is enforced.
    if (!EffectArgs(result, args, argc >= 3, "fx_set_parameter() - wrong number of arguments",
                    "fx_set_parameter() - first parameter should be an FX object"))
        return;
    const char* name = Arg_GetString(args, 1);
    if (!name)
        return;
    // A single value is passed on as it stands, so an array given by the script is not wrapped in
    // a second one.
    if (argc == 3) {
        EffectInstance_SetParameter(InstanceArg(args), name, &args[2]);
        return;
    }
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // Several values become one array, without the object and the name. A call with an object, a
    // name and 1, 2, 3 has argc 5: the array gets 3 items, and args[2] to args[4] go to items 0 to
    // 2.
    Array_Resize(array, argc - 2);
    for (int i = 2; i < argc; ++i)
        RValue_Copy(&array->items[i - 2], &args[i]);
    ScopedRValue values;
    // The array is placed in the value by hand, so the kind must be set too; without it the value
    // would not be read as an array. The parameter setter then gets one value on both paths.
    values.value.arr = array;
    values.value.flags = 0;
    values.value.kind = VALUE_ARRAY;
    EffectInstance_SetParameter(InstanceArg(args), name, &values.value);
}

void F_FxSetParameters(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 2, "fx_set_parameters() - wrong number of arguments",
                    "fx_set_parameters() - first parameter should be an FX object"))
        return;
    // The order matters: the object pointer means something only when the kind is object, and it
    // must be non-null before its own kind is read.
    if (RValue_Kind(&args[1]) != VALUE_OBJECT || !args[1].obj || args[1].obj->objectKind != OBJECT_KIND_STRUCT) {
        Error_Print("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    EffectInstance_SetParameters(InstanceArg(args), args[1].obj);
}

void F_FxSetSingleLayer(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!EffectArgs(result, args, argc == 2, "fx_set_single_layer() - wrong number of arguments",
                    "fx_set_single_layer() - first parameter should be an FX object"))
        return;
    // The setter below takes the address of raw data with a type and a count, so the bool is first
    // made a single byte holding exactly 1 or 0.
    const uint8_t single = Arg_GetBool(args, 1) ? 1 : 0;
    EffectInstance_SetParameterFromData(InstanceArg(args), kSingleLayerMember, EFFECT_PARAM_BOOL, 1, &single);
}

void F_LayerSetFx(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_set_fx() - wrong number of arguments"))
        return;
    // Tested before the layer is looked up, so a wrong FX argument is reported first and the layer
    // is left unchanged.
    if (!EffectInstance_IsRValue(&args[1])) {
        Error_Print("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    CLayer* layer = LayerArgs_Layer(args, 0);
    if (!layer)
        return;
    Layer_SetEffect(layer, &args[1]);
    // The room keeps its own record of layers with effects, by id. It must be told whenever an
    // effect is set, just as layer_clear_fx takes the id out again.
    Layer_GetTargetRoomObj()->AddEffectLayer(layer->id);
}

void F_LayerGetFx(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_fx() - wrong number of arguments"))
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    // A layer without an FX object, or no layer at all, leaves the result as LayerArgs_Begin set
    // it.
    if (layer && EffectInstance_IsRValue(&layer->effect))
        RValue_Assign(&result, &layer->effect);
}

void F_LayerClearFx(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_get_fx() - wrong number of arguments"))
        return;
    CLayer* layer = LayerArgs_Layer(args, 0);
    if (!layer)
        return;
    // Copied before the layer's value is replaced, as this is then the only way left to reach the
    // old object.
    const RValue old = layer->effect;
    const bool rooted = RValue_Kind(&old) == VALUE_OBJECT && old.obj;
    // The root keeps the old effect from being collected while the layer lets go of it. A value
    // that holds no object has nothing to protect.
    if (rooted)
        GCRoot_Push(old.obj);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    // Undefined stands for no effect: layer_get_fx then finds no FX object on the layer.
    Layer_SetEffect(layer, &undefined);
    // The same flag guards push and pop, which keeps the root stack balanced; an unmatched pop
    // would drop somebody else's root.
    if (rooted)
        GCRoot_PopOne();
    // Runs even if the layer had no effect, and only after the effect is off the layer.
    Layer_GetTargetRoomObj()->RemoveEffectLayer(layer->id);
}

void F_LayerEnableFx(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 2, "layer_enable_fx() - wrong number of arguments"))
        return;
    const bool enabled = Arg_GetBool(args, 1);
    // Only the switch changes. The effect stays on the layer, so layer_get_fx still returns it
    // while it is disabled.
    if (CLayer* layer = LayerArgs_Layer(args, 0))
        layer->effectEnabled = enabled;
}

void F_LayerFxIsEnabled(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!LayerArgs_Begin(result, argc, 1, "layer_fx_is_enabled() - wrong number of arguments"))
        return;
    const CLayer* layer = LayerArgs_Layer(args, 0);
    // The test reads as (no layer or enabled), so an unknown layer answers 1. The answer says
    // nothing about whether an effect is present.
    Result_SetReal(result, !layer || layer->effectEnabled ? 1.0 : 0.0);
}

// The third column is the argument count. fx_set_parameter alone accepts any number, because its
// values may be given one by one.
const BuiltinRow kResourceEffectRows[] = {
    {"fx_create", F_FxCreate, 1, 0},
    {"fx_get_name", F_FxGetName, 1, 0},
    {"fx_get_parameter_names", F_FxGetParameterNames, 1, 0},
    {"fx_get_parameter", F_FxGetParameter, 2, 0},
    {"fx_get_parameters", F_FxGetParameters, 1, 0},
    {"fx_get_single_layer", F_FxGetSingleLayer, 1, 0},
    {"fx_set_parameter", F_FxSetParameter, BUILTIN_ANY_ARGUMENTS, 0},
    {"fx_set_parameters", F_FxSetParameters, 2, 0},
    {"fx_set_single_layer", F_FxSetSingleLayer, 2, 0},
    {"layer_set_fx", F_LayerSetFx, 2, 0},
    {"layer_get_fx", F_LayerGetFx, 1, 0},
    {"layer_clear_fx", F_LayerClearFx, 1, 0},
    {"layer_enable_fx", F_LayerEnableFx, 2, 0},
    {"layer_fx_is_enabled", F_LayerFxIsEnabled, 1, 0},
};

}  // namespace

const std::span<const BuiltinRow> g_ResourceEffectRows = kResourceEffectRows;
