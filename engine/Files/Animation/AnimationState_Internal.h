// What the animation state's files share: its entries' chains, their mixes
// and the per-track flags of keyed values.
#pragma once

#include <cstdint>

#include "Files/Animation/AnimationState.h"

// Frees the entry and those it mixes from.
void AnimationState_FreeEntries(TrackEntry* entry);
// The share of an entry's mix that is done, 1 when it mixes from nothing.
float AnimationState_MixDone(const TrackEntry* entry);
// One track's keyed flags.
uint8_t* AnimationState_TrackKeyed(const AnimationState* state, int32_t trackIndex);
int32_t AnimationState_KeyedStride(const AnimationState* state);
// Disposes a state once no update runs.
void AnimationState_Free(AnimationState* state);
