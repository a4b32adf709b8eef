// Touch gestures: every mouse device is tracked as a touch with a short
// history, small recognisers turn touches into taps, drags, flicks, pinches
// and rotations, and their events (type 13) reach instances once a frame.
// Distances are inches through the display DPI, times microseconds. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr int32_t GESTURE_RING = 64;
constexpr int32_t GESTURE_DEVICES = 10;

struct GestureSample {
    int64_t time;
    int32_t rawX, rawY;
    float inchX, inchY;
};

struct GestureTouch {
    int32_t device;
    int32_t touchId;
    GestureSample start;
    GestureSample samples[GESTURE_RING];
    // Equal means empty; at most 63 samples are kept.
    int32_t writeIndex;
    int32_t firstIndex;
    bool ended;
    int64_t endTime;

    bool Empty() const { return writeIndex == firstIndex; }
    const GestureSample& Latest() const { return samples[(writeIndex + GESTURE_RING - 1) % GESTURE_RING]; }
    int32_t Count() const { return (writeIndex - firstIndex + GESTURE_RING) % GESTURE_RING; }
};

struct GestureSettings {
    int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    float pinchOppositionAngle = 45.0f;
    float rotateAngle = 5.0f;
    int64_t rotateTime = 160000;
    bool tapCount = true;
};

// Event kinds.
enum GestureKind : int32_t {
    GESTURE_TAP,
    GESTURE_DOUBLE_TAP,
    GESTURE_DRAG_START,
    GESTURE_DRAGGING,
    GESTURE_DRAG_END,
    GESTURE_FLICK,
    GESTURE_PINCH_START,
    GESTURE_PINCH_IN,
    GESTURE_PINCH_OUT,
    GESTURE_PINCH_END,
    GESTURE_ROTATE_START,
    GESTURE_ROTATING,
    GESTURE_ROTATE_END,
    GESTURE_KINDS
};

// Recogniser states.
constexpr int32_t GESTURE_BEFORE_START = -2;
constexpr int32_t GESTURE_NEW = 0;
constexpr int32_t GESTURE_RUNNING = 1;
constexpr int32_t GESTURE_DOWN_AGAIN = 2;
constexpr int32_t GESTURE_FINISHED = -1;

struct GestureEvent {
    int32_t kind;
    int32_t map;
    std::vector<int32_t> instances;
    // The map's serial: a script may destroy the map during the event and
    // make another in its slot, which is the script's to keep.
    uint64_t mapSerial;
};

class CGesture;

struct GestureState {
    GestureSettings settings;
    std::vector<std::unique_ptr<GestureTouch>> touches;
    std::vector<std::unique_ptr<CGesture>> gestures;
    std::vector<GestureEvent> events;
    // -1 until counted; 0 switches gestures off for the run.
    int32_t objectCount = -1;
    int32_t nextTouchId = 0;
    int32_t nextGestureId = 0;
    // Injectable for tests; the system clock and the display DPI otherwise.
    int64_t (*clock)() = nullptr;
    float (*dpiX)() = nullptr;
    float (*dpiY)() = nullptr;
};
extern GestureState g_Gestures;

void Gesture_Update();
// Destroys every recogniser and frees the pending events; the touches stay.
void Gesture_Shutdown();
// Whole-pixel deltas, exact for the difference of any two 32-bit positions.
float Gesture_DistanceInches(double dx, double dy);
// A raw position computed in floating point as the nearest 32-bit one.
int32_t Gesture_RawInt(double raw);
// Button 1 of the device held in this frame, or pressed in it: a click that
// went down and up between two frames is a finger down for that one frame.
bool Gesture_FingerDown(int32_t device);
int64_t Gesture_Now();
// The touch with that id, or null.
GestureTouch* Gesture_FindTouch(int32_t touchId);

// Recognisers (Gesture_Recognisers.cpp).
void Gesture_AppendUnknown(int32_t device, int64_t now);
void Gesture_DetectPinches(int64_t now);
void Gesture_DetectRotations(int64_t now);
void Gesture_UpdateAll(int64_t now);
bool Gesture_DeviceInUse(int32_t device);

// Events (Gesture_Events.cpp).
int32_t Gesture_EventSubtype(int32_t kind, bool global);
void Gesture_CollectInstances(int32_t subtype, int32_t rawX, int32_t rawY, std::vector<int32_t>& list, bool append);
// Whether an event of the kind reaches anyone: the instances collected for
// it or an object with its global event. Events nobody receives are not built.
bool Gesture_HasReceivers(int32_t kind, const std::vector<int32_t>& instances);
void Gesture_PostEvent(GestureEvent event);
void Gesture_DispatchEvents();
void Gesture_FreeEvents();
// Adds prefix+"X"/"Y" (room), "raw"+prefix and "gui"+prefix, each followed by suffix, for a raw point.
void Gesture_AddPoint(int32_t map, const char* suffix, int32_t view, double rawX, double rawY, const char* prefix);
