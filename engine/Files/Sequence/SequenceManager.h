// The sequence table and the sequence-instance table. Entries are collector
// roots while they stand in their table; leaving it hands them to the
// collector.
#pragma once

#include <cstdint>

#include "Files/Sequence/SlotTable.h"

class CSequence;
class CSequenceInstance;
class VXObjectBase;

struct SequenceManager {
    SlotTable<CSequence> sequences;
    SlotTable<CSequenceInstance> instances;
    // Counts the scripts' changes of the sequence an instance plays.
    uint32_t instanceSequenceChanges = 0;
};
extern SequenceManager g_SequenceManager;
// The number of entries of the game data's sequence chunk.
extern int32_t g_SequenceDataFileCount;

// Null outside the table or for an empty slot.
CSequence* SequenceManager_GetSequence(int32_t index);
// The sequence in the slot when it is the one of that serial; 0 takes the
// slot's sequence, whatever it is (the game data's names, whose sequences
// are never destroyed).
CSequence* SequenceManager_GetSequenceMade(int32_t index, uint64_t serial);
CSequenceInstance* SequenceManager_GetInstance(int32_t index);
// The first sequence in slot order with exactly that name (case-sensitive), or null.
CSequence* SequenceManager_FindByName(const char* name);
bool SequenceManager_ContainsSequence(const VXObjectBase* object);
// A new sequence in the lowest empty slot, rooted; null when no slot was found.
CSequence* SequenceManager_CreateSequence();
// Empties the sequence's slot and un-roots it; nothing for null.
void SequenceManager_DestroySequence(CSequence* sequence);

// At game end: un-roots every sequence, instance and animation curve and
// empties their tables and the event queues.
void Sequence_FreeAll();
