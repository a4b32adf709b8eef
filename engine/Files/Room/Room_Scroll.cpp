#include "Files/Room/Room_Scroll.h"

#include <cmath>

#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSprite.h"
#include "Files/Layer/Layer.h"
#include "Files/Layer/Tilemap.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Room.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Sprite.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"

namespace {

constexpr int32_t kSpeedPerFrame = 1;
constexpr uint32_t kInTail = INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_IN_DEACTIVATED_LIST;

// Once past either end, the index comes back by one round of the frames.
float WrapOnce(float index, float frames)
{
    if (index >= frames)
        return index - frames;
    if (index < 0.0f)
        return index + frames;
    return index;
}

void AnimateBackground(LayerBackground* background, double fps)
{
    if (!background || !Sprite_Exists(background->spriteIndex))
        return;
    if (background->speedType == kSpeedPerFrame)
        background->imageIndex += background->imageSpeed;
    else if (fps != 0.0)
        background->imageIndex += float(background->imageSpeed / fps);
    background->imageIndex = WrapOnce(background->imageIndex,
                                      Sprite_GetFrameCountForAnimation(background->spriteIndex));
}

// The head moves along the sprite's own sequence at its speed, wrapped by
// its loop mode; the frames track gives the image, and the messages the
// head crossed are queued for the element.
void AnimateSpriteSequence(CLayerSpriteElement* element, CSequence* sequence, double fps)
{
    const bool perFrame = sequence->playbackSpeedType != SEQUENCE_SPEED_PER_SECOND;
    if (!perFrame && fps == 0.0)
        return;
    const float old = element->framePosition;
    element->framePosition += float(sequence->playbackSpeed / (perFrame ? 1.0 : fps) * element->headDirection *
                                    element->imageSpeed);
    bool finished = false;
    bool wrapped = false;
    CSequence::WrapHeadPosition(sequence, element->framePosition, element->headDirection, finished, wrapped);
    CSequenceSpriteFramesTrack* frames = Sequence_LeadingFramesTrack(sequence);
    if (frames && frames->GetNumKeyframes() > 0)
        element->imageIndex = Sequence_FrameKeyAt(sequence, element->framePosition);
    // As for instances: the head's own step, its sign in the direction, and
    // nothing crossed by a head standing still.
    if (sequence->playbackSpeed == 0.0f || element->imageSpeed == 0.0f)
        return;
    CSequence::QueueSpriteMessageEvents(sequence, element->id, fps, std::fabs(element->imageSpeed),
                                        element->headDirection * element->imageSpeed, old, element->framePosition);
}

// Every other sprite plays by its speed, wrapped once through its frames.
void AnimateSprite(CLayerSpriteElement* element, double fps)
{
    const CSprite* sprite = Sprite_Get(element->spriteIndex);
    if (!sprite)
        return;
    if (sprite->sequence) {
        AnimateSpriteSequence(element, sprite->sequence, fps);
        return;
    }
    if (element->speedType == kSpeedPerFrame)
        element->imageIndex += element->imageSpeed;
    else if (fps != 0.0)
        element->imageIndex += float(sprite->speed * element->imageSpeed / fps);
    element->imageIndex = WrapOnce(element->imageIndex, Sprite_GetFrameCountForAnimation(element->spriteIndex));
}

void AnimateElements(CLayer* layer, double fps)
{
    for (CLayerElement* element = layer->elementHead; element; element = element->next) {
        switch (element->kind) {
        case LAYER_ELEMENT_BACKGROUND:
            AnimateBackground(static_cast<CLayerBackgroundElement*>(element)->background, fps);
            break;
        case LAYER_ELEMENT_SPRITE:
            AnimateSprite(static_cast<CLayerSpriteElement*>(element), fps);
            break;
        case LAYER_ELEMENT_TILEMAP:
            Tilemap_Animate(static_cast<CLayerTilemapElement*>(element), fps);
            break;
        case LAYER_ELEMENT_INSTANCE: {
            // The deactivated list's instances stand at the layer's tail; one
            // deactivated since the lists' last update stands among the others.
            const CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
            if (instance && (instance->instanceFlags & kInTail) == kInTail)
                return;
            break;
        }
        default:
            break;
        }
    }
}

}  // namespace

void Room_UpdateLayers(CRoom* room)
{
    if (!g_GameVersion2 || !room)
        return;
    const double fps = GameSpeed_GetFPS();
    for (CLayer* layer = room->layerHead; layer; layer = layer->next) {
        layer->x += layer->hspeed;
        layer->y += layer->vspeed;
        AnimateElements(layer, fps);
    }
}

float Sprite_GetFrameCountForAnimation(int32_t sprite)
{
    const CSprite* record = Sprite_Get(sprite);
    if (!record)
        return 0.0f;
    if (record->type != SPRITE_TYPE_SKELETON)
        return float(record->num_subimages);
    if (!record->skeleton || !record->skeleton->data)
        return 1.0f;
    // A state of its own, made for the question, plays the first animation.
    SkeletonInstance state;
    SkeletonInstance_Init(&state, record->skeleton);
    const float frames = SkeletonInstance_GetFrameCount(&state, record, 0);
    SkeletonInstance_Free(&state);
    return frames;
}

void CRoom::ScrollBackgrounds()
{
    for (RoomBackground& background : backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}
