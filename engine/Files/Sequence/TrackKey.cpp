/*
 * Constructs, marks and frees key data. Marking handles the key itself first and goes on to its
 * curves or sequence only when that succeeds, so the references of a key already marked aren't
 * walked again. Curves and sequences kept by index are looked up in their tables each time, while
 * texts belong to their key and go with it.
 */
#include "Files/Sequence/TrackKey.h"

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/GC/GC.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/MemoryManager.h"

namespace {

void MarkIfAny(VXObjectBase* object)
{
    if (object)
        GC_MarkGray(object, false);
}

}  // namespace

CTrackKeyBase::CTrackKeyBase()
{
    objectKind = OBJECT_KIND_TRACK_KEY;
}

void CTrackKeyBase::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Base);
}

CAnimCurve* TrackKeyCurve::Resolve() const
{
    if (embedded && curve)
        return curve;
    return AnimCurveManager_GetCurve(index);
}

bool TrackKeyCurve::MarkWithKey(CTrackKeyBase* key, uint32_t* bitmap, int32_t bitmapSize) const
{
    // The qualified call skips the virtual Mark, which in the curve-holding keys leads back to
    // this method and would recurse without end.
    if (!key->VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    // Both references are marked, whichever of them Resolve would pick.
    MarkIfAny(AnimCurveManager_GetCurve(index));
    MarkIfAny(curve);
    return true;
}

bool CColorTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    return curve.MarkWithKey(this, bitmap, bitmapSize);
}

CMessageEventKey::~CMessageEventKey()
{
    for (int32_t i = 0; i < messageCount; ++i)
        MemoryManager_Free(messages[i]);
    MemoryManager_Free(messages);
}

CMomentEventKey::CMomentEventKey()
{
    // Needed here because the base constructor sets only the kind. With no override in this class,
    // the call gives the base prototype.
    SetupKeyPrototype();
    AddReal("event", -1.0, SEQUENCE_OWN_MEMBER_FLAGS);
}

CMomentEventKey::~CMomentEventKey()
{
    MemoryManager_Free(eventName);
}

bool CRealTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    return curve.MarkWithKey(this, bitmap, bitmapSize);
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    MarkIfAny(SequenceManager_GetSequence(sequenceIndex));
    return true;
}

CStringTrackKey::~CStringTrackKey()
{
    MemoryManager_Free(value);
}

CTextTrackKey::~CTextTrackKey()
{
    MemoryManager_Free(text);
}
