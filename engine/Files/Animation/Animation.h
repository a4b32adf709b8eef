// Playing one animation on a skeleton: its timelines posed at a time with a
// weight, and the event keys that a moving track time crosses. The rules are
// in docs/skeleton-formats.md, "Playing animations".
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonColour.h"

struct Animation;
struct Skeleton;
struct SkeletonEvent;

// The values a blend starts from, per bone and per slot of the skeleton.
struct BoneBase {
    float rotation;
    float x;
    float y;
    float scaleX;
    float scaleY;
};

struct SlotBase {
    SkeletonColour colour;
    SkeletonColour darkColour;
};

struct AnimationBase {
    BoneBase* bones;
    SlotBase* slots;
};

// The time a track time shows: wrapped into the duration when looping, else
// held between 0 and the duration.
float Animation_PoseTime(const Animation* animation, float time, bool loop);

// Moves each value the animation keys towards its pose at the track time by
// `alpha` (1: the pose itself); attachment and draw-order keys are shown from
// an alpha of one half. The animation must be one of the skeleton's data.
void Animation_Apply(const Animation* animation, Skeleton* skeleton, float time, bool loop, float alpha);

// Adds alpha x (the pose's value - the value kept in `base`, or the value
// itself without base) to each keyed bone and colour value, and shows the
// attachment and draw-order keys when `discrete` is set: one entry's share of
// a track's mix.
void Animation_Blend(const Animation* animation, Skeleton* skeleton, float time, bool loop, float alpha, bool discrete,
                     const AnimationBase* base);

// Told of each event key crossed; answers false to stop the report.
using AnimationEventReport = bool (*)(void* context, const SkeletonEvent* event);

// The event keys that a track time moving from `from` to `to` crosses, in
// the order it crosses them.
void Animation_ReportEvents(const Animation* animation, float from, float to, bool loop, AnimationEventReport report,
                            void* context);
