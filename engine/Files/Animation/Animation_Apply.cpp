/*
 * Poses a skeleton from an animation at one moment. Animation_Blend turns the caller's time into a
 * pose time once, then walks the timelines in array order, so where two of them write the same
 * value the later one works on what the earlier one left. Numeric timelines are interpolated by
 * KeyedValues, then BlendBone or BlendColour adds a weighted change to the skeleton. Attachment
 * and draw-order timelines go to ShowKey, which switches without mixing, and event timelines are
 * passed over.
 */
#include <algorithm>
#include <cmath>

#include "Files/Animation/Animation.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/Slot.h"

namespace {

// The last key at or before the time; -1 before the first key (and for a
// time that is not a number).
int32_t KeyAtOrBefore(const AnimationTimeline& timeline, int32_t stride, float time)
{
    // Binary search: keys below low start at or before the time, keys from high on start after it,
    // so key times must not decrease. Of keys with equal times the last wins: for times 0, 1, 1, 2
    // and time 1 the result is 2.
    int32_t low = 0;
    int32_t high = timeline.keyCount;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        if (timeline.frames[middle * stride] <= time)
            low = middle + 1;
        else
            high = middle;
    }
    return low - 1;
}

// The keyed values at the time, linear between two keys; false before the first key.
bool KeyedValues(const AnimationTimeline& timeline, float time, float* values)
{
    const int32_t stride = AnimationTimeline_Stride(timeline.type);
    const int32_t k = KeyAtOrBefore(timeline, stride, time);
    if (k < 0)
        return false;
    const float* key = timeline.frames + k * stride;
    if (k + 1 == timeline.keyCount) {
        std::copy(key + 1, key + stride, values);
        return true;
    }
    // The next key lies after the time, so after this key: no division by 0.
    const float* next = key + stride;
    // With keys 10 at time 0 and 30 at time 2, time 0.5 gives along 0.25 and the value 15.
    const float along = (time - key[0]) / (next[0] - key[0]);
    for (int32_t i = 1; i < stride; ++i)
        values[i - 1] = key[i] + (next[i] - key[i]) * along;
    return true;
}

// The turn from `from` to `to`, the shortest way round unless the weight is full.
float Turn(float from, float to, float alpha)
{
    // A turn of 350 at half weight becomes 350 - 360 * floor(530 / 360) = -10, so the bone goes
    // back 10 degrees. At full weight the raw turn is kept, so without a base the rotation lands
    // on the keyed angle itself.
    const float turn = to - from;
    if (alpha >= 1.0f)
        return turn;
    return turn - 360.0f * std::floor((turn + 180.0f) / 360.0f);
}

void BlendBone(const AnimationTimeline& timeline, Bone& bone, const float* keyed, float alpha, const BoneBase* base)
{
    const BoneData& setup = *bone.data;
    // Without a base the change is measured from the bone as it stands, a plain mix towards the
    // key. With a base it is measured from there but still added to the bone, so the shares of
    // several animations sum: from 0, targets 10 and 20 at weight 0.5 each give 15, where mixing
    // in turn would give 12.5.
    const BoneBase from = base ? *base : BoneBase{bone.rotation, bone.x, bone.y, bone.scaleX, bone.scaleY};
    switch (timeline.type) {
    case TIMELINE_ROTATE:
        bone.rotation += Turn(from.rotation, setup.rotation + keyed[0], alpha) * alpha;
        return;
    case TIMELINE_TRANSLATE:
        bone.x += (setup.x + keyed[0] - from.x) * alpha;
        bone.y += (setup.y + keyed[1] - from.y) * alpha;
        return;
    case TIMELINE_SCALE:
        bone.scaleX += (setup.scaleX * keyed[0] - from.scaleX) * alpha;
        bone.scaleY += (setup.scaleY * keyed[1] - from.scaleY) * alpha;
        return;
    default:
        return;
    }
}

void BlendColour(SkeletonColour& colour, const float* keyed, const SkeletonColour* base, float alpha)
{
    // Colour keys are whole colours, not changes to the setup colour as bone keys are to the setup
    // pose.
    const SkeletonColour from = base ? *base : colour;
    colour.r += (keyed[0] - from.r) * alpha;
    colour.g += (keyed[1] - from.g) * alpha;
    colour.b += (keyed[2] - from.b) * alpha;
    colour.a += (keyed[3] - from.a) * alpha;
}

// Attachment and draw-order keys: the key at or before the time, held.
void ShowKey(const AnimationTimeline& timeline, Skeleton* skeleton, float time)
{
    const int32_t k = KeyAtOrBefore(timeline, AnimationTimeline_Stride(timeline.type), time);
    if (k < 0)
        return;
    if (timeline.type == TIMELINE_ATTACHMENT) {
        const char* name = timeline.names[k];
        Slot_SetAttachment(&skeleton->slots[timeline.target],
                           name ? Skeleton_GetAttachment(skeleton, timeline.target, name) : nullptr);
        return;
    }
    // A null order stands for the slots in their own array order.
    const int32_t* order = timeline.drawOrders[k];
    for (int32_t i = 0; i < skeleton->slotCount; ++i)
        skeleton->drawOrder[i] = &skeleton->slots[order ? order[i] : i];
}

void BlendTimeline(const AnimationTimeline& timeline, Skeleton* skeleton, float time, float alpha, bool discrete,
                   const AnimationBase* base)
{
    // Room for the four colour channels, the largest set the blend functions read; a numeric
    // timeline's stride must not exceed 5.
    float keyed[4];
    switch (timeline.type) {
    case TIMELINE_ROTATE:
    case TIMELINE_TRANSLATE:
    case TIMELINE_SCALE:
        if (KeyedValues(timeline, time, keyed))
            BlendBone(timeline, skeleton->bones[timeline.target], keyed, alpha,
                      base ? &base->bones[timeline.target] : nullptr);
        return;
    case TIMELINE_COLOUR:
    case TIMELINE_DARK_COLOUR: {
        if (!KeyedValues(timeline, time, keyed))
            return;
        const bool dark = timeline.type == TIMELINE_DARK_COLOUR;
        Slot& slot = skeleton->slots[timeline.target];
        const SlotBase* from = base ? &base->slots[timeline.target] : nullptr;
        BlendColour(dark ? slot.darkColour : slot.colour, keyed,
                    from ? (dark ? &from->darkColour : &from->colour) : nullptr, alpha);
        return;
    }
    case TIMELINE_ATTACHMENT:
    case TIMELINE_DRAW_ORDER:
        if (discrete)
            ShowKey(timeline, skeleton, time);
        return;
    case TIMELINE_EVENT:
        return;
    }
}

}  // namespace

float Animation_PoseTime(const Animation* animation, float time, bool loop)
{
    const float duration = animation->duration;
    if (!loop || duration <= 0.0f)
        return std::clamp(time, 0.0f, std::max(duration, 0.0f));
    // fmod keeps the sign of the time, so -0.25 in a loop of 1 becomes 0.75. A time equal to the
    // duration wraps to 0, while without looping it stays on the end.
    const float wrapped = std::fmod(time, duration);
    return wrapped < 0.0f ? wrapped + duration : wrapped;
}

void Animation_Blend(const Animation* animation, Skeleton* skeleton, float time, bool loop, float alpha, bool discrete,
                     const AnimationBase* base)
{
    const float at = Animation_PoseTime(animation, time, loop);
    for (int32_t i = 0; i < animation->timelineCount; ++i)
        BlendTimeline(animation->timelines[i], skeleton, at, alpha, discrete, base);
}

void Animation_Apply(const Animation* animation, Skeleton* skeleton, float time, bool loop, float alpha)
{
    // Switching keys cannot be mixed, so they take effect from half weight on.
    Animation_Blend(animation, skeleton, time, loop, alpha, alpha >= 0.5f, nullptr);
}
