#include "Files/Animation/SkeletonInstance.h"

bool SkeletonInstance_SetAnimation(SkeletonInstance*, const char*, bool, CInstance*)
{
    return false;
}

void SkeletonInstance_Pose(SkeletonInstance*, float, float, float, float, float, float, CInstance*, const CSprite*) { }
