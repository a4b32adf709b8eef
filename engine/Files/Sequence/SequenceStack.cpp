/*
 * Keeps one global array of object pointers as a stack that grows on a push and keeps its memory
 * on a pop.
 */
#include "Files/Sequence/SequenceStack.h"

#include "Platform/MemoryManager.h"

SequenceStack g_SequenceStack{};

void SequenceStack_Push(VXObjectBase* object)
{
    SequenceStack& stack = g_SequenceStack;
    if (stack.count == stack.capacity) {
        // The capacity runs 1, 2, 4, 8, so pushing the fifth object makes room for eight.
        const int32_t capacity = stack.capacity ? stack.capacity * 2 : 1;
        stack.items = static_cast<VXObjectBase**>(LX_REALLOC(stack.items, size_t(capacity) * sizeof(VXObjectBase*)));
        stack.capacity = capacity;
    }
    stack.items[stack.count++] = object;
}

void SequenceStack_Pop()
{
    if (g_SequenceStack.count > 0)
        --g_SequenceStack.count;
}

bool SequenceStack_Contains(const VXObjectBase* object)
{
    // Looks at the entries in use only; popped pointers may still lie beyond count.
    for (int32_t i = 0; i < g_SequenceStack.count; ++i) {
        if (g_SequenceStack.items[i] == object)
            return true;
    }
    return false;
}
