// The sequence builtins: a sequence's settings and tracks, a track's
// keyframes described in a ds_map, and sequences made, found and destroyed
// at run time. A missing sequence or track leaves the start value silently.
#include <vector>

#include "Files/AnimCurve/AnimCurve.h"
#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Function/Resource/Resource_ArgReaders.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence_NewByType.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The track ids of a track list, in list order.
void SetTrackIdArray(RValue& result, const CSequenceBaseTrack* first)
{
    // The walk follows nextSibling alone, so the array holds one level of tracks; children hang on
    // firstChild and need their own call. A null first skips the loop and makes the array from 0
    // ids.
    std::vector<double> ids;
    for (const CSequenceBaseTrack* track = first; track; track = track->nextSibling)
        ids.push_back(track->trackId);
    // The vector holds doubles because the array is built from reals, so the integer ids are
    // widened on the way in.
    Array_CreateFromReals(result, ids.data(), int32_t(ids.size()));
}

// The index of the curve a real key names: the track's own embedded curve
// of that number, or the curve table's; -1 for none.
double KeyCurveIndex(const CSequenceBaseTrack* track, const TrackKeyCurve& curve)
{
    // A negative index means that the key has no curve. It is tested first, so neither lookup
    // below is asked for a negative number.
    if (curve.index < 0)
        return -1.0;
    // The embedded flag decides who is asked, since the same number may name one curve in the
    // track and another in the table. With embedded set and index 2, only the track is searched; a
    // miss there does not fall back to the table.
    const CAnimCurve* found = curve.embedded ? track->FindCurveByIndex(curve.index)
                                             : AnimCurveManager_GetCurve(curve.index);
    // The number comes from the curve that was found, so a key whose curve no longer exists gives
    // -1 and not its stale index.
    return found ? found->index : -1.0;
}

// The entries after the four that every keyframe map has, by key class.
template <typename Key>
void AddKeyEntries(CDS_Map&, const CSequenceBaseTrack*, const Key&)
{ }

// The overloads from here on win over the empty template when the key class matches exactly. A
// class without one still compiles and adds nothing. A new overload has to stand above
// DescribeKeyframe; declared below it, it would not be found there and the empty template would be
// taken silently.
void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CGraphicTrackKey& key)
{
    // Number entries pass the number and a null string; text entries further down pass 0.0 and the
    // string.
    map.AddPair("sprite_index", key.spriteIndex, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CAudioTrackKey& key)
{
    map.AddPair("sound_index", key.soundIndex, nullptr);
    map.AddPair("emitter_index", key.emitterIndex, nullptr);
    map.AddPair("mode", key.playbackMode, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack* track, const CRealTrackKey& key)
{
    map.AddPair("value", key.value, nullptr);
    // This entry is added even when the key has no curve, as -1, so scripts can read it without
    // first testing that it exists.
    map.AddPair("curve_index", KeyCurveIndex(track, key.curve), nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CColorTrackKey& key)
{
    // Colour, real, bool and string keys all use the name "value", so a script has to know the
    // track's type to read the entry rightly.
    map.AddPair("value", key.colour, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CBoolTrackKey& key)
{
    map.AddPair("value", key.value ? 1.0 : 0.0, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CStringTrackKey& key)
{
    // A null string is replaced by "", because a null third argument is how the number entries are
    // passed.
    map.AddPair("value", 0.0, key.value ? key.value : "");
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CSequenceTrackKey& key)
{
    map.AddPair("sequence_index", key.sequenceIndex, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CInstanceTrackKey& key)
{
    map.AddPair("object_index", key.objectIndex, nullptr);
}

void AddKeyEntries(CDS_Map& map, const CSequenceBaseTrack*, const CTextTrackKey& key)
{
    map.AddPair("text", 0.0, key.text ? key.text : "");
    map.AddPair("wrap", key.wrap ? 1.0 : 0.0, nullptr);
    // Both alignments are packed into one number: the vertical one in bits 8 to 15, the horizontal
    // one in bits 0 to 7. An alignment of 0x0201 gives alignmentV 2 and alignmentH 1.
    map.AddPair("alignmentV", (key.alignment >> 8) & 0xFF, nullptr);
    map.AddPair("alignmentH", key.alignment & 0xFF, nullptr);
    map.AddPair("font_index", key.fontIndex, nullptr);
}

// The keyframe at position n of the store when it holds keys of that class; null otherwise.
template <typename Key>
Keyframe<Key>* StoreKeyframe(IKeyframeStore* store, int32_t n)
{
    // The cast gives null when the store is null or holds keys of another class, so a track type
    // that disagrees with its store ends as "no keyframe" and not as a misread key. Only the upper
    // bound of n is tested here, against the store's own count; TrackKeyframeMap has already
    // turned negative positions away.
    auto* typed = dynamic_cast<CKeyFrameStore<Key>*>(store);
    return typed && n < typed->count ? typed->keyframes[n] : nullptr;
}

// A new ds_map describing the keyframe; -1 when there is none.
template <typename Key>
double DescribeKeyframe(const CSequenceBaseTrack* track, const Keyframe<Key>* keyframe)
{
    // This comes before the map is made, so a missing keyframe leaves no empty map behind.
    if (!keyframe)
        return -1.0;
    // The leading 4 counts the groups of name, number and string that follow, and must change with
    // them. Each call makes a new map that nothing here destroys: it passes to the script with its
    // index.
    const int32_t index = DsMap_CreateFromPairs(
        4, "key", double(keyframe->frame), nullptr, "length", double(keyframe->length), nullptr, "stretch",
        keyframe->stretch ? 1.0 : 0.0, nullptr, "disabled", keyframe->disabled ? 1.0 : 0.0, nullptr);
    CDS_Map* map = DsMap_Get(index);
    // Only the first key's data is described, whatever else the keyframe holds.
    const Key* key = keyframe->GetFirstKeyData();
    // A keyframe without key data still gets its map, with just the four common entries.
    if (map && key) {
        // The guard is held while the key's entries go in through the raw map pointer, and is
        // released at the end of this block.
        DsMutexGuard guard;
        // Which overload runs is settled at compile time by Key; the track's type number plays no
        // part here.
        AddKeyEntries(*map, track, *key);
    }
    return index;
}

// Tracks of these types describe their keyframes; the others have no map.
bool HasKeyframeMap(int32_t type)
{
    // The range test relies on the order of the type numbers: every type from graphic to sequence
    // is accepted without being named, so a type inserted between them would be accepted too.
    // Instance and text lie outside the range and are tested singly.
    return (type >= SEQUENCE_TRACK_GRAPHIC && type <= SEQUENCE_TRACK_SEQUENCE) || type == SEQUENCE_TRACK_INSTANCE ||
        type == SEQUENCE_TRACK_TEXT;
}

// The type number picks the key class, the class picks the typed keyframe from the store, and that
// keyframe becomes a map. Here n is a position in the list, not a frame of the sequence.
double TrackKeyframeMap(CSequenceBaseTrack* track, int32_t n)
{
    // With 3 keyframes, positions 0 to 2 pass, while -1 and 3 give -1 before the store is fetched.
    if (n < 0 || n >= track->GetNumKeyframes() || !HasKeyframeMap(track->type))
        return -1.0;
    IKeyframeStore* store = track->GetResolvedKeyframeStore();
    // The -1 stands unless the visitor calls the lambda and the lambda finds a keyframe to
    // describe.
    double index = -1.0;
    // The visitor turns a run-time type number into the template parameter Key. The lambda
    // captures by reference and writes index, so the answer is ready once the visit returns.
    TrackKey_VisitClassOfType(track->type,
                              [&]<typename Key>() { index = DescribeKeyframe(track, StoreKeyframe<Key>(store, n)); });
    return index;
}

// The four setters, from here to F_SequenceName, never write result after the argument check, so a
// script gets the start value -1 whether or not the setting was made.
void F_SequenceLength(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "sequence_length() - wrong number of arguments"))
        return;
    // The value is converted before the sequence is looked up, so no sequence pointer is held
    // across the conversion. The other setters keep this order.
    const int32_t length = Arg_GetIndex(args, 1);
    // Lengths below 1 are stored as 0: -5 and 0 both give 0.0, while 1 gives 1.0.
    if (CSequence* sequence = Sequence_FromArgument(args, 0))
        sequence->length = length < 1 ? 0.0f : float(length);
}

void F_SequenceFps(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "sequence_fps() - wrong number of arguments"))
        return;
    const float speed = Arg_GetFloat(args, 1);
    // Written as "above 0 or else 0", the test also turns NaN into 0, since NaN compares false. A
    // speed of -2 gives 0 and 0.5 stays 0.5.
    if (CSequence* sequence = Sequence_FromArgument(args, 0))
        sequence->playbackSpeed = speed > 0.0f ? speed : 0.0f;
}

void F_SequenceLoopmode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "sequence_loopmode() - wrong number of arguments"))
        return;
    const int32_t loopmode = Arg_GetInt32(args, 1);
    if (CSequence* sequence = Sequence_FromArgument(args, 0))
        sequence->loopmode = loopmode;
}

void F_SequenceName(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "sequence_name() - wrong number of arguments"))
        return;
    const char* name = Arg_GetString(args, 1);
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (!sequence)
        return;
    // The sequence owns its name, so the old one is freed and the new one is a duplicate that does
    // not depend on the argument's lifetime. A null name is stored as null, which
    // F_SequenceGetName reports as "".
    MemoryManager_Free(sequence->name);
    sequence->name = name ? String_Duplicate(name) : nullptr;
}

void F_SequenceGetLength(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_length() - wrong number of arguments"))
        return;
    // A missing sequence gives -1, which cannot be confused with a length set through
    // sequence_length, as that stores 0 or more.
    if (const CSequence* sequence = Sequence_FromArgument(args, 0))
        Result_SetReal(result, sequence->length);
}

void F_SequenceGetFps(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_fps() - wrong number of arguments"))
        return;
    if (const CSequence* sequence = Sequence_FromArgument(args, 0))
        Result_SetReal(result, sequence->playbackSpeed);
}

void F_SequenceGetLoopmode(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_loopmode() - wrong number of arguments"))
        return;
    if (const CSequence* sequence = Sequence_FromArgument(args, 0))
        Result_SetReal(result, sequence->loopmode);
}

void F_SequenceGetName(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_name() - wrong number of arguments"))
        return;
    // An unnamed sequence gives the string "" and a missing one the number -1, so the two can be
    // told apart.
    if (const CSequence* sequence = Sequence_FromArgument(args, 0))
        Result_SetString(result, sequence->name ? sequence->name : "");
}

void F_SequenceGetTracks(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get_tracks() - wrong number of arguments"))
        return;
    // These are the top-level tracks; their children are reached by passing a track to
    // sequence_track_get_tracks.
    if (const CSequence* sequence = Sequence_FromArgument(args, 0))
        SetTrackIdArray(result, sequence->firstTrack);
}

void F_SequenceTrackGetName(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_track_get_name() - wrong number of arguments"))
        return;
    if (const CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0))
        Result_SetString(result, track->name ? track->name : "");
}

void F_SequenceTrackGetType(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_track_get_type() - wrong number of arguments"))
        return;
    // This is the same number that HasKeyframeMap tests, so it also tells whether the track's
    // keyframes can be described.
    if (const CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0))
        Result_SetReal(result, track->type);
}

void F_SequenceTrackGetAnimcurves(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_track_get_animcurves() - wrong number of arguments"))
        return;
    const CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0);
    if (!track)
        return;
    // An empty curve slot is kept as -1 and not skipped, so array positions match the track's
    // slots: curves 4, none and 7 give 4, -1, 7.
    std::vector<double> indices;
    for (const CAnimCurve* curve : track->curves)
        indices.push_back(curve ? curve->index : -1);
    Array_CreateFromReals(result, indices.data(), int32_t(indices.size()));
}

void F_SequenceTrackGetNumkeyframes(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The start value is 0 here and not -1, so a missing track reads as one without keyframes.
    if (!ResourceArgs_Begin(result, 0.0, argc, 1, "sequence_track_get_numkeyframes() - wrong number of arguments"))
        return;
    // The count bounds the positions sequence_track_get_keyframe accepts: 0 up to one less than
    // this.
    if (CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0))
        Result_SetReal(result, track->GetNumKeyframes());
}

void F_SequenceTrackGetKeyframe(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 2, "sequence_track_get_keyframe() - wrong number of arguments"))
        return;
    const int32_t n = Arg_GetInt32(args, 1);
    // A missing track, a position out of range and a track type without a map all come back as the
    // same -1.
    if (CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0))
        Result_SetReal(result, TrackKeyframeMap(track, n));
}

void F_SequenceTrackGetTracks(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    // The count message names the keyframe counter, as scripts have always seen it.
    if (!ResourceArgs_Begin(result, 0.0, argc, 1, "sequence_track_get_numkeyframes() - wrong number of arguments"))
        return;
    // A childless track still yields an array, with no ids in it; only a missing track leaves the
    // plain number 0.
    if (const CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0))
        SetTrackIdArray(result, track->firstChild);
}

void F_SequenceCreate(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue*)
{
    // There are no arguments to check, so the start value is set by hand and not by
    // ResourceArgs_Begin.
    Result_SetReal(result, -1.0);
    CSequence* sequence = SequenceManager_CreateSequence();
    if (!sequence) {
        Error_Print("sequence_create() - could not create new sequence");
        return;
    }
    Result_SetObject(result, sequence);
}

void F_SequenceDestroy(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_destroy() - requires a sequence ID or object"))
        return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    // Unlike the setters and getters above, destroying a missing sequence is reported.
    if (!sequence) {
        Error_Print("sequence_destroy() - specified sequence not valid");
        return;
    }
    // Only sequences made at run time may be destroyed; those loaded from the data file are
    // refused and stay in place.
    if (sequence->fromDataFile) {
        Error_Print("sequence_destroy() - can't delete a sequence created in the IDE");
        return;
    }
    // Success leaves the start value -1 as well, so the result does not say whether the sequence
    // was destroyed.
    SequenceManager_DestroySequence(sequence);
}

void F_SequenceGet(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_get() - requires a sequence ID"))
        return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (!sequence) {
        Error_Print("sequence_get() - specified sequence not valid");
        return;
    }
    Result_SetObject(result, sequence);
}

void F_SequenceExists(RValue& result, VXObjectBase*, VXObjectBase*, int argc, RValue* args)
{
    if (!ResourceArgs_Begin(result, -1.0, argc, 1, "sequence_exists() - requires a sequence ID or struct"))
        return;
    bool exists;
    // The kind is tested first because an object cannot be read as a number: objects are searched
    // for among the manager's sequences, and other values are read as an id.
    if (RValue_Kind(&args[0]) == VALUE_OBJECT)
        exists = SequenceManager_ContainsSequence(ObjectArgOfKind(args, 0, OBJECT_KIND_SEQUENCE));
    else
        exists = SequenceManager_GetSequence(Arg_GetInt32(args, 0)) != nullptr;
    // An unknown sequence gives 0; the start value -1 is left only by a wrong argument count.
    Result_SetReal(result, exists ? 1.0 : 0.0);
}

}  // namespace

// sequence_length to sequence_track_get_tracks.
const BuiltinRow kResourceSequenceRows[] = {
    {"sequence_length", F_SequenceLength, 2, 0},
    {"sequence_fps", F_SequenceFps, 2, 0},
    {"sequence_loopmode", F_SequenceLoopmode, 2, 0},
    {"sequence_name", F_SequenceName, 2, 0},
    {"sequence_get_length", F_SequenceGetLength, 1, 0},
    {"sequence_get_fps", F_SequenceGetFps, 1, 0},
    {"sequence_get_loopmode", F_SequenceGetLoopmode, 1, 0},
    {"sequence_get_name", F_SequenceGetName, 1, 0},
    {"sequence_get_tracks", F_SequenceGetTracks, 1, 0},
    {"sequence_track_get_name", F_SequenceTrackGetName, 1, 0},
    {"sequence_track_get_type", F_SequenceTrackGetType, 1, 0},
    {"sequence_track_get_animcurves", F_SequenceTrackGetAnimcurves, 1, 0},
    {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumkeyframes, 1, 0},
    {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe, 2, 0},
    {"sequence_track_get_tracks", F_SequenceTrackGetTracks, 1, 0},
};
// The span views the static table without copying it and takes its length from the array. The
// count in a row must agree with the count its function passes to ResourceArgs_Begin.
const std::span<const BuiltinRow> g_ResourceSequenceRows = kResourceSequenceRows;

// sequence_create to sequence_exists.
const BuiltinRow kResourceSequenceTableRows[] = {
    {"sequence_create", F_SequenceCreate, 0, 0},
    {"sequence_destroy", F_SequenceDestroy, 1, 0},
    {"sequence_get", F_SequenceGet, 1, 0},
    {"sequence_exists", F_SequenceExists, 1, 0},
};
// These rows form a span of their own, apart from the settings and track builtins above.
const std::span<const BuiltinRow> g_ResourceSequenceTableRows = kResourceSequenceTableRows;
