// The recognisers: small state machines for one finger or a pair of
// fingers that replace themselves by more specific ones and post events.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Files/Run/Gesture.h"

class CGesture {
public:
    CGesture() : id(g_Gestures.nextGestureId++) { }
    virtual ~CGesture() = default;
    CGesture(const CGesture&) = delete;
    CGesture& operator=(const CGesture&) = delete;

    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouch(int32_t touchId) const = 0;
    virtual int32_t FingerCount() const = 0;

    int32_t id;
    int32_t kind = -1;
    std::vector<int32_t> instances;
    int32_t state = GESTURE_BEFORE_START;
    int64_t startTime = 0;
    int64_t lastUpdateTime = 0;
};

struct GesturePoint {
    int32_t x = 0, y = 0;
    bool operator==(const GesturePoint&) const = default;
};

// The step from one raw position to another, exact for any two of them.
struct GestureOffset {
    int64_t x = 0, y = 0;
};

inline GestureOffset Gesture_Offset(GesturePoint to, GesturePoint from)
{
    return {int64_t(to.x) - from.x, int64_t(to.y) - from.y};
}

class CSingleFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t d) const override { return d == device; }
    bool UsesTouch(int32_t) const override { return false; }
    int32_t FingerCount() const override { return 1; }
    void UpdatePosition(int64_t now);
    int32_t MakeEventMap(GesturePoint at, GesturePoint previous, int64_t now) const;

    bool FingerDown() const;
    // Posts kind at a point with this recogniser's instance list.
    void Post(int32_t kind, GesturePoint at, GesturePoint previous, int64_t now, const char* extraKey = nullptr,
              double extra = 0.0);

    int32_t device = 0;
    int32_t viewIndex = -1;
    bool viewKnown = false;
    GesturePoint current, previous, start;
    GestureOffset movement;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { kind = 0; }
    void Update(int64_t now) override;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { kind = 1; }
    void Update(int64_t now) override;
    int32_t tapCount = 0;

protected:
    void PostTap(GesturePoint at, int32_t count, int64_t now);

private:
    void UpdateCounting(int64_t now);
    void UpdateSingle(int64_t now);
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() { kind = 2; }
    void Update(int64_t now) override;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { kind = 3; }
    void Update(int64_t now) override;
};

class CTwoFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t device) const override;
    bool UsesTouch(int32_t touchId) const override { return touchId == touchId1 || touchId == touchId2; }
    int32_t FingerCount() const override { return 2; }

    int32_t touchId1 = -1, touchId2 = -1;
    float centreX = 0.0f, centreY = 0.0f;
    int32_t viewIndex = -1;

protected:
    bool Ended() const;
    // The centre fixed, the instances under it collected, its view found.
    void Start(std::initializer_list<int32_t> kinds);
    // The 23-entry map but for its last two values.
    int32_t MakeMap(const char* centre) const;
    void Post(int32_t kind, const char* centre, const char* relativeKey, double relative, const char* absoluteKey,
              double absolute);
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() { kind = 4; }
    void Update(int64_t now) override;
    float initialDistance = 0.0f, lastDistance = 0.0f;

private:
    float CurrentDistance() const;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() { kind = 5; }
    void Update(int64_t now) override;
    float initialAngle = 0.0f, lastAngle = 0.0f, accumulated = 0.0f;
};

// Brings an angle difference into (-pi, pi].
float Gesture_WrapAngle(float delta);
