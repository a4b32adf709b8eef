/*
 * Makes the struct behind a filter and hangs on it the native methods that are called by name
 * during a room. The constructor looks up the shader's handles once, so that the pass can set
 * constants without searching by name. The methods share a few fields: "step" advances elapsed,
 * "layer_begin" may store a pooled surface in tempSurface, "layer_end" gives it back, and
 * "room_end" frees one still held. Calls from outside come in through FilterHost_CallMethod, which
 * finds the struct behind a value and runs the named member.
 */
#include "Files/Effect/FilterHost.h"

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/JS/JSObject.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Effect/EffectInstance.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Shader/EffectsManager.h"
#include "Files/Shader/Shader_Uniform.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"

namespace {

// Not enumerable, unlike parameter values, so the methods stay out of a walk over the host's
// enumerable members.
constexpr uint32_t kMethodFlags = FLAG_CONFIGURABLE | FLAG_WRITABLE;

VXObjectBase* g_FilterHostPrototype = nullptr;

// The methods are script-visible values and may be called with another self; the tag check turns
// such a call into a no-op instead of a bad cast.
FilterHost* HostOf(VXObjectBase* self)
{
    return self && self->objectKind == OBJECT_KIND_FILTERHOST ? static_cast<FilterHost*>(self) : nullptr;
}

// The pass functions ignore the id, so -1 for a missing argument changes nothing there.
int32_t LayerIdArgument(int argc, RValue* args)
{
    return argc > 0 ? Arg_GetInt32(args, 0) : -1;
}

// Serves both "cleanup" and "@@Dispose@@". It forgets the surface's index and does not free the
// surface, as F_RoomEnd does.
void F_Cleanup(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    if (FilterHost* host = HostOf(self))
        host->tempSurface = -1;
}

void F_Step(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    FilterHost* host = HostOf(self);
    if (!host)
        return;
    const int64_t now = Timing_Microseconds();
    // The first step just fixes the start, leaving elapsed at 0. With a start at 5,000,000
    // microseconds, a step at 5,250,000 gives 250,000, which the shader receives as 0.25 seconds.
    if (host->startTime < 0)
        host->startTime = now;
    else
        host->elapsed = now - host->startTime;
}

void F_LayerBegin(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (FilterHost* host = HostOf(self))
        FilterHost_LayerBegin(host, LayerIdArgument(argc, args));
}

void F_LayerEnd(RValue&, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    if (FilterHost* host = HostOf(self))
        FilterHost_LayerEnd(host, LayerIdArgument(argc, args));
}

void F_RoomStart(RValue&, VXObjectBase*, VXObjectBase*, int, RValue*) { }

void F_RoomEnd(RValue&, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    FilterHost* host = HostOf(self);
    if (!host)
        return;
    // An index is still held here when a layer was begun and its end did not run.
    if (host->tempSurface >= 0)
        Surface_Free(host->tempSurface, false);
    host->tempSurface = -1;
}

void AddMethod(FilterHost* host, const char* name, BuiltinFunction function, int length)
{
    host->AddObject(name, Function_CreateNative(function, length, false), kMethodFlags);
}

// One spare entry keeps the block non-empty for a count of 0, and the loop's <= fills it too: a
// count of 3 gives four entries of -1. The count is widened before the addition, so the size
// cannot overflow 32 bits.
int32_t* NewHandles(int32_t count)
{
    auto* handles = static_cast<int32_t*>(LX_ALLOC(sizeof(int32_t) * (uint64_t(count) + 1), false));
    for (int32_t i = 0; i <= count; ++i)
        handles[i] = -1;
    return handles;
}

// Without a shader the constructor skips this, and the handles keep their initial -1.
void FindHandles(FilterHost* host)
{
    const ShaderRecord* shader = host->shader;
    host->timeHandle = Shader_GetUniform(shader, "lx_vTime");
    host->pixelTimeHandle = Shader_GetUniform(shader, "lx_pTime");
    host->dimensionsHandle = Shader_GetUniform(shader, "lx_pSurfaceDimensions");
    host->texelSizeHandle = Shader_GetUniform(shader, "lx_pSurfaceTexelSize");
    host->camOffsetHandle = Shader_GetUniform(shader, "lx_pCamOffset");
    host->premultiplyHandle = Shader_GetUniform(shader, "lx_pPreMultiplyAlpha");
}

// The three arrays run parallel to info->params, index for index. They are allocated even without
// a shader, since the pass indexes them by parameter without testing for null.
void FindParamHandles(FilterHost* host)
{
    const int32_t count = host->info ? host->info->paramCount : 0;
    host->paramHandles = NewHandles(count);
    host->dimensionHandles = NewHandles(count);
    host->texelSizeHandles = NewHandles(count);
    if (!host->shader)
        return;
    for (int32_t i = 0; i < count; ++i) {
        const EffectParam& param = host->info->params[i];
        if (!param.name)
            continue;
        if (param.type != EFFECT_PARAM_SAMPLER) {
            host->paramHandles[i] = Shader_GetUniform(host->shader, param.name);
            continue;
        }
        host->paramHandles[i] = Shader_GetSamplerIndex(host->shader, param.name);
        // A sampler named "noise" also gets the handles of "noiseDimensions" and "noiseTexelSize".
        char* dimensions = String_Concat(param.name, "Dimensions");
        char* texelSize = String_Concat(param.name, "TexelSize");
        host->dimensionHandles[i] = Shader_GetUniform(host->shader, dimensions);
        host->texelSizeHandles[i] = Shader_GetUniform(host->shader, texelSize);
        // The joined names were needed for the lookup alone and belong to this loop.
        MemoryManager_Free(dimensions);
        MemoryManager_Free(texelSize);
    }
}

}  // namespace

FilterHost::FilterHost(ShaderRecord* filterShader, EffectInfo* effectInfo)
    : VXObjectBase(0, VALUE_UNSET), shader(filterShader), info(effectInfo)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_FILTERHOST;
    SetupPrototype(&g_FilterHostPrototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    // Nothing refers to the new host yet, and adding the methods allocates, so it is rooted for
    // the rest of the constructor.
    GCRootScope root(this);
    AddMethod(this, "cleanup", F_Cleanup, 0);
    AddMethod(this, "step", F_Step, 0);
    AddMethod(this, "layer_begin", F_LayerBegin, 1);
    AddMethod(this, "layer_end", F_LayerEnd, 1);
    AddMethod(this, "room_start", F_RoomStart, 0);
    AddMethod(this, "room_end", F_RoomEnd, 0);
    AddMethod(this, "@@Dispose@@", F_Cleanup, 0);
    if (shader)
        FindHandles(this);
    FindParamHandles(this);
}

// Releases the handle arrays alone; the shader and the info belong to others.
FilterHost::~FilterHost()
{
    MemoryManager_Free(paramHandles);
    MemoryManager_Free(dimensionHandles);
    MemoryManager_Free(texelSizeHandles);
}

void FilterHost::Free(bool recycle)
{
    FreeMembers(recycle, nullptr);
    delete this;
}

void FilterHost::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    FreeMembers(recycle, queue);
    delete this;
}

// A missing member, or one that is not an object, is passed over silently, so callers need not
// know which methods a struct has.
void FilterHost_CallMethod(const RValue* host, const char* name, int count, RValue* args)
{
    VXObjectBase* target = EffectInstance_FromRValue(host);
    // Falls back to the object itself when the value is a bare struct. An instance that has lost
    // its struct is kept out, so the method is not looked up on the wrapper.
    if (!target && host && RValue_Kind(host) == VALUE_OBJECT && !EffectInstance_Of(host))
        target = host->obj;
    bool found = false;
    const RValue* member = VXObjectBase_FindMember(target, name, &found);
    if (!found || RValue_Kind(member) != VALUE_OBJECT || !member->obj)
        return;
    // The method may take the effect off its layer and collect: the effect,
    // its struct and the method live until it returns.
    RValue held[3] = {*host, *member, *host};
    // The copy of host supplies the object kind and flags, and its pointer is then turned to the
    // struct. For a bare struct, slots 0 and 2 name the same object.
    held[2].obj = target;
    const GCHeldValues holding(held, 3);
    // Called from the held copy, because the method may change the struct's members and leave the
    // looked-up pointer stale.
    const RValue& method = held[1];
    RValue dropped;
    RValue_SetUndefined(&dropped);
    Method_CallIfMethod(target, &dropped, &method, count, args);
    RValue_Free(&dropped);
}
