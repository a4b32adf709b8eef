// The script face of sequence instances: the "SequenceInstance" class and its
// eleven members.
#include <cmath>
#include <iterator>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/NativeAccessor.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/Support_EventData.h"
#include "Platform/Console.h"

namespace {

// One prototype for all sequence instances; SetupPrototype is given its address.
VXObjectBase* g_SequenceInstancePrototype = nullptr;

// The kind is not checked, so self has to be a sequence instance.
CSequenceInstance* AsInstance(VXObjectBase* self)
{
    return static_cast<CSequenceInstance*>(self);
}

using Getter = void (*)(CSequenceInstance*, RValue&);
using Setter = void (*)(CSequenceInstance*, const RValue*);

// Wraps a plain getter as a native accessor. These members are single values, so a refused index
// skips the getter and leaves result as it was passed in.
template <Getter Get>
RValue& GetMember(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_GetterIndex(argc, args)))
        Get(AsInstance(self), result);
    return result;
}

// The setter counterpart: the written value is args[0], and a refused index leaves the instance
// unchanged.
template <Setter Set>
RValue& SetMember(VXObjectBase* self, VXObjectBase*, RValue& result, int, RValue** args)
{
    if (!NativeAccessor_RefuseIndex(NativeAccessor_SetterIndex(args)))
        Set(AsInstance(self), args[0]);
    return result;
}

// Scripts get the sequence struct while it exists. Once it is destroyed they get the bare slot
// index, even if a later sequence has taken that slot, because the lookup also compares the
// serial.
void GetSequence(CSequenceInstance* instance, RValue& result)
{
    if (CSequence* sequence = SequenceInstance_Sequence(instance))
        Result_SetObject(result, sequence);
    else
        Result_SetReal(result, double(instance->sequenceIndex));
}

// The index a "sequence" write names, or -1 after its console line. A
// sequence struct counts only while its table slot still holds it: a
// destroyed sequence keeps its old index, which a later sequence may take.
int32_t WrittenSequenceIndex(const RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (!value->obj) {
            g_pDebugConsole->Output("sequence property - invalid sequence specified\n");
            return -1;
        }
        // Checked before the cast below, which holds only for an object of this kind.
        if (value->obj->objectKind != OBJECT_KIND_SEQUENCE) {
            g_pDebugConsole->Output("sequence property - specified object is not a sequence\n");
            return -1;
        }
        const int32_t index = static_cast<CSequence*>(value->obj)->index;
        if (SequenceManager_GetSequence(index) == value->obj)
            return index;
        g_pDebugConsole->Output("sequence property - specified sequence does not exist\n");
        return -1;
    }
    const int32_t index = RValue_GetInt32(value);
    if (!SequenceManager_GetSequence(index)) {
        g_pDebugConsole->Output("sequence property - specified sequence does not exist\n");
        return -1;
    }
    return index;
}

// The line shows the written value as a number, which for a struct is its
// conversion, not the index it names.
void SetSequence(CSequenceInstance* instance, const RValue* value)
{
    const int32_t index = WrittenSequenceIndex(value);
    // A refused write arrives as -1, finds no sequence and leaves the instance playing what it
    // played before.
    CSequence* sequence = SequenceManager_GetSequence(index);
    if (!sequence)
        return;
    // A message pass walks the rest of its list only for a real change.
    if (SequenceInstance_Sequence(instance) != sequence)
        ++g_SequenceManager.instanceSequenceChanges;
    // Stored after the comparison above, which would otherwise find the two equal each time. The
    // head's position and direction are not reset, so they carry over to the new sequence.
    SequenceInstance_SetSequence(instance, sequence);
    // The instance stores only an index and a serial, but its Mark grays the sequence they name,
    // so the collector has to hear of the new reference as it would of a pointer.
    GC_WriteBarrier(instance, sequence);
    const int32_t written = RValue_Kind(value) == VALUE_OBJECT ? RValue_GetInt32(value) : index;
    g_pDebugConsole->Output("setting sequence ID %d!!!\n", written);
}

void GetHeadPosition(CSequenceInstance* instance, RValue& result)
{
    Result_SetReal(result, double(instance->headPosition));
}

void SetHeadPosition(CSequenceInstance* instance, const RValue* value)
{
    // Limits the head to the timeline: for a length of 60, writing 75 gives 60 and writing -3
    // gives 0. NaN needs its own test, since it is not below 0 and fmin would return the other
    // argument, sending the head to the end. With the sequence destroyed there is no upper limit.
    double head = RValue_GetReal(value);
    if (std::isnan(head) || head < 0.0)
        head = 0.0;
    if (const CSequence* sequence = SequenceInstance_Sequence(instance))
        head = std::fmin(head, double(sequence->length));
    instance->headPosition = float(head);
    // Set together with the head, so that a jump leaves no distance between the last position and
    // the current one.
    instance->lastHeadPosition = float(head);
}

void GetHeadDirection(CSequenceInstance* instance, RValue& result)
{
    Result_SetReal(result, double(instance->headDirection));
}

// Only the sign counts: 0.25 gives 1 and -3 gives -1. Zero and NaN fail both tests and keep the
// old direction, so the field stays 1 or -1.
void SetHeadDirection(CSequenceInstance* instance, const RValue* value)
{
    const double direction = RValue_GetReal(value);
    if (direction > 0.0)
        instance->headDirection = 1.0f;
    else if (direction < 0.0)
        instance->headDirection = -1.0f;
}

void GetSpeedScale(CSequenceInstance* instance, RValue& result)
{
    Result_SetReal(result, double(instance->speedScale));
}

// Stored without limits, so zero and negative scales are kept as written.
void SetSpeedScale(CSequenceInstance* instance, const RValue* value)
{
    instance->speedScale = float(RValue_GetReal(value));
}

void GetVolume(CSequenceInstance* instance, RValue& result)
{
    Result_SetReal(result, double(instance->volume));
}

void SetVolume(CSequenceInstance* instance, const RValue* value)
{
    const double volume = RValue_GetReal(value);
    // The comparison is false for NaN as well as for negative values, so both become 0. There is
    // no upper limit: 1.5 stays 1.5.
    instance->volume = volume > 0.0 ? float(volume) : 0.0f;
}

void GetPaused(CSequenceInstance* instance, RValue& result)
{
    Result_SetBool(result, instance->paused);
}

void GetFinished(CSequenceInstance* instance, RValue& result)
{
    Result_SetBool(result, instance->finished);
}

// A null element is no match, and the kind is tested before the cast because only sequence
// elements have an instanceId. The match is by slot in the instance table.
bool PlaysInstance(const CLayerElement* element, const CSequenceInstance* instance)
{
    return element && element->kind == LAYER_ELEMENT_SEQUENCE &&
        static_cast<const CLayerSequenceElement*>(element)->instanceId == instance->index;
}

// The element of the room that plays the instance: the cached one when it
// still does, else the first in layer and list order; -1 for none.
int32_t FindElementId(CSequenceInstance* instance, CRoom* room)
{
    if (!room)
        return -1;
    // The cached id is tested again on every call, as the element may have gone or may play
    // another instance by now. A hit saves the walk over all layers.
    if (instance->elementIdCache >= 0 &&
        PlaysInstance(Layer_FindElement(room, instance->elementIdCache, nullptr), instance))
        return instance->elementIdCache;
    for (const CLayer* layer = room->layerHead; layer; layer = layer->next) {
        for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
            if (PlaysInstance(element, instance))
                return element->id;
        }
    }
    return -1;
}

void GetElementId(CSequenceInstance* instance, RValue& result)
{
    // The search result replaces the cache even when it is -1, so after a miss or without a
    // current room the next read walks the layers again.
    instance->elementIdCache = FindElementId(instance, Room_Current);
    Result_SetReal(result, double(instance->elementIdCache));
}

// The value is a global one, the same whichever instance is asked; event_data works alike.
void GetAsyncLoad(CSequenceInstance*, RValue& result)
{
    Result_SetReal(result, double(g_AsyncLoad));
}

void GetEventData(CSequenceInstance*, RValue& result)
{
    Result_SetReal(result, double(g_EventData));
}

// Not wrapped in GetMember, because this member accepts an index. It covers the top-level nodes
// only, following evalRoot's siblings without going down into children.
RValue& GetActiveTracks(VXObjectBase* self, VXObjectBase*, RValue& result, int argc, RValue** args)
{
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* node = AsInstance(self)->evalRoot; node; node = node->nextSibling)
        nodes.push_back(node);
    const int32_t index = NativeAccessor_GetterIndex(argc, args);
    // Reading without an index yields the whole list as an array, which is empty when there is no
    // evaluation tree.
    if (index == ARRAY_INDEX_NO_INDEX) {
        Sequence_ObjectArrayToRValue(&result, nodes.data(), int32_t(nodes.size()));
        return result;
    }
    // With three nodes, index 2 gives the last one, while 3 or -1 prints the error and leaves
    // result as it was passed in.
    if (index < 0 || size_t(index) >= nodes.size()) {
        Error_Print("trying to access index %d from an array with %d elements", index, int32_t(nodes.size()));
        return result;
    }
    Result_SetObject(result, nodes[size_t(index)]);
    return result;
}

// Members with nullptr in the last column have no setter. For paused, the change goes through
// SequenceInstance_Pause and SequenceInstance_Resume, which also deal with the sounds.
const VXObjectBase::NativeVariable kSequenceInstanceMembers[] = {
    {"sequence", GetMember<GetSequence>, SetMember<SetSequence>},
    {"headPosition", GetMember<GetHeadPosition>, SetMember<SetHeadPosition>},
    {"headDirection", GetMember<GetHeadDirection>, SetMember<SetHeadDirection>},
    {"speedScale", GetMember<GetSpeedScale>, SetMember<SetSpeedScale>},
    {"volume", GetMember<GetVolume>, SetMember<SetVolume>},
    {"paused", GetMember<GetPaused>, nullptr},
    {"finished", GetMember<GetFinished>, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
    {"elementID", GetMember<GetElementId>, nullptr},
    {"async_load", GetMember<GetAsyncLoad>, nullptr},
    {"event_data", GetMember<GetEventData>, nullptr},
};

}  // namespace

// Runs in the constructor of every sequence instance. The count is taken from the table itself, so
// a new row needs no change here.
void SequenceInstance_SetupPrototype(CSequenceInstance* instance)
{
    instance->SetupPrototype(&g_SequenceInstancePrototype, "SequenceInstance", "SequenceInstancePrototype",
                             kSequenceInstanceMembers, int(std::size(kSequenceInstanceMembers)));
}
