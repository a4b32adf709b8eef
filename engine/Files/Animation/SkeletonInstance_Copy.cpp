// Copying an instance's skeletal state into a new record (instance_copy).
#include <cstring>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Atlas.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"

namespace {

// Rebuilds a source record's skeletal state in a new record made from the same skeleton data.
// SkeletonInstance_CopyFrom creates the state, then applies the animation, skin, created
// attachments, shown attachments, mixes and pose, in that order. Changing the skin puts the slots
// back to their setup pose, so the shown attachments have to come after it, and they are set by
// name, so the created ones have to exist by then. The pose comes last, to work on the finished
// skeleton. Of the animation tracks, only track 0 is carried over.
void CopyAnimation(SkeletonInstance* record, const SkeletonInstance* source)
{
    const TrackEntry* entry = source->state ? AnimationState_GetCurrent(source->state, 0) : nullptr;
    if (entry && entry->animation)
        SkeletonInstance_SetAnimation(record, entry->animation->name, true, nullptr);
}

// The name of the skin the copy takes; null when it keeps its own.
const char* SkinNameToCopy(const SkeletonInstance* record, const SkeletonInstance* source)
{
    const Skin* skin = source->skeleton->skin;
    if (!skin)
        return "";
    if (skin->name)
        return skin->name;
    // A skin without a name cannot be looked up, so the data's default skin stands in for it.
    const Skin* fallback = record->data->defaultSkin;
    return fallback ? fallback->name : nullptr;
}

void CopySkin(SkeletonInstance* record, const SkeletonInstance* source)
{
    if (CSkeletonSkin* custom = source->customSkin) {
        // Both records now point to the same skin object, so the copy takes its own hold, to be
        // given up when its custom skin is replaced.
        SkeletonSkin_Hold(custom);
        record->customSkin = custom;
        Skeleton_SetSkin(record->skeleton, custom->skin);
        Skeleton_SetSlotsToSetupPose(record->skeleton);
        return;
    }
    const char* name = SkinNameToCopy(record, source);
    if (!name)
        return;
    const Skin* current = record->skeleton->skin;
    // Stopping here when the skin already matches spares the slots a needless reset to the setup
    // pose.
    if (current && current->name && strcmp(current->name, name) == 0)
        return;
    Skeleton_SetSkinByName(record->skeleton, name);
    Skeleton_SetSlotsToSetupPose(record->skeleton);
}

void CopyCreatedAttachments(SkeletonInstance* record, const SkeletonInstance* source)
{
    for (int32_t i = 0; i < source->created.count; ++i) {
        const RegionAttachment* attachment = source->created.items[i].attachment;
        // The region and its page are read without a check, so each created attachment must have
        // both.
        const AtlasRegion* region = attachment->region;
        const float colour[4] = {attachment->colour.r, attachment->colour.g, attachment->colour.b,
                                 attachment->colour.a};
        SkeletonInstance_CreateRegionAttachment(record, attachment->name, region->page->name,
                                                region->page->rendererObject, region->width, region->height, region->u,
                                                region->v, region->u2, region->v2, attachment->x, attachment->y,
                                                attachment->scaleX, attachment->scaleY, attachment->rotation, colour);
    }
}

void CopySlotAttachments(SkeletonInstance* record, const SkeletonInstance* source)
{
    for (int32_t i = 0; i < record->data->slotCount; ++i) {
        // One index serves both skeletons because the copy was created from the source's data.
        const Attachment* shown = source->skeleton->slots[i].attachment;
        if (shown)
            SkeletonInstance_SetAttachment(record, record->data->slots[i]->name, shown->name, false);
    }
}

void CopyMixes(SkeletonInstance* record, const SkeletonInstance* source)
{
    if (!source->stateData || !record->stateData)
        return;
    for (int32_t i = 0; i < source->stateData->mixCount; ++i) {
        // The mixes' animations belong to the shared skeleton data, so their pointers hold for the
        // copy as well.
        const AnimationMix& mix = source->stateData->mixes[i];
        AnimationStateData_SetMix(record->stateData, mix.from, mix.to, mix.duration);
    }
}

// Posed once with the source's frame, position, scales and angle; the
// skeleton's x is set to the source's negated first, so that the pose does
// not take the arguments for the ones it last had.
void CopyPose(SkeletonInstance* record, const SkeletonInstance* source)
{
    const Skeleton* from = source->skeleton;
    const Bone* root = Skeleton_GetRootBone(from);
    record->skeleton->x = -from->x;
    // The null instance keeps the animation update event from running for a copy. Without a root
    // bone the scales are 1 and the angle is 0.
    SkeletonInstance_Pose(record, source->frame, from->x, from->y, root ? root->scaleX : 1.0f,
                          root ? root->scaleY : 1.0f, root ? -root->rotation : 0.0f, nullptr, nullptr);
}

}  // namespace

// Overwrites the record without releasing anything it held, so it must be new or already emptied.
void SkeletonInstance_CopyFrom(SkeletonInstance* record, const SkeletonInstance* source)
{
    *record = {};
    if (source->data)
        SkeletonInstance_CreateState(record, source->data);
    // A source without data or a skeleton leaves the copy without skeletal state; only the fields
    // below are then set.
    if (record->skeleton && source->skeleton) {
        CopyAnimation(record, source);
        CopySkin(record, source);
        CopyCreatedAttachments(record, source);
        CopySlotAttachments(record, source);
        CopyMixes(record, source);
        CopyPose(record, source);
    }
    record->drawCollision = source->drawCollision;
    // With no remembered direction, the copy's first step is not taken as running on through the
    // animation's end.
    record->direction = 0;
    record->dirty = false;
}

SkeletonInstance* SkeletonInstance_NewCopy(const SkeletonInstance* source)
{
    SkeletonInstance* record = SKELETON_NEW(SkeletonInstance);
    // A failed allocation is returned as null; otherwise the caller owns the record.
    if (record)
        SkeletonInstance_CopyFrom(record, source);
    return record;
}
