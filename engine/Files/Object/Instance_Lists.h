// The deferred bookkeeping of instances: changes of activation, object and
// depth are queued where they happen and applied by UpdateActiveLists at
// fixed points of the frame.
#pragma once

#include <cstdint>

class CInstance;

// Bits of CInstance::pendingLists: which lists hold the instance.
constexpr uint8_t INSTANCE_PENDING_ACTIVATION = 0x1;
constexpr uint8_t INSTANCE_PENDING_OBJECT = 0x2;
constexpr uint8_t INSTANCE_PENDING_DEPTH = 0x4;

// A growable array of instances (32 to start, doubling).
struct InstanceList {
    CInstance** items;
    int32_t count;
    int32_t capacity;
};

extern InstanceList g_ActivationChangeList;
extern InstanceList g_ObjectChangeList;
extern InstanceList g_DepthChangeList;
// Indexes of particle systems whose depth changed.
struct ParticleDepthList {
    int32_t* items;
    int32_t count;
    int32_t capacity;
};
extern ParticleDepthList g_ParticleDepthList;

// Set when an instance of the deactivated or the active list changed its
// state; the room's purge and the caches of the builtins read them.
extern bool g_DeactivatedListDirty;
extern bool g_ActiveListDirty;
extern int32_t g_DestroyedInstanceCount;
extern int32_t g_DeferredDestroyCount;

// Appends the instance unless the list (by its bit) holds it already.
void InstanceList_AddOnce(InstanceList* list, CInstance* instance, uint8_t bit);
// Removes the first occurrence keeping the order; true when it was there.
bool InstanceList_Remove(InstanceList* list, CInstance* instance);
void ParticleDepthList_Add(int32_t system);

// Applies the pending changes: activation, object, depth, particle depth.
void UpdateActiveLists();
// Re-sorts (or, in version-2 games, re-layers) the instances whose depth changed.
void Run_ApplyDepthChanges();
// Takes the instance out of the three instance lists.
void Run_RemoveInstanceFromLists(CInstance* instance);
// Processes the activation changes and empties that list.
void Run_ClearPendingLists();
void Run_ClearDepthChanges();
// Empties every list and frees their storage (game end).
void InstanceLists_Free();
