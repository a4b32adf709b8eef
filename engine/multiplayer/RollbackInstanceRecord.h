// The fixed part of an instance record in a game-state snapshot: 188 bytes
// of 32-bit fields in the order they are stored, followed by the instance's
// path block (InstancePathState as it is) when the last field is 1, then the
// layer id (s32), the mouse-over state (s16) and the last image number (f32).
#pragma once

#include <cstdint>

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Motion.h"

struct RollbackInstanceFields {
    uint32_t flags;
    int32_t objectIndex;
    int32_t spriteIndex;
    float sequence[3];  // position, head speed, head direction
    float image[6];  // index, speed, xscale, yscale, angle, alpha
    uint32_t blend;
    int32_t maskIndex;
    float depth;
    float sortedDepth;
    float motion[INSTANCE_MOTION_FIELDS];  // in Instance_MotionField's order
    float bbox[4];  // left, right, top, bottom
    int32_t persistent;
    int32_t alarm[INSTANCE_ALARMS];
    int32_t hasPath;
};
static_assert(sizeof(RollbackInstanceFields) == 188);

// Flags that say where the engine keeps the instance, not what it is: the
// record does not carry them, and a restored instance keeps its own.
constexpr uint32_t ROLLBACK_PLACEMENT_FLAGS = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_IN_COLLISION_TREE |
    INSTANCE_FLAG_IN_DEACTIVATED_LIST;

// The tail of a record after the fixed part and the path block.
constexpr int32_t ROLLBACK_RECORD_TAIL_SIZE = 10;

inline float* RollbackRecord_ImageField(CInstance* instance, int32_t index)
{
    float* const fields[] = {&instance->imageIndex,  &instance->imageSpeed, &instance->imageXScale,
                             &instance->imageYScale, &instance->imageAngle, &instance->imageAlpha};
    return fields[index];
}

inline float* RollbackRecord_SequenceField(CInstance* instance, int32_t index)
{
    float* const fields[] = {&instance->sequencePosition, &instance->sequenceHeadSpeed,
                             &instance->sequenceHeadDirection};
    return fields[index];
}
