// The instances a with block visits when its target is every instance of
// the room (-3), an object index or an instance id.
#pragma once

#include <cstdint>

struct WithIterator;
class VXObjectBase;

// Fills the iterator as WithIterator_Begin does; the number of visits, 0 for none.
int32_t Instance_BeginWith(WithIterator* it, VXObjectBase** self, VXObjectBase** other, int32_t target);
