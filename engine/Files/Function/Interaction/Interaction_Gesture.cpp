// The gesture settings' builtins: setters take seconds, inches and degrees;
// the times are kept in microseconds.
#include <cmath>

#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Function/Interaction/Interaction_Rows.h"
#include "Files/Run/Gesture.h"

namespace {

// Multiplies on the way in and divides on the way out, so setters and getters must share it.
constexpr double kMicroseconds = 1000000.0;
// The largest double below 2^63, so that the conversion stays defined.
constexpr double kLargestTime = 9223372036854774784.0;

// Returns a reference, so the setters below write straight into the shared gesture state.
GestureSettings& GestureSettingsRef()
{
    return g_Gestures.settings;
}

// A missing argument counts as 0, so a setter called with none stores 0 instead of reading past
// the arguments.
double GestureArg(int argc, RValue* args)
{
    return argc > 0 ? Arg_GetReal(args, 0) : 0.0;
}

int64_t MicrosecondsOf(double seconds)
{
    const double us = std::trunc(seconds * kMicroseconds);
    // NaN has to be caught before the clamp: fmax and fmin ignore a NaN operand, so it would come
    // out as -kLargestTime.
    if (std::isnan(us))
        return 0;
    // Converting a double outside the 64-bit range is undefined, so huge values and infinities are
    // first pulled to the nearer bound.
    return int64_t(std::fmin(std::fmax(us, -kLargestTime), kLargestTime));
}

// The setting is a template argument, so each one gets its own function with the plain builtin
// signature, which a row can point to without extra data.
template <int64_t GestureSettings::*Field>
void F_SetGestureTime(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    GestureSettingsRef().*Field = MicrosecondsOf(GestureArg(argc, args));
}

// The value is narrowed to float, so the getter may return a slightly different number: 0.1 comes
// back as about 0.1000000015.
template <float GestureSettings::*Field>
void F_SetGestureFloat(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    GestureSettingsRef().*Field = float(GestureArg(argc, args));
}

// Undoes MicrosecondsOf: a stored 250000 reads as 0.25 seconds.
template <int64_t GestureSettings::*Field>
void F_GetGestureTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, double(GestureSettingsRef().*Field) / kMicroseconds);
}

template <float GestureSettings::*Field>
void F_GetGestureFloat(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, double(GestureSettingsRef().*Field));
}

// Despite the name this stores a switch, not a number; with no argument it is turned off.
void F_GestureTapCount(RValue&, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    GestureSettingsRef().tapCount = argc > 0 && Arg_GetBool(args, 0);
}

void F_GestureGetTapCount(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    Result_SetReal(result, GestureSettingsRef().tapCount ? 1.0 : 0.0);
}

using S = GestureSettings;

// A time field must go with the Time templates and a float field with the Float ones; the
// member-pointer type makes a mix-up fail to compile.
const BuiltinRow kInteractionGestureRows[] = {
    {"gesture_drag_time", F_SetGestureTime<&S::dragTime>, 1, 0},
    {"gesture_drag_distance", F_SetGestureFloat<&S::dragDistance>, 1, 0},
    {"gesture_flick_speed", F_SetGestureFloat<&S::flickSpeed>, 1, 0},
    {"gesture_double_tap_time", F_SetGestureTime<&S::doubleTapTime>, 1, 0},
    {"gesture_double_tap_distance", F_SetGestureFloat<&S::doubleTapDistance>, 1, 0},
    {"gesture_pinch_distance", F_SetGestureFloat<&S::pinchDistance>, 1, 0},
    {"gesture_pinch_angle_towards", F_SetGestureFloat<&S::pinchAngleTowards>, 1, 0},
    {"gesture_pinch_angle_away", F_SetGestureFloat<&S::pinchAngleAway>, 1, 0},
    {"gesture_rotate_time", F_SetGestureTime<&S::rotateTime>, 1, 0},
    {"gesture_rotate_angle", F_SetGestureFloat<&S::rotateAngle>, 1, 0},
    {"gesture_tap_count", F_GestureTapCount, 1, 0},
    {"gesture_get_drag_time", F_GetGestureTime<&S::dragTime>, 0, 0},
    {"gesture_get_drag_distance", F_GetGestureFloat<&S::dragDistance>, 0, 0},
    {"gesture_get_flick_speed", F_GetGestureFloat<&S::flickSpeed>, 0, 0},
    {"gesture_get_double_tap_time", F_GetGestureTime<&S::doubleTapTime>, 0, 0},
    {"gesture_get_double_tap_distance", F_GetGestureFloat<&S::doubleTapDistance>, 0, 0},
    {"gesture_get_pinch_distance", F_GetGestureFloat<&S::pinchDistance>, 0, 0},
    {"gesture_get_pinch_angle_towards", F_GetGestureFloat<&S::pinchAngleTowards>, 0, 0},
    {"gesture_get_pinch_angle_away", F_GetGestureFloat<&S::pinchAngleAway>, 0, 0},
    {"gesture_get_rotate_time", F_GetGestureTime<&S::rotateTime>, 0, 0},
    {"gesture_get_rotate_angle", F_GetGestureFloat<&S::rotateAngle>, 0, 0},
    {"gesture_get_tap_count", F_GestureGetTapCount, 0, 0},
};
// Adding or removing a row stops the build until this number is changed too.
static_assert(std::size(kInteractionGestureRows) == 22);

}  // namespace

const std::span<const BuiltinRow> g_InteractionGestureRows = kInteractionGestureRows;
