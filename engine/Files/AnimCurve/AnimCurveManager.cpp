#include "Files/AnimCurve/AnimCurveManager.h"

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/Code/Value/ScriptRef.h"

AnimCurveManager g_AnimCurveManager{};
int32_t g_AnimCurveDataFileCount = 0;

CAnimCurve* AnimCurveManager_GetCurve(int32_t index)
{
    return g_AnimCurveManager.Get(index);
}

bool AnimCurveManager_ContainsCurve(const VXObjectBase* object)
{
    return object && g_AnimCurveManager.Find(object) >= 0;
}

CAnimCurve* AnimCurveManager_Create()
{
    auto* curve = new CAnimCurve();
    const int32_t slot = g_AnimCurveManager.Insert(curve);
    if (slot < 0) {
        delete curve;
        return nullptr;
    }
    curve->index = slot;
    GC_AddRoot(curve);
    return curve;
}

void AnimCurveManager_Remove(CAnimCurve* curve)
{
    const int32_t slot = curve ? g_AnimCurveManager.Find(curve) : -1;
    if (slot < 0)
        return;
    g_AnimCurveManager.Clear(slot);
    --g_AnimCurveManager.count;
    curve->index = -1;
    GC_RemoveRoot(curve);
}

void AnimCurve_FreeAll()
{
    for (int32_t i = 0; i < g_AnimCurveManager.capacity; ++i) {
        if (CAnimCurve* curve = g_AnimCurveManager.items[i]) {
            curve->index = -1;
            GC_RemoveRoot(curve);
        }
    }
    g_AnimCurveManager.Free();
    g_AnimCurveDataFileCount = 0;
}
