// Intrusive work lists of instances: circular doubly-linked lists with a
// sentinel head, threaded through a link inside each instance (the collision
// tree's dirty and check lists, the with list). A link that points to itself
// is on no list.
#pragma once

class CInstance;

struct InstanceLink {
    InstanceLink* next;
    InstanceLink* previous;
    CInstance* owner;
};

// On no list; the owner is null for a sentinel head.
inline void InstanceLink_Init(InstanceLink* link, CInstance* owner)
{
    link->next = link;
    link->previous = link;
    link->owner = owner;
}

inline bool InstanceLink_IsLinked(const InstanceLink* link)
{
    return link->next != link;
}

inline void InstanceLink_Unlink(InstanceLink* link)
{
    link->previous->next = link->next;
    link->next->previous = link->previous;
    link->next = link->previous = link;
}

// Links an unlinked link between two neighbours.
inline void InstanceLink_Between(InstanceLink* previous, InstanceLink* next, InstanceLink* link)
{
    link->next = next;
    link->previous = previous;
    next->previous = link;
    previous->next = link;
}

// Unlinks first, then pushes at the front.
inline void InstanceLink_PushFront(InstanceLink* head, InstanceLink* link)
{
    if (InstanceLink_IsLinked(link))
        InstanceLink_Unlink(link);
    InstanceLink_Between(head, head->next, link);
}

// Unlinks first, then pushes at the back.
inline void InstanceLink_PushBack(InstanceLink* head, InstanceLink* link)
{
    if (InstanceLink_IsLinked(link))
        InstanceLink_Unlink(link);
    InstanceLink_Between(head->previous, head, link);
}

inline bool InstanceLink_IsEmpty(const InstanceLink* head)
{
    return head->next == head;
}

inline void InstanceLink_Clear(InstanceLink* head)
{
    while (!InstanceLink_IsEmpty(head))
        InstanceLink_Unlink(head->next);
}
