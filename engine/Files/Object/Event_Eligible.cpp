#include "Files/Object/Event_Eligible.h"

std::vector<CInstance*> EventEligibleSnapshot::s_stack;

EventEligibleSnapshot::EventEligibleSnapshot(int64_t stamp, int32_t type, int32_t subtype) : m_first(s_stack.size())
{
    const int32_t count = Event_ListCount(type, subtype);
    const int32_t* objects = Event_ListObjects(type, subtype);
    for (int32_t i = 0; i < count; ++i) {
        const CObject* object = Object_Find(objects[i]);
        if (!object)
            continue;
        for (const ObjectInstanceNode* node = object->ownInstances.head; node; node = node->next) {
            if (Instance_IsEligible(node->instance, stamp))
                s_stack.push_back(node->instance);
        }
    }
    m_end = s_stack.size();
}
