// The objects along the nesting path being set up, evaluated or drawn: the
// sequence, the track of each level, and where a sequence track nests
// another sequence, the keyframe, the key and the nested sequence. A copy
// of it tells apart one key reached through different nesting paths.
#pragma once

#include <cstdint>

class VXObjectBase;

struct SequenceStack {
    int32_t count;
    int32_t capacity;
    VXObjectBase** items;
};
extern SequenceStack g_SequenceStack;

// Appends, doubling the capacity when full (0 becomes 1).
void SequenceStack_Push(VXObjectBase* object);
// Nothing on an empty stack.
void SequenceStack_Pop();
bool SequenceStack_Contains(const VXObjectBase* object);

// A push that is popped when the scope ends, also by an exception.
class SequenceStackScope {
public:
    explicit SequenceStackScope(VXObjectBase* object) { SequenceStack_Push(object); }
    ~SequenceStackScope() { SequenceStack_Pop(); }
    SequenceStackScope(const SequenceStackScope&) = delete;
    SequenceStackScope& operator=(const SequenceStackScope&) = delete;
};
