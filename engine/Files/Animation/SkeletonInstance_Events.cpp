// Event keys of an instance's animations: each reaches the current skeleton
// owner's other event 59 while it plays, with the event as a map in event_data.
#include "Files/Animation/AnimationState.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Instance.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"

namespace {

// Turns a keyed animation event into a map, publishes its id in g_EventData and runs the owner's
// event synchronously, then destroys the map. The map therefore lives only as long as the handler
// runs.
const char* EventText(const char* text)
{
    return text ? text : "";
}

}  // namespace

void SkeletonInstance_OnAnimationEvent(AnimationState*, int32_t type, TrackEntry* entry, const SkeletonEvent* event)
{
    CInstance* owner = g_CurrentSkeletonOwner;
    if (type != ANIMATION_EVENT_KEYED || !event || !owner)
        return;
    // Each entry is a key, a number and a string; numeric entries pass a null string.
    const int32_t map = DsMap_CreateFromPairs(5, "name", 0.0, EventText(event->data ? event->data->name : nullptr),
                                              "track", double(entry ? entry->trackIndex : 0), nullptr, "integer",
                                              double(event->intValue), nullptr, "float", double(event->floatValue),
                                              nullptr, "string", 0.0, EventText(event->stringValue));
    g_EventData = map;
    PerformOwnEvent(owner, owner, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT);
    {
        DsMutexGuard lock;
        // The handler may have destroyed the map itself, so its id is looked up again, under the
        // lock, before it is destroyed.
        if (DsMap_Get(map))
            DsMap_Destroy(map);
    }
    g_EventData = -1;
}
