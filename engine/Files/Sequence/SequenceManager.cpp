#include "Files/Sequence/SequenceManager.h"

#include <cstring>
#include <vector>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Room/Room_Run.h"
#include "Files/Room/Room_Table.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_Events.h"

SequenceManager g_SequenceManager{};
int32_t g_SequenceDataFileCount = 0;

namespace {

// Slots emptied by a destroy while instances and elements may still name
// them by index. Before the next sequence takes one, every such name is
// forgotten: an element of a destroyed sequence never plays a later one.
std::vector<bool> g_ForsakenSlots;

bool Forsaken(int32_t index)
{
    return index >= 0 && index < int32_t(g_ForsakenSlots.size()) && g_ForsakenSlots[size_t(index)];
}

void ForgetForsakenIn(CRoom* room)
{
    if (!room)
        return;
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        for (CLayerElement* element = layer->elementHead; element; element = element->next) {
            auto* sequenceElement = static_cast<CLayerSequenceElement*>(element);
            if (element->kind == LAYER_ELEMENT_SEQUENCE && Forsaken(sequenceElement->sequenceIndex))
                sequenceElement->sequenceIndex = -1;
        }
    }
}

// The instances playing a destroyed sequence, and the elements of every
// room that would start one, name no sequence from now on.
void ForgetForsaken()
{
    const SlotTable<CSequenceInstance>& instances = g_SequenceManager.instances;
    for (int32_t i = 0; i < instances.capacity; ++i) {
        CSequenceInstance* instance = instances.items[i];
        if (instance && Forsaken(instance->sequenceIndex))
            instance->sequenceIndex = -1;
    }
    ForgetForsakenIn(Room_Current);
    for (int32_t index = 0; index < Room_Count(); ++index)
        ForgetForsakenIn(Room_Get(index));
    for (int32_t index = 0; index < Run_RoomCopyCount(); ++index)
        ForgetForsakenIn(Run_GetRoomCopy(index));
    g_ForsakenSlots.clear();
}

}  // namespace

CSequence* SequenceManager_GetSequence(int32_t index)
{
    return g_SequenceManager.sequences.Get(index);
}

CSequenceInstance* SequenceManager_GetInstance(int32_t index)
{
    return g_SequenceManager.instances.Get(index);
}

CSequence* SequenceManager_FindByName(const char* name)
{
    if (!name)
        return nullptr;
    const SlotTable<CSequence>& table = g_SequenceManager.sequences;
    for (int32_t i = 0; i < table.capacity; ++i) {
        CSequence* sequence = table.items[i];
        if (sequence && sequence->name && strcmp(sequence->name, name) == 0)
            return sequence;
    }
    return nullptr;
}

bool SequenceManager_ContainsSequence(const VXObjectBase* object)
{
    return object && g_SequenceManager.sequences.Find(object) >= 0;
}

CSequence* SequenceManager_CreateSequence()
{
    CSequence* sequence = SlotTable_CreateRooted(g_SequenceManager.sequences);
    // Forgotten only now, all at once: a destroy costs no walk, and many
    // destroys in a row one walk.
    if (sequence && Forsaken(sequence->index))
        ForgetForsaken();
    return sequence;
}

void SequenceManager_DestroySequence(CSequence* sequence)
{
    if (!sequence)
        return;
    // Only a sequence that stood in the table lowers the count: a lower count
    // than the slots in use would stop the table from growing.
    const bool stood = g_SequenceManager.sequences.Remove(sequence);
    GC_RemoveRoot(sequence);
    if (!stood)
        return;
    const int32_t index = sequence->index;
    if (index >= int32_t(g_ForsakenSlots.size()))
        g_ForsakenSlots.resize(size_t(index) + 1);
    g_ForsakenSlots[size_t(index)] = true;
}

void Sequence_FreeAll()
{
    // The queues point into the sequences.
    Sequence_ClearEventQueues();
    Sequence_ClearSpriteMessages();
    SlotTable_UnrootAll(g_SequenceManager.sequences);
    SlotTable_UnrootAll(g_SequenceManager.instances);
    g_ForsakenSlots.clear();
    g_SequenceDataFileCount = 0;
    AnimCurve_FreeAll();
}
