// How the instance rows reach their instance: the registry hands getters and
// setters an object, which is an instance on every path of the access layer;
// anything else (a struct running compiled code) finds no instance variable.
#pragma once

#include "Files/Code/Value/RValue.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable_Rows.h"

using InstanceGetter = bool (*)(CInstance* instance, int32_t arrayIndex, RValue* out);
using InstanceSetter = bool (*)(CInstance* instance, int32_t arrayIndex, const RValue* value);

template <InstanceGetter Get>
bool Variable_OnInstanceGet(VXObjectBase* self, int32_t arrayIndex, RValue* out)
{
    CInstance* instance = Instance_FromObject(self);
    return instance && Get(instance, arrayIndex, out);
}

template <InstanceSetter Set>
bool Variable_OnInstanceSet(VXObjectBase* self, int32_t arrayIndex, const RValue* value)
{
    CInstance* instance = Instance_FromObject(self);
    return instance && Set(instance, arrayIndex, value);
}

// A read-only row.
template <InstanceGetter Get>
constexpr BuiltinVariableRow InstanceRow(const char* name)
{
    return {name, Variable_OnInstanceGet<Get>, nullptr};
}

template <InstanceGetter Get, InstanceSetter Set>
constexpr BuiltinVariableRow InstanceRow(const char* name)
{
    return {name, Variable_OnInstanceGet<Get>, Variable_OnInstanceSet<Set>};
}

template <float CInstance::*Field>
bool Variable_GetFloatField(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, instance->*Field);
    return true;
}

template <float CInstance::*Field>
bool Variable_SetFloatField(CInstance* instance, int32_t, const RValue* value)
{
    instance->*Field = float(Variable_Real(value));
    return true;
}

template <uint32_t Flag>
bool Variable_GetFlag(CInstance* instance, int32_t, RValue* out)
{
    RValue_SetReal(out, (instance->instanceFlags & Flag) ? 1.0 : 0.0);
    return true;
}

inline void Variable_SetFlag(CInstance* instance, uint32_t flag, bool on)
{
    instance->instanceFlags = on ? (instance->instanceFlags | flag) : (instance->instanceFlags & ~flag);
}

// A float field read and stored with nothing else.
template <float CInstance::*Field>
constexpr BuiltinVariableRow FloatFieldRow(const char* name)
{
    return InstanceRow<Variable_GetFloatField<Field>, Variable_SetFloatField<Field>>(name);
}
