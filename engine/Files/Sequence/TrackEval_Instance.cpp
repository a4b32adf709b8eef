// An instance track's work on its node: the instances of its keys come
// under the sequence's control; the active keyframe's are shown, placed by
// the world transform and coloured and animated by the node, the others hidden.
#include <cmath>

#include "Files/Code/GC/GC.h"
#include "Files/Layer/Layer.h"
#include "Files/Object/Instance.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

// Degrees in a radian, 180 divided by pi.
constexpr float kInstanceTrackDegrees = 57.295776f;
// The neutral tint: multiplying by it changes nothing, so the code below compares against it to
// skip work.
constexpr uint32_t kInstanceTrackWhite = 0xFFFFFF;

// The world transform as an instance's position, angle and scales.
struct InstancePlacement {
    float x, y;
    float angle;
    float xscale, yscale;
};

// Row 0 of the matrix is the turned and scaled x axis, row 1 the y axis and row 3 the translation.
// With m[0][0] = 0 and m[0][1] = 2 the arc tangent is 90 degrees, so the angle is -90 and xscale
// is 2. The scales are lengths and so never negative; a mirror has to be recovered from the sign
// of the determinant.
InstancePlacement InstanceTrack_Decompose(const Matrix& w, float nodeRotation)
{
    InstancePlacement placed{w.m[3][0], w.m[3][1], -std::atan2(w.m[0][1], w.m[0][0]) * kInstanceTrackDegrees,
                             std::sqrt(w.m[0][0] * w.m[0][0] + w.m[0][1] * w.m[0][1]),
                             std::sqrt(w.m[1][0] * w.m[1][0] + w.m[1][1] * w.m[1][1])};
    // A mirror shows as the scale of the axis the turn does not explain.
    if (w.m[0][0] * w.m[1][1] - w.m[1][0] * w.m[0][1] < 0.0f) {
        // A mirror in x with no rotation has m[0][0] = -1, which reads as an angle of -180. That
        // differs from the node's 0, so the half turn is taken out (-360, the same as 0) and
        // xscale becomes -1. A mirror in y leaves the angle at 0, matches the node, and yscale
        // becomes -1.
        if (std::fabs(placed.angle - nodeRotation) > 0.0001f) {
            placed.angle -= 180.0f;
            placed.xscale = -placed.xscale;
        } else {
            placed.yscale = -placed.yscale;
        }
    }
    return placed;
}

// What the element playing the sequence adds to every instance it drives.
struct InstanceElementLook {
    // The defaults add nothing in InstanceTrack_Drive: no changed bits, no offset, no tint, full
    // alpha.
    int32_t changed = 0;
    bool layerOffset = false;
    uint32_t colour = kInstanceTrackWhite;
    float alpha = 1.0f;
};

// A sequence played without an element gets the neutral defaults. The top byte of the blend is cut
// off so that 0xFFFFFFFF still compares equal to white.
InstanceElementLook InstanceTrack_LookOf(const CLayerSequenceElement* element)
{
    if (!element)
        return {};
    const CLayer* layer = element->layer;
    return {element->changed, layer && (layer->x != 0.0f || layer->y != 0.0f),
            uint32_t(element->blend) & kInstanceTrackWhite, element->alpha};
}

// A component from 0 to 1 as a byte: scaled, truncated toward zero, taken modulo 256.
uint32_t InstanceTrack_ColourByte(float value)
{
    // 0.5 gives 127.5 and so 127; 1.01 gives 257.55, cut to 257, which wraps to 1.
    const double scaled = std::trunc(double(value) * 255.0);
    // Written as a negated "less than" so that NaN is caught as well. Converting a double outside
    // the 64-bit range is undefined, and 9.0e18 lies just below that limit.
    if (!(std::fabs(scaled) < 9.0e18))
        return 0;
    return uint32_t(int64_t(scaled)) & 0xFFu;
}

// Multiplies the node's colour by the element's, with red in the low byte, and alpha by alpha.
// UpdateSimpleDraw follows each of the two writes.
void InstanceTrack_Colour(CInstance* instance, const TrackEvalParams& p, const InstanceElementLook& look)
{
    uint32_t blend = 0;
    for (int32_t i = 0; i < 3; ++i) {
        float component = p.colourMultiply[i];
        if (look.colour != kInstanceTrackWhite)
            component *= float((look.colour >> (8 * i)) & 0xFFu) / 255.0f;
        blend |= InstanceTrack_ColourByte(component) << (8 * i);
    }
    instance->imageBlend = blend;
    instance->UpdateSimpleDraw();
    instance->imageAlpha = look.alpha * p.colourMultiply[3];
    instance->UpdateSimpleDraw();
}

// The frame of the instance's sprite's own sequence at the frames the key advanced.
void InstanceTrack_OwnSequenceFrame(CInstance* instance, const TrackEvalParams& p, const CSequence* owner)
{
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    const CSequence* own = sprite ? sprite->sequence : nullptr;
    // A negative position is SpriteFramePosition's sign that no frame count could be worked out;
    // the image index then stays as it is.
    if (!own || p.spriteFramePosition < 0.0f)
        return;
    const double rate = Sequence_SpriteRate(own, owner);
    const float position = Sequence_MapToTimeline(own, float(p.spriteFramePosition * rate));
    if (Sequence_LeadingFramesTrack(own))
        instance->imageIndex = Sequence_FrameKeyAt(own, position);
}

void InstanceTrack_Drive(CInstance* instance, const TrackEvalContext& context, const TrackEvalNode* node,
                         const InstancePlacement& placed, const InstanceElementLook& look)
{
    const TrackEvalParams& p = node->params;
    const uint32_t driven = p.drivenMask;
    // Each part is written only when the node drives it or the element changed it, so an undriven
    // instance keeps its own placement. A moved layer forces the position alone.
    if (((driven | look.changed) & TRACK_CHANNEL_BIT_POSITION) || look.layerOffset)
        instance->SetPosition(placed.x, placed.y);
    if ((driven | look.changed) & TRACK_CHANNEL_BIT_ROTATION)
        instance->SetImageAngle(placed.angle);
    if ((driven | look.changed) & TRACK_CHANNEL_BIT_SCALE) {
        instance->SetImageXScale(placed.xscale);
        instance->SetImageYScale(placed.yscale);
    }
    // Without a driven multiply colour, a tint or an alpha, the instance's own blend and alpha
    // stay untouched.
    if ((driven & TRACK_CHANNEL_BIT_BLEND_MULTIPLY) || look.colour != kInstanceTrackWhite || look.alpha != 1.0f)
        InstanceTrack_Colour(instance, p, look);
    if (driven & TRACK_CHANNEL_BIT_IMAGE_SPEED) {
        instance->imageSpeed = p.imagespeed;
        // A driven image index takes precedence over the frame worked out from the speed.
        if (!(driven & TRACK_CHANNEL_BIT_IMAGE_INDEX))
            InstanceTrack_OwnSequenceFrame(instance, p, context.sequence);
    }
    if (driven & TRACK_CHANNEL_BIT_IMAGE_INDEX)
        instance->imageIndex = p.imageindex;
}

}  // namespace

void InstanceTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                            const Matrix& world)
{
    // Stays -4, which "instanceID" then reads, when the active keyframe yields no instance.
    node->params.typed.ints[0] = -4;
    auto* store = dynamic_cast<CKeyFrameStore<CInstanceTrackKey>*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const InstancePlacement placed = InstanceTrack_Decompose(world, node->params.rotation);
    const InstanceElementLook look = InstanceTrack_LookOf(context.element);
    const int32_t active = store->FindKeyframeAt(context.head, context.sequence->length);
    for (int32_t index = 0; index < store->count; ++index) {
        Keyframe<CInstanceTrackKey>* keyframe = store->keyframes[index];
        // The pushed keyframe and key complete the stack that serves as the lookup path, so both
        // scopes must be open when Find is called.
        SequenceStackScope pushedKeyframe(keyframe);
        for (const auto& channel : *keyframe->channels) {
            SequenceStackScope pushedKey(channel.value);
            const auto* found = context.instance->instanceTracks.Find(
                TrackPath{g_SequenceStack.count, g_SequenceStack.items});
            CInstance* instance = found && found->value.instanceId >= 0 ? Instance_FindById(found->value.instanceId)
                                                                        : nullptr;
            if (!instance)
                continue;
            // Set for keys outside the active keyframe too, so hidden instances also count as
            // controlled by the sequence.
            instance->instanceFlags |= INSTANCE_FLAG_IN_SEQUENCE | INSTANCE_FLAG_SEQUENCE_CONTROLLED;
            instance->sequenceInstance = context.instance;
            // Tells the garbage collector of the reference just stored from the instance to the
            // sequence instance.
            GC_WriteBarrier(instance, context.instance);
            if (index != active) {
                instance->instanceFlags &= ~INSTANCE_FLAG_VISIBLE;
                continue;
            }
            // If the active keyframe has several channels, the last instance found is the one the
            // node reports.
            node->params.typed.ints[0] = instance->id;
            instance->instanceFlags |= INSTANCE_FLAG_VISIBLE;
            InstanceTrack_Drive(instance, context, node, placed, look);
        }
    }
}
