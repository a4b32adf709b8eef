// The script face of tracks: the "SequenceTrack" prototype and the three
// classes with members of their own, each member a native accessor.
#include <array>
#include <iterator>
#include <span>

#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The accessor is a template argument, so each property gets its own compile-time function and the
// tables below need no per-row state.
template <void (*Read)(CSequenceBaseTrack*, RValue&)>
constexpr CompiledScriptFunction kTrackGet = NativeAccessor_Get<CSequenceBaseTrack, Read>;
template <void (*Write)(CSequenceBaseTrack*, const RValue*)>
constexpr CompiledScriptFunction kTrackSet = NativeAccessor_Set<CSequenceBaseTrack, Write>;

void GetTrackType(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetReal(result, double(track->type));
}

void GetTrackName(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetString(result, track->name ? track->name : "");
}

void SetTrackName(CSequenceBaseTrack* track, const RValue* value)
{
    // Copied before the old name is freed, in case the value's text is the old name itself. The
    // subtype is set last because it has to be worked out from the new name.
    char* copy = String_Duplicate(Arg_GetString(value, 0));
    MemoryManager_Free(track->name);
    track->name = copy;
    track->SetSubTypeFromName();
}

void GetTrackSubType(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetReal(result, double(track->subType));
}

void GetTrackTraits(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetInt32(result, track->traits);
}

void SetTrackTraits(CSequenceBaseTrack* track, const RValue* value)
{
    track->traits = RValue_GetInt32(value);
}

// Whether the track is the owner or one of the owner's ancestors.
bool TrackEncloses(const CSequenceBaseTrack* track, const CSequenceBaseTrack* owner)
{
    // Starts at the owner itself, so a track also counts as enclosing itself; a null owner gives
    // false.
    for (const CSequenceBaseTrack* at = owner; at; at = at->parent) {
        if (at == track)
            return true;
    }
    return false;
}

RValue& GetChildTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    // The children form a linked list, while Sequence_ReadObjectList takes a pointer and a count,
    // so they are gathered into a flat array first.
    std::vector<CSequenceBaseTrack*> children;
    for (CSequenceBaseTrack* child = static_cast<CSequenceBaseTrack*>(self)->firstChild; child;
         child = child->nextSibling)
        children.push_back(child);
    Sequence_ReadObjectList(result, children.data(), int32_t(children.size()), NativeAccessor_GetterIndex(argc, args));
    return result;
}

// The children run in array order; each leaves the list it stood in.
RValue& SetChildTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    auto* track = static_cast<CSequenceBaseTrack*>(self);
    std::vector<CSequenceBaseTrack*> children;
    // The whole list is checked before any child moves: one bad entry leaves the present children
    // as they were.
    if (Sequence_RefuseListIndex(args, "tracks") || !SequenceTrack_ReadTrackList(args[0], track, children))
        return result;
    // The loop ends only because TakeOutOfList moves firstChild on to the next sibling.
    while (track->firstChild)
        track->firstChild->TakeOutOfList();
    // Adding at the front reverses the order, so the array is run backwards: for [A, B, C], C goes
    // in first, then B, then A, and the list reads A, B, C.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        track->AddChildAtFront(*child);
    return result;
}

template <int32_t TagType>
void GetTrackWithoutTag(CSequenceBaseTrack* track, RValue& result)
{
    // The property is the opposite of the tag: a track carrying the invisible tag reads visible as
    // 0, one without it reads 1.
    Result_SetReal(result, track->FindTag(TagType) ? 0.0 : 1.0);
}

template <int32_t TagType, typename Tag>
void SetTrackWithoutTag(CSequenceBaseTrack* track, const RValue* value)
{
    const bool without = RValue_GetBool(value);
    // Nothing to do when the track is already in the wanted state. Setting visible to true with no
    // invisible tag compares true with true and returns; setting it to false twice adds the tag
    // once, which keeps tags to one of each type.
    if (without == !track->FindTag(TagType))
        return;
    // Past the test above the tag is known to be present here, and known to be absent in the other
    // branch.
    if (without)
        track->tags->Remove(TagType);
    else
        track->AddTag(new Tag());
}

void GetTrackLinked(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetReal(result, track->GetLinkedTrack() ? 1.0 : 0.0);
}

void ReadTrackOrNone(RValue& result, CSequenceBaseTrack* track)
{
    // Scripts see -1 where there is no track, never a null object.
    if (track)
        Result_SetObject(result, track);
    else
        Result_SetReal(result, -1.0);
}

void GetTrackLinkedTrack(CSequenceBaseTrack* track, RValue& result)
{
    ReadTrackOrNone(result, track->GetLinkedTrack());
}

// The linked track's resolved store, else the track's own; null for none.
IKeyframeStore* TrackKeyframesOf(CSequenceBaseTrack* track)
{
    // A link takes precedence over the track's own keyframes. The linked track is asked for its
    // resolved store rather than its own, so that a link it carries itself can count too.
    CSequenceBaseTrack* linked = track->GetLinkedTrack();
    return linked ? linked->GetResolvedKeyframeStore() : track->GetKeyframeStore();
}

RValue& GetTrackKeyframes(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (IKeyframeStore* store = TrackKeyframesOf(static_cast<CSequenceBaseTrack*>(self)))
        KeyframeStore_ReadKeyframes(store, result, NativeAccessor_GetterIndex(argc, args));
    else
        Result_SetReal(result, -1.0);
    return result;
}

RValue& SetTrackKeyframes(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (Sequence_RefuseListIndex(args, "keyframes"))
        return result;
    // On a linked track this writes into the linked track's store, so the change shows on every
    // track that shares those keyframes.
    if (IKeyframeStore* store = TrackKeyframesOf(static_cast<CSequenceBaseTrack*>(self)))
        KeyframeStore_WriteKeyframes(store, args[0]);
    else
        Error_Print("Track data is corrupted");
    return result;
}

template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Part>
void GetTrackClipPart(CSequenceBaseTrack* track, RValue& result)
{
    // The cast is unchecked: this accessor belongs only in the rows of clip mask tracks.
    ReadTrackOrNone(result, static_cast<CSequenceClipMaskTrack*>(track)->*Part);
}

template <CSequenceBaseTrack* CSequenceClipMaskTrack::*Part, int32_t PartType>
void SetTrackClipPart(CSequenceBaseTrack* track, const RValue* value)
{
    auto* part = static_cast<CSequenceBaseTrack*>(Sequence_ListElement(value, OBJECT_KIND_SEQUENCE_TRACK));
    // A value that is not a track and a track of the wrong part type are refused alike, and the
    // old part stays. A subject track cannot be set as the mask, nor a mask track as the subject.
    if (!part || part->type != PartType) {
        Error_Print(PartType == SEQUENCE_TRACK_CLIP_MASK_MASK ? "Attempting to set mask track to an invalid value"
                                                              : "Attempting to set subject track to an invalid value");
        return;
    }
    static_cast<CSequenceClipMaskTrack*>(track)->*Part = part;
    // Tells the collector that the track now refers to the part; it comes after the store, once
    // the new reference is in place.
    GC_WriteBarrier(track, part);
}

void GetTrackInterpolation(CSequenceBaseTrack* track, RValue& result)
{
    Result_SetReal(result, double(static_cast<CSequenceParameterTrack*>(track)->interpolation));
}

// 0 and 1 are stored; any other keeps the mode and writes the line to the
// debug console.
void SetTrackInterpolation(CSequenceBaseTrack* track, const RValue* value)
{
    const int32_t mode = RValue_GetInt32(value);
    // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295, which is above
    // 1 and refused just as 2 is.
    if (uint32_t(mode) > 1u) {
        g_pDebugConsole->Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                                RValue_GetReal(value));
        return;
    }
    static_cast<CSequenceParameterTrack*>(track)->interpolation = mode;
}

using TrackRow = VXObjectBase::NativeVariable;

// clang-format off
#define TRACK_COMMON_ROWS \
    {"type", kTrackGet<GetTrackType>, nullptr}, \
    {"name", kTrackGet<GetTrackName>, kTrackSet<SetTrackName>}, \
    {"subType", kTrackGet<GetTrackSubType>, nullptr}, \
    {"traits", kTrackGet<GetTrackTraits>, kTrackSet<SetTrackTraits>}, \
    {"tracks", GetChildTracks, SetChildTracks}, \
    {"visible", kTrackGet<GetTrackWithoutTag<TRACK_TAG_INVISIBLE>>, kTrackSet<SetTrackWithoutTag<TRACK_TAG_INVISIBLE, TagInvisible>>}, \
    {"enabled", kTrackGet<GetTrackWithoutTag<TRACK_TAG_DISABLE>>, kTrackSet<SetTrackWithoutTag<TRACK_TAG_DISABLE, TagDisable>>}, \
    {"linked", kTrackGet<GetTrackLinked>, nullptr}, \
    {"linkedTrack", kTrackGet<GetTrackLinkedTrack>, nullptr}, \
    {"keyframes", GetTrackKeyframes, SetTrackKeyframes}
// clang-format on

const TrackRow kGenericRows[] = {TRACK_COMMON_ROWS};
// The common rows come first, then the two parts. Each setter is tied to both a member and the
// track type that member accepts, so the pair must be changed together.
const TrackRow kClipMaskRows[] = {
    TRACK_COMMON_ROWS,
    {"mask", kTrackGet<GetTrackClipPart<&CSequenceClipMaskTrack::mask>>,
     kTrackSet<SetTrackClipPart<&CSequenceClipMaskTrack::mask, SEQUENCE_TRACK_CLIP_MASK_MASK>>},
    {"subject", kTrackGet<GetTrackClipPart<&CSequenceClipMaskTrack::subject>>,
     kTrackSet<SetTrackClipPart<&CSequenceClipMaskTrack::subject, SEQUENCE_TRACK_CLIP_MASK_SUBJECT>>},
};
// Shared by the colour and real track prototypes; both must be CSequenceParameterTrack objects,
// since the interpolation accessors cast to it.
const TrackRow kParameterRows[] = {
    TRACK_COMMON_ROWS, {"interpolation", kTrackGet<GetTrackInterpolation>, kTrackSet<SetTrackInterpolation>}};

#undef TRACK_COMMON_ROWS

// One prototype's names and rows. The span only views a static row table, so the table must
// outlive it.
struct TrackPrototypeRows {
    const char* className;
    const char* prototypeName;
    std::span<const TrackRow> rows;
};

// In the order of TrackPrototype.
const TrackPrototypeRows kTrackPrototypes[] = {
    {"SequenceTrack", "SequenceTrackPrototype", kGenericRows},
    {"SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", kClipMaskRows},
    {"SequenceColourTrack", "SequenceColourPrototype", kParameterRows},
    {"SequenceRealTrack", "SequenceRealTrackPrototype", kParameterRows},
};

// One slot for each row of kTrackPrototypes, null at start; the size follows the table, so a new
// prototype gets its slot by itself.
std::array<VXObjectBase*, std::size(kTrackPrototypes)> g_TrackPrototypes{};

}  // namespace

bool SequenceTrack_ReadTrackList(const RValue* value, const CSequenceBaseTrack* owner,
                                 std::vector<CSequenceBaseTrack*>& tracks)
{
    const RefDynamicArrayOfRValue* array = Sequence_ListArray(value);
    if (!array)
        return false;
    // Only a non-empty array needs items: an empty one passes with a null pointer and gives an
    // empty list, which clears the children in SetChildTracks.
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid array passed to tracks property");
        return false;
    }
    for (int32_t i = 0; i < array->length; ++i) {
        auto* track = static_cast<CSequenceBaseTrack*>(
            Sequence_ListElement(&array->items[i], OBJECT_KIND_SEQUENCE_TRACK));
        // Refusing the owner and its ancestors keeps the tree free of loops. If B is a child of A,
        // giving B the list [A] fails; otherwise A and B would each hold the other and a walk
        // through the children would not end.
        if (!track || TrackEncloses(track, owner)) {
            Error_Print("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        // Appended as the entries pass, so after a failure the vector still holds those before the
        // bad one: with [t0, t1, 5] it holds two tracks. Callers must use it only when the result
        // is true.
        tracks.push_back(track);
    }
    return true;
}

void SequenceTrack_SetupPrototype(CSequenceBaseTrack* track, TrackPrototype prototype)
{
    // The enum value indexes both the table and the slots, so TrackPrototype and kTrackPrototypes
    // must keep the same order. The slot is passed by address so that SetupPrototype can fill it.
    const auto which = size_t(prototype);
    const TrackPrototypeRows& made = kTrackPrototypes[which];
    track->SetupPrototype(&g_TrackPrototypes[which], made.className, made.prototypeName, made.rows.data(),
                          int(made.rows.size()));
}
