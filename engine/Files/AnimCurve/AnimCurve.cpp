/*
 * Builds, traces and tears down curves, channels and points as collected objects, and carries
 * change stamps from points up to curves. Each constructor sets the object's kind, which the
 * script setters test before casting, and then its prototype. Mark and the Set methods work as a
 * pair: one keeps the children reachable, the other reports newly stored ones to the collector.
 */
#include "Files/AnimCurve/AnimCurve.h"

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Platform/MemoryManager.h"

CCurvePoint::CCurvePoint()
{
    objectKind = OBJECT_KIND_ANIMCURVE_POINT;
    CurvePoint_SetupPrototype(this);
}

CAnimCurveChannel::CAnimCurveChannel()
{
    objectKind = OBJECT_KIND_ANIMCURVE_CHANNEL;
    AnimCurveChannel_SetupPrototype(this);
}

CAnimCurveChannel::~CAnimCurveChannel()
{
    // The points are collected objects, so only the name is released here.
    MemoryManager_Free(name);
}

bool CAnimCurveChannel::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (CCurvePoint* point : points)
        GC_MarkGray(point, false);
    return true;
}

void CAnimCurveChannel::RecomputeChangeStamp()
{
    const int32_t stamp = changeStamp;
    bool changed = false;
    // Folding with |= does not stop at the first change, so every point's stamp is taken in before
    // the one rebuild.
    for (CCurvePoint* point : points)
        changed |= SequenceBase_FoldChild(this, point, stamp);
    if (changed)
        RebuildCache(false, true, true);
}

void CAnimCurveChannel::SetPoints(CCurvePoint* const* newPoints, int32_t count)
{
    // The cache and stamp stay as they were, so the caller must refresh both.
    points.assign(newPoints, newPoints + count);
    for (CCurvePoint* point : points)
        GC_WriteBarrier(this, point);
}

CAnimCurve::CAnimCurve()
{
    objectKind = OBJECT_KIND_ANIMCURVE;
    AnimCurve_SetupPrototype(this);
}

CAnimCurve::~CAnimCurve()
{
    MemoryManager_Free(name);
}

bool CAnimCurve::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    for (CAnimCurveChannel* channel : channels)
        GC_MarkGray(channel, false);
    return true;
}

void CAnimCurve::Free(bool recycle)
{
    // Leaving the table comes first, so that no slot still points at a freed curve.
    AnimCurveManager_Remove(this);
    CSequenceBaseClass::Free(recycle);
}

void CAnimCurve::ClearWeakRefs()
{
    AnimCurveManager_Remove(this);
    VXObjectBase::ClearWeakRefs();
}

void CAnimCurve::RecomputeChangeStamp()
{
    // A curve keeps no samples, so the fold's result is not needed.
    const int32_t stamp = changeStamp;
    for (CAnimCurveChannel* channel : channels)
        SequenceBase_FoldChild(this, channel, stamp);
}

void CAnimCurve::SetChannels(CAnimCurveChannel* const* newChannels, int32_t count)
{
    channels.assign(newChannels, newChannels + count);
    for (CAnimCurveChannel* channel : channels)
        GC_WriteBarrier(this, channel);
}
