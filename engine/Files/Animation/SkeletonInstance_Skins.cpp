// The skin of an instance's skeleton: a skin object set by script, or a skin
// of the skeleton data by name.
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Animation/Skin.h"

#include <cstring>

namespace {

// Switches a skeleton between a script's skin object, on which the record keeps a hold, and a skin
// found by name in the skeleton data. Both setters release the old custom skin first and reset the
// slots after a change. The skeleton lets go of the skin before the hold is released, so it is not
// left pointing at a freed one.
void ReleaseCustomSkin(SkeletonInstance* record)
{
    if (!record->customSkin)
        return;
    Skeleton_SetSkin(record->skeleton, nullptr);
    SkeletonSkin_Release(record->customSkin);
    record->customSkin = nullptr;
}

}  // namespace

void SkeletonInstance_SetSkin(SkeletonInstance* record, CSkeletonSkin* skin)
{
    // Setting the skin already in use changes neither holds nor slots.
    if (!record->skeleton || !skin || skin->skin == record->skeleton->skin)
        return;
    ReleaseCustomSkin(record);
    SkeletonSkin_Hold(skin);
    record->customSkin = skin;
    Skeleton_SetSkin(record->skeleton, skin->skin);
    Skeleton_SetSlotsToSetupPose(record->skeleton);
}

void SkeletonInstance_SetSkinByName(SkeletonInstance* record, const char* name)
{
    if (!record->skeleton)
        return;
    ReleaseCustomSkin(record);
    if (!name) {
        const Skin* fallback = record->data->defaultSkin;
        if (!fallback)
            return;
        name = fallback->name;
    }
    const Skin* current = record->skeleton->skin;
    // After a custom skin was released the current skin is null, so this cannot match and the
    // named skin is set.
    if (current && current->name && strcmp(current->name, name) == 0)
        return;
    Skeleton_SetSkinByName(record->skeleton, name);
    Skeleton_SetSlotsToSetupPose(record->skeleton);
}

const char* SkeletonInstance_GetSkinName(const SkeletonInstance* record)
{
    const Skin* skin = record->skeleton ? record->skeleton->skin : nullptr;
    return skin && skin->name ? skin->name : "";
}
