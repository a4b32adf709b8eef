// Skeletons: one posable instance of skeleton data, with its own bones,
// slots, draw order, skin, colour, position and flips (scales of 1 or -1).
#pragma once

#include <cstdint>

#include "Files/Animation/SkeletonColour.h"

struct Attachment;
struct Bone;
struct SkeletonData;
struct Skin;
struct Slot;

struct Skeleton {
    SkeletonData* data;
    int32_t boneCount;
    Bone* bones;
    int32_t slotCount;
    Slot* slots;
    // The slots in the order they are drawn.
    Slot** drawOrder;
    Skin* skin;
    SkeletonColour colour;
    float x;
    float y;
    float scaleX;
    float scaleY;
};

// In the setup pose, without skin (attachments from the default skin).
// Null when memory is short.
Skeleton* Skeleton_Create(SkeletonData* data);
void Skeleton_Dispose(Skeleton* skeleton);

void Skeleton_UpdateWorldTransform(Skeleton* skeleton);
void Skeleton_SetToSetupPose(Skeleton* skeleton);
void Skeleton_SetBonesToSetupPose(Skeleton* skeleton);
// Setup draw order, colours and attachments (from the skin, else the default skin).
void Skeleton_SetSlotsToSetupPose(Skeleton* skeleton);

// Sets the skin (or none) and nothing else: the slots keep their
// attachments until they are set to the setup pose.
void Skeleton_SetSkin(Skeleton* skeleton, Skin* skin);
// False, with the skin unchanged, when no skin has the name.
bool Skeleton_SetSkinByName(Skeleton* skeleton, const char* name);

Bone* Skeleton_GetRootBone(const Skeleton* skeleton);
// Null when nothing has the name.
Bone* Skeleton_FindBone(const Skeleton* skeleton, const char* name);
Slot* Skeleton_FindSlot(const Skeleton* skeleton, const char* name);
// The skin's attachment for the slot, else the default skin's; null for none.
Attachment* Skeleton_GetAttachment(const Skeleton* skeleton, int32_t slotIndex, const char* name);
// Sets the named attachment (none clears it); false when the slot or the attachment is not found.
bool Skeleton_SetAttachment(Skeleton* skeleton, const char* slotName, const char* attachmentName);
