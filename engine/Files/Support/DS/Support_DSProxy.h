// The collector's view of a ds structure: a rooted object that marks the
// arrays, structs and accessors the structure holds, made when the first of
// them is stored and detached when the structure is cleared or destroyed.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

class DS_GCProxy : public VXObjectBase {
public:
    DS_GCProxy(int32_t kind, void* owner);

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    int32_t kind;  // DsKind, or -1 once detached
    void* owner;
};

// Whether a value keeps a collected object: array, struct or method, accessor.
inline bool DS_NeedsProxy(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT || kind == VALUE_ACCESSOR;
}

// Makes the structure's proxy when it has none and the value needs one.
void DSProxy_EnsureFor(DS_GCProxy** proxy, int32_t kind, void* owner, const RValue* value);
// Makes the structure's proxy when it has none and the source structure has one.
void DSProxy_EnsureLike(DS_GCProxy** proxy, int32_t kind, void* owner, const DS_GCProxy* source);
// Kind -1, out of the root set, forgotten; the collector frees it later.
void DSProxy_Detach(DS_GCProxy** proxy);

// Replaces a cell of a structure by a copy of the value, kind word and marks
// included, with the proxy on the root stack so that the write barrier sees it.
void DS_CopyInto(RValue* cell, const RValue* value, DS_GCProxy* proxy);
// The same, first making the proxy when the value needs one.
void DS_Store(RValue* cell, const RValue* value, DS_GCProxy** proxy, int32_t kind, void* owner);
// A copy for a builtin's result: marks and other high bits of the kind word cleared.
void DS_CopyOut(RValue* result, const RValue* value);
