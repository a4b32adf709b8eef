// Walking the instances a script target names: self, other, the global
// object, an instance id, every instance of the room, or the instances of an
// object and its descendants, including those that changed into it or were
// reactivated in this frame and so are not in its lists yet.
#pragma once

#include <cstdint>

class CInstance;
class CObject;
class VXObjectBase;
struct ObjectInstanceNode;

// Modes: single (-1), all (-2), the object's list (0), the object-change
// list (1), the activation-change list (2), the deactivated list (3).
constexpr int32_t ITERATOR_SINGLE = -1;
constexpr int32_t ITERATOR_ALL = -2;

struct InstanceIterator {
    ObjectInstanceNode* node;
    CInstance* activeCursor;
    CInstance* deactivatedCursor;
    CObject* object;
    VXObjectBase* single;
    int32_t target;
    int32_t mode;
    int32_t position;
    int32_t includeDeactivated;
};

// Callers test liveness themselves: the object list, the room's list and
// single targets are not filtered.
void InstanceIterator_Begin(InstanceIterator* it, int32_t target, VXObjectBase* self, VXObjectBase* other,
                            bool includeDeactivated);
VXObjectBase* InstanceIterator_Get(InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);

// True when the instance's object, or an ancestor of it, has the index.
bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex);
