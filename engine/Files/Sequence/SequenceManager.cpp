/*
 * Hands out, finds and retires sequences, and looks up instances, through two slot tables in one
 * global. A new sequence gets a slot and a fresh serial, so a holder of both can tell it from a
 * later sequence in the same slot. Sequence_FreeAll clears the event queues before it empties the
 * tables the queued entries depend on.
 */
#include "Files/Sequence/SequenceManager.h"

#include <cstring>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_Events.h"

SequenceManager g_SequenceManager{};
int32_t g_SequenceDataFileCount = 0;

namespace {

// Raised before use, so the first serial is 1 and 0 stays free to mean whatever sequence is there.
// Sequence_FreeAll leaves it running, so serials do not start over after a game end.
uint64_t g_LastSequenceSerial = 0;

}  // namespace

CSequence* SequenceManager_GetSequence(int32_t index)
{
    return g_SequenceManager.sequences.Get(index);
}

CSequence* SequenceManager_GetSequenceMade(int32_t index, uint64_t serial)
{
    CSequence* sequence = g_SequenceManager.sequences.Get(index);
    // If slot 3 lost serial 5 and was refilled with serial 6, asking for 3 and 5 gives null.
    return sequence && (serial == 0 || sequence->serial == serial) ? sequence : nullptr;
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
        // Empty slots and sequences without a name are passed over, since strcmp needs text on
        // both sides.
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
    if (sequence)
        sequence->serial = ++g_LastSequenceSerial;
    return sequence;
}

void SequenceManager_DestroySequence(CSequence* sequence)
{
    if (!sequence)
        return;
    // Only a sequence that stood in the table lowers the count: a lower count
    // than the slots in use would stop the table from growing.
    g_SequenceManager.sequences.Remove(sequence);
    GC_RemoveRoot(sequence);
}

void Sequence_FreeAll()
{
    // The queues point into the sequences.
    Sequence_ClearEventQueues();
    Sequence_ClearSpriteMessages();
    SlotTable_UnrootAll(g_SequenceManager.sequences);
    SlotTable_UnrootAll(g_SequenceManager.instances);
    g_SequenceDataFileCount = 0;
    AnimCurve_FreeAll();
}
