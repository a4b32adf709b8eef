/*
 * Builds one runtime skin out of several named skins, wraps it in a collected script object and
 * counts the instances that use it. Creation merges the listed skins and hands the result to a new
 * object, which owns it by default. Holding and releasing decide when the object is a collector
 * root. The runtime skin is disposed in ClearWeakRefs, while the two free methods here only run
 * the base step and delete the object.
 */
#include "Files/Animation/SkeletonSkin.h"

#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/Skin.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Platform/Console.h"

CSkeletonSkin::CSkeletonSkin(Skin* runtimeSkin) : VXObjectBase(0, VALUE_UNSET), skin(runtimeSkin)
{
    RegisterWithCollector();
    objectKind = OBJECT_KIND_SKELETONSKIN;
}

void CSkeletonSkin::Free(bool recycle)
{
    VXObjectBase::Free(recycle);
    delete this;
}

void CSkeletonSkin::FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue)
{
    VXObjectBase::FreeOnCollectorThread(recycle, queue);
    delete this;
}

void CSkeletonSkin::ClearWeakRefs()
{
    VXObjectBase::ClearWeakRefs();
    if (!ownsSkin)
        return;
    Skin_Dispose(skin);
    skin = nullptr;
}

CSkeletonSkin* SkeletonSkin_Create(const SkeletonInstance* record, const char* name, const char* const* skins,
                                   int32_t count)
{
    Skin* skin = Skin_Create(name);
    if (!skin)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const Skin* part = SkeletonData_FindSkin(record->data, skins[i]);
        if (part)
            Skin_AddSkin(skin, part);
        else
            g_pDebugConsole->Output("Skin %s not found in skeleton\n", skins[i] ? skins[i] : "");
    }
    return new CSkeletonSkin(skin);
}

void SkeletonSkin_Hold(CSkeletonSkin* skin)
{
    // Tests the count before adding: 0 to 1 makes the root, 1 to 2 changes only the count.
    if (skin->references++ == 0)
        GC_AddRoot(skin);
}

void SkeletonSkin_Release(CSkeletonSkin* skin)
{
    if (skin->references-- == 1)
        GC_RemoveRoot(skin);
}
