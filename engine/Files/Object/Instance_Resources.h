// What an instance needs of sprites and paths, answered by the sprite and path tables.
#pragma once

#include <cstdint>

struct SkeletonInstance;
struct SkeletonSprite;

// A sprite's collision box in its own pixels, its origin and precise flag.
struct InstanceMask {
    float left, top, right, bottom;
    int32_t originX, originY;
    bool precise;
};

// False when there is no such sprite.
bool InstanceMask_Get(int32_t sprite, InstanceMask* out);
// The box of a sprite with enabled nine-slice settings relative to its origin
// under the scales, through the stretched slices; false for any other sprite.
bool InstanceMask_NineSliceBox(int32_t sprite, float xscale, float yscale, float* left, float* top, float* right,
                               float* bottom);
// The sprite's frame count; -1 when there is no such sprite.
int32_t InstanceSprite_FrameCount(int32_t sprite);
// Where the frames track leading the sprite's own sequence has its first
// keyframe; false without a sprite, sequence, such track or keyframe.
bool InstanceSprite_FirstFrameKey(int32_t sprite, float* position);
// True for a skeleton sprite, with its skeleton (null when it has none).
bool InstanceSprite_GetSkeleton(int32_t sprite, const SkeletonSprite** skeleton);
// The frames of track 0 of a skeleton sprite's state, timed for the sprite.
float InstanceSprite_SkeletonFrameCount(int32_t sprite, const SkeletonInstance* state);

// How a sprite animates: speed type 1 counts frames per game frame, others frames per second.
struct InstanceSpritePlayback {
    int32_t speedType;
    float speed;
};
// False when there is no such sprite.
bool InstanceSprite_GetPlayback(int32_t sprite, InstanceSpritePlayback* out);

struct InstancePathPoint {
    float x, y;
};
// False when there is no such path; else its length and its points at 0 and 1.
bool InstancePath_Get(int32_t path, float* length, InstancePathPoint* start, InstancePathPoint* end);
// False when there is no such path; else its point at t in [0, 1] and the
// point's speed factor in percent.
bool InstancePath_GetPosition(int32_t path, float t, InstancePathPoint* point, float* speedFactor);
