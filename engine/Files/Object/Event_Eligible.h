// The walk every frame handler makes: the objects of an event list, and per
// object the instances of its own list that are live and were made before
// the pass began.
#pragma once

#include <cstdint>

#include "Files/Object/Event_Lists.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object.h"

// Takes the event-pass counter for a new pass.
inline int64_t Event_TakeStamp()
{
    return Event_PassCounter++;
}

inline bool Instance_IsEligible(const CInstance* instance, int64_t stamp)
{
    return instance->IsLive() && instance->creationStamp <= stamp;
}

// The visit may create and destroy instances: destroyed ones stay in the
// object lists until the purge, so the next link stays valid.
template <typename Visit>
void Event_ForEachEligible(int64_t stamp, int32_t type, int32_t subtype, Visit visit)
{
    const int32_t count = Event_ListCount(type, subtype);
    const int32_t* objects = Event_ListObjects(type, subtype);
    for (int32_t i = 0; i < count; ++i) {
        const CObject* object = Object_Find(objects[i]);
        if (!object)
            continue;
        for (ObjectInstanceNode* node = object->ownInstances.head; node;) {
            ObjectInstanceNode* next = node->next;
            if (Instance_IsEligible(node->instance, stamp))
                visit(node->instance);
            node = next;
        }
    }
}
