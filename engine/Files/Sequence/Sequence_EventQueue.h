// The three queues of crossed event keyframes: messages and moments of one
// update, and sprite messages from one step stage to the next. Each grows
// by doubling and is never shrunk.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Sequence/Keyframe.h"
#include "Platform/MemoryManager.h"

class CSequenceInstance;

template <typename Key, typename Payload>
struct SequenceEventQueue {
    struct Record {
        Keyframe<Key>* keyframe;
        Payload payload;
    };

    // False when the queue could not grow.
    bool Append(Keyframe<Key>* keyframe, Payload payload)
    {
        if (count == capacity) {
            const int32_t grown = capacity ? capacity * 2 : 1;
            auto* block = static_cast<Record*>(LX_REALLOC(records, size_t(grown) * sizeof(Record)));
            if (!block)
                return false;
            records = block;
            capacity = grown;
        }
        records[count++] = Record{keyframe, payload};
        return true;
    }

    Record* records = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Payloads: the id of the element that plays the sequence or shows the sprite.
using SequenceMessageQueue = SequenceEventQueue<CMessageEventKey, int32_t>;
using SequenceMomentQueue = SequenceEventQueue<CMomentEventKey, CSequenceInstance*>;

extern SequenceMessageQueue g_SequenceMessageQueue;
extern SequenceMomentQueue g_SequenceMomentQueue;
extern SequenceMessageQueue g_SequenceSpriteQueue;

// The keyframes and sequence instances the message and moment queues name,
// held for the collector from the Take that finds them until the scope ends: the
// events that run before theirs (Create events of a first use, listeners,
// moments) may destroy an element or a sequence, and the collector may run
// after any event.
class SequenceQueuedObjects {
public:
    void Take();

private:
    std::vector<RValue> m_values;
    std::optional<GCHeldValues> m_held;
    int32_t m_messages = 0;  // records of each queue held so far
    int32_t m_moments = 0;
};
