// Frames of skeleton sprites as the sprite code uses them: the value a draw
// poses and the frame of an instance's slot query.
#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Skeleton.h"
#include "Lumbrix/GameSpeed.h"

namespace {

constexpr int32_t kSpeedPerGameFrame = 1;

float InstanceFrameCount(const CSprite& sprite, CInstance* instance)
{
    const SkeletonInstance* state = instance ? instance->GetSkeleton() : nullptr;
    return state ? SkeletonInstance_GetFrameCount(state, &sprite, 0) : 0.0f;
}

}  // namespace

float SpriteSkeleton_DrawFrame(const CSprite& sprite, float frame)
{
    CInstance* owner = g_CurrentSkeletonOwner;
    if (owner && owner->GetSkeleton())
        return Math_FModPositive(frame, InstanceFrameCount(sprite, owner));
    const double gameFps = GameSpeed_GetFPS();
    const double fps = sprite.speed_type == kSpeedPerGameFrame ? gameFps : double(sprite.speed);
    const SkeletonData* data = sprite.skeleton ? sprite.skeleton->data : nullptr;
    const double duration = data && data->animationCount > 0 ? data->animations[0]->duration : 0.0;
    const float frames = float(fps * duration);
    const float wrapped = frames > 0.0f ? Math_FModPositive(frame, frames) : frame;
    // Divided, not only multiplied: v frames at fps last v / fps seconds, and poses count frames at the game's speed.
    return fps > 0.0 ? float(wrapped * gameFps / fps) : wrapped;
}

float SpriteSkeleton_InstanceFrame(const CSprite& sprite, CInstance* instance)
{
    return Math_FModPositive(instance->GetImageIndex(), InstanceFrameCount(sprite, instance));
}

bool CSprite::FindSkeletonSlot(CInstance* instance, float x, float y, int32_t list) const
{
    if (type != SPRITE_TYPE_SKELETON || !instance || list < 0 || !skeleton)
        return false;
    const SkeletonPose pose = {SpriteSkeleton_InstanceFrame(*this, instance),
                               instance->x,
                               instance->y,
                               instance->imageXScale,
                               instance->imageYScale,
                               instance->imageAngle};
    SkeletonSprite_FindSlotsAtPoint(skeleton, instance, nullptr, nullptr, pose, x, y, list);
    return true;
}
