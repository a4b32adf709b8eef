// The touches behind the gestures and the once-a-frame gesture update.
#include "Files/Run/Gesture.h"

#include <algorithm>
#include <cmath>

#include "Files/Input/IO_Main.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Run/Gesture_Recognisers.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Support_Various.h"
#include "Window/WindowPlatform.h"

GestureState g_Gestures;

namespace {

float DpiX()
{
    return g_Gestures.dpiX ? g_Gestures.dpiX() : Display_GetDPIX();
}

float DpiY()
{
    return g_Gestures.dpiY ? g_Gestures.dpiY() : Display_GetDPIY();
}

int32_t CountGestureObjects()
{
    int32_t count = 0;
    for (int32_t kind = 0; kind < GESTURE_KINDS; ++kind) {
        count += Event_ListCount(EVENT_GESTURE, Gesture_EventSubtype(kind, false));
        count += Event_ListCount(EVENT_GESTURE, Gesture_EventSubtype(kind, true));
    }
    return count;
}

// When the write index catches up with firstIndex, the oldest sample is given up, so a touch that
// has samples never looks empty. Writing at 63 with firstIndex 0 leaves the indices at 0 and 1,
// which Count() reads as 63 samples.
void AddSample(GestureTouch& touch, int64_t now)
{
    int32_t x = 0;
    int32_t y = 0;
    IO_TouchPlace(touch.device, &x, &y);
    touch.samples[touch.writeIndex] = {now, x, y, float(x) / DpiX(), float(y) / DpiY()};
    touch.writeIndex = (touch.writeIndex + 1) % GESTURE_RING;
    if (touch.writeIndex == touch.firstIndex)
        touch.firstIndex = (touch.firstIndex + 1) % GESTURE_RING;
}

bool HasTouch(int32_t device)
{
    return std::any_of(g_Gestures.touches.begin(), g_Gestures.touches.end(),
                       [device](const auto& touch) { return touch->device == device; });
}

void UpdateTouches(int64_t now)
{
    auto& touches = g_Gestures.touches;
    // A lifted finger's touch stays listed for the rest of its last frame, marked ended and
    // without a new sample, and is dropped here one update later. That lets two-finger recognisers
    // see the end and still read the last position. Pressing the device again makes a touch with a
    // new id.
    std::erase_if(touches, [](const auto& touch) { return touch->ended; });
    for (auto& touch : touches) {
        if (Gesture_FingerDown(touch->device)) {
            AddSample(*touch, now);
        } else {
            touch->ended = true;
            touch->endTime = now;
        }
    }
    for (int32_t device = 0; device < GESTURE_DEVICES; ++device) {
        if (!Gesture_FingerDown(device) || HasTouch(device))
            continue;
        auto touch = std::make_unique<GestureTouch>();
        touch->device = device;
        touch->touchId = g_Gestures.nextTouchId++;
        AddSample(*touch, now);
        touch->start = touch->samples[touch->firstIndex];
        touches.push_back(std::move(touch));
    }
}

}  // namespace

bool Gesture_FingerDown(int32_t device)
{
    return IO_MouseButtonDown(1, device) != 0 || IO_MouseButtonPressed(1, device) != 0;
}

int64_t Gesture_Now()
{
    return g_Gestures.clock ? g_Gestures.clock() : Timing_Microseconds();
}

float Gesture_DistanceInches(double dx, double dy)
{
    // Each axis is scaled by its own DPI before the two are combined. At 100 DPI on both axes, 30
    // by 40 pixels is 0.3 by 0.4, so 0.5 inches.
    const float x = float(dx) / DpiX();
    const float y = float(dy) / DpiY();
    return std::sqrt(x * x + y * y);
}

int32_t Gesture_RawInt(double raw)
{
    if (std::isnan(raw))
        return 0;
    // The clamp must come before the cast, because converting a double outside the 32-bit range is
    // undefined. 3e9 becomes 2147483647.
    return int32_t(std::clamp(raw, double(INT32_MIN), double(INT32_MAX)));
}

GestureTouch* Gesture_FindTouch(int32_t touchId)
{
    for (auto& touch : g_Gestures.touches) {
        if (touch->touchId == touchId)
            return touch.get();
    }
    return nullptr;
}

void Gesture_Update()
{
    if (!g_GameVersion2)
        return;
    if (g_Gestures.objectCount < 0)
        g_Gestures.objectCount = CountGestureObjects();
    if (g_Gestures.objectCount == 0)
        return;
    // Last frame's event maps are kept until here, so they outlive the dispatch that used them.
    Gesture_FreeEvents();
    const int64_t now = Gesture_Now();
    UpdateTouches(now);
    Gesture_UpdateAll(now);
    Gesture_DispatchEvents();
    // Finished recognisers must go before the scan below, or they would still claim their device.
    // A finger that is still down can then get a new recogniser in this frame, which has its first
    // update in the next one.
    std::erase_if(g_Gestures.gestures, [](const auto& gesture) { return gesture->state == GESTURE_FINISHED; });
    for (int32_t device = 0; device < GESTURE_DEVICES; ++device) {
        if (Gesture_FingerDown(device) && !Gesture_DeviceInUse(device))
            Gesture_AppendUnknown(device, now);
    }
    Gesture_DetectPinches(now);
    Gesture_DetectRotations(now);
}

void Gesture_Shutdown()
{
    g_Gestures.gestures.clear();
    Gesture_FreeEvents();
}
