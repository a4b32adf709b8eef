// Releasing the structs a fixture made, in whatever order it made them and
// whatever prototypes it gave them.
#pragma once

#include <vector>

#include "Files/Code/GC/GC_Internal.h"
#include "Files/Code/Value/VXObjectBase.h"

// Every "dispose" runs while all of the objects exist, since its lookup
// walks the prototype chain; then each is released.
inline void ReleaseObjects(const std::vector<VXObjectBase*>& objects, bool recycle)
{
    for (VXObjectBase* object : objects)
        VXObjectBase_CallDispose(object);
    for (VXObjectBase* object : objects)
        VXObjectBase_ReleaseDisposed(object, recycle);
}
