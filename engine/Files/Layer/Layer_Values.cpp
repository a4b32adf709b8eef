// A layer's script and effect values, and its effect description.
#include <cstring>

#include "Files/Camera/Camera.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Layer/Layer_GCProxy.h"
#include "Platform/MemoryManager.h"

namespace {

// The object pointer is tested before the call, as a value of object kind may hold null.
bool IsMethod(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->IsMethod();
}

bool LayerValues_IsNumber(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    default:
        return false;
    }
}

// A method counts as a script, and so does a number from 0 up; -1 and other negative numbers mean
// none. The kind is tested before the conversion, so a struct that is not a method gives false.
bool HasScript(const RValue* value)
{
    return IsMethod(value) || (LayerValues_IsNumber(value) && RValue_GetInt32(value) >= 0);
}

// A struct or method stored gets the layer its proxy first; the store runs
// with the proxy on the root stack so that the write barrier sees it.
void LayerValues_Store(CLayer* layer, RValue* slot, const RValue* value)
{
    // The proxy has to exist before the assignment, because the rooted store below is chosen by
    // whether the layer has one.
    if (Layer_GCProxy_Needed(value))
        Layer_GCProxy_Ensure(layer);
    // No proxy means there is nothing to root, so a plain assignment will do.
    if (!layer->gcProxy) {
        RValue_Assign(slot, value);
        return;
    }
    GCRootScope root(layer->gcProxy);
    RValue_Assign(slot, value);
}

// Stored before the check: a bad value is kept even when the report raises.
void LayerValues_StoreScript(CLayer* layer, RValue* slot, const RValue* value, const char* builtinName)
{
    LayerValues_Store(layer, slot, value);
    ScriptRef_Check(slot, builtinName);
}

// Bytes taken by one value of a parameter. LayerEffectInfo_Copy sizes its allocation and its
// memcpy by this, so it must match how the values are laid out.
uint64_t ValueSize(int32_t type)
{
    switch (type) {
    case 3:
        return 1;
    case LAYER_EFFECT_PARAM_STRING:
        return sizeof(char*);
    default:
        return 4;
    }
}

}  // namespace

void Layer_SetBeginScript(CLayer* layer, const RValue* value)
{
    if (!layer)
        return;
    LayerValues_StoreScript(layer, &layer->beginScript, value, "layer_script_begin");
    // Asks about the stored slot, so setting a script to -1 makes no script instance; one that
    // already exists is left alone.
    if (Layer_HasBeginScript(layer))
        Layer_EnsureScriptInstance();
}

void Layer_SetEndScript(CLayer* layer, const RValue* value)
{
    if (!layer)
        return;
    LayerValues_StoreScript(layer, &layer->endScript, value, "layer_script_end");
    if (Layer_HasEndScript(layer))
        Layer_EnsureScriptInstance();
}

// Stored without the script check, since an effect is not a script reference.
void Layer_SetEffect(CLayer* layer, const RValue* value)
{
    if (layer)
        LayerValues_Store(layer, &layer->effect, value);
}

bool Layer_HasBeginScript(const CLayer* layer)
{
    return layer && HasScript(&layer->beginScript);
}

bool Layer_HasEndScript(const CLayer* layer)
{
    return layer && HasScript(&layer->endScript);
}

// A deep copy: names, arrays and strings are all duplicated, so either description can be freed
// without touching the other. The copy is released with LayerEffectInfo_Free.
LayerEffectInfo* LayerEffectInfo_Copy(const LayerEffectInfo* info)
{
    if (!info)
        return nullptr;
    auto* copy = static_cast<LayerEffectInfo*>(LX_ALLOC(sizeof(LayerEffectInfo), true));
    copy->typeName = info->typeName ? String_Duplicate(info->typeName) : nullptr;
    copy->singleLayer = info->singleLayer;
    copy->paramCount = info->paramCount;
    // One entry more than needed, so that the allocation is not of size zero when there are no
    // parameters.
    copy->params = static_cast<LayerEffectParam*>(
        LX_ALLOC(sizeof(LayerEffectParam) * (uint64_t(info->paramCount) + 1), true));
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const LayerEffectParam& from = info->params[i];
        LayerEffectParam& to = copy->params[i];
        to.name = from.name ? String_Duplicate(from.name) : nullptr;
        to.type = from.type;
        to.count = from.count;
        // Three four-byte values give 12 bytes, and 13 are allocated below; the spare byte keeps
        // an empty parameter from asking for zero.
        const uint64_t size = ValueSize(from.type) * uint64_t(from.count);
        to.values = LX_ALLOC(size + 1, true);
        // Copying the pointers alone would leave both descriptions freeing the same strings.
        if (from.type == LAYER_EFFECT_PARAM_STRING) {
            for (int32_t v = 0; v < from.count; ++v)
                static_cast<char**>(to.values)[v] = String_Duplicate(static_cast<char**>(from.values)[v]);
        } else if (size) {
            memcpy(to.values, from.values, size);
        }
    }
    return copy;
}

// Frees from the inside out, as each array is still needed to reach what it points to. It expects
// every part to be separately allocated, as LayerEffectInfo_Copy makes them.
void LayerEffectInfo_Free(LayerEffectInfo* info)
{
    if (!info)
        return;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        LayerEffectParam& param = info->params[i];
        if (param.type == LAYER_EFFECT_PARAM_STRING) {
            for (int32_t v = 0; v < param.count; ++v)
                MemoryManager_Free(static_cast<char**>(param.values)[v]);
        }
        MemoryManager_Free(param.values);
        MemoryManager_Free(param.name);
    }
    MemoryManager_Free(info->params);
    MemoryManager_Free(info->typeName);
    MemoryManager_Free(info);
}
