/*
 * Keeps the one global table of curves in step with the collector's roots: creation fills a slot
 * and roots the curve, and removal undoes both.
 */
#include "Files/AnimCurve/AnimCurveManager.h"

#include "Files/AnimCurve/AnimCurve.h"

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
    return SlotTable_CreateRooted(g_AnimCurveManager);
}

void AnimCurveManager_Remove(CAnimCurve* curve)
{
    // A repeated removal stops here, so Free and ClearWeakRefs can both call this.
    if (!curve || !g_AnimCurveManager.Remove(curve))
        return;
    curve->index = -1;
    GC_RemoveRoot(curve);
}

void AnimCurve_FreeAll()
{
    SlotTable_UnrootAll(g_AnimCurveManager);
    g_AnimCurveDataFileCount = 0;
}
