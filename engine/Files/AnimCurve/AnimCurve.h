// Animation curves: a curve is a named set of channels; a channel maps any x
// from 0 to 1 to a value through its points and interpolation. A channel
// keeps a cache of samples, rebuilt only when it or one of its points has
// changed, so that a value is one binary search and one interpolation.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Sequence/SequenceBaseClass.h"

constexpr int32_t ANIMCURVE_LINEAR = 0;
constexpr int32_t ANIMCURVE_SMOOTH = 1;  // centripetal Catmull-Rom
constexpr int32_t ANIMCURVE_BEZIER = 2;
constexpr int32_t ANIMCURVE_DEFAULT_ITERATIONS = 16;

struct CurveSample {
    float x;
    float y;
};

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();

    float posx = 0.0f;
    float value = 0.0f;
    // Handles are offsets from the point; only bezier channels read them.
    float inDx = 0.0f;
    float inDy = 0.0f;
    float outDx = 0.0f;
    float outDy = 0.0f;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    ~CAnimCurveChannel() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    // Takes the newest point stamp, rebuilding the cache when a point changed.
    void RecomputeChangeStamp() override;

    // The value at x (clamped to 0..1).
    float Evaluate(float x);
    bool NeedsRebuild();
    // Every caller samples open, with x kept monotonic and values normalised.
    void RebuildCache(bool closed, bool clampX, bool normalise);
    // Rebuilds the cache when it is stale, then takes a new stamp, so that a
    // point changed after the rebuild carries a newer stamp than the channel.
    void RefreshCache();
    // Stores the points, each through the write barrier.
    void SetPoints(CCurvePoint* const* newPoints, int32_t count);

    // Owned; null for none.
    char* name = nullptr;
    // Any type other than smooth and bezier samples linearly.
    int32_t type = ANIMCURVE_LINEAR;
    // Samples per segment (twice this for bezier).
    int32_t iterations = ANIMCURVE_DEFAULT_ITERATIONS;
    std::vector<CCurvePoint*> points;
    // Empty when it must be rebuilt before use.
    std::vector<CurveSample> cache;
    // Whether the samples stand in ascending x, as sorted points give them.
    bool cacheAscending = true;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void ClearWeakRefs() override;
    void RecomputeChangeStamp() override;

    // Appends to the row one point per cached sample of the channel:
    // (xScale * x + xOffset, valueScale * y). Nothing for a channel outside the curve.
    void SampleChannelInto(int32_t channel, std::vector<CurveSample>& row, float xOffset, float xScale,
                           float valueScale);
    // Stores the channels, each through the write barrier.
    void SetChannels(CAnimCurveChannel* const* newChannels, int32_t count);

    // Its slot in the curve table, or -1 when it stands in none.
    int32_t index = -1;
    // Owned; null for none.
    char* name = nullptr;
    std::vector<CAnimCurveChannel*> channels;
    // Read from the game data file: the destroy builtin keeps such curves.
    bool fromDataFile = false;
};

// The struct prototypes "AnimationCurve", "AnimationCurveChannel" and "CurvePoint".
void AnimCurve_SetupPrototype(CAnimCurve* curve);
void AnimCurveChannel_SetupPrototype(CAnimCurveChannel* channel);
void CurvePoint_SetupPrototype(CCurvePoint* point);
