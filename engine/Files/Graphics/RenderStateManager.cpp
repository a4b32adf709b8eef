/*
 * Holds back GPU state changes until they are needed: the setters only record a value in current
 * and mark its bit, and Flush sends the marked states to Direct3D and copies them to applied.
 * Sampler states of all stages share one flat array, slot = stage x 10 + state, with a two-word
 * mask. PushState copies current as a whole, and PopState puts a copy back through the same
 * setters, so a pop reaches the device only at the next Flush.
 */
#include "Files/Graphics/RenderStateManager.h"

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics_API/WinMetro/StateManagerM.h"
#include "Platform/Console.h"

// The constructor reads the default tables defined below; they are constexpr, so they hold their
// values before it runs.
RenderStateManager g_RenderStateManager;

namespace {

// Indexed by RenderState. Among the defaults: depth test off with LESSEQUAL, alpha test off with
// GREATER, blending on, and a stencil that passes ALWAYS and KEEPs.
constexpr uint32_t kRenderDefaults[RS_RENDER_STATE_COUNT] = {
    0, 0, 3, 2, 1, 0,  5, 6, 0, 4, 0, 5, 1,           0,           0, 0, 1, RS_FLOAT_BITS(0.0f), RS_FLOAT_BITS(1.0f),
    0, 0, 0, 0, 3, 15, 0, 1, 1, 1, 8, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 5, 6,
};

// One stage's worth, in SamplerState order; SetDefaults repeats it for each stage. Float states
// are stored as their bit patterns.
constexpr uint32_t kSamplerDefaults[RS_SAMPLER_STATE_COUNT] = {
    1, 1, 1, 1, 1, RS_FLOAT_BITS(0.0f), RS_FLOAT_BITS(16.0f), RS_FLOAT_BITS(0.0f), 16, 2,
};

bool RenderIndexValid(int32_t index)
{
    return index >= 0 && index < RS_RENDER_STATE_COUNT;
}

bool SamplerIndexValid(int32_t stage, int32_t state)
{
    return stage >= 0 && stage < RS_STAGE_COUNT && state >= 0 && state < RS_SAMPLER_STATE_COUNT;
}

void RenderStateManager_SetBit(uint64_t* word, int32_t bit, bool set)
{
    // The 1 is widened first, since bits run past 31.
    const uint64_t mask = uint64_t(1) << bit;
    *word = set ? (*word | mask) : (*word & ~mask);
}

}  // namespace

void RenderStateManager::UpdateAnyDirty()
{
    // The sampler words shrink to a single bit, so anyDirty tells only whether something is dirty,
    // not what.
    anyDirty = renderDirty | ((samplerDirty[0] | samplerDirty[1]) ? 1 : 0);
}

void RenderStateManager::SetRenderState(int32_t index, uint32_t value)
{
    if (!RenderIndexValid(index) || current.render[index] == value)
        return;
    // Compared with the applied value, not the previous one: if 4 was sent, setting 8 marks the
    // bit and setting 4 again clears it, and Flush sends nothing.
    RenderStateManager_SetBit(&renderDirty, index, value != applied.render[index]);
    current.render[index] = value;
    UpdateAnyDirty();
}

uint32_t RenderStateManager::GetRenderState(int32_t index) const
{
    return RenderIndexValid(index) ? current.render[index] : 0;
}

void RenderStateManager::SetSamplerSlot(int32_t slot, uint32_t value)
{
    if (current.sampler[slot] == value)
        return;
    // Stage 7, state 5 is slot 75: word 1, bit 11.
    RenderStateManager_SetBit(&samplerDirty[slot / 64], slot % 64, value != applied.sampler[slot]);
    current.sampler[slot] = value;
    UpdateAnyDirty();
}

void RenderStateManager::SetSamplerState(int32_t stage, int32_t state, uint32_t value)
{
    if (SamplerIndexValid(stage, state))
        SetSamplerSlot(stage * RS_SAMPLER_STATE_COUNT + state, value);
}

uint32_t RenderStateManager::GetSamplerState(int32_t stage, int32_t state) const
{
    return SamplerIndexValid(stage, state) ? current.sampler[stage * RS_SAMPLER_STATE_COUNT + state] : 0;
}

uint32_t RenderStateManager::GetAppliedSamplerState(int32_t stage, int32_t state) const
{
    return SamplerIndexValid(stage, state) ? applied.sampler[stage * RS_SAMPLER_STATE_COUNT + state] : 0;
}

void RenderStateManager::Flush()
{
    if (renderDirty) {
        for (int32_t i = 0; i < RS_RENDER_STATE_COUNT; ++i) {
            if (!(renderDirty & (uint64_t(1) << i)))
                continue;
            GR_D3D_SetRenderState(i, current.render[i]);
            applied.render[i] = current.render[i];
        }
        // Clears the whole word, including bits beyond the last state that FlushAll and
        // SetDefaults set and the loop does not visit.
        renderDirty = 0;
    }
    if (samplerDirty[0] | samplerDirty[1]) {
        for (int32_t k = 0; k < RS_SAMPLER_SLOT_COUNT; ++k) {
            if (!(samplerDirty[k / 64] & (uint64_t(1) << (k % 64))))
                continue;
            GR_D3D_SetSamplerState(k / RS_SAMPLER_STATE_COUNT, k % RS_SAMPLER_STATE_COUNT, current.sampler[k]);
            applied.sampler[k] = current.sampler[k];
        }
        samplerDirty[0] = samplerDirty[1] = 0;
    }
    anyDirty = 0;
}

void RenderStateManager::FlushAll()
{
    renderDirty = ~uint64_t(0);
    samplerDirty[0] = samplerDirty[1] = ~uint64_t(0);
    anyDirty = ~uint64_t(0);
    Flush();
}

void RenderStateManager::SetDefaults()
{
    // Starts at 1; entry 0 of the table is not copied.
    for (int32_t i = 1; i < RS_RENDER_STATE_COUNT; ++i)
        current.render[i] = applied.render[i] = kRenderDefaults[i];
    for (int32_t k = 0; k < RS_SAMPLER_SLOT_COUNT; ++k)
        current.sampler[k] = applied.sampler[k] = kSamplerDefaults[k % RS_SAMPLER_STATE_COUNT];
    renderDirty = ~uint64_t(0);
    samplerDirty[0] = samplerDirty[1] = ~uint64_t(0);
    anyDirty = ~uint64_t(0);
}

void RenderStateManager::PushState()
{
    // Saves the wanted values, so changes not yet flushed are part of the snapshot.
    stack[depth] = current;
    // Keeps depth at 31 or less, so stack[depth] stays inside the 32 entries.
    if (depth > RS_STACK_SIZE - 2) {
        g_pDebugConsole->Output("GPU state stack has run out of space\n");
        return;
    }
    ++depth;
}

void RenderStateManager::PopState()
{
    if (depth > 0)
        --depth;
    else
        g_pDebugConsole->Output("Attempting to drop below bottom of GPU state stack\n");
    const RenderStateSet& entry = stack[depth];
    // Going through the setters marks only the states that differ from what was last sent.
    for (int32_t i = 0; i < RS_RENDER_STATE_COUNT; ++i)
        SetRenderState(i, entry.render[i]);
    for (int32_t k = 0; k < RS_SAMPLER_SLOT_COUNT; ++k)
        SetSamplerSlot(k, entry.sampler[k]);
}

int32_t RenderStateManager::WriteStates(IBuffer* buffer) const
{
    constexpr int32_t kWritten = RS_RENDER_STATE_COUNT - 1;
    // Entry 0 is skipped, so the first word written is RS_ZENABLE.
    buffer->WriteBytes(&current.render[1], 4, kWritten);
    return kWritten;
}

uint32_t RenderStateManager::PeekPrevState(int32_t index) const
{
    if (depth < 1) {
        g_pDebugConsole->Output("RenderStateManager::PeekPrevState() - state stack is empty so nothing to read\n");
        return 0;
    }
    return RenderIndexValid(index) ? stack[depth - 1].render[index] : 0;
}
