// The skeletal state of one instance that shows a skeleton sprite: its own
// skeleton posed from the sprite's data, its animation state with the mixes,
// bounds, skin and the region attachments made for it from sprites.
#pragma once

#include <cstdint>

#include "Files/Animation/Skeleton_Memory.h"

class CInstance;
class CSkeletonSkin;
class CSprite;
struct Animation;
struct AnimationState;
struct AnimationStateData;
struct Atlas;
struct RegionAttachment;
struct Skeleton;
struct SkeletonBounds;
struct SkeletonData;
struct SkeletonEvent;
struct SkeletonSprite;
struct TrackEntry;

// A region attachment made for the instance, with the one-page atlas it shows.
struct SkeletonCreatedAttachment {
    RegionAttachment* attachment;
    Atlas* atlas;
};

struct SkeletonInstance {
    // Frame of the last pose.
    float frame;
    // Of the last frame step: 1 forward, -1 backward, 0 a jump.
    int32_t direction;
    // Draw the bounds with the skeleton.
    bool drawCollision;
    // The next pose must update the animation state.
    bool dirty;
    // The root bone's scales of the freshly made skeleton.
    float baseScaleX;
    float baseScaleY;
    SkeletonArray<SkeletonCreatedAttachment> created;
    Skeleton* skeleton;
    SkeletonBounds* bounds;
    // The last animation set on track 0.
    Animation* currentAnimation;
    AnimationState* state;
    AnimationStateData* stateData;
    // The sprite's, not owned.
    SkeletonData* data;
    CSkeletonSkin* customSkin;
};

// The instance whose skeleton the running code works on; animation events go
// to it. Set around drawing, collision tests and pose queries.
extern CInstance* g_CurrentSkeletonOwner;

// Makes an instance the current skeleton owner while it lives; the owner
// before comes back at its end, also when a script exception unwinds.
class SkeletonOwnerScope {
public:
    explicit SkeletonOwnerScope(CInstance* owner) : m_saved(g_CurrentSkeletonOwner) { g_CurrentSkeletonOwner = owner; }
    ~SkeletonOwnerScope() { g_CurrentSkeletonOwner = m_saved; }
    SkeletonOwnerScope(const SkeletonOwnerScope&) = delete;
    SkeletonOwnerScope& operator=(const SkeletonOwnerScope&) = delete;

private:
    CInstance* m_saved;
};

// A record in use on the stack by a pose, or by code that reads it after a
// pose. Deleting it meanwhile (script code of an event the pose runs gives
// the instance a new sprite) only marks it; the outermost scope of it frees
// it as it ends.
class SkeletonPoseScope {
public:
    explicit SkeletonPoseScope(SkeletonInstance* record);
    ~SkeletonPoseScope();
    SkeletonPoseScope(const SkeletonPoseScope&) = delete;
    SkeletonPoseScope& operator=(const SkeletonPoseScope&) = delete;

    SkeletonInstance* record;
    bool deleted = false;
    SkeletonPoseScope* outer;
};

// A new record for the sprite (SkeletonInstance_Init), and its end (SkeletonInstance_Delete).
SkeletonInstance* SkeletonInstance_New(const SkeletonSprite* sprite);
// Zero-fills the record and, when the sprite has skeleton data, makes the state.
void SkeletonInstance_Init(SkeletonInstance* record, const SkeletonSprite* sprite);
// The skeleton, animation state and bounds from the data; stops at the first
// part that cannot be made.
void SkeletonInstance_CreateState(SkeletonInstance* record, SkeletonData* data);
// Releases everything the record owns; the skeleton data stays.
void SkeletonInstance_Free(SkeletonInstance* record);
void SkeletonInstance_Delete(SkeletonInstance* record);
// Makes the new record's state a copy of the source's: animation, skin,
// created attachments, slot attachments, mixes and the pose.
void SkeletonInstance_CopyFrom(SkeletonInstance* record, const SkeletonInstance* source);
// A new record holding such a copy.
SkeletonInstance* SkeletonInstance_NewCopy(const SkeletonInstance* source);

// Skins. None names the skeleton data's default skin.
void SkeletonInstance_SetSkin(SkeletonInstance* record, CSkeletonSkin* skin);
void SkeletonInstance_SetSkinByName(SkeletonInstance* record, const char* name);
// The skeleton's skin's name; empty without one.
const char* SkeletonInstance_GetSkinName(const SkeletonInstance* record);

// Attachments. Colours are 24-bit with red in the low byte.
void SkeletonInstance_CreateSpriteAttachment(SkeletonInstance* record, const char* name, const CSprite* sprite,
                                             int32_t frame, float x, float y, float xscale, float yscale,
                                             float rotation, uint32_t colour, float alpha);
void SkeletonInstance_CreateRegionAttachment(SkeletonInstance* record, const char* name, const char* pageName,
                                             intptr_t texture, int32_t width, int32_t height, float u, float v,
                                             float u2, float v2, float x, float y, float xscale, float yscale,
                                             float rotation, const float colour[4]);
// None clears the slot; createdOnly looks only among the created attachments.
void SkeletonInstance_SetAttachment(SkeletonInstance* record, const char* slot, const char* name, bool createdOnly);
// The name when the slot can show an attachment of that name, else null.
const char* SkeletonInstance_FindAttachment(const SkeletonInstance* record, const char* slot, const char* name);
// The slot's current attachment's name; empty for none or no such slot.
const char* SkeletonInstance_GetAttachmentName(const SkeletonInstance* record, const char* slot);

// The animation state's listener: an event key (type 5) reaches the current
// skeleton owner's other event 59 with a map of the event as event_data.
void SkeletonInstance_OnAnimationEvent(AnimationState* state, int32_t type, TrackEntry* entry,
                                       const SkeletonEvent* event);

// Frames per second of skeletal timing: the room speed (30 without a room)
// outside layer mode; in layer mode the game speed, or the playback speed of
// a given sprite that does not count frames per game frame.
double Skeleton_FramesPerSecond(const CSprite* sprite);

// Animations on tracks. A negative track, one past the animation state's
// tracks or an empty one makes these do nothing or answer 0, false or "".
// Starts the named animation (none: the first) on track 0; true when the new
// entry mixes in. Without a mix the frame goes back to 0 and the next pose
// updates the state.
bool SkeletonInstance_SetAnimation(SkeletonInstance* record, const char* name, bool loop, CInstance* instance);
// The same on any track; false for tracks other than 0.
bool SkeletonInstance_SetTrackAnimation(SkeletonInstance* record, const char* name, int32_t track, bool loop,
                                        CInstance* instance);
// The track's entry when it plays an animation, else null.
TrackEntry* SkeletonInstance_GetTrack(const SkeletonInstance* record, int32_t track);
void SkeletonInstance_ClearTrack(SkeletonInstance* record, int32_t track);
void SkeletonInstance_SetMix(SkeletonInstance* record, const char* from, const char* to, float duration);
const char* SkeletonInstance_GetTrackAnimationName(const SkeletonInstance* record, int32_t track);
bool SkeletonInstance_IsTrackLooping(const SkeletonInstance* record, int32_t track);
// Not looping and played to the animation's end.
bool SkeletonInstance_IsTrackFinished(const SkeletonInstance* record, int32_t track);

// Frames: fps x the seconds of the track's animation; the sprite (or none)
// chooses the fps as Skeleton_FramesPerSecond does.
float SkeletonInstance_GetFrameCount(const SkeletonInstance* record, const CSprite* sprite, int32_t track);
// The track time as a frame within the frame count.
float SkeletonInstance_GetFrame(const SkeletonInstance* record, int32_t track);
// Moves the track time to the frame (wrapped into the frame count).
void SkeletonInstance_SetFrame(SkeletonInstance* record, int32_t track, float frame);

// Poses the skeleton for a frame, position, scales and angle: the animation
// state advances by the time from the last posed frame to this one, through
// the end of the animation when the frames keep their direction. With an
// instance, its other event 58 runs before the world transforms and bounds
// are updated. Without a sprite the instance's sprite chooses the fps.
void SkeletonInstance_Pose(SkeletonInstance* record, float frame, float x, float y, float xscale, float yscale,
                           float angle, CInstance* instance, const CSprite* sprite);

// Seconds and frames of a named animation; 0 with a warning when missing.
float SkeletonInstance_GetAnimationDuration(const SkeletonInstance* record, const char* name);
int32_t SkeletonInstance_GetAnimationFrames(const SkeletonInstance* record, const char* name);
// The frames of the animation's event keys of that name, in key order: a new
// array of *count entries the caller frees, or null with a warning.
float* SkeletonInstance_GetEventFrames(const SkeletonInstance* record, const char* animation, const char* event,
                                       int32_t* count);
