#include "Files/Object/Instance_Position.h"

#include "Files/Object/Event_Eligible.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room.h"

namespace {

// Walks the active list with a saved next link: the action may move the
// instance. The instances its events make stay out of the walk: a Destroy
// that makes one where it stood would otherwise keep the walk going.
template <typename Act>
void ForEachAt(float x, float y, Act act)
{
    if (!Room_Current)
        return;
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = Room_Current->activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (Instance_IsEligible(instance, stamp) && instance->CollisionPoint(x, y, true))
            act(instance);
        instance = next;
    }
}

}  // namespace

void Command_PositionDestroy(float x, float y)
{
    ForEachAt(x, y, [](CInstance* instance) { Command_DestroyInstance(instance); });
}

void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents)
{
    ForEachAt(x, y, [&](CInstance* instance) { Command_ChangeInstance(instance, objectIndex, performEvents); });
}
