/*
 * Handles the life of a playing copy of a sequence: its place in the instance table, its marking,
 * and its pausing and resuming. The sequence is held by index and serial and looked up at each
 * use, so a destroyed one yields null instead of a stale pointer. Driven instances are likewise
 * held by id, and sounds by the ids in the audio map.
 */
#include "Files/Sequence/SequenceInstance.h"

#include "Files/Code/GC/GC.h"
#include "Files/Object/Instance.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sound/Audio_Play.h"

CSequenceInstance::CSequenceInstance()
{
    objectKind = OBJECT_KIND_SEQUENCE_INSTANCE;
    SequenceInstance_SetupPrototype(this);
}

CSequenceInstance::~CSequenceInstance()
{
    TrackPathMap_Clear(audio);
    TrackPathMap_Clear(instanceTracks);
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bitmapSize)
{
    if (!VXObjectBase::Mark(bitmap, bitmapSize))
        return false;
    if (CSequence* sequence = SequenceInstance_Sequence(this))
        GC_MarkGray(sequence, false);
    if (evalRoot)
        GC_MarkGray(evalRoot, false);
    // An entry below 0 has no instance yet or has let go of it, and an id that no longer finds an
    // instance marks nothing.
    for (const auto& entry : instanceTracks) {
        if (entry.value.instanceId < 0)
            continue;
        if (CInstance* driven = Instance_FindById(entry.value.instanceId))
            GC_MarkGray(driven, false);
    }
    return true;
}

void CSequenceInstance::ClearWeakRefs()
{
    // Stops the sounds while the map still holds their ids; the destructor only clears the maps.
    SequenceInstance_ReleaseAudio(this);
    CSequenceBaseClass::ClearWeakRefs();
}

CSequence* SequenceInstance_Sequence(const CSequenceInstance* instance)
{
    return SequenceManager_GetSequenceMade(instance->sequenceIndex, instance->sequenceSerial);
}

void SequenceInstance_SetSequence(CSequenceInstance* instance, const CSequence* sequence)
{
    instance->sequenceIndex = sequence->index;
    instance->sequenceSerial = sequence->serial;
}

CSequenceInstance* SequenceManager_CreateInstance()
{
    return SlotTable_CreateRooted(g_SequenceManager.instances);
}

void SequenceManager_DestroyInstance(CSequenceInstance* instance)
{
    if (!instance)
        return;
    // Destroying the driven instances can run their events, so this comes first, while the
    // instance still has its slot and root. The root goes last, which keeps the object from being
    // collected during the earlier steps.
    SequenceInstance_ReleaseInstances(instance);
    SequenceInstance_StopAudio(instance);
    g_SequenceManager.instances.Remove(instance);
    GC_RemoveRoot(instance);
}

void SequenceInstance_Pause(CSequenceInstance* instance)
{
    if (!instance || instance->paused)
        return;
    instance->paused = true;
    for (const auto& entry : instance->audio) {
        const int32_t sound = entry.value.soundId;
        if (!Audio_IsPaused(sound))
            Audio_PauseSound(sound);
    }
    // The entries keep their instance ids, so control can be given back later without making the
    // instances again.
    SequenceInstance_SetInstancesControlled(instance, false);
}

// Restores the flag and the sounds only; the driven instances that Pause let go are not taken back
// under control in this call.
void SequenceInstance_Resume(CSequenceInstance* instance)
{
    if (!instance || !instance->paused)
        return;
    instance->paused = false;
    for (const auto& entry : instance->audio) {
        const int32_t sound = entry.value.soundId;
        if (Audio_IsPaused(sound))
            Audio_ResumeSound(sound);
    }
}
