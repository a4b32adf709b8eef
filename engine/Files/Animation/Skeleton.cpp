/*
 * Builds a posable instance over shared skeleton data and keeps its bones, slots and draw order in
 * step with that data. Bones and slots have the same indices as in the data, so a name is looked
 * up there and the index used here. Attachments are found in the current skin first, then in the
 * default skin. After the pose changes, Skeleton_UpdateWorldTransform must run before world
 * positions are read.
 */
#include "Files/Animation/Skeleton.h"

#include "Files/Animation/Bone.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Skeleton_Memory.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"

// The skeleton keeps a pointer to the data, which must therefore outlive it. Data that is null or
// has no bone gives null, since a root bone is required.
Skeleton* Skeleton_Create(SkeletonData* data)
{
    if (!data || data->boneCount < 1)
        return nullptr;
    Skeleton* skeleton = SKELETON_NEW(Skeleton);
    if (!skeleton)
        return nullptr;
    skeleton->data = data;
    skeleton->boneCount = data->boneCount;
    skeleton->slotCount = data->slotCount;
    skeleton->bones = SKELETON_NEW_ARRAY(Bone, data->boneCount);
    skeleton->slots = SKELETON_NEW_ARRAY(Slot, data->slotCount);
    skeleton->drawOrder = SKELETON_NEW_ARRAY(Slot*, data->slotCount);
    // A skeleton without slots is valid, so missing slot arrays count as a failure only when
    // slotCount is above 0.
    if (!skeleton->bones || (data->slotCount > 0 && (!skeleton->slots || !skeleton->drawOrder))) {
        Skeleton_Dispose(skeleton);
        return nullptr;
    }
    for (int32_t i = 0; i < data->boneCount; ++i) {
        Bone& bone = skeleton->bones[i];
        bone.data = data->bones[i];
        bone.skeleton = skeleton;
        // Parents come first in the data, so they are already in place.
        bone.parent = bone.data->parent ? &skeleton->bones[bone.data->parent->index] : nullptr;
    }
    for (int32_t i = 0; i < data->slotCount; ++i) {
        Slot& slot = skeleton->slots[i];
        slot.data = data->slots[i];
        // Slots and child bones point into the bones array, so that array must not be moved or
        // reallocated while the skeleton lives.
        slot.bone = &skeleton->bones[slot.data->boneData->index];
    }
    skeleton->colour = kSkeletonWhite;
    skeleton->scaleX = 1.0f;
    skeleton->scaleY = 1.0f;
    // Must come after the links above: the setup pose reads each bone's and slot's data pointer.
    Skeleton_SetToSetupPose(skeleton);
    return skeleton;
}

// Frees only the instance's own arrays; the data, skins and attachments are left alone.
// Skeleton_Create also calls it on a half-built skeleton.
void Skeleton_Dispose(Skeleton* skeleton)
{
    if (!skeleton)
        return;
    MemoryManager_Free(skeleton->bones);
    MemoryManager_Free(skeleton->slots);
    MemoryManager_Free(skeleton->drawOrder);
    MemoryManager_Free(skeleton);
}

// Index order puts each parent before its children, as Bone_UpdateWorldTransform needs.
void Skeleton_UpdateWorldTransform(Skeleton* skeleton)
{
    for (int32_t i = 0; i < skeleton->boneCount; ++i)
        Bone_UpdateWorldTransform(&skeleton->bones[i]);
}

void Skeleton_SetToSetupPose(Skeleton* skeleton)
{
    Skeleton_SetBonesToSetupPose(skeleton);
    Skeleton_SetSlotsToSetupPose(skeleton);
}

void Skeleton_SetBonesToSetupPose(Skeleton* skeleton)
{
    for (int32_t i = 0; i < skeleton->boneCount; ++i)
        Bone_SetToSetupPose(&skeleton->bones[i]);
}

// Draw order goes back to slot index order. A slot whose setup attachment has no name, or one
// found in neither skin, ends up with none, so after a skin change this call is what brings in the
// new skin's attachments.
void Skeleton_SetSlotsToSetupPose(Skeleton* skeleton)
{
    for (int32_t i = 0; i < skeleton->slotCount; ++i) {
        Slot& slot = skeleton->slots[i];
        const SlotData* data = slot.data;
        skeleton->drawOrder[i] = &slot;
        slot.colour = data->colour;
        slot.hasDarkColour = data->hasDarkColour;
        slot.darkColour = data->darkColour;
        slot.attachment = data->attachmentName ? Skeleton_GetAttachment(skeleton, i, data->attachmentName) : nullptr;
    }
}

void Skeleton_SetSkin(Skeleton* skeleton, Skin* skin)
{
    skeleton->skin = skin;
}

bool Skeleton_SetSkinByName(Skeleton* skeleton, const char* name)
{
    Skin* skin = SkeletonData_FindSkin(skeleton->data, name);
    if (!skin)
        return false;
    skeleton->skin = skin;
    return true;
}

Bone* Skeleton_GetRootBone(const Skeleton* skeleton)
{
    return skeleton->boneCount > 0 ? &skeleton->bones[0] : nullptr;
}

// The index found in the data serves directly for this skeleton's array; a negative one means not
// found.
Bone* Skeleton_FindBone(const Skeleton* skeleton, const char* name)
{
    const int32_t index = SkeletonData_FindBoneIndex(skeleton->data, name);
    return index >= 0 ? &skeleton->bones[index] : nullptr;
}

Slot* Skeleton_FindSlot(const Skeleton* skeleton, const char* name)
{
    const int32_t index = SkeletonData_FindSlotIndex(skeleton->data, name);
    return index >= 0 ? &skeleton->slots[index] : nullptr;
}

// A skin needs to hold only what differs from the default skin, as missing entries fall through to
// it.
Attachment* Skeleton_GetAttachment(const Skeleton* skeleton, int32_t slotIndex, const char* name)
{
    if (Attachment* found = Skin_GetAttachment(skeleton->skin, slotIndex, name))
        return found;
    return Skin_GetAttachment(skeleton->data->defaultSkin, slotIndex, name);
}

// A null attachmentName clears the slot and counts as success. When a name is not found, the slot
// keeps the attachment it had.
bool Skeleton_SetAttachment(Skeleton* skeleton, const char* slotName, const char* attachmentName)
{
    Slot* slot = Skeleton_FindSlot(skeleton, slotName);
    if (!slot)
        return false;
    if (!attachmentName) {
        Slot_SetAttachment(slot, nullptr);
        return true;
    }
    Attachment* attachment = Skeleton_GetAttachment(skeleton, slot->data->index, attachmentName);
    if (!attachment)
        return false;
    Slot_SetAttachment(slot, attachment);
    return true;
}
