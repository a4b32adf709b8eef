// The `with` statement of compiled code: the instances a target selects,
// visited one by one as self, with the surrounding self as other.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

struct WithIterator {
    VXObjectBase* savedSelf;
    VXObjectBase* savedOther;
    // A null sentinel, then the instances still to visit; null when none.
    VXObjectBase** list;
    VXObjectBase** cursor;
};

// Above 0: the block runs, starting with *self; 0 or -1: it does not.
int32_t WithIterator_Begin(WithIterator* it, VXObjectBase** self, VXObjectBase** other, const RValue* target);
bool WithIterator_Next(WithIterator* it, VXObjectBase** self);
void WithIterator_End(WithIterator* it, VXObjectBase** self, VXObjectBase** other);
