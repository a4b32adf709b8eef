// What track evaluation hands the work of each track type, and the channel
// bits of the parameters that nodes combine with their parents'.
#pragma once

#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
class CSequenceTrackKey;
class CSequenceInstance;
class TrackEvalNode;
struct CLayerSequenceElement;
struct Matrix;
struct SequenceManager;
template <typename T>
class CKeyFrameStore;

// Bit n of a node's driven and held masks is parameter channel n.
constexpr uint32_t TRACK_CHANNEL_BIT_GAIN = 1u << 5;
constexpr uint32_t TRACK_CHANNEL_BIT_PITCH = 1u << 6;
constexpr uint32_t TRACK_CHANNEL_BIT_FALLOFF = 1u << 7;
constexpr uint32_t TRACK_CHANNEL_BIT_ROTATION = 1u << 8;
constexpr uint32_t TRACK_CHANNEL_BIT_BLEND_ADD = 1u << 9;
constexpr uint32_t TRACK_CHANNEL_BIT_BLEND_MULTIPLY = 1u << 10;
constexpr uint32_t TRACK_CHANNEL_BIT_POSITION = 1u << 14;
constexpr uint32_t TRACK_CHANNEL_BIT_SCALE = 1u << 15;
constexpr uint32_t TRACK_CHANNEL_BIT_ORIGIN = 1u << 16;
constexpr uint32_t TRACK_CHANNEL_BIT_IMAGE_SPEED = 1u << 17;
constexpr uint32_t TRACK_CHANNEL_BIT_IMAGE_INDEX = 1u << 18;

// The element and instance a track list is evaluated for, and the heads of
// the sequence that owns the list.
struct TrackEvalContext {
    SequenceManager* manager;
    CLayerSequenceElement* element;
    CSequence* sequence;
    CSequenceInstance* instance;
    float head;
    float lastHead;
    float headDirection;
};

// The work of each track type on its node. A graphic track's before the
// transform, with the frames counted in the last whole second; a sequence
// track's in phase 0 before it and phase 1 after, with the world transform;
// audio and instance tracks' after it. changed tells that the node's
// parameters were evaluated afresh in this step.
void GraphicTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                           float framesLastSecond, bool changed);
// The keyframe's length, or for a stretched one the distance to the next
// keyframe (or the owning sequence's end).
float SequenceTrack_Span(const CKeyFrameStore<CSequenceTrackKey>* store, int32_t index, float owningLength);
// Nested frames per owning frame.
float SequenceTrack_NestedRate(const CSequence* owner, const CSequence* nested);
void SequenceTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                            const Matrix& world, int32_t phase, bool changed);
void AudioTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                         const Matrix& world);
void InstanceTrack_Evaluate(const TrackEvalContext& context, CSequenceBaseTrack* track, TrackEvalNode* node,
                            const Matrix& world);
