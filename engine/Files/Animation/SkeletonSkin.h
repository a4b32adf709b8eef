// Skin objects: a script-visible skin built from named skins of a skeleton.
// Instances that use one hold it, and it is a collector root while held.
#pragma once

#include <cstdint>

#include "Files/Code/Value/VXObjectBase.h"

struct SkeletonInstance;
struct Skin;

class CSkeletonSkin : public VXObjectBase {
public:
    explicit CSkeletonSkin(Skin* runtimeSkin);
    ~CSkeletonSkin() override = default;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;
    // Also disposes the runtime skin when the object owns it.
    void ClearWeakRefs() override;

    Skin* skin;
    bool ownsSkin = true;
    // Instances using the object.
    int32_t references = 0;
};

// A skin of that name holding the attachments of each listed skin of the
// record's skeleton data ("Skin %s not found in skeleton\n" for a name that
// names none); null when it cannot be made.
CSkeletonSkin* SkeletonSkin_Create(const SkeletonInstance* record, const char* name, const char* const* skins,
                                   int32_t count);
// The first hold makes the object a collector root, the last release ends that.
void SkeletonSkin_Hold(CSkeletonSkin* skin);
void SkeletonSkin_Release(CSkeletonSkin* skin);
