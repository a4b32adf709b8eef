/*
 * Copies an event's object list onto a shared stack, whose copies must end in reverse order.
 */
#include "Files/Object/Event_Eligible.h"

std::vector<int32_t> EventListCopy::s_stack;

EventListCopy::EventListCopy(int32_t type, int32_t subtype) : m_first(s_stack.size())
{
    const int32_t* objects = Event_ListObjects(type, subtype);
    // Outside the table the pointer is null and the count 0, which inserts nothing.
    s_stack.insert(s_stack.end(), objects, objects + Event_ListCount(type, subtype));
    m_end = s_stack.size();
}
