// Skeletal time in the engine's frames: the runtime plays in seconds, the
// instance code counts frames as it does for ordinary sprites.
#include <cmath>

#include "Files/Animation/AnimationState.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"

namespace {

// Converts between track time in seconds and frames at the rate that Skeleton_FramesPerSecond
// picks from the room, the sprite or the game speed. Frame counts use that rate as it is, while
// reading and setting a frame use it truncated, so these two agree with each other.
constexpr int32_t kSpeedPerGameFrame = 1;
constexpr double kFramesWithoutRoom = 30.0;

// The truncated rate of the frame reads and writes.
double WholeFramesPerSecond()
{
    return std::trunc(Skeleton_FramesPerSecond(nullptr));
}

}  // namespace

double Skeleton_FramesPerSecond(const CSprite* sprite)
{
    if (!g_GameVersion2)
        return Room_Current ? double(Room_Current->speed) : kFramesWithoutRoom;
    if (sprite && sprite->speed_type != kSpeedPerGameFrame)
        return sprite->speed;
    return GameSpeed_GetFPS();
}

float SkeletonInstance_GetFrameCount(const SkeletonInstance* record, const CSprite* sprite, int32_t track)
{
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    if (!entry)
        return 0.0f;
    return float(Skeleton_FramesPerSecond(sprite) * entry->animation->duration);
}

float SkeletonInstance_GetFrame(const SkeletonInstance* record, int32_t track)
{
    const TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    const double fps = WholeFramesPerSecond();
    if (!entry || fps <= 0.0)
        return 0.0f;
    // Wraps looped time into one pass: at 60 frames a second, 2.5 s of a 2 s animation is 150 mod
    // 120 = frame 30.
    return Math_FModPositive(float(fps * entry->trackTime), float(fps * entry->animation->duration));
}

void SkeletonInstance_SetFrame(SkeletonInstance* record, int32_t track, float frame)
{
    TrackEntry* entry = SkeletonInstance_GetTrack(record, track);
    const double fps = WholeFramesPerSecond();
    // Stops a truncated rate of 0 from reaching the division below.
    if (!entry || fps < 1.0)
        return;
    entry->trackTime = float(Math_FModPositive(frame, float(fps * entry->animation->duration)) / fps);
    // Without this, a pose with unchanged arguments would be skipped and the new time not shown.
    record->dirty = true;
}
