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

VXObjectBase* g_SequencePrototype = nullptr;

CSequence* AsSequence(VXObjectBase* self)
{
    return static_cast<CSequence*>(self);
}

// The array an object-list write is given; null, silently, for any other value.
const RefDynamicArrayOfRValue* SequenceListArray(const RValue* value)
{
    return RValue_Kind(value) == VALUE_ARRAY ? value->arr : nullptr;
}

// The element's object when it is of that kind, else null.
VXObjectBase* SequenceListElement(const RValue* element, int32_t kind)
{
    if (RValue_Kind(element) != VALUE_OBJECT || !element->obj || element->obj->objectKind != kind)
        return nullptr;
    return element->obj;
}

RValue& GetSequenceName(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        return result;
    const char* name = AsSequence(self)->name;
    RValue_Free(&result);
    RValue_SetString(&result, name ? name : "");
    return result;
}

RValue& SetSequenceName(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        return result;
    char* copy = String_Duplicate(Arg_GetString(args[0], 0));
    MemoryManager_Free(AsSequence(self)->name);
    AsSequence(self)->name = copy;
    return result;
}

template <typename Number, Number CSequence::*Field>
RValue& GetSequenceNumber(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Result_SetReal(result, double(AsSequence(self)->*Field));
    return result;
}

double FloatFromValue(double value)
{
    return value;
}

double LengthFromValue(double value)
{
    return value < 0.0 ? 0.0 : value;
}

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
    if (uint32_t(value) > highest) {
        g_pDebugConsole->Output(refusal, RValue_GetReal(args[0]));
        return;
    }
    mode = value;
}

RValue& SetLoopMode(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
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
    const CKeyFrameStore<T>* store = AsSequence(self)->*Store;
    if (!store) {
        Result_SetReal(result, -1.0);
        return result;
    }
    Sequence_ObjectArrayToRValue(&result, store->keyframes, store->count);
    return result;
}

// The keyframes of the array, each of the store's key class; false, after
// the message, when an element is anything else.
template <typename T>
bool ReadKeyframeList(const RefDynamicArrayOfRValue* array, std::vector<Keyframe<T>*>& list)
{
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid value found in keyframe array passed to keyframes property");
        return false;
    }
    for (int32_t i = 0; i < array->length; ++i) {
        // A keyframe of another key class would have its keys read as the
        // store's class.
        auto* keyframe = dynamic_cast<Keyframe<T>*>(SequenceListElement(&array->items[i], OBJECT_KIND_KEYFRAME));
        if (!keyframe) {
            Error_Print("Invalid value found in keyframe array passed to keyframes property");
            return false;
        }
        list.push_back(keyframe);
    }
    return true;
}

template <typename T, CKeyFrameStore<T>* CSequence::*Store>
RValue& SetKeyframeList(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_SetterIndex(args) != ARRAY_INDEX_NO_INDEX) {
        Error_Print("Can't currently set an individual element of the keyframes property");
        return result;
    }
    CKeyFrameStore<T>* store = AsSequence(self)->*Store;
    if (!store) {
        Error_Print("Sequence data is corrupted");
        return result;
    }
    const RefDynamicArrayOfRValue* array = SequenceListArray(args[0]);
    std::vector<Keyframe<T>*> list;
    // A failed growth is reported by the allocator and changes nothing.
    if (array && ReadKeyframeList(array, list))
        store->ReplaceKeyframes(list.data(), int32_t(list.size()));
    return result;
}

RValue& GetTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    std::vector<CSequenceBaseTrack*> tracks;
    for (CSequenceBaseTrack* track = AsSequence(self)->firstTrack; track; track = track->nextSibling)
        tracks.push_back(track);
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    if (index == ARRAY_INDEX_NO_INDEX) {
        Sequence_ObjectArrayToRValue(&result, tracks.data(), int32_t(tracks.size()));
        return result;
    }
    if (index < 0 || size_t(index) >= tracks.size()) {
        Error_Print("trying to access index %d from an array with %d elements", index, int32_t(tracks.size()));
        return result;
    }
    Result_SetObject(result, tracks[size_t(index)]);
    return result;
}

// The tracks of the array; false, after its message when there is one, when
// nothing may change.
bool ReadTrackList(const RValue* value, std::vector<CSequenceBaseTrack*>& tracks)
{
    const RefDynamicArrayOfRValue* array = SequenceListArray(value);
    if (!array)
        return false;
    if (array->length > 0 && !array->items) {
        Error_Print("Invalid array passed to tracks property");
        return false;
    }
    for (int32_t i = 0; i < array->length; ++i) {
        VXObjectBase* track = SequenceListElement(&array->items[i], OBJECT_KIND_SEQUENCE_TRACK);
        if (!track) {
            Error_Print("Entry %d in array passed to tracks property is not a track", i);
            return false;
        }
        tracks.push_back(static_cast<CSequenceBaseTrack*>(track));
    }
    return true;
}

// Each track goes to the front in array order, so the list reads back reversed.
RValue& SetTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (NativeAccessor_SetterIndex(args) != ARRAY_INDEX_NO_INDEX) {
        Error_Print("Can't currently set an individual element of the tracks property");
        return result;
    }
    std::vector<CSequenceBaseTrack*> tracks;
    if (!ReadTrackList(args[0], tracks))
        return result;
    CSequence* sequence = AsSequence(self);
    sequence->ClearTracks();
    for (CSequenceBaseTrack* track : tracks)
        sequence->AddTrackAtFront(track);
    return result;
}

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
