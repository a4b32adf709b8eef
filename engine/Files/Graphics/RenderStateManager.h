// Every piece of fixed-function GPU state the engine and script code can
// change, as numbered render and sampler states: the values wanted now, the
// values last handed to the Direct3D back end, and a dirty bit per state set
// exactly when the two differ. A stack of whole state sets serves
// gpu_push_state and gpu_pop_state.
#pragma once

#include <cstdint>

class IBuffer;

constexpr int32_t RS_RENDER_STATE_COUNT = 36;
constexpr int32_t RS_SAMPLER_STATE_COUNT = 10;
constexpr int32_t RS_STAGE_COUNT = 8;
constexpr int32_t RS_SAMPLER_SLOT_COUNT = RS_STAGE_COUNT * RS_SAMPLER_STATE_COUNT;
constexpr int32_t RS_STACK_SIZE = 32;

// Render states.
enum RenderState : int32_t {
    RS_ZENABLE = 1,
    RS_FILLMODE = 2,
    RS_ZWRITEENABLE = 4,
    RS_ALPHATESTENABLE = 5,
    RS_SRCBLEND = 6,
    RS_DESTBLEND = 7,
    RS_CULLMODE = 8,
    RS_ZFUNC = 9,
    RS_ALPHAREF = 10,
    RS_ALPHAFUNC = 11,
    RS_ALPHABLENDENABLE = 12,
    RS_FOGENABLE = 13,
    RS_FOGCOLOR = 15,
    RS_FOGSTART = 17,
    RS_FOGEND = 18,
    RS_LIGHTING = 21,
    RS_COLORWRITEENABLE = 24,
    RS_STENCILENABLE = 25,
    RS_STENCILFAIL = 26,
    RS_STENCILZFAIL = 27,
    RS_STENCILPASS = 28,
    RS_STENCILFUNC = 29,
    RS_STENCILREF = 30,
    RS_STENCILMASK = 31,
    RS_STENCILWRITEMASK = 32,
    RS_SEPARATEALPHABLENDENABLE = 33,
    RS_SRCBLENDALPHA = 34,
    RS_DESTBLENDALPHA = 35,
};

// Values of the comparison states (depth, alpha and stencil functions).
enum RenderCompare : uint32_t {
    RS_CMP_NEVER = 1,
    RS_CMP_LESS = 2,
    RS_CMP_EQUAL = 3,
    RS_CMP_LESSEQUAL = 4,
    RS_CMP_GREATER = 5,
    RS_CMP_NOTEQUAL = 6,
    RS_CMP_GREATEREQUAL = 7,
    RS_CMP_ALWAYS = 8,
};

// Values of the stencil operation states.
enum RenderStencilOp : uint32_t {
    RS_STENCILOP_KEEP = 1,
    RS_STENCILOP_ZERO = 2,
    RS_STENCILOP_REPLACE = 3,
    RS_STENCILOP_INCRSAT = 4,
    RS_STENCILOP_DECRSAT = 5,
    RS_STENCILOP_INVERT = 6,
    RS_STENCILOP_INCR = 7,
    RS_STENCILOP_DECR = 8,
};

// Sampler states of each stage.
enum SamplerState : int32_t {
    SS_MAGFILTER = 0,
    SS_MINFILTER = 1,
    SS_ADDRESSU = 2,
    SS_ADDRESSV = 3,
    SS_MIPFILTER = 4,
    SS_MINMIP = 5,
    SS_MAXMIP = 6,
    SS_MIPBIAS = 7,
    SS_MAXANISOTROPY = 8,
    SS_MIPENABLE = 9,
};

struct RenderStateSet {
    uint32_t render[RS_RENDER_STATE_COUNT];
    uint32_t sampler[RS_SAMPLER_SLOT_COUNT];
};

struct RenderStateManager {
    // Program start-up sets the defaults.
    RenderStateManager() { SetDefaults(); }

    void SetRenderState(int32_t index, uint32_t value);
    uint32_t GetRenderState(int32_t index) const;
    // A stage above 7 or a state above 9 is ignored.
    void SetSamplerState(int32_t stage, int32_t state, uint32_t value);
    uint32_t GetSamplerState(int32_t stage, int32_t state) const;
    uint32_t GetAppliedSamplerState(int32_t stage, int32_t state) const;
    // Sends every dirty state to the back end, in index order.
    void Flush();
    void FlushAll();
    // The default table, current and applied, with every dirty bit set.
    void SetDefaults();
    void PushState();
    void PopState();
    // Render state `index` as it was before the last push.
    uint32_t PeekPrevState(int32_t index) const;
    // Render states 1 to 35 as 35 32-bit words at the buffer's cursor; 35.
    int32_t WriteStates(IBuffer* buffer) const;

    uint64_t renderDirty = 0;
    // Bit stage x 10 + state of the 128-bit mask.
    uint64_t samplerDirty[2] = {0, 0};
    RenderStateSet applied = {};
    RenderStateSet current = {};
    uint64_t anyDirty = 0;
    RenderStateSet stack[RS_STACK_SIZE] = {};
    int32_t depth = 0;

private:
    void SetSamplerSlot(int32_t slot, uint32_t value);
    void UpdateAnyDirty();
};

extern RenderStateManager g_RenderStateManager;

// Sampler state values as the back end reads them.
constexpr uint32_t RS_FLOAT_BITS(float value)
{
    return __builtin_bit_cast(uint32_t, value);
}
