// The collision tree's work lists: circular doubly-linked lists with a
// sentinel head, threaded through a link inside each instance. A link that
// points to itself is on no list.
#pragma once

#include "Files/Object/Instance.h"

inline bool WorkList_IsLinked(const InstanceLink* link)
{
    return link->next != link;
}

inline void WorkList_Unlink(InstanceLink* link)
{
    link->previous->next = link->next;
    link->next->previous = link->previous;
    link->next = link->previous = link;
}

// Unlinks first, then pushes at the front.
inline void WorkList_PushFront(InstanceLink* head, InstanceLink* link)
{
    if (WorkList_IsLinked(link))
        WorkList_Unlink(link);
    link->next = head->next;
    link->previous = head;
    head->next->previous = link;
    head->next = link;
}

inline bool WorkList_IsEmpty(const InstanceLink* head)
{
    return head->next == head;
}

inline void WorkList_Clear(InstanceLink* head)
{
    while (!WorkList_IsEmpty(head))
        WorkList_Unlink(head->next);
}
