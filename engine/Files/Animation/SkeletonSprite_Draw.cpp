// The sprite draws of a skeleton sprite: the current owner's own state, or a
// state made for the call with the animation and skin asked for, posed in the
// screen's y-down coordinates and drawn.
#include <cmath>
#include <cstring>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Animation/Slot.h"
#include "Files/Object/Instance.h"

namespace {

// A state of the sprite for one call.
class TemporaryState {
public:
    // The state starts from the sprite's data here; the other constructor starts from a copy of an
    // existing state. Either way the destructor frees the record, so copying is disabled to keep
    // two objects from freeing the same one.
    explicit TemporaryState(const SkeletonSprite* sprite) { SkeletonInstance_Init(&record, sprite); }
    explicit TemporaryState(const SkeletonInstance* source) { SkeletonInstance_CopyFrom(&record, source); }
    ~TemporaryState() { SkeletonInstance_Free(&record); }
    TemporaryState(const TemporaryState&) = delete;
    TemporaryState& operator=(const TemporaryState&) = delete;

    SkeletonInstance record;
};

bool IsPlaying(const SkeletonInstance* record, const char* animation)
{
    // A null animation never counts as playing, so DrawPose passes it on to
    // SkeletonInstance_SetAnimation.
    return animation && strcmp(animation, SkeletonInstance_GetTrackAnimationName(record, 0)) == 0;
}

// The owner's state when it shows this sprite's skeleton.
SkeletonInstance* OwnState(CInstance* owner, const SkeletonSprite* sprite)
{
    // Comparing the data pointers rejects an owner whose state was made from another skeleton.
    SkeletonInstance* state = owner ? owner->GetSkeleton() : nullptr;
    return state && state->data == sprite->data ? state : nullptr;
}

void Draw(SkeletonSprite* sprite, const SkeletonInstance* record, uint32_t colour, float alpha)
{
    if (record->skeleton)
        SkeletonInstance_DrawSkeleton(sprite, record->skeleton, colour, alpha);
}

}  // namespace

void SkeletonSprite_Draw(SkeletonSprite* sprite, float frame, float x, float y, float xscale, float yscale, float angle,
                         uint32_t colour, float alpha)
{
    // Without a state of the owner's that fits, the null instance makes DrawPose work on a
    // temporary state, with no animation or skin named.
    CInstance* owner = g_CurrentSkeletonOwner;
    SkeletonInstance* state = OwnState(owner, sprite);
    if (!state) {
        SkeletonSprite_DrawPose(sprite, nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    Bone_SetYDown(true);
    // The scope must exist before posing, since the pose is given the owner and can run its event.
    // After that, hold.deleted has to be tested before the state is touched again.
    const SkeletonPoseScope hold(state);
    SkeletonInstance_Pose(state, frame, x, y, xscale, yscale, angle, owner, nullptr);
    // The owner's event may have given it another sprite.
    if (hold.deleted)
        return;
    Draw(sprite, state, colour, alpha);
    // Drawn after the skeleton, so the collision shapes come on top of it.
    if (state->drawCollision)
        SkeletonBounds_Draw(state->bounds);
}

void SkeletonSprite_DrawPose(SkeletonSprite* sprite, const char* animation, const char* skin, float frame, float x,
                             float y, float xscale, float yscale, float angle, uint32_t colour, float alpha,
                             CInstance* instance)
{
    Bone_SetYDown(true);
    SkeletonInstance* own = OwnState(instance, sprite);
    // Made even when the instance's own state is used; it then starts without a sprite and is only
    // freed at the end.
    TemporaryState temporary(own ? nullptr : sprite);
    SkeletonInstance* record = own ? own : &temporary.record;
    // Kept to find out below whether the animation really changed, by pointer and not by name.
    const Animation* before = record->currentAnimation;
    if (!IsPlaying(record, animation))
        SkeletonInstance_SetAnimation(record, animation, true, nullptr);
    // A null skin goes straight to the setter, because strcmp cannot take null; a named one is set
    // only when it differs from the current skin.
    if (!skin || strcmp(skin, SkeletonInstance_GetSkinName(record)) != 0)
        SkeletonInstance_SetSkinByName(record, skin);
    if (record->currentAnimation != before)
        record->dirty = true;
    const SkeletonPoseScope hold(record);
    SkeletonInstance_Pose(record, frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    if (!hold.deleted)
        Draw(sprite, record, colour, alpha);
}

void SkeletonSprite_DrawTime(SkeletonSprite* sprite, const char* animation, const char* skin, float time, float x,
                             float y, float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    Bone_SetYDown(true);
    TemporaryState temporary(sprite);
    SkeletonInstance* record = &temporary.record;
    SkeletonInstance_SetAnimation(record, animation, true, nullptr);
    SkeletonInstance_SetSkinByName(record, skin);
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, 0);
    const float duration = entry ? entry->animation->duration : 0.0f;
    // Turns a time into the nearest frame. With a duration of 2, 60 frames and a time of 0.5, the
    // result is floor(0.25 * 60 + 0.5) = 15. Time is not wrapped here: a time of 3 gives frame 90.
    // Without a track or with a duration of zero the frame is 0, which also avoids dividing by
    // zero.
    const float frames = SkeletonInstance_GetFrameCount(record, nullptr, 0);
    const float frame = duration > 0.0f ? std::floor(time / duration * frames + 0.5f) : 0.0f;
    SkeletonInstance_Pose(record, frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    Draw(sprite, record, colour, alpha);
}

void SkeletonSprite_DrawCollision(SkeletonSprite* sprite, const char* animation, float frame, float x, float y,
                                  float xscale, float yscale, float angle, const CSprite* timing)
{
    Bone_SetYDown(true);
    TemporaryState temporary(sprite);
    SkeletonInstance* record = &temporary.record;
    SkeletonInstance_SetAnimation(record, animation, true, nullptr);
    // No skin is chosen, as only the bounds are drawn. The timing sprite is handed to the pose,
    // where the other draws pass null.
    SkeletonInstance_Pose(record, frame, x, y, xscale, yscale, angle, nullptr, timing);
    SkeletonBounds_Draw(record->bounds);
}

void SkeletonSprite_DrawInstance(SkeletonSprite* sprite, const SkeletonInstance* source, const char* animation,
                                 const char* skin, float frame, float x, float y, float xscale, float yscale,
                                 float angle, uint32_t colour, float alpha)
{
    Bone_SetYDown(true);
    // Works on a copy, so the animation, skin and pose set here leave the source's state as it
    // was.
    TemporaryState temporary(source);
    SkeletonInstance* record = &temporary.record;
    SkeletonInstance_SetAnimation(record, animation, true, nullptr);
    SkeletonInstance_SetSkinByName(record, skin);
    SkeletonInstance_Pose(record, frame, x, y, xscale, yscale, angle, nullptr, nullptr);
    const Skeleton* shown = source->skeleton;
    // Runs after the pose, so the attachments the source shows replace those the pose put in the
    // slots. Slots are matched by name, and a slot that shows nothing passes a null attachment
    // name. The loop does nothing when either skeleton is missing.
    for (int32_t i = 0; shown && record->skeleton && i < shown->slotCount; ++i) {
        const Slot& slot = shown->slots[i];
        const char* name = slot.attachment ? slot.attachment->name : nullptr;
        SkeletonInstance_SetAttachment(record, slot.data->name, name, true);
    }
    Draw(sprite, record, colour, alpha);
}
