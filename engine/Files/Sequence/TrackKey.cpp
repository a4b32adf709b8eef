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

void TrackKeyCurve::Mark() const
{
    MarkIfAny(AnimCurveManager_GetCurve(index));
    MarkIfAny(curve);
}

CAudioTrackKey::CAudioTrackKey()
{
    SetupKeyPrototype();
}

void CAudioTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Audio);
}

CBoolTrackKey::CBoolTrackKey()
{
    SetupKeyPrototype();
}

void CBoolTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Bool);
}

CColorTrackKey::CColorTrackKey()
{
    SetupKeyPrototype();
}

void CColorTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Colour);
}

bool CColorTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    curve.Mark();
    return true;
}

CGraphicTrackKey::CGraphicTrackKey()
{
    SetupKeyPrototype();
}

void CGraphicTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Graphic);
}

CInstanceTrackKey::CInstanceTrackKey()
{
    SetupKeyPrototype();
}

void CInstanceTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Instance);
}

CMessageEventKey::CMessageEventKey()
{
    SetupKeyPrototype();
}

CMessageEventKey::~CMessageEventKey()
{
    for (int32_t i = 0; i < messageCount; ++i)
        MemoryManager_Free(messages[i]);
    MemoryManager_Free(messages);
}

void CMessageEventKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::MessageEvent);
}

CMomentEventKey::CMomentEventKey()
{
    SetupKeyPrototype();
    AddReal("event", -1.0, SEQUENCE_OWN_MEMBER_FLAGS);
}

CMomentEventKey::~CMomentEventKey()
{
    MemoryManager_Free(eventName);
}

CRealTrackKey::CRealTrackKey()
{
    SetupKeyPrototype();
}

void CRealTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Real);
}

bool CRealTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    curve.Mark();
    return true;
}

CSequenceTrackKey::CSequenceTrackKey()
{
    SetupKeyPrototype();
}

void CSequenceTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Sequence);
}

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    MarkIfAny(SequenceManager_GetSequence(sequenceIndex));
    return true;
}

CSpriteFramesTrackKey::CSpriteFramesTrackKey()
{
    SetupKeyPrototype();
}

void CSpriteFramesTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::SpriteFrames);
}

CStringTrackKey::CStringTrackKey()
{
    SetupKeyPrototype();
}

CStringTrackKey::~CStringTrackKey()
{
    MemoryManager_Free(value);
}

void CStringTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::String);
}

CTextTrackKey::CTextTrackKey()
{
    SetupKeyPrototype();
}

CTextTrackKey::~CTextTrackKey()
{
    MemoryManager_Free(text);
}

void CTextTrackKey::SetupKeyPrototype()
{
    TrackKey_SetupPrototype(this, TrackKeyPrototype::Text);
}
