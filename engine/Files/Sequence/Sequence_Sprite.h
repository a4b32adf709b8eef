// What sprites ask of their own sequences: its speed, its messages and
// frames for sprite_get_info, and the keyframes of the sprite-frames track
// that leads it, which place a sprite element's image.
#pragma once

#include <cstdint>
#include <span>

#include "Files/Sprite/Sprite_FramesTrack.h"

class CSequence;
class CSequenceSpriteFramesTrack;
class CSprite;
class VXObjectBase;

// The first listed track when it is a sprite-frames track, else null.
CSequenceSpriteFramesTrack* Sequence_LeadingFramesTrack(const CSequence* sequence);
// The position brought onto the sequence's timeline by its loop mode: play
// once clamps it to [0, length], loop wraps it, ping-pong reflects it.
float Sequence_MapToTimeline(const CSequence* sequence, float position);
// Frames of a sprite's own sequence per frame of the sequence that shows the sprite.
double Sequence_SpriteRate(const CSequence* own, const CSequence* owner);
// The image index of the leading frames track's keyframe at the position,
// not blended towards the next; -1 where none with a key holds it.
float Sequence_FrameKeyAt(const CSequence* sequence, float position);
// Where the leading frames track's first keyframe starts; false without one.
bool Sequence_FirstFrameKey(const CSequence* sequence, float* frame);
// The own sequence's playback speed and type; false without one.
bool Sequence_SpriteSpeed(const CSprite& sprite, double* speed, int32_t* speedType);
// "messages" and "frame_info" of the own sequence, when it has them.
void Sequence_AddSpriteInfo(const CSprite& sprite, VXObjectBase* info);
// The (frame, length) of each keyframe of the leading sprite-frames track,
// kept in the sprite; empty without one.
std::span<const SpriteFrameKey> Sequence_SpriteFrames(const CSprite& sprite);
