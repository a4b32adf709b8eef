// Event functions become methods once every chunk is loaded: the sequence's
// event members and the "event" of each moment keyframe's first key.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Method.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/Sequence_Load.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Platform/MemoryManager.h"

namespace {

// Stores into the member the unbound method of the function, when one is made.
void StoreMethod(VXObjectBase* object, const char* member, int32_t function)
{
    RValue id;
    RValue_SetReal(&id, double(function));
    ScopedRValue method;
    Method_Create(method.value, &id, nullptr);
    if (RValue_Kind(&method.value) == VALUE_OBJECT)
        object->AddRValue(member, &method.value, SEQUENCE_OWN_MEMBER_FLAGS);
}

void BindMoments(CKeyFrameStore<CMomentEventKey>* store)
{
    for (int32_t i = 0; i < store->count; ++i) {
        CMomentEventKey* key = store->keyframes[i]->GetFirstKeyData();
        if (!key || !key->eventName)
            continue;
        int32_t function = -1;
        if (Function_Find(key->eventName, &function))
            StoreMethod(key, "event", function);
        MemoryManager_Free(key->eventName);
        key->eventName = nullptr;
    }
}

}  // namespace

bool Sequence_BindEventFunctions()
{
    const SlotTable<CSequence>& table = g_SequenceManager.sequences;
    for (int32_t i = 0; i < table.count && i < table.capacity; ++i) {
        CSequence* sequence = table.items[i];
        if (!sequence)
            continue;
        for (const auto& entry : sequence->eventFunctions)
            StoreMethod(sequence, SequenceEventNames[entry.key], entry.value);
        if (sequence->momentKeyframes)
            BindMoments(sequence->momentKeyframes);
    }
    return true;
}
