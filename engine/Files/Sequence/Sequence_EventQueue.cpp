#include "Files/Sequence/Sequence_EventQueue.h"

#include "Files/Sequence/KeyframeStore.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/Sequence_Events.h"
#include "Files/Sequence/Sequence_Update.h"

SequenceMessageQueue g_SequenceMessageQueue;
SequenceMomentQueue g_SequenceMomentQueue;
SequenceMessageQueue g_SequenceSpriteQueue;

namespace {

// One move of a head over a sequence's timeline.
struct HeadMove {
    const CSequence* sequence;
    float step;  // sequence frames per update
    float from;
    float to;
    float direction;
    bool wrapped;
};

// A move backwards at a negative step is a move forwards.
HeadMove Forwards(HeadMove move)
{
    if (move.step < 0.0f) {
        move.step = -move.step;
        move.direction = -move.direction;
    }
    return move;
}

// The keyframes of the runs the store finds, in its order: the run before a
// wrap or turn, then the one after it.
template <typename Key, typename Payload>
void QueueCrossed(SequenceEventQueue<Key, Payload>& queue, CKeyFrameStore<Key>* store, const HeadMove& move,
                  Payload payload)
{
    if (!store || store->GetKeyframeCount() == 0)
        return;
    int32_t firsts[2];
    int32_t lasts[2];
    if (!store->FindKeyframesInRange(move.sequence->loopmode, 1.0f / move.step, move.sequence->length, move.from,
                                     move.to, move.direction, firsts, lasts, true, move.wrapped))
        return;
    for (int32_t run = 0; run < 2; ++run) {
        const int32_t first = firsts[run];
        const int32_t last = lasts[run];
        if (first < 0 || last < 0 || first >= store->count || last >= store->count)
            continue;
        const int32_t by = first <= last ? 1 : -1;
        for (int32_t i = first;; i += by) {
            queue.Append(store->keyframes[i], payload);
            if (i == last)
                break;
        }
    }
}

// The instance's last move, at its speed scale (one of 0 leaves it unscaled).
HeadMove InstanceMove(const CSequenceInstance* instance, const CSequence* sequence, double framesPerSecond)
{
    float step = Sequence_HeadStep(sequence, framesPerSecond);
    if (instance->speedScale != 0.0f)
        step *= instance->speedScale;
    return Forwards(HeadMove{sequence, step, instance->lastHeadPosition, instance->headPosition,
                             instance->headDirection, instance->wrapped});
}

void HoldObject(std::vector<RValue>* values, VXObjectBase* object)
{
    RValue value;
    value.obj = object;
    value.flags = 0;
    value.kind = VALUE_OBJECT;
    values->push_back(value);
}

// The sprite queue lives from one step to the next, while game code may
// delete the sprite whose sequence holds a queued keyframe: the keyframes
// are held for the collector until the queue is emptied. Never destroyed at
// the process's end, where the collector's list may be gone.
struct SpriteQueueHold {
    std::vector<RValue> values;
    GCHeldValues* held = nullptr;
};
SpriteQueueHold g_SpriteHold;

void HoldSpriteQueue()
{
    std::vector<RValue>& values = g_SpriteHold.values;
    if (int32_t(values.size()) == g_SequenceSpriteQueue.count)
        return;
    for (int32_t i = int32_t(values.size()); i < g_SequenceSpriteQueue.count; ++i)
        HoldObject(&values, g_SequenceSpriteQueue.records[i].keyframe);
    delete g_SpriteHold.held;
    g_SpriteHold.held = new GCHeldValues(values.data(), int32_t(values.size()));
}

}  // namespace

// The queues only grow during a pass: each Take holds the records added
// since the last, so a pass of many elements costs no more than its records.
void SequenceQueuedObjects::Take()
{
    if (g_SequenceMessageQueue.count < m_messages || g_SequenceMomentQueue.count < m_moments) {
        m_held.reset();
        m_values.clear();
        m_messages = m_moments = 0;
    }
    if (g_SequenceMessageQueue.count == m_messages && g_SequenceMomentQueue.count == m_moments)
        return;
    m_held.reset();
    for (; m_messages < g_SequenceMessageQueue.count; ++m_messages)
        HoldObject(&m_values, g_SequenceMessageQueue.records[m_messages].keyframe);
    for (; m_moments < g_SequenceMomentQueue.count; ++m_moments) {
        HoldObject(&m_values, g_SequenceMomentQueue.records[m_moments].keyframe);
        HoldObject(&m_values, g_SequenceMomentQueue.records[m_moments].payload);
    }
    m_held.emplace(m_values.data(), int32_t(m_values.size()));
}

void Sequence_ClearEventQueues()
{
    g_SequenceMessageQueue.count = 0;
    g_SequenceMomentQueue.count = 0;
}

void Sequence_CollectMessageEvents(CSequenceInstance* instance, CSequence* sequence, int32_t elementId,
                                   double framesPerSecond)
{
    if (instance && sequence)
        QueueCrossed(g_SequenceMessageQueue, sequence->messageEventKeyframes,
                     InstanceMove(instance, sequence, framesPerSecond), elementId);
}

void Sequence_CollectMomentEvents(CSequenceInstance* instance, CSequence* sequence, int32_t, double framesPerSecond)
{
    if (instance && sequence)
        QueueCrossed(g_SequenceMomentQueue, sequence->momentKeyframes,
                     InstanceMove(instance, sequence, framesPerSecond), instance);
}

void CSequence::QueueSpriteMessageEvents(const CSequence* sequence, int32_t elementId, double framesPerSecond,
                                         float speedFactor, float direction, float from, float to)
{
    if (!sequence)
        return;
    float step = Sequence_HeadStep(sequence, framesPerSecond);
    if (speedFactor != 0.0f)
        step *= speedFactor;
    QueueCrossed(g_SequenceSpriteQueue, sequence->messageEventKeyframes,
                 Forwards(HeadMove{sequence, step, from, to, direction, false}), elementId);
    HoldSpriteQueue();
}

void Sequence_ClearSpriteMessages()
{
    g_SequenceSpriteQueue.count = 0;
    delete g_SpriteHold.held;
    g_SpriteHold.held = nullptr;
    g_SpriteHold.values.clear();
}
