/*
 * Draws a layer's sequence element by walking the tracks and the evaluation nodes side by side:
 * the tracks give the keys under the head, the nodes the placement, colour and overrides.
 * DrawSequenceElement places the element and enters DrawSequence, which shifts by the origin and
 * starts DrawSequenceTracks. From there the walk recurses, through DrawTrackAndChildren into
 * sub-tracks and through DrawSequenceTrack into nested sequences. Scope objects undo placements
 * and stack pushes on the way back up. The sequence stack is more than bookkeeping: its contents
 * are the path by which instance tracks find their instances, and they stop a sequence from
 * nesting in itself.
 */
#include "Files/Sequence/Sequence_Draw.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Matrix.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Layer_Draw.h"
#include "Files/Object/Instance.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "Files/Sequence/SequenceManager.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_DrawPlacement.h"
#include "Files/Sequence/Sequence_DrawTracks.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sequence/TrackEvalNode.h"
#include "Files/Sequence/TrackEval_Types.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

Matrix ElementTransform(const CLayerSequenceElement& element)
{
    Matrix rotation;
    Matrix_BuildRotationZ(&rotation, element.angle);
    Matrix scale;
    Matrix_Identity(&scale);
    scale.m[0][0] = element.xscale;
    scale.m[1][1] = element.yscale;
    Matrix transform;
    Matrix_Multiply(&transform, scale, rotation);
    // Written into the finished product, so the scale and angle leave the position alone: an
    // element at x 100 with xscale 2 still gets 100 here.
    transform.m[3][0] = element.x;
    transform.m[3][1] = element.y;
    return transform;
}

using GraphicTrackStore = CKeyFrameStore<CGraphicTrackKey>;

// Frames of the sprite per frame of the sequence that shows it.
double GraphicTrack_Rate(const CSprite& sprite, const CSequence& sequence)
{
    if (sprite.sequence)
        return Sequence_SpriteRate(sprite.sequence, &sequence);
    // A speed of 0 does not hold the sprite still: it advances one image per sequence frame.
    if (sprite.speed == 0.0f)
        return 1.0;
    if (sprite.speed_type == 1)
        return sprite.speed;
    // Here the speed is relative to the sequence's playback speed: 15 in a sequence playing at 60
    // gives 0.25 images per sequence frame.
    return double(sprite.speed) / double(sequence.playbackSpeed);
}

// A position outside the frames wraps round them, negative ones from the end.
int32_t WrapFrameIndex(int32_t frame, int32_t frames)
{
    // With 4 frames, -1 gives 3, -4 gives 0 and -5 gives 3. The count must be above 0, which
    // GraphicTrack_Frame ensures by returning early for fewer than two images.
    if (frame < 0) {
        const int32_t r = (-frame) % frames;
        return r < 1 ? r : frames - r;
    }
    return frame % frames;
}

// The image of a sprite that is animated by a sequence of its own: the position is wrapped by that
// sequence's rules, then looked up in its frames track. Without such a track it is image 0.
float SpriteSequenceFrame(const CSprite& sprite, float pos, float head, float lastHead)
{
    const CSequence* own = sprite.sequence;
    // A head that stands still counts as moving forwards.
    float direction = head < lastHead ? -1.0f : 1.0f;
    bool finished = false;
    bool wrapped = false;
    CSequence::WrapHeadPosition(own, pos, direction, finished, wrapped);
    if (!Sequence_LeadingFramesTrack(own))
        return 0.0f;
    return Sequence_FrameKeyAt(own, pos);
}

// Picks the image in rising order of priority: the time since the keyframe began, the position
// kept for an image speed override, then an image index override. With a keyframe at 10, the head
// at 15 and a rate of 0.5, the position is 2.5 and the image 2.
float GraphicTrack_Frame(const CSprite& sprite, const TrackEvalParams& p, const GraphicTrackStore& store,
                         int32_t keyframe, float head, float lastHead, const CSequence& sequence)
{
    const int32_t frames = sprite.num_subimages;
    if (frames < 2)
        return 0.0f;
    const float start = store.keyframes[keyframe]->frame;
    const float length = store.GetKeyframeDuration(keyframe, sequence.length);
    // The head is held within the keyframe before its start is taken off, so the result lies
    // between 0 and the length.
    const float local = std::min(std::max(head, start), start + length) - start;
    const double rate = GraphicTrack_Rate(sprite, sequence);
    double pos = rate * local;
    // This position replaces the time since the keyframe began, so it is still multiplied by the
    // rate. A negative one leaves the computed position in force.
    if ((p.overrideFlags & TRACK_OVERRIDE_IMAGE_SPEED) && p.spriteFramePosition >= 0.0f)
        pos = p.spriteFramePosition * rate;
    // Tested before the sprite's own sequence, so it wins there too. The index is clamped, not
    // wrapped: with 4 images, 7 gives 3 and -2 gives 0.
    if (p.overrideFlags & TRACK_OVERRIDE_IMAGE_INDEX)
        return float(std::clamp(int32_t(p.imageindex), 0, frames - 1));
    if (sprite.sequence)
        return SpriteSequenceFrame(sprite, float(pos), head, lastHead);
    return float(WrapFrameIndex(int32_t(pos), frames));
}

// The tolerance keeps rounding in the row lengths from sending an unscaled sprite down the path
// that changes the world matrix.
bool IsUnitLength(float length)
{
    return length >= 0.999f && length <= 1.001f;
}

void DrawGraphicTrack(CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node, CSequenceBaseTrack* track,
                      float head, float lastHead, CSequence* sequence)
{
    // The cast gives null both for a track without a store and for a store of another key class.
    const auto* store = dynamic_cast<GraphicTrackStore*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const int32_t keyframe = store->FindKeyframeAt(head, sequence->length);
    const CGraphicTrackKey* key = keyframe >= 0 ? store->keyframes[keyframe]->GetFirstKeyData() : nullptr;
    if (!key || !Sprite_Exists(key->spriteIndex))
        return;
    const CSprite& sprite = *Sprite_Get(key->spriteIndex);
    const TrackEvalParams& p = node->params;
    const float frame = GraphicTrack_Frame(sprite, p, *store, keyframe, head, lastHead, *sequence);
    const uint32_t colour = SequenceDraw_Colour(p, *element);
    const float alpha = SequenceDraw_Alpha(p, *element);
    // True means the sprite is already dealt with; the world matrix is set up only for the ones
    // refused here.
    if (SequenceDraw_PlacedSprite(sprite, frame, layer->x, layer->y, colour, alpha))
        return;
    SequenceWorldScope world;
    float gx = 1.0f;
    float gy = 1.0f;
    // The length of a matrix row is the scale along that axis whatever the rotation: a row of (0,
    // 2) gives 2. Sprites without enabled nine slices keep 1 and take the direct draw below.
    if (sprite.nineslice && sprite.nineslice->enabled) {
        gx = std::hypot(p.matrix.m[0][0], p.matrix.m[0][1]);
        gy = std::hypot(p.matrix.m[1][0], p.matrix.m[1][1]);
    }
    const float x = float(sprite.xoffset);
    const float y = float(sprite.yoffset);
    if (IsUnitLength(gx) && IsUnitLength(gy)) {
        sprite.Draw(frame, x + layer->x, y + layer->y, 1.0f, 1.0f, 0.0f, colour, alpha);
        return;
    }
    // The node's scale leaves the world and goes to the sprite, so the nine
    // slices keep their borders.
    Matrix saved;
    Matrix_Get(MATRIX_WORLD, &saved);
    Matrix unscaled = saved;
    // Only the two axis rows are divided; row 3 holds the translation and must stay, or the sprite
    // would move.
    for (int32_t c = 0; c < 4; ++c) {
        unscaled.m[0][c] /= gx;
        unscaled.m[1][c] /= gy;
    }
    Matrix_Set(MATRIX_WORLD, unscaled);
    // The sprite's offset is multiplied by the scale just taken out of the world: 16 at a scale of
    // 2 is passed as 32, which the halved row brings back to the same place.
    sprite.Draw(frame, x * gx + layer->x, y * gy + layer->y, gx, gy, 0.0f, colour, alpha);
    Matrix_Set(MATRIX_WORLD, saved);
}

// The instances the sequence made for the key under the head, drawn in room
// space: their own transforms place them.
void DrawInstanceTrack(CLayerSequenceElement* element, CSequenceBaseTrack* track, float head, CSequence* sequence)
{
    auto* store = dynamic_cast<CKeyFrameStore<CInstanceTrackKey>*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const int32_t index = store->FindKeyframeAt(head, sequence->length);
    CSequenceInstance* owner = SequenceManager_GetInstance(element->instanceId);
    if (index < 0 || !owner)
        return;
    Keyframe<CInstanceTrackKey>* keyframe = store->keyframes[index];
    // The keyframe, and below it the key, must be on the stack before the lookup, since both are
    // part of the instance's path.
    SequenceStackScope pushedKeyframe(keyframe);
    Matrix identity;
    Matrix_Identity(&identity);
    Matrix saved;
    Matrix_Get(MATRIX_WORLD, &saved);
    Matrix_Set(MATRIX_WORLD, identity);
    for (const auto& channel : *keyframe->channels) {
        SequenceStackScope pushedKey(channel.value);
        // The whole stack, from the outermost sequence down to this key, is the lookup path, so a
        // push left out or reordered anywhere above makes the lookup miss.
        const auto* found = owner->instanceTracks.Find(TrackPath{g_SequenceStack.count, g_SequenceStack.items});
        CInstance* instance = found && found->value.instanceId >= 0 ? Instance_FindById(found->value.instanceId)
                                                                    : nullptr;
        if (instance && (instance->instanceFlags & INSTANCE_FLAG_DRAWN_BY_SEQUENCE) && Instance_Drawable(instance))
            Instance_Draw(instance);
    }
    Matrix_Set(MATRIX_WORLD, saved);
}

// The nested sequence of the key under the head, in its own time base,
// without its origin; one already being drawn would nest without end.
void DrawSequenceTrack(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                       CSequenceBaseTrack* track, float head, float lastHead, CSequence* sequence)
{
    auto* store = dynamic_cast<CKeyFrameStore<CSequenceTrackKey>*>(track->GetResolvedKeyframeStore());
    if (!store)
        return;
    const int32_t index = store->FindKeyframeAt(head, sequence->length);
    Keyframe<CSequenceTrackKey>* keyframe = index >= 0 ? store->keyframes[index] : nullptr;
    CSequenceTrackKey* key = keyframe ? keyframe->GetFirstKeyData() : nullptr;
    CSequence* nested = key ? SequenceManager_GetSequence(key->sequenceIndex) : nullptr;
    // This test has to come before the nested sequence is pushed, or it would find itself.
    if (!nested || SequenceStack_Contains(nested))
        return;
    SequenceStackScope pushedKeyframe(keyframe);
    SequenceStackScope pushedKey(key);
    SequenceStackScope pushedSequence(nested);
    const float start = keyframe->frame;
    const float span = SequenceTrack_Span(store, index, sequence->length);
    // The range is tested on whole frames: with a start of 10 and a span of 5, a head of 14.9
    // counts as 14 and draws, while 15 does not.
    const float whole = float(int32_t(head));
    if (whole < start || whole >= start + span)
        return;
    float rate = SequenceTrack_NestedRate(sequence, nested);
    if (node->params.overrideFlags & TRACK_OVERRIDE_IMAGE_SPEED)
        rate *= node->params.imagespeed;
    // Outer time to nested time, held to the keyframe's first and last frame: with a start of 10,
    // a span of 5 and a rate of 2, 12 gives 4 and 14.9 is held at 14 and gives 8.
    const auto local = [&](float at) { return (std::min(std::max(at, start), start + span - 1.0f) - start) * rate; };
    float nestedHead = local(head);
    float direction = head < lastHead ? -1.0f : 1.0f;
    bool finished = false;
    bool wrapped = false;
    CSequence::WrapHeadPosition(nested, nestedHead, direction, finished, wrapped);
    // The nested sequence's nodes hang below this track's node, so its walk starts at the first
    // child.
    DrawSequence(rect, layer, element, node->firstChild, nestedHead, local(lastHead), direction, nested, true);
}

// The tracks that draw through the world matrix.
void DrawWorldTrack(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                    CSequenceBaseTrack* track, float head, float lastHead, float direction, CSequence* sequence)
{
    SequenceWorldScope world;
    switch (track->type) {
    case SEQUENCE_TRACK_CLIP_MASK:
        DrawClipMaskTrack(rect, layer, element, node, track, head, lastHead, direction, sequence);
        break;
    case SEQUENCE_TRACK_INSTANCE:
        DrawInstanceTrack(element, track, head, sequence);
        break;
    case SEQUENCE_TRACK_TEXT:
        DrawTextTrack(element, node, track, head, sequence);
        break;
    // Other kinds, such as groups, show nothing themselves; DrawTrackAndChildren still walks their
    // sub-tracks.
    default:
        break;
    }
}

void DrawTrackAndChildren(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                          CSequenceBaseTrack* track, float head, float lastHead, float direction, CSequence* sequence)
{
    // Stays open until the sub-tracks are drawn, so they are placed relative to this track.
    SequencePlacementScope placed(node->params.matrix);
    if (track->type == SEQUENCE_TRACK_GRAPHIC)
        DrawGraphicTrack(layer, element, node, track, head, lastHead, sequence);
    else if (track->type == SEQUENCE_TRACK_SEQUENCE)
        DrawSequenceTrack(rect, layer, element, node, track, head, lastHead, sequence);
    else
        DrawWorldTrack(rect, layer, element, node, track, head, lastHead, direction, sequence);
    if (track->firstChild)
        DrawSequenceTracks(rect, layer, element, node->firstChild, head, lastHead, direction, track->firstChild,
                           sequence);
}

// One byte of the blend colour, scaled by the node: a multiply of 0.5 and an add of 0.25 turn 128
// into 96.
uint8_t ColourChannel(const TrackEvalParams& p, int32_t channel, int32_t blend, int32_t shift)
{
    const float summed = p.colourMultiply[channel] + p.colourAdd[channel];
    // The limits must come before the cast, as converting a float outside the byte's range is
    // undefined.
    const float value = summed * float((uint32_t(blend) >> shift) & 0xFF);
    // NaN, which no comparison orders, as 0.
    return uint8_t(value > 0.0f ? std::min(value, 255.0f) : 0.0f);
}

}  // namespace

// Keeps the byte order of the element's blend, with channel 0 lowest. The top byte stays 0 because
// alpha travels separately.
uint32_t SequenceDraw_Colour(const TrackEvalParams& p, const CLayerSequenceElement& element)
{
    return uint32_t(ColourChannel(p, 0, element.blend, 0)) | (uint32_t(ColourChannel(p, 1, element.blend, 8)) << 8) |
        (uint32_t(ColourChannel(p, 2, element.blend, 16)) << 16);
}

float SequenceDraw_Alpha(const TrackEvalParams& p, const CLayerSequenceElement& element)
{
    return std::clamp((p.colourMultiply[3] + p.colourAdd[3]) * element.alpha, 0.0f, 1.0f);
}

// Tells which tracks own an evaluation node. DrawSequenceTracks and the clip-mask code both step
// through the nodes by it, so it must agree with how the node tree is built. Visibility plays no
// part: a hidden track still has its node.
bool SequenceDraw_HasNode(const CSequenceBaseTrack* track)
{
    return !SequenceTrack_IsParameter(track) && track->IsEnabled();
}

void DrawSequenceElement(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element)
{
    CSequenceInstance* instance = SequenceManager_GetInstance(element->instanceId);
    if (!instance || !instance->evalRoot)
        return;
    CSequence* sequence = SequenceInstance_Sequence(instance);
    if (!sequence)
        return;
    // Pushed first, so it is the root of the instance paths and a nested key that names this same
    // sequence is refused.
    SequenceStackScope pushed(sequence);
    SequencePlacementScope placed(ElementTransform(*element));
    DrawSequence(rect, layer, element, instance->evalRoot, instance->headPosition, instance->lastHeadPosition,
                 instance->headDirection, sequence, false);
}

void DrawSequence(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node, float head,
                  float lastHead, float direction, CSequence* sequence, bool noOrigin)
{
    if (!sequence)
        return;
    Matrix origin;
    Matrix_Identity(&origin);
    if (!noOrigin) {
        // Puts the sequence's origin on the element's position: an origin of (50, 20) shifts the
        // tracks by (-50, -20).
        origin.m[3][0] = -sequence->xorigin;
        origin.m[3][1] = -sequence->yorigin;
    }
    SequencePlacementScope placed(origin);
    DrawSequenceTracks(rect, layer, element, node, head, lastHead, direction, sequence->firstTrack, sequence);
}

void DrawSequenceTracks(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                        float head, float lastHead, float direction, CSequenceBaseTrack* first, CSequence* sequence)
{
    for (CSequenceBaseTrack* track = first; track; track = track->nextSibling) {
        const bool hasNode = SequenceDraw_HasNode(track);
        if (hasNode && track->IsVisible()) {
            SequenceStackScope pushed(track);
            // Mask and subject tracks are passed over because DrawClipMaskTrack draws their
            // sub-tracks itself, under the stencil.
            if (node && track->type != SEQUENCE_TRACK_CLIP_MASK_MASK && track->type != SEQUENCE_TRACK_CLIP_MASK_SUBJECT)
                DrawTrackAndChildren(rect, layer, element, node, track, head, lastHead, direction, sequence);
        }
        // The node moves on only for a track that owns one, drawn or not. With A disabled, B
        // hidden and C shown, the nodes are those of B and C: A leaves the node at B, B steps past
        // it, and C gets its own.
        if (hasNode && node)
            node = node->nextSibling;
    }
}
