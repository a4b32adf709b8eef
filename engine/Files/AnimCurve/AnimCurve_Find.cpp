/*
 * Answers lookups from the curve table, by slot for existence and name, and by a linear scan for
 * an index.
 */
#include "Files/AnimCurve/AnimCurve_Find.h"

#include <cstring>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"

bool AnimCurve_Exists(int32_t index)
{
    return AnimCurveManager_GetCurve(index) != nullptr;
}

const char* AnimCurve_GetName(int32_t index)
{
    const CAnimCurve* curve = AnimCurveManager_GetCurve(index);
    return curve ? curve->name : nullptr;
}

int32_t AnimCurve_FindByName(const char* name)
{
    if (!name)
        return -1;
    // Removal leaves holes, so the scan covers the whole capacity and skips empty slots and
    // unnamed curves.
    for (int32_t i = 0; i < g_AnimCurveManager.capacity; ++i) {
        const CAnimCurve* curve = g_AnimCurveManager.items[i];
        if (curve && curve->name && strcmp(curve->name, name) == 0)
            return curve->index;
    }
    return -1;
}
