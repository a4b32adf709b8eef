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

// The start of an animation on track 0 and the pose for a frame, position,
// scales and angle, as making and copying the state call them: no animation
// is started here (false) and the pose is left as it is.
bool SkeletonInstance_SetAnimation(SkeletonInstance* record, const char* name, bool loop, CInstance* instance);
void SkeletonInstance_Pose(SkeletonInstance* record, float frame, float x, float y, float xscale, float yscale,
                           float angle, CInstance* instance, const CSprite* sprite);
