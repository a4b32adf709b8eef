// Stand-ins until the sprite table, the path table and the physics world exist.
#include "Files/Object/Instance_Resources.h"

bool InstanceMask_Get(int32_t, InstanceMask*)
{
    return false;
}

int32_t InstanceSprite_FrameCount(int32_t)
{
    return -1;
}

bool InstanceSprite_GetPlayback(int32_t, InstanceSpritePlayback*)
{
    return false;
}

bool InstancePath_Get(int32_t, float*, InstancePathPoint*, InstancePathPoint*)
{
    return false;
}

bool InstancePath_GetPosition(int32_t, float, InstancePathPoint*, float*)
{
    return false;
}

void InstancePhysics_CreateBody(CInstance*, CRoom*) {}

void InstancePhysics_DestroyBody(CInstance*, CRoom*) {}
