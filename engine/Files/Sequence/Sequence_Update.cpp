#include "Files/Sequence/Sequence_Update.h"

#include <functional>
#include <queue>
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
#include "Platform/MemoryManager.h"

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
    if (CSequence* sequence = SequenceInstance_Sequence(instance)) {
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
    CSequence* sequence = SequenceInstance_Sequence(instance);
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

// The walk of the room's list: the next element is the one at the lowest
// place that holds an element not yet updated, as a walk that starts again
// from the front after each removal finds it. A removal moves the list's
// last id into the removed one's place: a place behind the walk that takes
// an id is looked at again before the walk goes on. A removal may also
// bring the list's end back behind the walk, where additions then go.
struct ElementWalk {
    CRoom* room;
    RoomIdList moves{};
    RoomIdList* outer;
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> behind;
    // The elements updated, in order; once an element has moved, also as a
    // set, which tells the elements met again.
    std::vector<int32_t> updated;
    std::unordered_set<int32_t> passed;
    bool moved = false;
    int32_t next = 0;

    explicit ElementWalk(CRoom* walked) : room(walked), outer(walked->sequenceElementMoves)
    {
        room->sequenceElementMoves = &moves;
    }
    ~ElementWalk()
    {
        room->sequenceElementMoves = outer;
        MemoryManager_Free(moves.ids);
    }
    ElementWalk(const ElementWalk&) = delete;
    ElementWalk& operator=(const ElementWalk&) = delete;

    void TakeMoves()
    {
        if (moves.count > 0 && !moved) {
            moved = true;
            passed.insert(updated.begin(), updated.end());
        }
        for (int32_t i = 0; i + 1 < moves.count; i += 2) {
            const int32_t at = moves.ids[i];
            const int32_t end = moves.ids[i + 1];
            if (at < end && at < next)
                behind.push(at);
            next = end < next ? end : next;
        }
        moves.count = 0;
    }

    // The next element's id; false at the end of the pass.
    bool Next(int32_t* id)
    {
        TakeMoves();
        const RoomIdList& list = room->sequenceElementIds;
        for (;;) {
            int32_t at;
            if (!behind.empty() && behind.top() < next) {
                at = behind.top();
                behind.pop();
            } else if (next < list.count) {
                at = next++;
            } else {
                return false;
            }
            if (at >= list.count || (moved && !passed.insert(list.ids[at]).second))
                continue;
            *id = list.ids[at];
            updated.push_back(*id);
            return true;
        }
    }
};

}  // namespace

float Sequence_HeadStep(const CSequence* sequence, double framesPerSecond)
{
    if (sequence->playbackSpeedType != SEQUENCE_SPEED_PER_SECOND)
        return sequence->playbackSpeed;
    return float(double(sequence->playbackSpeed) / framesPerSecond);
}

// Each element once a pass. A first use may destroy elements and make new
// ones: the walk meets each element the list holds once, wherever removals
// move it.
void Sequence_UpdateAll(SequenceManager* manager, CRoom* room)
{
    if (!manager || !room)
        return;
    Sequence_ClearEventQueues();
    const double framesPerSecond = GameSpeed_GetFPS();
    SequenceQueuedObjects queued;
    ElementWalk walk(room);
    for (int32_t id; walk.Next(&id);) {
        UpdateElement(manager, room, id, framesPerSecond);
        queued.Take();
    }
    Sequence_BroadcastMessages();
    Sequence_RunMomentEvents();
}
