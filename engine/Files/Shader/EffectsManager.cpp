/*
 * Keeps one lazily created table from effect type names to their descriptions and hands out the
 * serial numbers of effect instances. A lookup by EffectsManager_GetInfo tries the table, then a
 * script global, then builds a default, and stores what it made so that later calls return the
 * same object. The table owns its keys and infos, so returned pointers are borrowed and end when
 * the entry is replaced or the table is freed. The parameter helpers give the size and count of
 * values, which loading and freeing must agree on.
 */
#include "Files/Shader/EffectsManager.h"

#include <cstring>

#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/VXObjectBase.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

EffectsManagerState g_EffectsManager;

namespace {

constexpr int32_t kInitialInfoSlots = 128;

int32_t g_EffectSerial = 0;

// The map is built with this as its callback for entries it drops. Keys must therefore be heap
// copies, as the callers make with String_Duplicate.
void FreeInfoEntry(const char** key, EffectInfoMap::Entry* entry)
{
    MemoryManager_Free(const_cast<char*>(*key));
    EffectInfo_Free(entry->value);
}

// The table is made on first use, so a lookup after EffectsManager_FreeInfos starts a new, empty
// one.
EffectInfoMap& Infos()
{
    if (!g_EffectsManager.infos)
        g_EffectsManager.infos = new EffectInfoMap(kInitialInfoSlots, FreeInfoEntry);
    return *g_EffectsManager.infos;
}

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// Sampler blocks hold owned strings that must go before the block itself. Type and count have to
// be those the block was filled with.
void FreeBlock(void* block, int32_t type, int64_t count)
{
    if (block && type == EFFECT_PARAM_SAMPLER) {
        for (int64_t i = 0; i < count; ++i)
            MemoryManager_Free(static_cast<char**>(block)[i]);
    }
    MemoryManager_Free(block);
}

EffectInfo* NewInfo()
{
    return static_cast<EffectInfo*>(LX_ALLOC(sizeof(EffectInfo), true));
}

// Without a description an effect type is known by its name: "effect_" and
// "_effect_" types are script constructors of that name, the others filters
// of the shader named after them.
EffectInfo* DefaultInfo(const char* name)
{
    EffectInfo* info = NewInfo();
    info->name = String_Duplicate(name);
    info->displayName = String_Duplicate(name);
    if (StartsWith(name, "effect_") || StartsWith(name, "_effect_")) {
        info->kind = EFFECT_KIND_EFFECT;
        info->shaderName = String_Duplicate(name);
    } else {
        info->kind = EFFECT_KIND_FILTER;
        info->shaderName = String_Concat(name, "_shader");
    }
    return info;
}

// For the type "glow" this looks for a global named "glow_info" that holds text. Null means there
// is no such text and the caller should use the default. Text that fails to parse still returns an
// info, an empty one.
EffectInfo* InfoFromGlobal(const char* name)
{
    if (!g_pGlobalObject)
        return nullptr;
    char* globalName = String_Concat(name, "_info");
    const RValue* value = VXObjectBase_FindMemberByName(g_pGlobalObject, globalName);
    MemoryManager_Free(globalName);
    const char* text = value ? RValue_Text(value) : nullptr;
    if (!text)
        return nullptr;
    g_pDebugConsole->Output("Info string found for filter/effect \"%s\":\n%s\n", name, text);
    EffectInfo* info = NewInfo();
    EffectInfo_FromJson(info, text);
    return info;
}

}  // namespace

uint32_t EffectParam_ValueSize(int32_t type)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT:
    case EFFECT_PARAM_INT:
        return 4;
    case EFFECT_PARAM_BOOL:
        return 1;
    case EFFECT_PARAM_SAMPLER:
        return sizeof(char*);
    default:
        return 0;
    }
}

int64_t EffectParam_ValueCount(const EffectParam& param)
{
    // An array size of 0 counts as 1: 4 elements give 4 values without an array and 12 with an
    // array size of 3. Widening before the multiplication keeps the product from overflowing 32
    // bits.
    return int64_t(param.arraySize ? param.arraySize : 1) * param.elements;
}

void EffectInfo_Free(EffectInfo* info)
{
    if (!info)
        return;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        EffectParam& param = info->params[i];
        // The count is worked out again from the same fields the loader used, so elements and
        // arraySize must not change while the blocks exist.
        const int64_t count = EffectParam_ValueCount(param);
        MemoryManager_Free(param.name);
        MemoryManager_Free(param.displayName);
        FreeBlock(param.defaults, param.type, count);
        FreeBlock(param.min, param.type, count);
        FreeBlock(param.max, param.type, count);
    }
    MemoryManager_Free(info->params);
    MemoryManager_Free(info->name);
    MemoryManager_Free(info->displayName);
    MemoryManager_Free(info->shaderName);
    MemoryManager_Free(info);
}

void EffectsManager_AddInfo(char* name, EffectInfo* info)
{
    Infos().Insert(name, info);
}

EffectInfo* EffectsManager_FindInfo(const char* name)
{
    const EffectInfoMap::Entry* entry = Infos().Find(name);
    return entry ? entry->value : nullptr;
}

EffectInfo* EffectsManager_GetInfo(const char* name)
{
    if (!name)
        return nullptr;
    if (EffectInfo* found = EffectsManager_FindInfo(name))
        return found;
    EffectInfo* info = InfoFromGlobal(name);
    if (!info)
        info = DefaultInfo(name);
    // Storing the result means the global is read once per name; a later change to it is not seen
    // while the entry stays in the table.
    EffectsManager_AddInfo(String_Duplicate(name), info);
    return info;
}

// Infos obtained earlier from the table dangle after this call.
void EffectsManager_FreeInfos()
{
    if (!g_EffectsManager.infos)
        return;
    g_EffectsManager.infos->Clear();
    delete g_EffectsManager.infos;
    g_EffectsManager.infos = nullptr;
}

int32_t EffectsManager_NextSerial()
{
    // Testing before adding avoids signed overflow. The first serial handed out is 1, and 0
    // appears only after a wrap.
    g_EffectSerial = g_EffectSerial == 0x7FFFFFFF ? 0 : g_EffectSerial + 1;
    return g_EffectSerial;
}
