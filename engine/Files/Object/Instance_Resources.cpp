// Sprites answer from the sprite table, paths from the path table.
#include "Files/Object/Instance_Resources.h"

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Path/Path.h"
#include "Files/Path/Path_Table.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

// Copies the box, origin and mask flag out of the sprite, so the caller holds a snapshot; for an
// unknown index it returns before writing, leaving out as it was.
bool InstanceMask_Get(int32_t sprite, InstanceMask* out)
{
    const CSprite* found = Sprite_Get(sprite);
    if (!found)
        return false;
    *out = {found->bbox_left, found->bbox_top, found->bbox_right, found->bbox_bottom,
            found->xoffset,   found->yoffset,  found->use_mask};
    return true;
}

bool InstanceMask_NineSliceBox(int32_t sprite, float xscale, float yscale, float* left, float* top, float* right,
                               float* bottom)
{
    const CSprite* found = Sprite_Get(sprite);
    // A sprite with disabled nine-slice settings is refused just like one without them, and the
    // four outputs stay unwritten, so they mean something only after true.
    if (!found || !found->nineslice || !found->nineslice->enabled)
        return false;
    SpriteBox box;
    found->GetScaledBBox(&box, xscale, yscale);
    *left = box.left;
    *top = box.top;
    *right = box.right;
    *bottom = box.bottom;
    return true;
}

int32_t InstanceSprite_FrameCount(int32_t sprite)
{
    const CSprite* found = Sprite_Get(sprite);
    // The -1 keeps an unknown sprite apart from one with 0 frames: CInstance::SetSpriteIndex
    // remakes the skeletal state only for a count of 0 or more.
    return found ? found->num_subimages : -1;
}

bool InstanceSprite_FirstFrameKey(int32_t sprite, float* position)
{
    const CSprite* found = Sprite_Get(sprite);
    return found && Sequence_FirstFrameKey(found->sequence, position);
}

bool InstanceSprite_GetSkeleton(int32_t sprite, const SkeletonSprite** skeleton)
{
    const CSprite* found = Sprite_Get(sprite);
    // The type decides the answer, not the pointer: true can come with a null skeleton. What is
    // handed out is the sprite's own pointer, not a copy.
    if (!found || found->type != SPRITE_TYPE_SKELETON)
        return false;
    *skeleton = found->skeleton;
    return true;
}

float InstanceSprite_SkeletonFrameCount(int32_t sprite, const SkeletonInstance* state)
{
    // Without a state the answer is 0 and the sprite is not looked up.
    return state ? SkeletonInstance_GetFrameCount(state, Sprite_Get(sprite), 0) : 0.0f;
}

bool InstanceSprite_GetPlayback(int32_t sprite, InstanceSpritePlayback* out)
{
    const CSprite* found = Sprite_Get(sprite);
    if (!found)
        return false;
    *out = {found->speed_type, found->speed};
    return true;
}

bool InstancePath_Get(int32_t path, float* length, InstancePathPoint* start, InstancePathPoint* end)
{
    const CPath* found = Path_Get(path);
    if (!found)
        return false;
    *length = found->GetLength();
    // Only x and y are kept from the two ends; the speed factor comes from
    // InstancePath_GetPosition.
    const PathPoint first = found->GetPosition(0.0f);
    const PathPoint last = found->GetPosition(1.0f);
    *start = {first.x, first.y};
    *end = {last.x, last.y};
    return true;
}

// Has the signature of InstancePathView::position, so it can serve as that callback. It looks the
// path up again on every call, and t is passed on unclamped.
bool InstancePath_GetPosition(int32_t path, float t, InstancePathPoint* point, float* speedFactor)
{
    const CPath* found = Path_Get(path);
    if (!found)
        return false;
    const PathPoint at = found->GetPosition(t);
    *point = {at.x, at.y};
    *speedFactor = at.speed;
    return true;
}
