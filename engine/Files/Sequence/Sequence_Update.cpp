#include "Files/Sequence/Sequence_Update.h"

#include <unordered_set>
#include <vector>

#include "Files/Code/GC/GC.h"

#include "Files/Graphics/Matrix.h"
#include "Files/Layer/Layer.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/Sequence_EventQueue.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sound/Audio_Play.h"
#include "Lumbrix/GameSpeed.h"

namespace {

bool IsNeutral(const CSequence* sequence, const CLayerSequenceElement* element, const CLayer* layer)
{
    return sequence->xorigin == 0.0f && sequence->yorigin == 0.0f && element->x == 0.0f && element->y == 0.0f &&
        element->angle == 0.0f && element->xscale == 1.0f && element->yscale == 1.0f && layer->x == 0.0f &&
        layer->y == 0.0f;
}

// Places the sequence's origin at the element's position on its layer, scaled and turned as the element is.
Matrix ElementTransform(const CSequence* sequence, const CLayerSequenceElement* element, const CLayer* layer)
{
    Matrix transform;
    if (IsNeutral(sequence, element, layer)) {
        Matrix_Identity(&transform);
        return transform;
    }
    TrackEvalNode_LocalMatrix(&transform, element->x + layer->x, element->y + layer->y, element->xscale,
                              element->yscale, element->angle, sequence->xorigin, sequence->yorigin);
    return transform;
}

// The instances the instance tracks make run their events, which may destroy
// the element and with it the sequence instance, or the sequence: both stay
// in memory until the set-up returns.
void SetUpFirstUse(CSequenceInstance* instance, const CLayer* layer)
{
    if (CSequence* sequence = SequenceManager_GetSequence(instance->sequenceIndex)) {
        RValue held[2] = {{}, {}};
        held[0].obj = instance;
        held[1].obj = sequence;
        held[0].kind = held[1].kind = VALUE_OBJECT;
        const GCHeldValues keep(held, 2);
        SequenceStackScope pushed(sequence);
        SequenceInstance_SetupInstanceTracks(instance, sequence, -1, -1, layer->id);
        SequenceInstance_SetupAudioTracks(instance, sequence);
    }
    instance->initialised = true;
}

// A finished instance lets go of its instances and stops its sounds; the emitters stay.
void StopFinished(CSequenceInstance* instance)
{
    SequenceInstance_SetInstancesControlled(instance, false);
    for (auto& entry : instance->audio) {
        Audio_StopSound(entry.value.soundId);
        entry.value.soundId = -1;
    }
}

CLayerSequenceElement* FindSequenceElement(CRoom* room, int32_t id, CLayer** layer)
{
    CLayerElement* element = Layer_FindElement(room, id, layer);
    return element && *layer && element->kind == LAYER_ELEMENT_SEQUENCE ? static_cast<CLayerSequenceElement*>(element)
                                                                        : nullptr;
}

// The element's first use runs the Create events of the instances its
// instance tracks make: it is found again by its id after them, as the code
// may have destroyed it, and a new element may stand in its memory.
void UpdateElement(SequenceManager* manager, CRoom* room, int32_t elementId, double framesPerSecond)
{
    CLayer* layer = nullptr;
    CLayerSequenceElement* element = FindSequenceElement(room, elementId, &layer);
    CSequenceInstance* instance = element ? manager->instances.Get(element->instanceId) : nullptr;
    if (!instance)
        return;
    if (element->changed == 0 && (instance->finished || (instance->paused && instance->initialised)))
        return;
    instance->wrapped = false;
    if (!instance->initialised) {
        SetUpFirstUse(instance, layer);
        element = FindSequenceElement(room, elementId, &layer);
        if (!element || manager->instances.Get(element->instanceId) != instance)
            return;
    }
    CSequence* sequence = manager->sequences.Get(instance->sequenceIndex);
    if (!sequence)
        return;
    SequenceStackScope pushed(sequence);
    const bool moving = !instance->paused && !instance->finished;
    instance->lastHeadPosition = instance->headPosition;
    if (moving)
        instance->headPosition += instance->speedScale * instance->headDirection *
            Sequence_HeadStep(sequence, framesPerSecond);
    bool finished = false;
    CSequence::WrapHeadPosition(sequence, instance->headPosition, instance->headDirection, finished, instance->wrapped);
    Matrix transform = ElementTransform(sequence, element, layer);
    TrackEvalNode_Evaluate(manager, element, sequence, instance, &instance->evalRoot, instance, &transform, nullptr,
                           sequence->firstTrack, instance->headPosition, instance->lastHeadPosition,
                           instance->headDirection, false);
    if (moving) {
        Sequence_CollectMessageEvents(instance, sequence, element->id, framesPerSecond);
        Sequence_CollectMomentEvents(instance, sequence, element->id, framesPerSecond);
    }
    if (finished)
        StopFinished(instance);
    instance->finished = finished;
    element->changed = 0;
}

}  // namespace

float Sequence_HeadStep(const CSequence* sequence, double framesPerSecond)
{
    if (sequence->playbackSpeedType != SEQUENCE_SPEED_PER_SECOND)
        return sequence->playbackSpeed;
    return float(double(sequence->playbackSpeed) / framesPerSecond);
}

// Each element once a pass. A first use may destroy elements, whose slots
// the list fills with its last ids, and make new ones: after a removal the
// walk starts over, passing the elements it has updated. Additions alone go
// to the list's end, ahead of the walk, which goes on.
void Sequence_UpdateAll(SequenceManager* manager, CRoom* room)
{
    if (!manager || !room)
        return;
    Sequence_ClearEventQueues();
    const double framesPerSecond = GameSpeed_GetFPS();
    std::vector<int32_t> updated;
    std::unordered_set<int32_t> passed;
    SequenceQueuedObjects queued;
    for (int32_t i = 0; i < room->sequenceElementIds.count; ++i) {
        const int32_t id = room->sequenceElementIds.ids[i];
        if (!passed.empty() && passed.contains(id))
            continue;
        updated.push_back(id);
        const uint32_t changes = room->sequenceElementChanges;
        const int32_t count = room->sequenceElementIds.count;
        UpdateElement(manager, room, id, framesPerSecond);
        queued.Take();
        // Each addition adds one to both counts, each removal takes one away.
        const int64_t added = int64_t(room->sequenceElementIds.count) - count;
        if (int64_t(room->sequenceElementChanges - changes) == added)
            continue;
        passed.insert(updated.begin(), updated.end());
        i = -1;
    }
    Sequence_BroadcastMessages();
    Sequence_RunMomentEvents();
}
