/*
 * Translates between the values scripts use and the 32-bit words that g_RenderStateManager stores;
 * no copy is kept here. Two name tables drive the map side, so GPUState_NewMap writes its keys and
 * GPUState_FindName resolves them from the same rows. A resolved name yields a slot, which
 * GPUState_SetSlot writes with a word the caller has already encoded. The sampler calls encode and
 * decode script values themselves, while the blend calls pass factors through or pick them from a
 * small mode table.
 */
#include "Files/Graphics/Graphics_GPUState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

// One row of a name table. isFloat says that the state's word holds the bits of a float, so it
// must be reinterpreted rather than converted.
struct GPUStateName {
    const char* name;
    int32_t index;
    bool isFloat;
};

constexpr GPUStateName kRenderStateNames[] = {
    {"blendenable", RS_ALPHABLENDENABLE, false},
    {"ztestenable", RS_ZENABLE, false},
    {"zfunc", RS_ZFUNC, false},
    {"zwriteenable", RS_ZWRITEENABLE, false},
    {"fogenable", RS_FOGENABLE, false},
    {"fogcolor", RS_FOGCOLOR, false},
    {"fogstart", RS_FOGSTART, true},
    {"fogend", RS_FOGEND, true},
    {"cullmode", RS_CULLMODE, false},
    {"srcblend", RS_SRCBLEND, false},
    {"destblend", RS_DESTBLEND, false},
    {"srcblendalpha", RS_SRCBLENDALPHA, false},
    {"destblendalpha", RS_DESTBLENDALPHA, false},
    {"sepalphaenable", RS_SEPARATEALPHABLENDENABLE, false},
    {"colorwriteenable", RS_COLORWRITEENABLE, false},
    {"alphatestenable", RS_ALPHATESTENABLE, false},
    {"alphatestref", RS_ALPHAREF, false},
    {"alphatestfunc", RS_ALPHAFUNC, false},
};

// Each name is followed by the stage's number in the map.
constexpr GPUStateName kSamplerStateNames[] = {
    {"magfilter", SS_MAGFILTER, false}, {"minfilter", SS_MINFILTER, false}, {"addressu", SS_ADDRESSU, false},
    {"addressv", SS_ADDRESSV, false},   {"mipfilter", SS_MIPFILTER, false}, {"mipmip", SS_MINMIP, true},
    {"maxmip", SS_MAXMIP, true},        {"mipbias", SS_MIPBIAS, true},      {"maxaniso", SS_MAXANISOTROPY, false},
    {"mipenable", SS_MIPENABLE, false},
};

struct BlendFactors {
    uint32_t source;
    uint32_t dest;
};

// Indexed by blend mode. GPUState_GetBlendMode searches these pairs in order, so they must stay
// distinct for a mode to read back as it was set.
constexpr BlendFactors kBlendModeFactors[] = {{5, 6}, {5, 2}, {5, 4}, {1, 4}};
// Must match the rows above, since it bounds both the lookup and the search.
constexpr int32_t kBlendModeCount = 4;

float GPUWordAsFloat(uint32_t word)
{
    // Keeps the bits: the word 0x3F800000 gives 1.0, where a numeric conversion would give
    // 1065353216.0.
    return __builtin_bit_cast(float, word);
}

double GPUWordValue(uint32_t word, bool isFloat)
{
    return isFloat ? double(GPUWordAsFloat(word)) : double(word);
}

uint32_t SamplerWord(int32_t state, double value)
{
    switch (state) {
    case SS_MAGFILTER:
        return value != 0.0 ? 1 : 0;
    case SS_ADDRESSU:
        // The repeat switch is inverted: repeat on is stored as 0 and off as 1.
        return value != 0.0 ? 0 : 1;
    case SS_MINMIP:
    case SS_MAXMIP:
    case SS_MIPBIAS:
        return RS_FLOAT_BITS(float(value));
    default:
        // Going through a signed integer truncates toward zero and lets -1 become 0xFFFFFFFF,
        // which GPUState_GetSampler turns back into -1.
        return uint32_t(int32_t(value));
    }
}

}  // namespace

void GPUState_SetBlend(uint32_t source, uint32_t dest, uint32_t sourceAlpha, uint32_t destAlpha, bool separate)
{
    g_RenderStateManager.SetRenderState(RS_SRCBLEND, source);
    g_RenderStateManager.SetRenderState(RS_DESTBLEND, dest);
    g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, sourceAlpha);
    g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, destAlpha);
    g_RenderStateManager.SetRenderState(RS_SEPARATEALPHABLENDENABLE, separate ? 1 : 0);
}

void GPUState_SetBlendMode(int32_t mode)
{
    // A mode outside 0 to 3 falls back to row 0, so both 7 and -1 select normal blending.
    const BlendFactors& factors = kBlendModeFactors[mode >= 1 && mode < kBlendModeCount ? mode : 0];
    GPUState_SetBlend(factors.source, factors.dest, factors.source, factors.dest, false);
}

// Works the mode out from the factors, because no mode number is stored. Alpha counts as apart
// only when its factors differ from the colour ones; the separate flag is not consulted. Factors 5
// and 2 for both colour and alpha give mode 1.
int32_t GPUState_GetBlendMode()
{
    const uint32_t source = g_RenderStateManager.GetRenderState(RS_SRCBLEND);
    const uint32_t dest = g_RenderStateManager.GetRenderState(RS_DESTBLEND);
    if (source != g_RenderStateManager.GetRenderState(RS_SRCBLENDALPHA) ||
        dest != g_RenderStateManager.GetRenderState(RS_DESTBLENDALPHA))
        return -1;
    for (int32_t mode = 0; mode < kBlendModeCount; ++mode) {
        if (kBlendModeFactors[mode].source == source && kBlendModeFactors[mode].dest == dest)
            return mode;
    }
    return -1;
}

void GPUState_SetSampler(int32_t stage, int32_t state, double value)
{
    const uint32_t word = SamplerWord(state, value);
    // The partner is written as state + 1, so its number must directly follow that of its switch.
    const bool paired = state == SS_MAGFILTER || state == SS_ADDRESSU;
    const int32_t first = stage < 0 ? 0 : stage;
    // Stage -1 runs over 0 to RS_STAGE_COUNT - 1; stage 3 gives first 3 and end 4, a single pass.
    const int32_t end = stage < 0 ? RS_STAGE_COUNT : stage + 1;
    for (int32_t s = first; s < end; ++s) {
        g_RenderStateManager.SetSamplerState(s, state, word);
        if (paired)
            g_RenderStateManager.SetSamplerState(s, state + 1, word);
    }
}

double GPUState_GetSampler(int32_t stage, int32_t state)
{
    const uint32_t word = g_RenderStateManager.GetSamplerState(stage, state);
    switch (state) {
    case SS_MAGFILTER:
        return word == 1 ? 1.0 : 0.0;
    case SS_ADDRESSU:
        return word == 0 ? 1.0 : 0.0;
    case SS_MINMIP:
    case SS_MAXMIP:
    case SS_MIPBIAS:
        return GPUWordAsFloat(word);
    default:
        return int32_t(word);
    }
}

int32_t GPUState_NewMap()
{
    // Held until the function returns, so the raw map pointer is filled under the same lock that
    // covers the map's creation.
    DsMutexGuard lock;
    const int32_t index = DsMap_CreateFromPairs(0);
    CDS_Map* map = DsMap_Get(index);
    for (const GPUStateName& row : kRenderStateNames)
        map->AddPair(row.name, GPUWordValue(g_RenderStateManager.GetRenderState(row.index), row.isFloat), nullptr);
    char key[32];
    for (const GPUStateName& row : kSamplerStateNames) {
        for (int32_t stage = 0; stage < RS_STAGE_COUNT; ++stage) {
            // Makes keys such as "magfilter0". The values are the stored words, so with repeat on
            // addressu0 is 0 here, although GPUState_GetSampler reports 1.
            snprintf(key, sizeof key, "%s%d", row.name, stage);
            map->AddPair(key, GPUWordValue(g_RenderStateManager.GetSamplerState(stage, row.index), row.isFloat),
                         nullptr);
        }
    }
    return index;
}

// Writes the slot only when it returns true.
bool GPUState_FindName(const char* name, GPUStateSlot* slot)
{
    for (const GPUStateName& row : kRenderStateNames) {
        if (strcmp(name, row.name) == 0) {
            *slot = {false, 0, row.index, row.isFloat};
            return true;
        }
    }
    for (const GPUStateName& row : kSamplerStateNames) {
        const size_t stemLength = strlen(row.name);
        // Matches the stem as a prefix and reads the rest as the stage: "magfilter3" gives stage
        // 3. This works because no stem in the table begins with another one.
        if (strncmp(name, row.name, stemLength) == 0) {
            *slot = {true, atoi(name + stemLength), row.index, row.isFloat};
            return true;
        }
    }
    return false;
}

// Stores the word unchanged and does not write a paired state, unlike GPUState_SetSampler.
void GPUState_SetSlot(const GPUStateSlot& slot, uint32_t word)
{
    if (slot.sampler)
        g_RenderStateManager.SetSamplerState(slot.stage, slot.index, word);
    else
        g_RenderStateManager.SetRenderState(slot.index, word);
}
