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

// The record's sequence, image and motion runs (motion in
// Instance_MotionField's order), field by field so that a record is a run of
// plain copies.
inline void RollbackRecord_TakeRuns(const CInstance* instance, RollbackInstanceFields* f)
{
    f->sequence[0] = instance->sequencePosition;
    f->sequence[1] = instance->sequenceHeadSpeed;
    f->sequence[2] = instance->sequenceHeadDirection;
    f->image[0] = instance->imageIndex;
    f->image[1] = instance->imageSpeed;
    f->image[2] = instance->imageXScale;
    f->image[3] = instance->imageYScale;
    f->image[4] = instance->imageAngle;
    f->image[5] = instance->imageAlpha;
    f->motion[0] = instance->x;
    f->motion[1] = instance->y;
    f->motion[2] = instance->xstart;
    f->motion[3] = instance->ystart;
    f->motion[4] = instance->xprevious;
    f->motion[5] = instance->yprevious;
    f->motion[6] = instance->direction;
    f->motion[7] = instance->speed;
    f->motion[8] = instance->friction;
    f->motion[9] = instance->gravityDirection;
    f->motion[10] = instance->gravity;
    f->motion[11] = instance->hspeed;
    f->motion[12] = instance->vspeed;
}

inline void RollbackRecord_PutRuns(CInstance* instance, const RollbackInstanceFields& f)
{
    instance->sequencePosition = f.sequence[0];
    instance->sequenceHeadSpeed = f.sequence[1];
    instance->sequenceHeadDirection = f.sequence[2];
    instance->imageIndex = f.image[0];
    instance->imageSpeed = f.image[1];
    instance->imageXScale = f.image[2];
    instance->imageYScale = f.image[3];
    instance->imageAngle = f.image[4];
    instance->imageAlpha = f.image[5];
    instance->x = f.motion[0];
    instance->y = f.motion[1];
    instance->xstart = f.motion[2];
    instance->ystart = f.motion[3];
    instance->xprevious = f.motion[4];
    instance->yprevious = f.motion[5];
    instance->direction = f.motion[6];
    instance->speed = f.motion[7];
    instance->friction = f.motion[8];
    instance->gravityDirection = f.motion[9];
    instance->gravity = f.motion[10];
    instance->hspeed = f.motion[11];
    instance->vspeed = f.motion[12];
}
