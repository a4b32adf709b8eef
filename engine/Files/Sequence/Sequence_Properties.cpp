// The script face of sequences: the "Sequence" class and its eleven members.
// None of the setters takes a new stamp.
#include <iterator>
#include <vector>

#include "Files/Code/Arguments.h"
#include "Files/Code/Value/NativeAccessor.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// The one prototype slot for the class, handed by address to SetupPrototype for each sequence set
// up.
VXObjectBase* g_SequencePrototype = nullptr;

// An unchecked cast: the accessors below may only run on a CSequence, the type that
// Sequence_SetupPrototype takes.
CSequence* AsSequence(VXObjectBase* self)
{
    return static_cast<CSequence*>(self);
}

RValue& GetSequenceName(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    // A refused index ends the accessor before result is touched.
    if (NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        return result;
    const char* name = AsSequence(self)->name;
    // What result held is released before it takes the new string. A sequence without a name reads
    // as an empty string, not as a missing value.
    RValue_Free(&result);
    RValue_SetString(&result, name ? name : "");
    return result;
}

RValue& SetSequenceName(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    // The copy is made before the old name is freed, so the new text stays readable even if it
    // points into the old name.
    char* copy = String_Duplicate(Arg_GetString(args[0], 0));
    MemoryManager_Free(AsSequence(self)->name);
    AsSequence(self)->name = copy;
    return result;
}

// The member is a template argument, so one body serves the integer and float members alike; both
// reach the script as a real.
template <typename Number, Number CSequence::*Field>
RValue& GetSequenceNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Result_SetReal(result, double(AsSequence(self)->*Field));
    return result;
}

// Changes nothing; it fills the Adjust slot for members without a range.
double FloatFromValue(double value)
{
    return value;
}

// Negative lengths become 0, so -5 stores 0. A NaN fails the comparison and passes through.
double LengthFromValue(double value)
{
    return value < 0.0 ? 0.0 : value;
}

// The comparison is the other way round from LengthFromValue, so a NaN becomes 0 here. There is no
// upper limit: 2.5 stays 2.5.
double VolumeFromValue(double value)
{
    return value > 0.0 ? value : 0.0;
}

template <float CSequence::*Field, double (*Adjust)(double)>
RValue& SetSequenceFloat(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        AsSequence(self)->*Field = float(Adjust(RValue_GetReal(args[0])));
    return result;
}

// Stores a mode of 0 to highest; any other keeps the old one and writes the
// line to the debug console.
void SetSequenceMode(int32_t& mode, uint32_t highest, const char* refusal, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return;
    const int32_t value = RValue_GetInt32(args[0]);
    // The unsigned cast lets one comparison cover both ends: -1 turns into 4294967295 and is
    // refused like a value that is too high.
    if (uint32_t(value) > highest) {
        // The argument is read again as a real because the text formats it with %f; the range test
        // used its integer form.
        g_pDebugConsole->Output(refusal, RValue_GetReal(args[0]));
        return;
    }
    mode = value;
}

RValue& SetLoopMode(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    // The bound is the highest mode accepted, so a loop mode numbered above SEQUENCE_PING_PONG
    // would be refused until this argument changes.
    SetSequenceMode(AsSequence(self)->loopmode, SEQUENCE_PING_PONG,
                    "Trying to set loopmode property of sequence to out-of-bounds value %f\n", args);
    return result;
}

RValue& SetPlaybackSpeedType(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    SetSequenceMode(AsSequence(self)->playbackSpeedType, SEQUENCE_SPEED_PER_FRAME,
                    "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n", args);
    return result;
}

template <typename T, CKeyFrameStore<T>* CSequence::*Store>
RValue& GetKeyframeList(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        return result;
    // An index was refused above, so the whole list is asked for. A sequence without the store
    // reads as -1.
    if (CKeyFrameStore<T>* store = AsSequence(self)->*Store)
        KeyframeStore_ReadKeyframes(store, result, ARRAY_INDEX_NO_INDEX);
    else
        Result_SetReal(result, -1.0);
    return result;
}

template <typename T, CKeyFrameStore<T>* CSequence::*Store>
RValue& SetKeyframeList(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (Sequence_RefuseListIndex(args, "keyframes"))
        return result;
    // Without a store there is nowhere to write, so the assignment only prints the error and the
    // sequence stays as it was.
    if (CKeyFrameStore<T>* store = AsSequence(self)->*Store)
        KeyframeStore_WriteKeyframes(store, args[0]);
    else
        Error_Print("Sequence data is corrupted");
    return result;
}

// Passes the script's index on to Sequence_ReadObjectList, where the other getters refuse one.
// Only top-level tracks are gathered; children hang on their parent's firstChild.
RValue& GetTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* track = AsSequence(self)->firstTrack; track; track = track->nextSibling)
        tracks.push_back(track);
    Sequence_ReadObjectList(result, tracks.data(), int32_t(tracks.size()), NativeAccessor_GetterIndex(argc, args));
    return result;
}

// Each track goes to the front in array order, so the list reads back reversed.
RValue& SetTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    std::vector<CSequenceBaseTrack*> tracks;
    // The whole array is read before ClearTracks runs, so a refused index or a failed read leaves
    // the old tracks in place.
    if (Sequence_RefuseListIndex(args, "tracks") || !SequenceTrack_ReadTrackList(args[0], nullptr, tracks))
        return result;
    CSequence* sequence = AsSequence(self);
    sequence->ClearTracks();
    for (CSequenceBaseTrack* track : tracks)
        sequence->AddTrackAtFront(track);
    return result;
}

// Each row pairs a script name with its getter and setter. The count is taken from the table's
// size, so a new row needs no change elsewhere.
const VXObjectBase::NativeVariable kSequenceMembers[] = {
    {"name", GetSequenceName, SetSequenceName},
    {"loopmode", GetSequenceNumber<int32_t, &CSequence::loopmode>, SetLoopMode},
    {"playbackSpeed", GetSequenceNumber<float, &CSequence::playbackSpeed>,
     SetSequenceFloat<&CSequence::playbackSpeed, FloatFromValue>},
    {"playbackSpeedType", GetSequenceNumber<int32_t, &CSequence::playbackSpeedType>, SetPlaybackSpeedType},
    {"length", GetSequenceNumber<float, &CSequence::length>, SetSequenceFloat<&CSequence::length, LengthFromValue>},
    {"xorigin", GetSequenceNumber<float, &CSequence::xorigin>, SetSequenceFloat<&CSequence::xorigin, FloatFromValue>},
    {"yorigin", GetSequenceNumber<float, &CSequence::yorigin>, SetSequenceFloat<&CSequence::yorigin, FloatFromValue>},
    {"volume", GetSequenceNumber<float, &CSequence::volume>, SetSequenceFloat<&CSequence::volume, VolumeFromValue>},
    {"messageEventKeyframes", GetKeyframeList<CMessageEventKey, &CSequence::messageEventKeyframes>,
     SetKeyframeList<CMessageEventKey, &CSequence::messageEventKeyframes>},
    {"momentKeyframes", GetKeyframeList<CMomentEventKey, &CSequence::momentKeyframes>,
     SetKeyframeList<CMomentEventKey, &CSequence::momentKeyframes>},
    {"tracks", GetTracks, SetTracks},
};

}  // namespace

void Sequence_SetupPrototype(CSequence* sequence)
{
    sequence->SetupPrototype(&g_SequencePrototype, "Sequence", "SequencePrototype", kSequenceMembers,
                             int(std::size(kSequenceMembers)));
}
