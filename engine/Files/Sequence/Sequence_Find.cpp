/*
 * Answers every query from the sequence manager's table and keeps no state of its own.
 */
#include "Files/Sequence/Sequence_Find.h"

#include <cstring>

#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"

bool Sequence_Exists(int32_t index)
{
    return SequenceManager_GetSequence(index) != nullptr;
}

const char* Sequence_GetName(int32_t index)
{
    const CSequence* sequence = SequenceManager_GetSequence(index);
    return sequence ? sequence->name : nullptr;
}

int32_t Sequence_FindByName(const char* name)
{
    const CSequence* found = SequenceManager_FindByName(name);
    // The manager returns a pointer, so a second search of the table turns it into a slot.
    return found ? g_SequenceManager.sequences.Find(found) : -1;
}
