// The animation curve table. Curves are collector roots while they stand in
// it; leaving it hands them to the collector.
#pragma once

#include <cstdint>

#include "Files/Sequence/SlotTable.h"

class CAnimCurve;
class VXObjectBase;

using AnimCurveManager = SlotTable<CAnimCurve>;
extern AnimCurveManager g_AnimCurveManager;
// The number of entries of the game data's curve chunk.
extern int32_t g_AnimCurveDataFileCount;

// Null outside the table or for an empty slot.
CAnimCurve* AnimCurveManager_GetCurve(int32_t index);
bool AnimCurveManager_ContainsCurve(const VXObjectBase* object);
// A new curve in the lowest empty slot, rooted; null when no slot was found.
CAnimCurve* AnimCurveManager_Create();
// Empties the curve's slot and un-roots it; nothing for null or a curve
// that stands in no slot (the pointer is compared, not followed).
void AnimCurveManager_Remove(CAnimCurve* curve);
// Un-roots every curve and empties the table.
void AnimCurve_FreeAll();
