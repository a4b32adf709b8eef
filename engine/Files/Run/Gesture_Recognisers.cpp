/*
 * Turns tracked touches into gesture events with small state machines that are updated once a
 * frame. A press starts as an undecided recogniser, which hands over to a drag or a tap; a tap may
 * in turn append a double tap or a drag. Pinches and rotations are found separately by comparing
 * pairs of open touches, and they run beside the one-finger recognisers. A recogniser goes from
 * GESTURE_NEW to GESTURE_FINISHED, posts events through the shared g_Gestures list on the way, and
 * is removed by the caller after the update. Detection reads the touch histories, so the touches
 * must be sampled first.
 */
#include "Files/Run/Gesture_Recognisers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <string>

#include "Files/Input/IO_Main.h"
#include "Files/Room/WindowView.h"
#include "Files/Support/DS/Support_DSMap.h"

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kDegreesPerRadian = 57.295776f;

const GestureSettings& Settings()
{
    return g_Gestures.settings;
}

float DistanceOf(GestureOffset step)
{
    return Gesture_DistanceInches(double(step.x), double(step.y));
}

float DistanceOf(GesturePoint a, GesturePoint b)
{
    return DistanceOf(Gesture_Offset(a, b));
}

// Hands a finger over to a new recogniser with its clock restarted at now. The list stores
// unique_ptrs, so growing it moves the pointers and not the objects: the caller, itself a
// recogniser in the list, can go on using its members after this.
template <typename Gesture>
Gesture& Append(int32_t device, GesturePoint current, GesturePoint start, int64_t now)
{
    auto gesture = std::make_unique<Gesture>();
    Gesture& made = *gesture;
    made.device = device;
    made.current = current;
    made.previous = current;
    made.start = start;
    made.state = GESTURE_NEW;
    made.startTime = now;
    made.lastUpdateTime = now;
    g_Gestures.gestures.push_back(std::move(gesture));
    return made;
}

// Both touches' latest raw points; 0 for a touch that is gone or has no sample.
struct TouchPair {
    const GestureTouch* a;
    const GestureTouch* b;
};

GesturePoint RawOf(const GestureTouch* touch)
{
    if (!touch || touch->Empty())
        return {};
    return {touch->Latest().rawX, touch->Latest().rawY};
}

// The angle of the vector from a to b in inches, as the history walk measures it; false when they coincide.
bool AngleOf(float ax, float ay, float bx, float by, float* angle)
{
    // The angle runs from the positive y axis towards positive x: b at (0, 1) from a gives 0, (1,
    // 0) gives a quarter turn and (-1, 0) three quarters. acos alone covers half a turn, so a
    // negative dx takes the other half.
    const float dx = bx - ax;
    const float dy = by - ay;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f)
        return false;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    const float theta = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
    *angle = dx < 0.0f ? kTwoPi - theta : theta;
    return true;
}

bool TouchAngle(const GestureTouch* a, const GestureTouch* b, float* angle)
{
    if (!a || !b || a->Empty() || b->Empty())
        return false;
    return AngleOf(a->Latest().inchX, a->Latest().inchY, b->Latest().inchX, b->Latest().inchY, angle);
}

// True when a finger moved since its previous sample.
bool MovedSinceLast(const GestureTouch* touch)
{
    // A touch with a single sample has nothing to compare with and counts as still.
    if (!touch || touch->Count() < 2)
        return false;
    const GestureSample& last = touch->Latest();
    const GestureSample& before = touch->samples[(touch->writeIndex + GESTURE_RING - 2) % GESTURE_RING];
    return last.rawX != before.rawX || last.rawY != before.rawY;
}

// A pair is refused if a two-finger recogniser holds just one of its touches, or holds both and is
// of the same kind. A pinch and a rotation may therefore share the same two fingers, but a third
// finger can't form a pair with one of them.
bool PairIsTaken(int32_t idA, int32_t idB, int32_t sameKind)
{
    for (const auto& gesture : g_Gestures.gestures) {
        if (gesture->FingerCount() != 2)
            continue;
        const bool usesA = gesture->UsesTouch(idA);
        const bool usesB = gesture->UsesTouch(idB);
        if (usesA != usesB || (usesA && gesture->kind == sameKind))
            return true;
    }
    return false;
}

// Visits each pair of touches that are still down once, in list order: three fingers give (0,1),
// (0,2) and (1,2). The visitor may append recognisers but must not change the touch list, which is
// being walked by reference.
template <typename Visit>
void ForEachOpenPair(Visit visit)
{
    auto& touches = g_Gestures.touches;
    for (size_t i = 0; i < touches.size(); ++i) {
        for (size_t j = i + 1; j < touches.size(); ++j) {
            if (!touches[i]->ended && !touches[j]->ended)
                visit(*touches[i], *touches[j]);
        }
    }
}

struct Vec2 {
    float x, y;
    float Length() const { return std::sqrt(x * x + y * y); }
    // A zero vector stays zero instead of dividing by zero, so its dot product with anything is 0.
    Vec2 Unit() const
    {
        const float l = Length();
        return l > 0.0f ? Vec2{x / l, y / l} : Vec2{0.0f, 0.0f};
    }
    float Dot(Vec2 o) const { return x * o.x + y * o.y; }
};

Vec2 MovedInches(const GestureTouch& touch)
{
    if (touch.Empty())
        return {0.0f, 0.0f};
    return {touch.Latest().inchX - touch.start.inchX, touch.Latest().inchY - touch.start.inchY};
}

// Decides from each finger's whole movement since its press, not its last step. kA and kB are
// cosines against the line between the fingers: 1 is straight towards the other finger, -1
// straight away. With 45 degree settings a value passes above 0.707 or below -0.707. If a is on
// the left and moves right while b moves left, kA and kB are both 1 and the dot product is -1, so
// it is a pinch.
bool IsPinch(const GestureTouch& a, const GestureTouch& b)
{
    const GestureSettings& s = Settings();
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    const float cT = std::cos(s.pinchAngleTowards * toRadians);
    const float cA = -std::cos(s.pinchAngleAway * toRadians);
    const float cO = std::cos(s.pinchOppositionAngle * toRadians);
    const Vec2 dA = MovedInches(a);
    const Vec2 dB = MovedInches(b);
    // One finger past the distance is enough; the other may rest.
    if (!(dA.Length() > s.pinchDistance || dB.Length() > s.pinchDistance))
        return false;
    const Vec2 n = Vec2{b.Latest().inchX - a.Latest().inchX, b.Latest().inchY - a.Latest().inchY}.Unit();
    const float kA = dA.Unit().Dot(n);
    const float kB = -dB.Unit().Dot(n);
    const auto passes = [cT, cA](float k) { return k > cT || k < cA; };
    constexpr float kStill = 0.001f;
    // A resting finger has no usable direction, so only the moving one is tested against the line.
    if (dA.Length() < kStill)
        return passes(dB.Length() < kStill ? kA : kB);
    if (dB.Length() < kStill)
        return passes(kA);
    // With both moving, the directions must also oppose each other, by more than 135 degrees at
    // the default setting. Two fingers swiping the same way are thereby not a pinch.
    return dA.Unit().Dot(dB.Unit()) < -cO && (passes(kA) || passes(kB));
}

// Walks both histories back from their latest samples, summing the turn of the line between them.
bool IsRotation(const GestureTouch& a, const GestureTouch& b, int64_t now)
{
    const GestureSettings& s = Settings();
    const float limit = s.rotateAngle * std::numbers::pi_v<float> / 180.0f;
    // The setter keeps any time: the window's start stops at the ends of 64 bits.
    int64_t windowStart = 0;
    if (__builtin_sub_overflow(now, s.rotateTime, &windowStart))
        windowStart = s.rotateTime < 0 ? INT64_MAX : INT64_MIN;
    int32_t ia = (a.writeIndex + GESTURE_RING - 1) % GESTURE_RING;
    int32_t ib = (b.writeIndex + GESTURE_RING - 1) % GESTURE_RING;
    int32_t leftA = a.Count();
    int32_t leftB = b.Count();
    float sum = 0.0f;
    float previous = 0.0f;
    bool first = true;
    // Holds the older time of the last pair looked at. It starts at the maximum so that a history
    // that is never walked doesn't count as covering the window.
    int64_t olderTime = INT64_MAX;
    while (leftA > 0 && leftB > 0) {
        const GestureSample& sa = a.samples[ia];
        const GestureSample& sb = b.samples[ib];
        olderTime = std::min(sa.time, sb.time);
        if (sa.time < windowStart && sb.time < windowStart)
            break;
        float theta = 0.0f;
        if (AngleOf(sa.inchX, sa.inchY, sb.inchX, sb.inchY, &theta)) {
            if (first) {
                first = false;
            } else {
                // The sum runs backwards in time, so its sign is opposite to the real turn; only
                // its size is used. Angles of 30, 28, 26 and 24 degrees going back add up to -6,
                // which is past a limit of 5.
                const float next = sum + Gesture_WrapAngle(theta - previous);
                // The turn changed direction here, so earlier movement belongs to another motion.
                if ((sum > 0.0f && next < 0.0f) || (sum < 0.0f && next > 0.0f))
                    break;
                sum = next;
            }
            previous = theta;
        }
        // Samples taken in one frame step back together.
        if (sa.time >= sb.time) {
            ia = (ia + GESTURE_RING - 1) % GESTURE_RING;
            --leftA;
        }
        if (sb.time >= sa.time) {
            ib = (ib + GESTURE_RING - 1) % GESTURE_RING;
            --leftB;
        }
    }
    // The walk must have reached the start of the window, so a fast twist in a touch younger than
    // rotateTime, or one cut short by a reversal, is not accepted yet.
    return olderTime <= windowStart && std::fabs(sum) > limit;
}

// Keeps touch ids and not pointers, since a touch is deleted in the update after its finger lifts.
// The new recogniser posts its start event at its first update, a frame later.
template <typename Gesture>
void AppendPair(const GestureTouch& a, const GestureTouch& b, int64_t now)
{
    auto gesture = std::make_unique<Gesture>();
    gesture->touchId1 = a.touchId;
    gesture->touchId2 = b.touchId;
    gesture->state = GESTURE_NEW;
    gesture->startTime = now;
    gesture->lastUpdateTime = now;
    g_Gestures.gestures.push_back(std::move(gesture));
}

}  // namespace

// Brings the difference of two angles within one turn into the half-open range from -pi to pi, the
// short way round. Going from 350 to 10 degrees gives -340, which becomes 20. It corrects by one
// turn at most.
float Gesture_WrapAngle(float delta)
{
    if (delta > std::numbers::pi_v<float>)
        delta -= kTwoPi;
    else if (delta <= -std::numbers::pi_v<float>)
        delta += kTwoPi;
    return delta;
}

bool CSingleFingerGesture::FingerDown() const
{
    return Gesture_FingerDown(device);
}

void CSingleFingerGesture::UpdatePosition(int64_t)
{
    // On release, current, previous and movement keep the values of the last frame the finger was
    // down. The drag's flick speed relies on that last step.
    if (!FingerDown())
        return;
    previous = current;
    IO_TouchPlace(device, &current.x, &current.y);
    movement = Gesture_Offset(current, previous);
    // The view is looked up once, so all events of the recogniser convert through the same one.
    if (!viewKnown) {
        viewKnown = true;
        viewIndex = Window_FindViewAt(current.x, current.y);
    }
}

// Building the map is the costly part, so it is skipped when nobody receives the event. The event
// takes its own copy of the instance list, and later changes to the recogniser's list don't affect
// it.
void CSingleFingerGesture::Post(int32_t eventKind, GesturePoint at, GesturePoint before, int64_t now,
                                const char* extraKey, double extra)
{
    if (!Gesture_HasReceivers(eventKind, instances))
        return;
    const int32_t map = MakeEventMap(at, before, now);
    if (extraKey)
        DsMap_AddKeyDouble(map, extraKey, extra);
    Gesture_PostEvent({eventKind, map, instances, 0});
}

void CGestureUnknown::Update(int64_t now)
{
    UpdatePosition(now);
    const GestureSettings& s = Settings();
    if (FingerDown()) {
        // movement is the step since the previous update, not the distance from the press. A slow
        // slide whose steps stay within dragDistance becomes a drag only once dragTime has passed.
        if (now - startTime <= s.dragTime && DistanceOf(movement) <= s.dragDistance)
            return;
        Append<CGestureDrag>(device, start, start, now);
    } else {
        Append<CGestureTap>(device, current, start, now);
    }
    state = GESTURE_FINISHED;
}

// Collects afresh for every tap, so each tap in a series goes to the instances under its own
// position.
void CGestureTap::PostTap(GesturePoint at, int32_t count, int64_t now)
{
    Gesture_CollectInstances(Gesture_EventSubtype(GESTURE_TAP, false), at.x, at.y, instances, false);
    Post(GESTURE_TAP, at, previous, now, "tapcount", count);
}

void CGestureTap::Update(int64_t now)
{
    UpdatePosition(now);
    if (Settings().tapCount)
        UpdateCounting(now);
    else
        UpdateSingle(now);
}

// Reports each tap at once with a running count. GESTURE_RUNNING waits with the finger up for
// another press, and GESTURE_DOWN_AGAIN waits for that press to be released. Three quick clicks in
// one place post counts 1, 2 and 3, and the second press also starts a double tap recogniser
// beside this one.
void CGestureTap::UpdateCounting(int64_t now)
{
    const GestureSettings& s = Settings();
    if (state == GESTURE_NEW) {
        tapCount = 1;
        PostTap(current, tapCount, now);
        startTime = now;
        state = GESTURE_RUNNING;
        return;
    }
    if (state == GESTURE_RUNNING) {
        if (now - startTime > s.doubleTapTime) {
            state = GESTURE_FINISHED;
            return;
        }
        if (!FingerDown())
            return;
        // A press too far away isn't part of the series. Finishing here frees the device for a new
        // recogniser.
        if (DistanceOf(current, start) >= s.doubleTapDistance) {
            state = GESTURE_FINISHED;
            return;
        }
        state = GESTURE_DOWN_AGAIN;
        startTime = now;
        if (tapCount == 1)
            Append<CGestureDoubleTap>(device, current, current, now);
        return;
    }
    if (FingerDown()) {
        // A press that is held or moved is a drag instead of another tap, so the count is not
        // raised.
        if (now - startTime > s.dragTime || DistanceOf(movement) > s.dragDistance) {
            Append<CGestureDrag>(device, start, start, now);
            state = GESTURE_FINISHED;
        }
        return;
    }
    ++tapCount;
    PostTap(current, tapCount, now);
    startTime = now;
    state = GESTURE_RUNNING;
}

// Holds the tap back until it can't become a double tap: with the default time it is posted once
// more than 100000 microseconds pass without a press. A near press in that time hands over to the
// double tap, and no single tap is posted yet.
void CGestureTap::UpdateSingle(int64_t now)
{
    const GestureSettings& s = Settings();
    if (now - startTime > s.doubleTapTime) {
        PostTap(current, 1, now);
        state = GESTURE_FINISHED;
        return;
    }
    if (!FingerDown())
        return;
    if (DistanceOf(current, start) < s.doubleTapDistance)
        Append<CGestureDoubleTap>(device, current, current, now);
    else
        PostTap(current, 1, now);
    state = GESTURE_FINISHED;
}

void CGestureDoubleTap::Update(int64_t now)
{
    UpdatePosition(now);
    const GestureSettings& s = Settings();
    // The event comes when the second press is released, not when it begins.
    if (!FingerDown()) {
        Gesture_CollectInstances(Gesture_EventSubtype(GESTURE_DOUBLE_TAP, false), current.x, current.y, instances,
                                 false);
        Post(GESTURE_DOUBLE_TAP, current, previous, now);
        state = GESTURE_FINISHED;
        return;
    }
    if (now - startTime <= s.dragTime && DistanceOf(movement) <= s.dragDistance)
        return;
    // With counting on, the tap recogniser is still running; it has posted the first tap and
    // starts the drag itself, so doing either here would repeat it. With counting off it has
    // finished, and both fall to this recogniser.
    if (!s.tapCount) {
        Append<CGestureDrag>(device, start, start, now);
        PostTap(start, 1, now);
    }
    state = GESTURE_FINISHED;
}

void CGestureDrag::Update(int64_t now)
{
    UpdatePosition(now);
    if (state == GESTURE_NEW) {
        bool append = false;
        // Receivers are fixed at the press point for the whole drag, so an instance keeps getting
        // dragging and end events after the finger has left it.
        for (int32_t k : {GESTURE_DRAG_START, GESTURE_DRAGGING, GESTURE_DRAG_END, GESTURE_FLICK}) {
            Gesture_CollectInstances(Gesture_EventSubtype(k, false), start.x, start.y, instances, append);
            append = true;
        }
        Post(GESTURE_DRAG_START, start, start, now);
        state = GESTURE_RUNNING;
        return;
    }
    if (FingerDown()) {
        if (current != previous)
            Post(GESTURE_DRAGGING, current, previous, now);
        return;
    }
    // Whole pixels a second, kept in double: a step across the 32-bit range in a microsecond fits.
    const double dt = double(now - lastUpdateTime) / 1000000.0;
    const GestureOffset moved = Gesture_Offset(current, previous);
    const double vx = dt > 0.0 ? std::trunc(double(moved.x) / dt) : 0.0;
    const double vy = dt > 0.0 ? std::trunc(double(moved.y) / dt) : 0.0;
    const bool flick = Gesture_DistanceInches(vx, vy) > Settings().flickSpeed;
    Post(GESTURE_DRAG_END, current, previous, now, "isflick", flick ? 1.0 : 0.0);
    if (flick) {
        // Added after the drag end is posted, so instances under the release point get the flick
        // but not the end of a drag they had no part in.
        Gesture_CollectInstances(Gesture_EventSubtype(GESTURE_FLICK, false), current.x, current.y, instances, true);
        Post(GESTURE_FLICK, current, previous, now);
    }
    state = GESTURE_FINISHED;
}

bool CTwoFingerGesture::UsesDevice(int32_t device) const
{
    for (int32_t touchId : {touchId1, touchId2}) {
        const GestureTouch* touch = Gesture_FindTouch(touchId);
        if (touch && touch->device == device)
            return true;
    }
    return false;
}

// A touch that can't be found counts as ended, which covers one that was removed before this
// recogniser saw it lift.
bool CTwoFingerGesture::Ended() const
{
    const GestureTouch* a = Gesture_FindTouch(touchId1);
    const GestureTouch* b = Gesture_FindTouch(touchId2);
    return !a || !b || a->ended || b->ended;
}

int32_t CTwoFingerGesture::MakeMap(const char* centre) const
{
    const GestureTouch* touches[2] = {Gesture_FindTouch(touchId1), Gesture_FindTouch(touchId2)};
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddKeyDouble(map, "gesture", id);
    DsMap_AddKeyDouble(map, "touch1", touches[0] ? touches[0]->device : -1);
    DsMap_AddKeyDouble(map, "touch2", touches[1] ? touches[1]->device : -1);
    for (int32_t i = 0; i < 2; ++i) {
        const GesturePoint raw = RawOf(touches[i]);
        const std::string n = std::to_string(i + 1);
        Gesture_AddPoint(map, n.c_str(), viewIndex, raw.x, raw.y, "pos");
    }
    Gesture_AddPoint(map, "", viewIndex, centreX, centreY, centre);
    return map;
}

void CTwoFingerGesture::Post(int32_t eventKind, const char* centre, const char* relativeKey, double relative,
                             const char* absoluteKey, double absolute)
{
    if (!Gesture_HasReceivers(eventKind, instances))
        return;
    const int32_t map = MakeMap(centre);
    DsMap_AddKeyDouble(map, relativeKey, relative);
    DsMap_AddKeyDouble(map, absoluteKey, absolute);
    Gesture_PostEvent({eventKind, map, instances, 0});
}

// Fixes the centre, the view and the receivers for the whole gesture; later events report this
// same centre while the fingers move. The sum is made in double, as two 32-bit positions can
// overflow an int32_t. Points (100, 200) and (300, 400) give (200, 300).
void CTwoFingerGesture::Start(std::initializer_list<int32_t> kinds)
{
    const GesturePoint p1 = RawOf(Gesture_FindTouch(touchId1));
    const GesturePoint p2 = RawOf(Gesture_FindTouch(touchId2));
    centreX = float((double(p1.x) + p2.x) / 2.0);
    centreY = float((double(p1.y) + p2.y) / 2.0);
    const int32_t x = Gesture_RawInt(centreX);
    const int32_t y = Gesture_RawInt(centreY);
    bool append = false;
    for (int32_t k : kinds) {
        Gesture_CollectInstances(Gesture_EventSubtype(k, false), x, y, instances, append);
        append = true;
    }
    viewIndex = Window_FindViewAt(x, y);
}

float CGesturePinch::CurrentDistance() const
{
    const GesturePoint p1 = RawOf(Gesture_FindTouch(touchId1));
    const GesturePoint p2 = RawOf(Gesture_FindTouch(touchId2));
    return DistanceOf(p2, p1);
}

void CGesturePinch::Update(int64_t)
{
    if (state == GESTURE_NEW) {
        Start({GESTURE_PINCH_IN, GESTURE_PINCH_OUT, GESTURE_PINCH_START, GESTURE_PINCH_END});
        initialDistance = lastDistance = CurrentDistance();
        Post(GESTURE_PINCH_START, "midpoint", "relativescale", 1.0, "absolutescale", 1.0);
        state = GESTURE_RUNNING;
        return;
    }
    if (Ended()) {
        Post(GESTURE_PINCH_END, "midpoint", "relativescale", 1.0, "absolutescale", 1.0);
        state = GESTURE_FINISHED;
        return;
    }
    if (!MovedSinceLast(Gesture_FindTouch(touchId1)) && !MovedSinceLast(Gesture_FindTouch(touchId2)))
        return;
    const float d = CurrentDistance();
    // The absolute scale is measured against the first distance, the relative one against the
    // distance before. Starting at 2 inches, a move to 3 gives 1.5 for both; going on to 2.4 gives
    // 0.8 relative and 1.2 absolute, a pinch in.
    const float absolute = initialDistance > 0.0f ? d / initialDistance : 1.0f;
    if (!(lastDistance > 0.0f))
        return;
    const float relative = d / lastDistance;
    lastDistance = d;
    // Fingers that move together keep their distance, which is no change of scale and posts
    // nothing.
    if (relative == 1.0f)
        return;
    Post(relative > 1.0f ? GESTURE_PINCH_OUT : GESTURE_PINCH_IN, "midpoint", "relativescale", relative, "absolutescale",
         absolute);
}

void CGestureRotate::Update(int64_t)
{
    const GestureTouch* a = Gesture_FindTouch(touchId1);
    const GestureTouch* b = Gesture_FindTouch(touchId2);
    if (state == GESTURE_NEW) {
        Start({GESTURE_ROTATING, GESTURE_ROTATE_START, GESTURE_ROTATE_END});
        float angle = 0.0f;
        if (TouchAngle(a, b, &angle))
            initialAngle = lastAngle = angle;
        Post(GESTURE_ROTATE_START, "pivot", "relativeangle", 0.0, "absoluteangle", 0.0);
        state = GESTURE_RUNNING;
        return;
    }
    if (Ended()) {
        // The end event carries the total turn in its absolute angle, with no further relative
        // turn.
        Post(GESTURE_ROTATE_END, "pivot", "relativeangle", 0.0, "absoluteangle", accumulated * kDegreesPerRadian);
        state = GESTURE_FINISHED;
        return;
    }
    float angle = 0.0f;
    if (!TouchAngle(a, b, &angle) || angle == lastAngle)
        return;
    // Wrapped so that crossing the zero direction is a small step and not nearly a full turn. The
    // total itself is not wrapped: two full turns in one direction add up to 720 degrees.
    const float delta = Gesture_WrapAngle(angle - lastAngle);
    accumulated += delta;
    lastAngle = angle;
    Post(GESTURE_ROTATING, "pivot", "relativeangle", delta * kDegreesPerRadian, "absoluteangle",
         accumulated * kDegreesPerRadian);
}

void Gesture_AppendUnknown(int32_t device, int64_t now)
{
    GesturePoint at;
    IO_TouchPlace(device, &at.x, &at.y);
    Append<CGestureUnknown>(device, at, at, now);
}

// Two-finger recognisers claim their devices too, so a finger held in a pinch gets no new
// undecided recogniser when its own one has finished.
bool Gesture_DeviceInUse(int32_t device)
{
    for (const auto& gesture : g_Gestures.gestures) {
        if (gesture->UsesDevice(device))
            return true;
    }
    return false;
}

void Gesture_UpdateAll(int64_t now)
{
    // Recognisers appended on the way are updated later in the same loop.
    for (size_t i = 0; i < g_Gestures.gestures.size(); ++i) {
        // Refers to the object and not to its slot in the list, so it stays valid when Update
        // appends and the list reallocates. A release can therefore go from undecided to a posted
        // tap in one frame.
        CGesture& gesture = *g_Gestures.gestures[i];
        gesture.Update(now);
        gesture.lastUpdateTime = now;
    }
}

void Gesture_DetectPinches(int64_t now)
{
    // A pinch appended for one pair is seen at once by the check on the next pairs, so with three
    // fingers the first matching pair in list order wins.
    ForEachOpenPair([now](const GestureTouch& a, const GestureTouch& b) {
        if (!PairIsTaken(a.touchId, b.touchId, 4) && IsPinch(a, b))
            AppendPair<CGesturePinch>(a, b, now);
    });
}

void Gesture_DetectRotations(int64_t now)
{
    ForEachOpenPair([now](const GestureTouch& a, const GestureTouch& b) {
        if (!PairIsTaken(a.touchId, b.touchId, 5) && IsRotation(a, b, now))
            AppendPair<CGestureRotate>(a, b, now);
    });
}
