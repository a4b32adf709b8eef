#include "Files/Object/Instance_Position.h"

#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Room/Room.h"

namespace {

// Walks the active list with a saved next link: the action may move the instance.
template <typename Act>
void ForEachAt(float x, float y, Act act)
{
    if (!Room_Current)
        return;
    for (CInstance* instance = Room_Current->activeHead; instance;) {
        CInstance* next = instance->nextInstance;
        if (instance->IsLive() && instance->CollisionPoint(x, y, true))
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
