/*
 * Builds and tears down the record that holds an instance's skeleton, and puts off its deletion
 * while a pose still uses it. Init zeroes the record before CreateState makes the parts in the
 * order they depend on each other, so the parts after a failed one stay null. Delete first walks
 * the list of running pose scopes from g_PoseScopes; on a match it only marks them, otherwise it
 * frees the parts and then the memory. The scopes form a stack, so they must end in the reverse
 * order of their start.
 */
#include "Files/Animation/SkeletonInstance.h"

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonBounds.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Animation/SkeletonSprite.h"

CInstance* g_CurrentSkeletonOwner = nullptr;

namespace {

SkeletonPoseScope* g_PoseScopes = nullptr;

// Marks every pose of the record; false when none is running.
bool DeferDeletion(const SkeletonInstance* record)
{
    bool deferred = false;
    for (SkeletonPoseScope* scope = g_PoseScopes; scope; scope = scope->outer) {
        if (scope->record == record) {
            scope->deleted = true;
            deferred = true;
        }
    }
    return deferred;
}

}  // namespace

SkeletonPoseScope::SkeletonPoseScope(SkeletonInstance* posed) : record(posed), outer(g_PoseScopes)
{
    g_PoseScopes = this;
}

SkeletonPoseScope::~SkeletonPoseScope()
{
    // Leaves the list before deleting, since Delete would otherwise find this scope and put the
    // deletion off again. With two nested scopes of one record, the inner one's Delete marks the
    // outer, and the outer's finds no match and frees.
    g_PoseScopes = outer;
    if (deleted)
        SkeletonInstance_Delete(record);
}

SkeletonInstance* SkeletonInstance_New(const SkeletonSprite* sprite)
{
    SkeletonInstance* record = SKELETON_NEW(SkeletonInstance);
    if (record)
        SkeletonInstance_Init(record, sprite);
    return record;
}

void SkeletonInstance_Init(SkeletonInstance* record, const SkeletonSprite* sprite)
{
    *record = {};
    if (sprite && sprite->data)
        SkeletonInstance_CreateState(record, sprite->data);
}

void SkeletonInstance_CreateState(SkeletonInstance* record, SkeletonData* data)
{
    record->data = data;
    record->skeleton = Skeleton_Create(data);
    if (!record->skeleton)
        return;
    // A skeleton without a root bone counts as unscaled.
    const Bone* root = Skeleton_GetRootBone(record->skeleton);
    record->baseScaleX = root ? root->scaleX : 1.0f;
    record->baseScaleY = root ? root->scaleY : 1.0f;
    record->stateData = AnimationStateData_Create(data);
    if (!record->stateData)
        return;
    record->state = AnimationState_Create(record->stateData);
    if (!record->state)
        return;
    record->state->rendererObject = record;
    record->state->listener = SkeletonInstance_OnAnimationEvent;
    if (data->animationCount > 0)
        SkeletonInstance_SetAnimation(record, data->animations[0]->name, true, nullptr);
    SkeletonInstance_SetSkinByName(record, nullptr);
    record->bounds = SkeletonBounds_Create();
}

void SkeletonInstance_Free(SkeletonInstance* record)
{
    // The skeleton lets go of the custom skin before the release, so it is not left pointing at a
    // released skin.
    if (record->customSkin) {
        if (record->skeleton)
            Skeleton_SetSkin(record->skeleton, nullptr);
        SkeletonSkin_Release(record->customSkin);
        record->customSkin = nullptr;
    }
    AnimationState_Dispose(record->state);
    record->state = nullptr;
    AnimationStateData_Dispose(record->stateData);
    record->stateData = nullptr;
    SkeletonBounds_Dispose(record->bounds);
    record->bounds = nullptr;
    Skeleton_Dispose(record->skeleton);
    record->skeleton = nullptr;
    // These go after the skeleton, whose slots may still show them.
    for (int32_t i = 0; i < record->created.count; ++i) {
        Atlas_Dispose(record->created.items[i].atlas);
        Attachment_Dispose(record->created.items[i].attachment);
    }
    SkeletonArray_Free(&record->created);
    record->currentAnimation = nullptr;
}

void SkeletonInstance_Delete(SkeletonInstance* record)
{
    if (!record || DeferDeletion(record))
        return;
    SkeletonInstance_Free(record);
    MemoryManager_Free(record);
}
