// Gesture events: the pending list, the instances a recogniser collects,
// the event maps and the dispatch to instance and global subtypes.
#include <algorithm>
#include <string>

#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Event_Eligible.h"
#include "Files/Object/Event_Lists.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/WindowView.h"
#include "Files/Run/Gesture_Recognisers.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"

namespace {

// Offset from an instance's own subtype to the global one: GESTURE_TAP is 0 for the instance event
// and 64 for the global event.
constexpr int32_t kGlobalSubtypeBase = 64;

struct RoomPoint {
    int32_t x = 0, y = 0;
};

RoomPoint ToRoom(int32_t view, double rawX, double rawY)
{
    RoomPoint room;
    const int32_t x = Gesture_RawInt(rawX);
    const int32_t y = Gesture_RawInt(rawY);
    // A negative view, or a view that can't convert the point, falls back to the conversion
    // without a view, so the result is filled in either way.
    if (view < 0 || !Window_ToViewPosition(view, x, y, &room.x, &room.y))
        Window_ToRoomPosition(x, y, &room.x, &room.y);
    return room;
}

void AddPair(int32_t map, const std::string& key, double x, double y)
{
    DsMap_AddKeyDouble(map, (key + "X").c_str(), x);
    DsMap_AddKeyDouble(map, (key + "Y").c_str(), y);
}

void AddSuffixedPair(int32_t map, const std::string& key, const char* suffix, double x, double y)
{
    DsMap_AddKeyDouble(map, (key + "X" + suffix).c_str(), x);
    DsMap_AddKeyDouble(map, (key + "Y" + suffix).c_str(), y);
}

}  // namespace

int32_t Gesture_EventSubtype(int32_t kind, bool global)
{
    if (kind < 0 || kind >= GESTURE_KINDS)
        return -1;
    return global ? kGlobalSubtypeBase + kind : kind;
}

void Gesture_AddPoint(int32_t map, const char* suffix, int32_t view, double rawX, double rawY, const char* prefix)
{
    const RoomPoint room = ToRoom(view, rawX, rawY);
    float guiX = 0.0f;
    float guiY = 0.0f;
    GUI_WindowToGui(float(rawX), float(rawY), &guiX, &guiY);
    AddSuffixedPair(map, prefix, suffix, room.x, room.y);
    AddSuffixedPair(map, std::string("raw") + prefix, suffix, rawX, rawY);
    AddSuffixedPair(map, std::string("gui") + prefix, suffix, guiX, guiY);
}

// Builds the map for one-finger events. Room and GUI differences are taken after converting both
// ends, so they follow the scaling of the view or GUI instead of reusing the raw difference. The
// view is the one stored in the recogniser, so a drag that leaves its first view keeps reporting
// in that view's coordinates. The "viewstartpos" keys hold the start converted the same way as
// "pos".
int32_t CSingleFingerGesture::MakeEventMap(GesturePoint at, GesturePoint before, int64_t) const
{
    const int32_t map = DsMap_CreateFromPairs(0);
    DsMap_AddKeyDouble(map, "gesture", id);
    DsMap_AddKeyDouble(map, "touch", device);
    Gesture_AddPoint(map, "", viewIndex, at.x, at.y, "pos");
    const RoomPoint room = ToRoom(viewIndex, at.x, at.y);
    const RoomPoint roomBefore = ToRoom(viewIndex, before.x, before.y);
    // Widened to double before subtracting, since the difference of two 32-bit positions may not
    // fit in 32 bits.
    AddPair(map, "diff", double(room.x) - roomBefore.x, double(room.y) - roomBefore.y);
    const GestureOffset raw = Gesture_Offset(at, before);
    AddPair(map, "rawdiff", double(raw.x), double(raw.y));
    float guiX = 0.0f, guiY = 0.0f, guiBeforeX = 0.0f, guiBeforeY = 0.0f;
    GUI_WindowToGui(float(at.x), float(at.y), &guiX, &guiY);
    GUI_WindowToGui(float(before.x), float(before.y), &guiBeforeX, &guiBeforeY);
    AddPair(map, "guidiff", guiX - guiBeforeX, guiY - guiBeforeY);
    AddPair(map, "rawstartpos", start.x, start.y);
    float guiStartX = 0.0f, guiStartY = 0.0f;
    GUI_WindowToGui(float(start.x), float(start.y), &guiStartX, &guiStartY);
    AddPair(map, "guistartpos", guiStartX, guiStartY);
    const RoomPoint roomStart = ToRoom(viewIndex, start.x, start.y);
    AddPair(map, "viewstartpos", roomStart.x, roomStart.y);
    return map;
}

// Gathers the ids of the eligible instances whose collision shape covers the raw point. The list
// holds ids rather than pointers, because it is kept across frames and an instance may be gone by
// the time an event is sent.
void Gesture_CollectInstances(int32_t subtype, int32_t rawX, int32_t rawY, std::vector<int32_t>& list, bool append)
{
    if (!append)
        list.clear();
    int32_t roomX = 0;
    int32_t roomY = 0;
    Window_ToRoomPosition(rawX, rawY, &roomX, &roomY);
    Event_ForEachEligible(Event_TakeStamp(), EVENT_GESTURE, subtype, [&](CInstance* instance) {
        if (!instance->CollisionPoint(float(roomX), float(roomY), true))
            return;
        // Recognisers append for several subtypes in turn. An instance that handles both drag
        // start and dragging must be listed once, or each event would run twice on it.
        if (append && std::find(list.begin(), list.end(), instance->id) != list.end())
            return;
        list.push_back(instance->id);
    });
}

bool Gesture_HasReceivers(int32_t kind, const std::vector<int32_t>& instances)
{
    return !instances.empty() || Event_ListCount(EVENT_GESTURE, Gesture_EventSubtype(kind, true)) > 0;
}

void Gesture_PostEvent(GestureEvent event)
{
    // Callers pass 0 for the serial; the real one is read here, while the map is certainly still
    // the one just built.
    event.mapSerial = DsMap_Serial(event.map);
    g_Gestures.events.push_back(std::move(event));
}

// Runs each pending event first on the collected instances and then on every eligible object with
// the global subtype, with g_EventData pointing at the event's map throughout. The maps are not
// destroyed here; Gesture_FreeEvents does that.
void Gesture_DispatchEvents()
{
    for (size_t i = 0; i < g_Gestures.events.size(); ++i) {
        const int32_t kind = g_Gestures.events[i].kind;
        const int32_t map = g_Gestures.events[i].map;
        // Copied, and the loop goes by index, so that a handler that changes the pending list
        // can't leave a reference dangling.
        const std::vector<int32_t> ids = g_Gestures.events[i].instances;
        const int32_t own = Gesture_EventSubtype(kind, false);
        const int64_t stamp = Event_TakeStamp();
        g_EventData = map;
        for (const int32_t id : ids) {
            if (id < 0)
                continue;
            CInstance* instance = Instance_FindById(id);
            // Checked again for each instance, because an earlier handler may have destroyed or
            // changed it since the ids were collected. One stamp serves both the own and the
            // global pass.
            if (instance && Instance_IsEligible(instance, stamp) && instance->object &&
                instance->object->HasEvent(EVENT_GESTURE, own))
                PerformOwnEvent(instance, instance, EVENT_GESTURE, own);
        }
        const int32_t global = Gesture_EventSubtype(kind, true);
        Event_ForEachEligible(stamp, EVENT_GESTURE, global, [global](CInstance* instance) {
            PerformOwnEvent(instance, instance, EVENT_GESTURE, global);
        });
        g_EventData = -1;
    }
}

void Gesture_FreeEvents()
{
    if (g_Gestures.events.empty())
        return;
    DsMutex_Lock();
    for (const GestureEvent& event : g_Gestures.events)
        DsMap_DestroyIfSerial(event.map, event.mapSerial);
    DsMutex_Unlock();
    g_Gestures.events.clear();
}
