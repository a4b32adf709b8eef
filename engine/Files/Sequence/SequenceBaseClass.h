// The base of every sequence and animation curve object: a collected script
// object with change stamps. A stamp is a value of one global counter; a
// composite learns of its children's changes lazily, at most once per value
// of the counter.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

// The clock of all change stamps; starts at 1.
extern int32_t g_SequenceChangeCounter;

class CSequenceBaseClass : public VXObjectBase {
public:
    CSequenceBaseClass();
    ~CSequenceBaseClass() override = default;

    // Frees the members and deletes the object.
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    // Raises changeStamp to the newest stamp of the children; nothing here.
    virtual void RecomputeChangeStamp() { }
    // Whether this object, or something it owns, changed after the stamp.
    virtual bool HasChangedSince(int32_t stamp);
    // Takes a new stamp; returns the counter's new value.
    virtual int32_t MarkChanged();

    // changeStamp takes a stamp newer than any handed out before.
    void TakeNewStamp() { changeStamp = g_SequenceChangeCounter++; }

    int32_t changeStamp;
    // The counter's value when changeStamp was last brought up to date.
    int32_t syncStamp;
};

// Whether the child changed after the stamp; if so, raises the owner's stamp to the child's.
inline bool SequenceBase_FoldChild(CSequenceBaseClass* owner, CSequenceBaseClass* child, int32_t stamp)
{
    if (!child || !child->HasChangedSince(stamp))
        return false;
    if (child->changeStamp > owner->changeStamp)
        owner->changeStamp = child->changeStamp;
    return true;
}
