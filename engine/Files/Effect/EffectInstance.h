// Effect instances: the script-visible object a layer effect is. It wraps
// the struct that does the work (a FilterHost for a filter, a struct made by
// the game's constructor for an effect) and the description of its type;
// the parameters' values are members of that struct.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

struct EffectInfo;

class EffectInstance : public VXObjectBase {
public:
    EffectInstance();
    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;
    void ClearWeakRefs() override;

    VXObjectBase* Struct() const { return RValue_Kind(&effect) == VALUE_OBJECT ? effect.obj : nullptr; }

    RValue effect{};  // the struct, or undefined
    EffectInfo* info = nullptr;  // not owned
    int32_t serial = 0;
    int32_t lastStep = -1;
};

// Member flags of parameter values.
constexpr uint32_t EFFECT_MEMBER_FLAGS = FLAG_ENUMERABLE | FLAG_CONFIGURABLE | FLAG_WRITABLE;

// Null when the type cannot be made: no constructor script or no game shader.
EffectInstance* EffectInstance_Create(const char* name);
void EffectInstance_SetDefaults(EffectInstance* instance);
// Writes a typed block of count values (EFFECT_PARAM_*; samplers are sprite names) into the member.
void EffectInstance_SetParameterFromData(EffectInstance* instance, const char* name, int32_t type, int32_t count,
                                         const void* values);

bool EffectInstance_IsRValue(const RValue* value);
// The instance a value holds; null for any other value.
EffectInstance* EffectInstance_Of(const RValue* value);
// The struct behind a value that holds an instance; null otherwise.
VXObjectBase* EffectInstance_FromRValue(const RValue* value);
// The member of that name, with a found flag; null when the struct is null or lacks it.
RValue* VXObjectBase_FindMember(VXObjectBase* object, const char* name, bool* found);

// The cores of the fx builtins; each leaves the result as it is when the
// instance has no struct or no info.
void EffectInstance_GetParameterNames(EffectInstance* instance, RValue* result);
void EffectInstance_GetParameter(EffectInstance* instance, const char* name, RValue* result);
void EffectInstance_GetParameters(EffectInstance* instance, RValue* result);
bool EffectInstance_SetParameter(EffectInstance* instance, const char* name, const RValue* value);
bool EffectInstance_SetParameters(EffectInstance* instance, VXObjectBase* values);
void EffectInstance_GetMember(EffectInstance* instance, const char* name, RValue* result);
