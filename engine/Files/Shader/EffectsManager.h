// Layer effect types and the one effects manager: the table of effect
// descriptions (from the FEDS chunk, from "_info" globals holding JSON, or
// made from the type's name), the hidden owner that effect constructors run
// as, the step number and the pool of temporary surfaces that filters draw
// into.
#pragma once

#include <cstdint>

#include "Platform/Hash.h"

class VXObjectBase;
struct json_value;

constexpr int32_t EFFECT_KIND_NONE = 0;
constexpr int32_t EFFECT_KIND_FILTER = 1;
constexpr int32_t EFFECT_KIND_EFFECT = 2;

constexpr int32_t EFFECT_PARAM_FLOAT = 1;
constexpr int32_t EFFECT_PARAM_INT = 2;
constexpr int32_t EFFECT_PARAM_BOOL = 3;
constexpr int32_t EFFECT_PARAM_SAMPLER = 4;

// Values kept per parameter at most: game data and globals choose the count.
constexpr int64_t EFFECT_PARAM_MAX_VALUES = 65536;

struct EffectParam {
    char* name;
    char* displayName;
    int32_t type;  // EFFECT_PARAM_*; 0 unknown
    int32_t elements;
    int32_t arraySize;  // 0: not an array
    // (array size, or 1) x elements values of the type's size: 4-byte floats
    // and ints, bytes for bools, owned sprite names for samplers; or null.
    void* defaults;
    void* min;
    void* max;
    bool repeat;
    bool filter;
};

struct EffectInfo {
    char* name;
    char* displayName;
    char* shaderName;  // a filter's game shader, or an effect's constructor script
    int32_t kind;  // EFFECT_KIND_*
    int32_t paramCount;
    EffectParam* params;
};

struct TempSurface {
    int32_t width;
    int32_t height;
    int32_t surface;
    int32_t releaseStep;
    bool inUse;
};

using EffectInfoMap = CHashMap<const char*, EffectInfo*>;

struct EffectsManagerState {
    EffectInfoMap* infos = nullptr;  // owns its keys and infos
    VXObjectBase* owner = nullptr;  // a GC root while it exists
    int32_t step = 0;
    TempSurface** pool = nullptr;
    int32_t poolCount = 0;
    int32_t poolCapacity = 0;
    bool initialised = false;
};
extern EffectsManagerState g_EffectsManager;

// The value count of a parameter's blocks: (array size, or 1) x elements.
int64_t EffectParam_ValueCount(const EffectParam& param);
// Bytes of one value of the type; 0 for an unknown type.
uint32_t EffectParam_ValueSize(int32_t type);

// Frees the info and everything it owns.
void EffectInfo_Free(EffectInfo* info);
// Fills an empty info from JSON text; "JSON parse error" when it does not parse.
void EffectInfo_FromJson(EffectInfo* info, const char* text);
// Takes the name and the info; an entry of that name is freed and replaced.
void EffectsManager_AddInfo(char* name, EffectInfo* info);
EffectInfo* EffectsManager_FindInfo(const char* name);
// Finds the info, reads it from the name's "_info" global, or makes the default one.
EffectInfo* EffectsManager_GetInfo(const char* name);
// Frees every info (the game data is being unloaded).
void EffectsManager_FreeInfos();

// FEDS: the effect descriptions of the game data.
bool EffectsManager_LoadChunk(uint8_t* chunk, uint32_t size, uint8_t* data);

// The next serial number of an effect instance; wraps from 0x7FFFFFFF to 0.
int32_t EffectsManager_NextSerial();

// Temporary surfaces.
int32_t EffectsManager_AcquireTempSurface(int32_t width, int32_t height);
void EffectsManager_ReleaseTempSurface(int32_t surface);
// Frees what is neither in use nor released within the last step, and
// records whose surface has gone.
void EffectsManager_TidyPool();
void EffectsManager_FreePool();
