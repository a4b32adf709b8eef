/*
 * Reads what a sprite needs from its sequence: image keys, speed, messages, and where a running
 * position falls on the timeline. The sequence-level lookups go through
 * Sequence_LeadingFramesTrack and then FramesStore, and report a missing track or store as -1,
 * false or an empty result. The only state written is the sprite's sequenceFrameKeys buffer, which
 * backs the span from Sequence_SpriteFrames.
 */
#include "Files/Sequence/Sequence_Sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Files/Code/Result.h"
#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceTracks.h"
#include "Files/Sequence/Sequence_Values.h"
#include "Files/Sprite/Sprite.h"
#include "Lumbrix/GameSpeed.h"

namespace {

VXObjectBase* SpriteSequence_NewStruct()
{
    VXObjectBase* object = VXObjectBase_Alloc(g_VarInstanceCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetupAsStruct();
    return object;
}

void SpriteSequence_AddArray(VXObjectBase* info, const char* name, const std::vector<VXObjectBase*>& items)
{
    ScopedRValue value;
    Sequence_ObjectArrayToRValue(&value.value, items.data(), int32_t(items.size()));
    info->AddRValue(name, &value.value, 0);
}

// One {"frame", "message"} per message of each message keyframe, in keyframe order.
std::vector<VXObjectBase*> MessageStructs(const CKeyFrameStore<CMessageEventKey>* store)
{
    std::vector<VXObjectBase*> items;
    for (int32_t i = 0; i < store->count; ++i) {
        const Keyframe<CMessageEventKey>* keyframe = store->keyframes[i];
        for (const auto& entry : *keyframe->channels) {
            // Messages of one keyframe share its frame: two messages at frame 12 give two structs
            // that both say 12. A null text is written as an empty string.
            for (int32_t m = 0; m < entry.value->messageCount; ++m) {
                VXObjectBase* item = SpriteSequence_NewStruct();
                item->AddReal("frame", keyframe->frame, 0);
                const char* message = entry.value->messages[m];
                item->AddString("message", message ? message : "", 0);
                items.push_back(item);
            }
        }
    }
    return items;
}

// The sprite-frames store the track shows, following its link.
CKeyFrameStore<CSpriteFramesTrackKey>* FramesStore(CSequenceSpriteFramesTrack* track)
{
    // Null when the resolved store holds another key class, so callers test the result.
    return dynamic_cast<CKeyFrameStore<CSpriteFramesTrackKey>*>(track->GetResolvedKeyframeStore());
}

// One {"frame", "duration", "image_index"} per keyframe of the track.
std::vector<VXObjectBase*> FrameStructs(const CKeyFrameStore<CSpriteFramesTrackKey>* store)
{
    std::vector<VXObjectBase*> items;
    for (int32_t i = 0; i < store->count; ++i) {
        const Keyframe<CSpriteFramesTrackKey>* keyframe = store->keyframes[i];
        // Only the first key data counts; a keyframe without one is listed with image 0.
        const CSpriteFramesTrackKey* key = keyframe->GetFirstKeyData();
        VXObjectBase* item = SpriteSequence_NewStruct();
        item->AddReal("frame", keyframe->frame, 0);
        item->AddReal("duration", keyframe->length, 0);
        item->AddInt("image_index", key ? key->imageIndex : 0, 0);
        items.push_back(item);
    }
    return items;
}

}  // namespace

// Looks at the head of the list only; a sprite-frames track further back is not found. The loader
// adds tracks at the front, so the head is the last track record it read.
CSequenceSpriteFramesTrack* Sequence_LeadingFramesTrack(const CSequence* sequence)
{
    if (!sequence || !sequence->firstTrack || sequence->firstTrack->type != SEQUENCE_TRACK_SPRITE_FRAMES)
        return nullptr;
    return static_cast<CSequenceSpriteFramesTrack*>(sequence->firstTrack);
}

// Needs a sequence that is not null. A loop mode outside the three cases leaves the position
// unchanged.
float Sequence_MapToTimeline(const CSequence* sequence, float position)
{
    const float length = sequence->length;
    switch (sequence->loopmode) {
    case SEQUENCE_PLAY_ONCE:
        // Both ends are allowed: with length 10, 12 gives 10 and -3 gives 0.
        return position <= 0.0f ? 0.0f : std::min(position, length);
    case SEQUENCE_LOOP:
        // A length of 0 must leave here, since fmod by 0 gives NaN.
        if (length <= 0.0f || (position >= 0.0f && position < length))
            return position;
        // fmod keeps the sign of its first argument, so length is added and the remainder taken
        // again. With length 10, -3 goes to 7, and 23 goes to 3, then 13, then 3.
        return std::fmod(std::fmod(position, length) + length, length);
    case SEQUENCE_PING_PONG: {
        if (length <= 0.0f || (position >= 0.0f && position < length))
            return position;
        // Positions before 0 are mirrored, so -3 plays like 3.
        position = std::fabs(position);
        const double passes = std::trunc(double(position) / length);
        position = std::fmod(std::fmod(position, length) + length, length);
        // Odd passes run backwards. With length 10, 13 is pass 1 with remainder 3 and gives 7; 23
        // is pass 2 and gives 3.
        return std::fmod(passes, 2.0) == 1.0 ? length - position : position;
    }
    default:
        return position;
    }
}

double Sequence_SpriteRate(const CSequence* own, const CSequence* owner)
{
    // A speed per game frame is first scaled by the frames per second: 0.5 at 60 FPS against an
    // owner speed of 30 gives 1. A speed of 15 per second against the same owner gives 0.5. The
    // owner's speed is the divisor both times, so it must not be 0.
    if (own->playbackSpeedType != SEQUENCE_SPEED_PER_SECOND)
        return double(own->playbackSpeed) * (GameSpeed_GetFPS() / double(owner->playbackSpeed));
    return double(own->playbackSpeed) / double(owner->playbackSpeed);
}

// Gives the stored image of the keyframe found, without blending towards the next one as
// GetFrameAtTime does.
float Sequence_FrameKeyAt(const CSequence* sequence, float position)
{
    CSequenceSpriteFramesTrack* track = Sequence_LeadingFramesTrack(sequence);
    const CKeyFrameStore<CSpriteFramesTrackKey>* store = track ? FramesStore(track) : nullptr;
    if (!store)
        return -1.0f;
    const int32_t index = store->FindKeyframeAt(position, sequence->length);
    const CSpriteFramesTrackKey* key = index >= 0 ? store->keyframes[index]->GetFirstKeyData() : nullptr;
    return key ? float(key->imageIndex) : -1.0f;
}

// The value written is the first keyframe's place on the timeline, not its image index. On false,
// *frame is left as it was.
bool Sequence_FirstFrameKey(const CSequence* sequence, float* frame)
{
    CSequenceSpriteFramesTrack* track = Sequence_LeadingFramesTrack(sequence);
    const CKeyFrameStore<CSpriteFramesTrackKey>* store = track ? FramesStore(track) : nullptr;
    if (!store || store->count == 0)
        return false;
    *frame = store->keyframes[0]->frame;
    return true;
}

// Gives an image number with a fraction, and -1 when no keyframe or no image is found for the
// time.
float CSequenceSpriteFramesTrack::GetFrameAtTime(float time)
{
    const CKeyFrameStore<CSpriteFramesTrackKey>* store = GetOwnStore();
    if (!store)
        return -1.0f;
    // No sequence end: a keyframe holds only the times before its own end.
    const int32_t index = store->FindKeyframeAt(time, std::numeric_limits<float>::quiet_NaN());
    const Keyframe<CSpriteFramesTrackKey>* keyframe = index >= 0 ? store->keyframes[index] : nullptr;
    if (!keyframe)
        return -1.0f;
    const CSpriteFramesTrackKey* key = keyframe->GetFirstKeyData();
    const Keyframe<CSpriteFramesTrackKey>* following = index + 1 < store->count ? store->keyframes[index + 1] : nullptr;
    const CSpriteFramesTrackKey* followingKey = following ? following->GetFirstKeyData() : nullptr;
    // A keyframe without a key shows the image that the next one starts with.
    if (!key)
        return followingKey ? float(followingKey->imageIndex) : -1.0f;
    const float image = float(key->imageIndex);
    // Blends in a straight line between the two keys: image 2 at frame 10 and image 6 at frame 20
    // give 4 at time 15.
    if (followingKey)
        return image +
            (time - keyframe->frame) / (following->frame - keyframe->frame) * (float(followingKey->imageIndex) - image);
    // One image over the keyframe's length.
    const float length = keyframe->length == 0.0f ? 1.0f : keyframe->length;
    // Without a following key the number rises by 1 over the length: image 3 at frame 10 with
    // length 4 gives 3.5 at time 12. A length of 0 counts as 1 to keep the division defined.
    return image + (time - keyframe->frame) / length;
}

bool Sequence_SpriteSpeed(const CSprite& sprite, double* speed, int32_t* speedType)
{
    // Neither output is written when this returns false, so the caller must have its own defaults.
    if (!sprite.sequence)
        return false;
    *speed = sprite.sequence->playbackSpeed;
    *speedType = sprite.sequence->playbackSpeedType;
    return true;
}

void Sequence_AddSpriteInfo(const CSprite& sprite, VXObjectBase* info)
{
    const CSequence* sequence = sprite.sequence;
    if (!sequence)
        return;
    // "messages" is added only when there is a message keyframe, while "frame_info" is added even
    // for a store with no keyframes.
    if (sequence->messageEventKeyframes && sequence->messageEventKeyframes->count > 0)
        SpriteSequence_AddArray(info, "messages", MessageStructs(sequence->messageEventKeyframes));
    if (CSequenceSpriteFramesTrack* track = Sequence_LeadingFramesTrack(sequence)) {
        if (const CKeyFrameStore<CSpriteFramesTrackKey>* store = FramesStore(track))
            SpriteSequence_AddArray(info, "frame_info", FrameStructs(store));
    }
}

std::span<const SpriteFrameKey> Sequence_SpriteFrames(const CSprite& sprite)
{
    std::vector<SpriteFrameKey>& keys = sprite.sequenceFrameKeys;
    // Cleared before any test, so a sprite whose track is gone keeps no old keys.
    keys.clear();
    CSequenceSpriteFramesTrack* track = Sequence_LeadingFramesTrack(sprite.sequence);
    const CKeyFrameStore<CSpriteFramesTrackKey>* store = track ? FramesStore(track) : nullptr;
    if (!store)
        return {};
    for (int32_t i = 0; i < store->count; ++i)
        keys.push_back({store->keyframes[i]->frame, store->keyframes[i]->length});
    // The span looks into the sprite's own vector, so the next call for the same sprite overwrites
    // what it shows.
    return keys;
}
