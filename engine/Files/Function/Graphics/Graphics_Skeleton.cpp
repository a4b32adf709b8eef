// Skeletal animation builtins: the calling instance's skeletal state, the
// skeleton data of sprites through ds structures, and skeletons drawn in
// chosen poses. An instance builtin called from an instance without
// skeletal state returns its default and changes nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Animation/SkeletonCollision.h"
#include "Files/Animation/SkeletonDraw.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonQueries.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/Result.h"
#include "Files/Code/Value/Array.h"
#include "Files/Code/Value/Array_FromReals.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Function/Graphics/Graphics_ArgReaders.h"
#include "Files/Function/Graphics/Graphics_Rows.h"
#include "Files/Object/Instance.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Platform/Console.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

namespace {

// Connects scripts to the skeletal animation code by way of the calling instance's state, a
// sprite's skeleton or a ds_list. Arguments are read before the state or sprite is looked up,
// because converting an argument can run script code, and a pointer fetched earlier might no
// longer hold. Instance setters share SkeletonSetOnSelf, bone builtins share two templates, sprite
// lists go through SkeletonListInto and the draw forms through SkeletonReadDrawArgs. No state is
// kept here between calls. The constant below is the colour of attachments made from a sprite
// shown in a slot.
constexpr uint32_t kSkeletonWhite = 0xFFFFFF;

// Gives null both for a caller that is no instance and for an instance without skeletal state, so
// one test covers both cases. The pointer is looked up afresh in each builtin and not stored.
SkeletonInstance* SkeletonStateOf(VXObjectBase* self)
{
    CInstance* instance = Instance_FromObject(self);
    return instance ? instance->GetSkeleton() : nullptr;
}

// The sprite whose playback speed times the calling instance's frames.
const CSprite* SkeletonTimingSprite(VXObjectBase* self)
{
    const CInstance* instance = Instance_FromObject(self);
    // The sprite is the one the instance shows now, so changing spriteIndex can change the frame
    // counts that depend on it. The result may be null and is passed on as such.
    return instance ? Sprite_Get(instance->spriteIndex) : nullptr;
}

// A skeleton sprite's skeleton; null for a missing sprite or another kind.
SkeletonSprite* SkeletonOfSprite(int32_t index)
{
    const CSprite* sprite = Sprite_Get(index);
    // The type is tested before the skeleton field is read, so a sprite of another kind gives null
    // whatever that field holds.
    return sprite && sprite->type == SPRITE_TYPE_SKELETON ? sprite->skeleton : nullptr;
}

// False after the report when the index names no ds_list.
bool SkeletonListExists(int32_t list)
{
    if (DS_List(list))
        return true;
    DS_ReportMissing();
    return false;
}

// A pose read from the argument at first on: x, y, scales, rotation.
struct SkeletonPose {
    // The order is that of the script arguments, which SkeletonReadPose relies on.
    float x, y, xscale, yscale, angle;
};

// Takes five arguments in a row. The draw forms start at 4, so the pose fills 4 to 8 and the
// colour follows at 9; forms without a skin argument start at 3 and end at 7.
SkeletonPose SkeletonReadPose(const RValue* args, int first)
{
    SkeletonPose pose;
    pose.x = F(args, first);
    pose.y = F(args, first + 1);
    pose.xscale = F(args, first + 2);
    pose.yscale = F(args, first + 3);
    pose.angle = F(args, first + 4);
    return pose;
}

// The instance setters: -1 without state, else 1 once the work is done.
template <typename Work>
void SkeletonSetOnSelf(RValue& result, VXObjectBase* self, Work work)
{
    Result_SetReal(result, -1.0);
    if (SkeletonInstance* state = SkeletonStateOf(self)) {
        // The work runs before this function returns, so callers' lambdas may capture their locals
        // by reference. Callers read their arguments first, which keeps conversions ahead of the
        // state lookup above.
        work(state);
        Result_SetReal(result, 1.0);
    }
}

// Track 0 starts again from its first frame, as the instance's image index does.
void SkeletonRestartFrames(VXObjectBase* self, SkeletonInstance* state)
{
    // There is no null test: callers must already hold a state found through the same self, which
    // proves that self is an instance.
    Instance_FromObject(self)->imageIndex = 0.0f;
    SkeletonInstance_SetFrame(state, 0, 0.0f);
}

// Sets the animation without naming a track. It answers 0 without state and 1 otherwise, unlike
// the setters built on SkeletonSetOnSelf, which answer -1 without state.
void F_SkeletonAnimationSet(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    Result_SetReal(result, 0.0);
    const char* animation = Arg_GetString(args, 0);
    // The loop flag is optional and defaults to true. The row declares one argument, so args[1]
    // may be read only when argc says it is there.
    const bool loop = argc > 1 ? B(args, 1) : true;
    SkeletonInstance* state = SkeletonStateOf(self);
    if (!state)
        return;
    // False means the new animation does not mix with the running one, as the name in
    // F_SkeletonAnimationSetExt shows, so the frames start again. When it mixes, the frame is left
    // alone.
    if (!SkeletonInstance_SetAnimation(state, animation, loop, Instance_FromObject(self)))
        SkeletonRestartFrames(self, state);
    Result_SetReal(result, 1.0);
}

void F_SkeletonAnimationSetExt(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    const char* animation = Arg_GetString(args, 0);
    const int32_t track = I(args, 1);
    const bool loop = argc > 2 ? B(args, 2) : true;
    SkeletonSetOnSelf(result, self, [&](SkeletonInstance* state) {
        const bool mixes = SkeletonInstance_SetTrackAnimation(state, animation, track, loop, Instance_FromObject(self));
        // The image index goes with track 0, so a new animation on track 1, say, must not reset it
        // or the frame of track 0.
        if (track == 0 && !mixes)
            SkeletonRestartFrames(self, state);
    });
}

// skeleton_animation_get and skeleton_animation_get_ext: track 0 without an argument.
void F_SkeletonAnimationGet(RValue& result, VXObjectBase* self, VXObjectBase*, int argc, RValue* args)
{
    // One function serves two script names; only the _ext row declares the track argument.
    const int32_t track = argc > 0 ? I(args, 0) : 0;
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetString(result, state ? SkeletonInstance_GetTrackAnimationName(state, track) : "");
}

void F_SkeletonAnimationClear(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The answer is 0 whether or not there was a track to clear, so scripts cannot tell the cases
    // apart.
    Result_SetReal(result, 0.0);
    const int32_t track = I(args, 0);
    if (SkeletonInstance* state = SkeletonStateOf(self))
        SkeletonInstance_ClearTrack(state, track);
}

void F_SkeletonAnimationMix(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* from = Arg_GetString(args, 0);
    const char* to = Arg_GetString(args, 1);
    // All three arguments are converted before SkeletonSetOnSelf looks the state up; the lambda
    // only uses the finished values.
    const float duration = F(args, 2);
    SkeletonSetOnSelf(result, self,
                      [&](SkeletonInstance* state) { SkeletonInstance_SetMix(state, from, to, duration); });
}

void F_SkeletonAnimationGetDuration(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* animation = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetReal(result, state ? SkeletonInstance_GetAnimationDuration(state, animation) : 0.0);
}

void F_SkeletonAnimationGetFrames(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* animation = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetReal(result, state ? SkeletonInstance_GetAnimationFrames(state, animation) : 0.0);
}

void F_SkeletonAnimationGetFrame(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t track = I(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // The answer without state is -1, because 0 is a valid frame.
    Result_SetReal(result, state ? SkeletonInstance_GetFrame(state, track) : -1.0);
}

void F_SkeletonAnimationSetFrame(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    const int32_t track = I(args, 0);
    const float frame = F(args, 1);
    if (SkeletonInstance* state = SkeletonStateOf(self))
        SkeletonInstance_SetFrame(state, track, frame);
}

void F_SkeletonAnimationGetPosition(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // This -1 remains when there is no state or the track has no frames, and cannot be confused
    // with a position, which lies from 0 to 1.
    Result_SetReal(result, -1.0);
    const int32_t track = I(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    if (!state)
        return;
    // The count depends on the timing sprite as well as on the track, so it is asked for on each
    // call and not remembered.
    const float count = SkeletonInstance_GetFrameCount(state, SkeletonTimingSprite(self), track);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // counts, before the division below.
    if (!(count > 0.0f))
        return;
    // The fraction of the frame is dropped, so the position moves in whole frames: frame 7.9 of 20
    // gives 7 / 20 = 0.35.
    const double frame = std::trunc(SkeletonInstance_GetFrame(state, track));
    // The last whole frame of 20 gives 19 / 20 = 0.95, so 1 is not reached there. The clamp holds
    // frames outside the count within 0 to 1.
    Result_SetReal(result, std::clamp(frame / double(count), 0.0, 1.0));
}

void F_SkeletonAnimationSetPosition(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, 0.0);
    double position = Arg_GetReal(args, 1);
    // Only the fraction counts, so positions wrap: 1.25 becomes 0.25, and 1.0 becomes 0, the
    // start. A negative one wraps from the end, -0.25 becoming 0.75 through the addition below.
    position -= std::trunc(position);
    if (position < 0.0)
        position += 1.0;
    const int32_t track = I(args, 0);
    SkeletonInstance* state = SkeletonStateOf(self);
    if (!state)
        return;
    // The count is cut to whole frames before it is used. Zero or less is turned away below, which
    // also keeps the upper limit of the clamp from falling under its lower one.
    const auto frames = int32_t(SkeletonInstance_GetFrameCount(state, SkeletonTimingSprite(self), track));
    if (frames <= 0)
        return;
    // With 20 frames, 0.75 gives frame 15. The upper limit is needed because a tiny negative
    // position plus 1.0 can round to exactly 1.0, which would give 20, one past the last frame.
    const int32_t frame = std::clamp(int32_t(frames * position), 0, frames - 1);
    SkeletonInstance_SetFrame(state, track, float(frame));
}

void F_SkeletonAnimationIsLooping(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t track = I(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // Without state the short circuit gives false and the track is not asked about.
    Result_SetBool(result, state && SkeletonInstance_IsTrackLooping(state, track));
}

void F_SkeletonAnimationIsFinished(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const int32_t track = I(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // An instance without state answers false, so a script waiting for the end of an animation
    // would not see it there.
    Result_SetBool(result, state && SkeletonInstance_IsTrackFinished(state, track));
}

void F_SkeletonAnimationGetEventFrames(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* animation = Arg_GetString(args, 0);
    const char* event = Arg_GetString(args, 1);
    const SkeletonInstance* state = SkeletonStateOf(self);
    int32_t count = 0;
    // Without state, frames stays null and count 0, which leads to the fallback below.
    float* frames = state ? SkeletonInstance_GetEventFrames(state, animation, event, &count) : nullptr;
    // A script gets an array in either case: the frames of the event, or a single -1 when there
    // are none.
    if (frames && count > 0)
        Array_CreateFromReals(result, frames, count);
    else
        Array_CreateFromReals(result, {-1.0});
    // The buffer belongs to this function once it is returned. The free stands after both branches
    // because the buffer may be non-null with a count of 0.
    MemoryManager_Free(frames);
}

void F_SkeletonSkinSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const RValue& skin = args[0];
    // The argument may be a skin object or a name. All three tests must pass before the
    // static_cast below is valid, since an object of another kind would be taken for a skin.
    const bool isSkin = RValue_Kind(&skin) == VALUE_OBJECT && skin.obj &&
        skin.obj->objectKind == OBJECT_KIND_SKELETONSKIN;
    // A name is converted here, ahead of the state lookup; for a skin object no conversion is made
    // and name stays null.
    const char* name = isSkin ? nullptr : Arg_GetString(args, 0);
    SkeletonInstance* state = SkeletonStateOf(self);
    if (!state)
        return;
    if (isSkin) {
        SkeletonInstance_SetSkin(state, static_cast<CSkeletonSkin*>(skin.obj));
        return;
    }
    SkeletonInstance_SetSkinByName(state, name);
    Result_SetReal(result, 1.0);
}

void F_SkeletonSkinGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetString(result, state ? SkeletonInstance_GetSkinName(state) : "");
}

void F_SkeletonSkinCreate(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* skinName = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // The result is not written on this path or on the later failures; only a skin that was made
    // is stored in it.
    if (!state)
        return;
    const RValue& names = args[1];
    // The kind is tested first, and then the pointer, because an array value may still hold no
    // array.
    if (RValue_Kind(&names) != VALUE_ARRAY || !names.arr) {
        Error_Print("skeleton_skin_create argument 2 incorrect type (%s) expecting an Array", RValue_KindName(&names));
        return;
    }
    std::vector<const char*> skins;
    for (int32_t i = 0; i < Array_GetLength(names.arr); ++i) {
        const RValue* name = Array_GetItemPtr(names.arr, i);
        if (RValue_Kind(name) != VALUE_STRING) {
            Error_Print("skeleton_skin_create argument 2 [array element %d] incorrect type (%s) expecting a String", i,
                        RValue_KindName(name));
            // A wrong element is reported and left out, and the rest are still used: two names
            // with a number between them give a skin made from two names.
            continue;
        }
        // Only the pointers are gathered, so the strings in the script's array must stay alive
        // until SkeletonSkin_Create below returns.
        skins.push_back(RValue_Text(name));
    }
    CSkeletonSkin* skin = SkeletonSkin_Create(state, skinName, skins.data(), int32_t(skins.size()));
    if (skin)
        Result_SetObject(result, skin);
}

void F_SkeletonAttachmentGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* slot = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetString(result, state ? SkeletonInstance_GetAttachmentName(state, slot) : "");
}

// A sprite shown in a slot: frame 0 at the sprite's origin becomes an
// attachment named after the sprite, unless one of that name exists.
void SkeletonShowSprite(SkeletonInstance* state, const char* slot, const CSprite* sprite)
{
    if (!sprite) {
        // An index that names no sprite, such as -1, still acts on the slot: it sets a null
        // attachment name instead of returning early.
        SkeletonInstance_SetAttachment(state, slot, nullptr, false);
        return;
    }
    // The attachment is made once and found by name later, so showing the same sprite again adds
    // nothing. One made earlier under the sprite's name, perhaps by skeleton_attachment_create, is
    // used as it is. A new one has scales of 1, no rotation and full alpha.
    if (!SkeletonInstance_FindAttachment(state, slot, sprite->name))
        SkeletonInstance_CreateSpriteAttachment(state, sprite->name, sprite, 0, float(sprite->xoffset),
                                                float(sprite->yoffset), 1.0f, 1.0f, 0.0f, kSkeletonWhite, 1.0f);
    SkeletonInstance_SetAttachment(state, slot, sprite->name, false);
}

void F_SkeletonAttachmentSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* slot = Arg_GetString(args, 0);
    // The kind decides the route before any conversion: a string names an existing attachment,
    // anything else is read as a sprite index. The -1 below only fills the variable, since the
    // string route does not use it.
    const bool byName = RValue_Kind(&args[1]) == VALUE_STRING;
    const int32_t sprite = byName ? -1 : I(args, 1);
    SkeletonSetOnSelf(result, self, [&](SkeletonInstance* state) {
        if (byName)
            SkeletonInstance_SetAttachment(state, slot, RValue_Text(&args[1]), false);
        else
            SkeletonShowSprite(state, slot, Sprite_Get(sprite));
    });
}

// The attachment_create forms: name, sprite, subimg, origin, scales, rotation.
void SkeletonCreateAttachment(RValue& result, VXObjectBase* self, const RValue* args, uint32_t colour, float alpha)
{
    Result_SetReal(result, -1.0);
    const char* name = Arg_GetString(args, 0);
    const int32_t index = I(args, 1);
    const int32_t frame = I(args, 2);
    // The pose fills arguments 3 to 7, which leaves 8 and 9 for the colour and alpha of the longer
    // form.
    const SkeletonPose pose = SkeletonReadPose(args, 3);
    SkeletonInstance* state = SkeletonStateOf(self);
    const CSprite* sprite = Sprite_Get(index);
    // The state, the sprite and a frame of 0 or more are all needed. These refusals are silent and
    // leave -1, while a sprite of the wrong type is reported below.
    if (!state || !sprite || frame < 0)
        return;
    if (sprite->type != SPRITE_TYPE_BITMAP) {
        g_pOutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment (must be a bitmap)\n",
                                 sprite->name);
        return;
    }
    SkeletonInstance_CreateSpriteAttachment(state, name, sprite, frame, pose.x, pose.y, pose.xscale, pose.yscale,
                                            pose.angle, colour, alpha);
    Result_SetReal(result, 1.0);
}

void F_SkeletonAttachmentCreate(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The short form has no colour arguments, so it passes a colour with all 32 bits set and an
    // alpha of 1.
    SkeletonCreateAttachment(result, self, args, uint32_t(-1), 1.0f);
}

void F_SkeletonAttachmentCreateColour(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SkeletonCreateAttachment(result, self, args, C(args, 8), F(args, 9));
}

void F_SkeletonCollisionDrawSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const bool draw = B(args, 0);
    // Only the flag on the state is changed here; nothing is drawn by this call.
    SkeletonSetOnSelf(result, self, [&](SkeletonInstance* state) { state->drawCollision = draw; });
}

// The bone getters: 1 when the bone and the map exist, else 0.
template <typename BoneMapCall>
void SkeletonBoneMap(RValue& result, VXObjectBase* self, const RValue* args, BoneMapCall call)
{
    // This -1 lasts only when there is no state; once the call is made, its answer replaces it
    // with 1 or 0.
    Result_SetReal(result, -1.0);
    const char* bone = Arg_GetString(args, 0);
    const int32_t map = I(args, 1);
    if (SkeletonInstance* state = SkeletonStateOf(self))
        Result_SetReal(result, call(state, bone, map) ? 1.0 : 0.0);
}

void F_SkeletonBoneDataGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The library function itself is the callable, so it must take the state, the bone name and
    // the map index in that order and return something that tests as a bool.
    SkeletonBoneMap(result, self, args, SkeletonInstance_GetBoneData);
}

// The bone setters: -1 without a skeleton, also one the map's values took
// away as they were converted, 0 without the map or the bone, else 1.
template <typename BoneSet>
void SkeletonBoneSet(RValue& result, VXObjectBase* self, const RValue* args, BoneSet set)
{
    Result_SetReal(result, -1.0);
    const char* bone = Arg_GetString(args, 0);
    const int32_t map = I(args, 1);
    // A first test, so that without a skeleton the map is not read and none of its values are
    // converted.
    if (!SkeletonStateOf(self))
        return;
    SkeletonBoneValues values;
    // The values are copied out of the map before any bone is touched. Since this can run script
    // code, the state tested above is not kept but looked up again below.
    const bool found = SkeletonBoneValues_Read(map, &values);
    // When the map was not found, the short circuit skips the setter, so values that were not read
    // do not reach the bone.
    if (SkeletonInstance* state = SkeletonStateOf(self))
        Result_SetReal(result, found && set(state, bone, values) ? 1.0 : 0.0);
}

void F_SkeletonBoneDataSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SkeletonBoneSet(result, self, args, SkeletonInstance_SetBoneData);
}

void F_SkeletonBoneStateGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SkeletonBoneMap(result, self, args, SkeletonInstance_GetBoneState);
}

void F_SkeletonBoneStateSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    SkeletonBoneSet(result, self, args, SkeletonInstance_SetBoneState);
}

// The draw forms' arguments: sprite, animation, skin, frame, pose, colour, alpha.
struct SkeletonDrawArgs {
    // A sprite index for draw_skeleton and draw_skeleton_time, but an instance id for
    // draw_skeleton_instance.
    int32_t index;
    const char* animation;
    const char* skin;
    // Argument 3 as given: SkeletonSprite_DrawTime receives this same field where the other forms
    // pass it as the frame.
    float frame;
    SkeletonPose pose;
    uint32_t colour;
    float alpha;
};

// Reads all eleven arguments in one go, so the three draw forms look up their sprite or instance
// only after the last conversion. The pose takes 4 to 8, the colour 9 and the alpha 10.
SkeletonDrawArgs SkeletonReadDrawArgs(const RValue* args)
{
    SkeletonDrawArgs d;
    d.index = I(args, 0);
    d.animation = Arg_GetString(args, 1);
    d.skin = Arg_GetString(args, 2);
    d.frame = F(args, 3);
    d.pose = SkeletonReadPose(args, 4);
    d.colour = C(args, 9);
    d.alpha = F(args, 10);
    return d;
}

void F_DrawSkeleton(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    // The answer is -1 whether or not a skeleton is drawn.
    Result_SetReal(result, -1.0);
    const SkeletonDrawArgs d = SkeletonReadDrawArgs(args);
    SkeletonSprite* skeleton = SkeletonOfSprite(d.index);
    if (!skeleton)
        return;
    // The calling instance is passed along as well, and is null when the caller is not an
    // instance. F_DrawSkeletonTime passes no instance.
    SkeletonSprite_DrawPose(skeleton, d.animation, d.skin, d.frame, d.pose.x, d.pose.y, d.pose.xscale, d.pose.yscale,
                            d.pose.angle, d.colour, d.alpha, Instance_FromObject(self));
}

void F_DrawSkeletonTime(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const SkeletonDrawArgs d = SkeletonReadDrawArgs(args);
    // Only the sprite is needed here, so this form draws the same for any caller.
    SkeletonSprite* skeleton = SkeletonOfSprite(d.index);
    if (!skeleton)
        return;
    SkeletonSprite_DrawTime(skeleton, d.animation, d.skin, d.frame, d.pose.x, d.pose.y, d.pose.xscale, d.pose.yscale,
                            d.pose.angle, d.colour, d.alpha);
}

void F_DrawSkeletonInstance(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const SkeletonDrawArgs d = SkeletonReadDrawArgs(args);
    const int32_t id = d.index;
    // The state comes from the instance named by argument 0, not from the caller. The two reports
    // below tell a missing instance from one without skeletal state.
    CInstance* instance = Instance_FindById(id);
    if (!instance) {
        g_pDebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const SkeletonInstance* state = instance->GetSkeleton();
    if (!state) {
        g_pDebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The state alone is not enough: the skeleton is taken from the instance's current sprite,
    // which must itself be a skeleton sprite. If it is not, nothing is drawn or reported.
    SkeletonSprite* skeleton = SkeletonOfSprite(instance->spriteIndex);
    if (!skeleton)
        return;
    SkeletonSprite_DrawInstance(skeleton, state, d.animation, d.skin, d.frame, d.pose.x, d.pose.y, d.pose.xscale,
                                d.pose.yscale, d.pose.angle, d.colour, d.alpha);
}

// Sprite, animation, frame, x, y, scales, rotation; the colour argument is
// not read: the bounds draw in the draw colour.
void F_DrawSkeletonCollision(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const int32_t index = I(args, 0);
    const char* animation = Arg_GetString(args, 1);
    const float frame = F(args, 2);
    // This form has no skin argument, so the pose starts at 3, one earlier than in the other draw
    // forms.
    const SkeletonPose pose = SkeletonReadPose(args, 3);
    SkeletonSprite* skeleton = SkeletonOfSprite(index);
    if (!skeleton)
        return;
    // The sprite is handed over along with its skeleton. This second lookup finds the sprite that
    // SkeletonOfSprite has just accepted.
    SkeletonSprite_DrawCollision(skeleton, animation, frame, pose.x, pose.y, pose.xscale, pose.yscale, pose.angle,
                                 Sprite_Get(index));
}

// The sprite-data builtins: the skeleton of argument 0 into the list of
// argument 1; false after a refusal.
bool SkeletonListInto(RValue& result, const RValue* args, const char* refusal,
                      void (*list)(const SkeletonSprite*, int32_t))
{
    // The result stays -1 even when the list was filled; only F_SkeletonSlotData uses the returned
    // bool to turn it into 1.
    Result_SetReal(result, -1.0);
    const int32_t spriteIndex = I(args, 0);
    const int32_t index = I(args, 1);
    const CSprite* sprite = Sprite_Get(spriteIndex);
    // The sprite is judged before the list, so when both are wrong only the refusal text is
    // reported.
    if (!sprite || sprite->type != SPRITE_TYPE_SKELETON) {
        Error_Print("%s", refusal);
        return false;
    }
    if (!SkeletonListExists(index))
        return false;
    // The callee gets the index of the list and not a pointer, after the test above has shown that
    // the list exists.
    list(sprite->skeleton, index);
    return true;
}

void F_SkeletonAnimationList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SkeletonListInto(result, args, "skeleton_animation_list: Sprite is not a Skeleton", SkeletonSprite_ListAnimations);
}

void F_SkeletonSkinList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SkeletonListInto(result, args, "skeleton_skin_list: Sprite is not a Skeleton", SkeletonSprite_ListSkins);
}

void F_SkeletonBoneList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SkeletonListInto(result, args, "skeleton_skin_list: Sprite is not a Skeleton", SkeletonSprite_ListBones);
}

void F_SkeletonSlotList(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    SkeletonListInto(result, args, "skeleton_skin_list: Sprite is not a Skeleton", SkeletonSprite_ListSlots);
}

void F_SkeletonSlotData(RValue& result, VXObjectBase*, VXObjectBase*, int, RValue* args)
{
    // The plain list builtins ignore the returned bool, while this one answers 1 on success.
    if (SkeletonListInto(result, args, "skeleton_slot_map: Sprite is not a Skeleton", SkeletonSprite_ListSlotData))
        Result_SetReal(result, 1.0);
}

void F_SkeletonSlotDataInstance(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    Result_SetReal(result, -1.0);
    const int32_t list = I(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // The state is tested first, so an instance without one gets -1 with no report about the list.
    if (!state || !SkeletonListExists(list))
        return;
    // Unlike F_SkeletonSlotData, the source is the calling instance's state and not a sprite, so
    // the list is argument 0.
    SkeletonInstance_ListSlotData(state, list);
    Result_SetReal(result, 1.0);
}

void F_SkeletonSlotColourSet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* slot = Arg_GetString(args, 0);
    const uint32_t colour = C(args, 1);
    const float alpha = F(args, 2);
    SkeletonSetOnSelf(result, self, [&](SkeletonInstance* state) {
        // Colour and alpha are set by separate calls on the same slot, so both belong to one
        // successful call that answers 1.
        SkeletonInstance_SetSlotColour(state, slot, colour);
        SkeletonInstance_SetSlotAlpha(state, slot, alpha);
    });
}

// As an unsigned 32-bit value: a white slot and a missing one give 4294967295.
void F_SkeletonSlotColourGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* slot = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    // The cast to unsigned comes before the one to double, otherwise a colour with its top bit set
    // would come out negative. That leaves -1 free to mean no skeletal state.
    Result_SetReal(result, state ? double(uint32_t(SkeletonInstance_GetSlotColour(state, slot))) : -1.0);
}

void F_SkeletonSlotAlphaGet(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* slot = Arg_GetString(args, 0);
    const SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetReal(result, state ? SkeletonInstance_GetSlotAlpha(state, slot) : -1.0);
}

void F_SkeletonGetMinMax(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    // The zeros are the answer for an instance without state, so scripts can count on four
    // elements.
    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (SkeletonInstance* state = SkeletonStateOf(self))
        SkeletonInstance_GetMinMax(state, &box[0], &box[1], &box[2], &box[3]);
    Array_CreateFromReals(result, box, 4);
}

void F_SkeletonGetNumBounds(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue*)
{
    SkeletonInstance* state = SkeletonStateOf(self);
    Result_SetReal(result, state ? SkeletonInstance_GetBoundsCount(state) : 0.0);
}

// [n, attachment name, x1, y1, ..., xn, yn]; [0, ""] without such a polygon.
void F_SkeletonGetBounds(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const char* name = nullptr;
    int32_t points = 0;
    float* coordinates = nullptr;
    const int32_t n = I(args, 0);
    SkeletonInstance* state = SkeletonStateOf(self);
    // On failure the count is set back to 0, whatever the call stored in it, so the loop below
    // does not touch the coordinates.
    if (!state || !SkeletonInstance_GetBounds(state, n, &name, &points, &coordinates))
        points = 0;
    RefDynamicArrayOfRValue* array = Array_Create();
    Array_SetOwnerIfNone(array);
    // Two header elements and two for each point: a triangle gives 2 * 3 + 2 = 8, with its
    // coordinates in elements 2 to 7.
    Array_Resize(array, 2 * points + 2);
    RValue_SetReal(Array_GetItemPtr(array, 0), double(points));
    // The name is used only when there are points, which gives the empty name on failure even if
    // the call had set one.
    RValue_SetString(Array_GetItemPtr(array, 1), name && points > 0 ? name : "");
    for (int32_t i = 0; i < 2 * points; ++i)
        RValue_SetReal(Array_GetItemPtr(array, i + 2), double(coordinates[i]));
    // The coordinates were stored in the array as doubles, so the buffer is no longer needed and
    // is released here.
    MemoryManager_Free(coordinates);
    Result_SetArray(result, array);
}

// The slots fill the list; the result is an empty array, made once the
// arguments are read (converting them runs script code, which may collect).
void F_SkeletonFindSlot(RValue& result, VXObjectBase* self, VXObjectBase*, int, RValue* args)
{
    const float x = F(args, 0);
    const float y = F(args, 1);
    const int32_t list = I(args, 2);
    // A bare nullptr has no element type, so the cast names the form that takes doubles; the count
    // of 0 means that nothing is read through it.
    Array_CreateFromReals(result, static_cast<const double*>(nullptr), 0);
    CInstance* instance = Instance_FromObject(self);
    // The result is already an empty array here, so each early return below still gives the script
    // an array.
    if (!instance || !instance->GetSkeleton())
        return;
    if (!SkeletonListExists(list))
        return;
    if (const CSprite* sprite = Sprite_Get(instance->spriteIndex))
        sprite->FindSkeletonSlot(instance, x, y, list);
}

}  // namespace

// The count may be lower than the number of arguments a function can use: skeleton_animation_set
// declares 1 and takes a loop flag as a second. Such functions must look at argc before reading
// further.
const BuiltinRow kGraphicsSkeletonRows[] = {
    {"skeleton_animation_set", F_SkeletonAnimationSet, 1, 0},
    {"skeleton_animation_get", F_SkeletonAnimationGet, 0, 0},
    {"skeleton_animation_mix", F_SkeletonAnimationMix, 3, 0},
    {"skeleton_animation_set_ext", F_SkeletonAnimationSetExt, 2, 0},
    {"skeleton_animation_get_ext", F_SkeletonAnimationGet, 1, 0},
    {"skeleton_animation_get_duration", F_SkeletonAnimationGetDuration, 1, 0},
    {"skeleton_animation_get_frames", F_SkeletonAnimationGetFrames, 1, 0},
    {"skeleton_animation_clear", F_SkeletonAnimationClear, 1, 0},
    {"skeleton_skin_set", F_SkeletonSkinSet, 2, 0},
    {"skeleton_skin_get", F_SkeletonSkinGet, 2, 0},
    {"skeleton_skin_create", F_SkeletonSkinCreate, 2, 0},
    {"skeleton_attachment_set", F_SkeletonAttachmentSet, 2, 0},
    {"skeleton_attachment_get", F_SkeletonAttachmentGet, 2, 0},
    {"skeleton_attachment_create", F_SkeletonAttachmentCreate, 8, 0},
    {"skeleton_attachment_create_colour", F_SkeletonAttachmentCreateColour, 10, 0},
    {"skeleton_attachment_create_color", F_SkeletonAttachmentCreateColour, 10, 0},
    {"skeleton_collision_draw_set", F_SkeletonCollisionDrawSet, 1, 0},
    {"skeleton_bone_data_get", F_SkeletonBoneDataGet, 2, 0},
    {"skeleton_bone_data_set", F_SkeletonBoneDataSet, 2, 0},
    {"skeleton_bone_state_get", F_SkeletonBoneStateGet, 2, 0},
    {"skeleton_bone_state_set", F_SkeletonBoneStateSet, 2, 0},
    {"draw_skeleton", F_DrawSkeleton, 11, 0},
    {"draw_skeleton_time", F_DrawSkeletonTime, 11, 0},
    {"draw_skeleton_instance", F_DrawSkeletonInstance, 11, 0},
    {"draw_skeleton_collision", F_DrawSkeletonCollision, 9, 0},
};
const std::span<const BuiltinRow> g_GraphicsSkeletonRows = kGraphicsSkeletonRows;

// Separate from the rows above because the blend mode rows are registered between them, and moving
// a row from one table to the other would shift the indices of the rows in between.
const BuiltinRow kGraphicsSkeletonDataRows[] = {
    {"skeleton_animation_list", F_SkeletonAnimationList, 2, 0},
    {"skeleton_skin_list", F_SkeletonSkinList, 2, 0},
    {"skeleton_bone_list", F_SkeletonBoneList, 2, 0},
    {"skeleton_slot_list", F_SkeletonSlotList, 2, 0},
    {"skeleton_slot_data", F_SkeletonSlotData, 2, 0},
    {"skeleton_slot_data_instance", F_SkeletonSlotDataInstance, 1, 0},
    {"skeleton_slot_colour_set", F_SkeletonSlotColourSet, 3, 0},
    {"skeleton_slot_color_set", F_SkeletonSlotColourSet, 3, 0},
    {"skeleton_slot_colour_get", F_SkeletonSlotColourGet, 1, 0},
    {"skeleton_slot_color_get", F_SkeletonSlotColourGet, 1, 0},
    {"skeleton_slot_alpha_get", F_SkeletonSlotAlphaGet, 1, 0},
    {"skeleton_animation_get_frame", F_SkeletonAnimationGetFrame, 1, 0},
    {"skeleton_animation_set_frame", F_SkeletonAnimationSetFrame, 2, 0},
    {"skeleton_animation_is_looping", F_SkeletonAnimationIsLooping, 1, 0},
    {"skeleton_animation_is_finished", F_SkeletonAnimationIsFinished, 1, 0},
    {"skeleton_animation_get_position", F_SkeletonAnimationGetPosition, 1, 0},
    {"skeleton_animation_set_position", F_SkeletonAnimationSetPosition, 2, 0},
    {"skeleton_animation_get_event_frames", F_SkeletonAnimationGetEventFrames, 2, 0},
    {"skeleton_get_minmax", F_SkeletonGetMinMax, 0, 0},
    {"skeleton_get_num_bounds", F_SkeletonGetNumBounds, 0, 0},
    {"skeleton_get_bounds", F_SkeletonGetBounds, 1, 0},
    {"skeleton_find_slot", F_SkeletonFindSlot, 3, 0},
};
const std::span<const BuiltinRow> g_GraphicsSkeletonDataRows = kGraphicsSkeletonDataRows;
