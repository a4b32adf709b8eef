/*
 * Builds effect instances from a type name and moves parameter values between scripts and the
 * struct that an instance wraps. EffectInstance_Create looks up the type's description, makes the
 * struct by a script constructor or as a FilterHost, wraps it and writes the defaults. From then
 * on a parameter value is an ordinary member of that struct, which the getters and setters here
 * reach through Struct() and a filter's pass reads by name. The info's parameter list decides
 * which names the parameter functions accept; GetMember and SetParameterFromData go by the name
 * alone.
 */
#include "Files/Effect/EffectInstance.h"

#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Effect/Effect_Services.h"
#include "Files/Effect/FilterHost.h"
#include "Files/Script/Script.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader.h"

// Zero-initialised as a global, so its function pointers are null until the world installs them;
// callers test a pointer before they call through it.
EffectServices g_EffectServices;

namespace {

// SingleLayer in the filter pass looks the member up by this same text, so the two spellings must
// stay equal.
constexpr const char* kSingleLayerMember = "lxAffectsSingleLayerOnly";

VXObjectBase* g_EffectParameterPrototype = nullptr;

// Clears the full 64-bit payload first, because v32 covers just half of it. The former content is
// not released, so the value passed in must not own anything.
void SetInt32(RValue* value, int32_t number)
{
    value->v64 = 0;
    value->v32 = number;
    value->flags = 0;
    value->kind = VALUE_INT32;
}

// Answers -1 for a null name and also while no sprite service is installed.
int32_t FindSprite(const char* name)
{
    return g_EffectServices.findSprite && name ? g_EffectServices.findSprite(name) : -1;
}

// Value i of a typed block as the member holds it.
void ValueAt(RValue* out, int32_t type, const void* values, int64_t i)
{
    // The stride depends on the type: four bytes for a float or an int, one byte for a bool, one
    // pointer for a sampler's name.
    switch (type) {
    case EFFECT_PARAM_FLOAT:
        RValue_SetReal(out, static_cast<const float*>(values)[i]);
        break;
    case EFFECT_PARAM_INT: {
        int32_t number;
        // Copying bytes makes no demand on the block's alignment; value 2 is read from bytes 8 to
        // 11.
        memcpy(&number, static_cast<const uint8_t*>(values) + 4 * i, 4);
        SetInt32(out, number);
        break;
    }
    case EFFECT_PARAM_BOOL:
        SetInt32(out, static_cast<const uint8_t*>(values)[i] ? 1 : 0);
        break;
    case EFFECT_PARAM_SAMPLER:
        // The name is resolved when the value is written, so the member holds a sprite index and
        // not a text.
        SetInt32(out, FindSprite(static_cast<char* const*>(values)[i]));
        break;
    default:
        RValue_SetUndefined(out);
        break;
    }
}

// A count below 2 stores the bare first value, so the block must hold at least one. A larger count
// stores an array: three floats become an array of three reals, while a single float becomes a
// plain real.
void WriteBlock(VXObjectBase* target, const char* name, int32_t type, int64_t count, const void* values)
{
    RValue value;
    if (count < 2) {
        ValueAt(&value, type, values, 0);
    } else {
        RefDynamicArrayOfRValue* array = Array_Create();
        array->owner = target;
        Array_Resize(array, int32_t(count));
        for (int64_t i = 0; i < count; ++i)
            ValueAt(&array->items[i], type, values, i);
        value.arr = array;
        value.flags = 0;
        value.kind = VALUE_ARRAY;
    }
    target->AddRValue(name, &value, EFFECT_MEMBER_FLAGS);
    RValue_Free(&value);
}

// The "@@Dispose@@" of a script-made effect: its own "cleanup", when it has one.
void DisposeEffect(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    bool found = false;
    // Looked up at disposal time, so a "cleanup" that the script replaced after construction is
    // the one that runs.
    RValue* cleanup = VXObjectBase_FindMember(self, "cleanup", &found);
    if (!found)
        return;
    RValue dropped;
    RValue_SetUndefined(&dropped);
    Method_CallIfMethod(self, &dropped, cleanup, 0, nullptr);
    RValue_Free(&dropped);
}

// Runs the constructor script named by shaderName through the "@@NewLXLObject@@" builtin, with the
// script's id as its one argument. Gives null when the script or the builtin is not found, or when
// the call yields something other than an object.
VXObjectBase* MakeEffectStruct(const EffectInfo* info)
{
    const int32_t script = info->shaderName ? Script_FindId(info->shaderName) : -1;
    int32_t id;
    RFunction* row;
    BuiltinFunction function;
    int32_t argc;
    if (script < 0 || !Function_Find("@@NewLXLObject@@", &id) || !Function_GetInfo(id, &row, &function, &argc))
        return nullptr;
    // The owner is passed as both self and other of the constructor call, with the global object
    // standing in when the manager has none.
    VXObjectBase* owner = g_EffectsManager.owner ? g_EffectsManager.owner : g_pGlobalObject;
    RValue made;
    RValue_SetUndefined(&made);
    RValue argument;
    RValue_SetReal(&argument, script);
    Builtin_CallRow(row, made, owner, owner, 1, &argument);
    if (RValue_Kind(&made) != VALUE_OBJECT || !made.obj) {
        // A refused result may still hold something that needs releasing.
        RValue_Free(&made);
        return nullptr;
    }
    VXObjectBase* effect = made.obj;
    // Nothing else refers to the new struct yet, and making the function object below can
    // allocate. The root ends on return, so EffectInstance_Create roots the struct again.
    GCRootScope root(effect);
    effect->AddObject("@@Dispose@@", Function_CreateNative(DisposeEffect, 0, false), FLAG_CONFIGURABLE | FLAG_WRITABLE);
    return effect;
}

// The host keeps plain pointers to the shader record and the info, so both must outlive it.
VXObjectBase* MakeFilterStruct(EffectInfo* info)
{
    const int32_t index = info->shaderName ? Shader_Find(info->shaderName) : -1;
    if (index < 0)
        return nullptr;
    return new FilterHost(Shader_Get(index), info);
}

// The comparison is exact, including case; parameters without a name are passed over.
bool IsParameter(const EffectInfo* info, const char* name)
{
    for (int32_t i = 0; i < info->paramCount; ++i) {
        if (info->params[i].name && strcmp(info->params[i].name, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Starts without a struct: Struct() gives null until EffectInstance_Create fills in the effect
// value.
EffectInstance::EffectInstance() : VXObjectBase(0, VALUE_UNSET)
{
    RegisterWithCollector();
    // EffectInstance_Of relies on this tag before it casts.
    objectKind = OBJECT_KIND_EFFECTINSTANCE;
    RValue_SetUndefined(&effect);
}

bool EffectInstance::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // The struct sits in a field of this class, which the base's marking cannot know of; without
    // this step it could be collected while the instance lives.
    RValue_MarkGray(&effect);
    return true;
}

void EffectInstance::Free(bool recycle)
{
    ClearWeakRefs();
    FreeMembers(recycle, nullptr);
    delete this;
}

void EffectInstance::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

// Drops the reference without freeing the struct, which is a collected object of its own. Struct()
// gives null afterwards.
void EffectInstance::ClearWeakRefs()
{
    RValue_SetUndefined(&effect);
    VXObjectBase::ClearWeakRefs();
}

// An unknown type name, a kind that is neither effect nor filter, or a struct that could not be
// made gives null before an instance is allocated.
EffectInstance* EffectInstance_Create(const char* name)
{
    EffectInfo* info = EffectsManager_GetInfo(name);
    if (!info)
        return nullptr;
    VXObjectBase* effect = nullptr;
    if (info->kind == EFFECT_KIND_EFFECT)
        effect = MakeEffectStruct(info);
    else if (info->kind == EFFECT_KIND_FILTER)
        effect = MakeFilterStruct(info);
    if (!effect)
        return nullptr;
    // Both new objects are unreachable until the caller stores the instance, so they stay rooted
    // through the allocations below.
    GCRootScope effectRoot(effect);
    auto* instance = new EffectInstance();
    GCRootScope instanceRoot(instance);
    instance->effect.obj = effect;
    instance->effect.flags = 0;
    instance->effect.kind = VALUE_OBJECT;
    // The struct was written straight into the field, so the collector has to be told of the new
    // reference.
    GC_WriteBarrier(instance, effect);
    instance->info = info;
    instance->serial = EffectsManager_NextSerial();
    instance->lastStep = -1;
    // Needs the struct and the info in place; without either it returns and writes nothing.
    EffectInstance_SetDefaults(instance);
    RValue zero;
    SetInt32(&zero, 0);
    // Written after the defaults, so a default of the same name does not survive. Zero means that
    // a filter works on the whole target until this member is set to something else.
    effect->AddRValue(kSingleLayerMember, &zero, EFFECT_MEMBER_FLAGS);
    return instance;
}

// Overwrites current values too, so it also serves as a reset. A parameter without defaults or
// without a name keeps what it has.
void EffectInstance_SetDefaults(EffectInstance* instance)
{
    VXObjectBase* effect = instance ? instance->Struct() : nullptr;
    if (!effect || !instance->info)
        return;
    for (int32_t i = 0; i < instance->info->paramCount; ++i) {
        const EffectParam& param = instance->info->params[i];
        if (param.defaults && param.name)
            WriteBlock(effect, param.name, param.type, EffectParam_ValueCount(param), param.defaults);
    }
}

void EffectInstance_SetParameterFromData(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                         const void* values)
{
    VXObjectBase* effect = instance ? instance->Struct() : nullptr;
    if (!effect || !name || !values || count < 1)
        return;
    WriteBlock(effect, name, type, count, values);
}

bool EffectInstance_IsRValue(const RValue* value)
{
    return EffectInstance_Of(value) != nullptr;
}

// The kind is checked before obj is read, and the object's tag before the cast, so a value of
// another sort ends in null.
EffectInstance* EffectInstance_Of(const RValue* value)
{
    if (!value || RValue_Kind(value) != VALUE_OBJECT || !value->obj ||
        value->obj->objectKind != OBJECT_KIND_EFFECTINSTANCE)
        return nullptr;
    return static_cast<EffectInstance*>(value->obj);
}

// Null can also mean an instance whose struct is gone; a caller that must tell the two apart asks
// EffectInstance_Of as well.
VXObjectBase* EffectInstance_FromRValue(const RValue* value)
{
    const EffectInstance* instance = EffectInstance_Of(value);
    return instance ? instance->Struct() : nullptr;
}

// A slot whose value is unset counts as absent. The flag is written on each call, so found must
// not be null.
RValue* VXObjectBase_FindMember(VXObjectBase* object, const char* name, bool* found)
{
    RValue* member = object ? VXObjectBase_FindMemberByName(object, name) : nullptr;
    *found = member && RValue_Kind(member) != VALUE_UNSET;
    return *found ? member : nullptr;
}

void EffectInstance_GetParameterNames(EffectInstance* instance, RValue* result)
{
    if (!instance || !instance->Struct() || !instance->info)
        return;
    const EffectInfo* info = instance->info;
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    Array_Resize(array, info->paramCount);
    // An unnamed parameter yields an empty text rather than a gap, so item i still matches
    // parameter i.
    for (int32_t i = 0; i < info->paramCount; ++i)
        RValue_SetString(&array->items[i], info->params[i].name ? info->params[i].name : "");
    // The fields are overwritten directly, so the old value is released first.
    RValue_Free(result);
    result->arr = array;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
}

// Names off the parameter list, such as a filter's own methods, are refused. A listed parameter
// that the struct lacks leaves the result untouched.
void EffectInstance_GetParameter(EffectInstance* instance, const char* name, RValue* result)
{
    if (!instance || !instance->Struct() || !instance->info || !name || !IsParameter(instance->info, name))
        return;
    bool found = false;
    const RValue* member = VXObjectBase_FindMember(instance->Struct(), name, &found);
    if (found)
        RValue_Assign(result, member);
}

// Collects the current values in a new struct, so members added to it later do not reach the
// effect. Parameters without a name or a member are left out.
void EffectInstance_GetParameters(EffectInstance* instance, RValue* result)
{
    if (!instance || !instance->Struct() || !instance->info)
        return;
    VXObjectBase* values = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    GCRootScope root(values);
    values->SetupPrototype(&g_EffectParameterPrototype, "EffectParameterObject", "[[EffectParameterObject]]", nullptr,
                           0);
    for (int32_t i = 0; i < instance->info->paramCount; ++i) {
        const char* name = instance->info->params[i].name;
        bool found = false;
        const RValue* member = name ? VXObjectBase_FindMember(instance->Struct(), name, &found) : nullptr;
        if (found)
            values->AddRValue(name, member, EFFECT_MEMBER_FLAGS);
    }
    RValue_Free(result);
    result->obj = values;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

// The value is stored without conversion to the parameter's type; for a filter, ParamNumber and
// ParamInt convert it at the draw.
bool EffectInstance_SetParameter(EffectInstance* instance, const char* name, const RValue* value)
{
    if (!instance || !instance->Struct() || !instance->info || !name || !IsParameter(instance->info, name))
        return false;
    instance->Struct()->AddRValue(name, value, EFFECT_MEMBER_FLAGS);
    return true;
}

// Walks the parameter list and not the given struct: extra members are ignored and missing ones
// keep their current value. True is returned even when no name matched.
bool EffectInstance_SetParameters(EffectInstance* instance, VXObjectBase* values)
{
    if (!instance || !instance->Struct() || !instance->info || !values)
        return false;
    for (int32_t i = 0; i < instance->info->paramCount; ++i) {
        const char* name = instance->info->params[i].name;
        bool found = false;
        const RValue* member = name ? VXObjectBase_FindMember(values, name, &found) : nullptr;
        if (found)
            instance->Struct()->AddRValue(name, member, EFFECT_MEMBER_FLAGS);
    }
    return true;
}

// Needs no info and does not check the name against the parameters, so other members of the struct
// can be read as well.
void EffectInstance_GetMember(EffectInstance* instance, const char* name, RValue* result)
{
    bool found = false;
    const RValue* member = instance ? VXObjectBase_FindMember(instance->Struct(), name, &found) : nullptr;
    if (found)
        RValue_Assign(result, member);
}
