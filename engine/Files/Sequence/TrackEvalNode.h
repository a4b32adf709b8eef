// The evaluation tree of a playing sequence instance: one node per evaluated
// track, holding that track's values at the head, linked as the tracks are.
#pragma once

#include <cstdint>

#include "Files/Graphics/Matrix.h"
#include "Files/Sequence/SequenceBaseClass.h"

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
struct CLayerSequenceElement;
struct SequenceManager;

// What a node holds of its track at the head: the parameters its
// parameter tracks drive, its local transform and its per-type values.
struct TrackEvalParams {
    // The local transform, row vectors.
    Matrix matrix{};
    // Head of the last parameter evaluation.
    float lastHead = -1.0f;
    // TRACK_OVERRIDE_*: what script code or a track set since the last evaluation.
    uint8_t overrideFlags = 0;
    // Channels kept from an earlier evaluation (hold-flag tracks); bit n is channel n.
    uint32_t heldMask = 0;
    // Channels set by the last parameter evaluation.
    uint32_t drivenMask = 0;
    float posx = 0.0f, posy = 0.0f;
    float rotation = 0.0f;  // degrees
    float scalex = 1.0f, scaley = 1.0f;
    // Red, green, blue, alpha.
    float colourMultiply[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float colourAdd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float xorigin = 0.0f, yorigin = 0.0f;
    float gain = 1.0f, pitch = 1.0f, falloff = 0.0f;
    float imageindex = 0.0f, imagespeed = 1.0f;
    // Frames advanced since the current graphic or instance key started; -1 for none.
    float spriteFramePosition = 0.0f;
    // By track type: a graphic track's sprite; an audio track's emitter and
    // sound; an instance track's instance; a sequence track's nested
    // sequence and its index; a text track's five metrics.
    union {
        int32_t ints[5];
        float floats[5];
        struct {
            CSequence* sequence;
            int32_t index;
        } nested;
    } typed{};
};

constexpr uint8_t TRACK_OVERRIDE_XORIGIN = 1;
constexpr uint8_t TRACK_OVERRIDE_YORIGIN = 2;
constexpr uint8_t TRACK_OVERRIDE_IMAGE_SPEED = 4;
constexpr uint8_t TRACK_OVERRIDE_IMAGE_INDEX = 8;

class TrackEvalNode : public CSequenceBaseClass {
public:
    TrackEvalNode();

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    // The track evaluated last at the node's place in its list.
    CSequenceBaseTrack* track = nullptr;
    TrackEvalParams params;
    TrackEvalNode* nextSibling = nullptr;
    // Null in the top-level list.
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* firstChild = nullptr;
};

// The "SequenceEvalNode" prototype, made on the first node.
void TrackEvalNode_SetupPrototype(TrackEvalNode* node);

// Evaluates the track list from first into the node list held in slot, at
// the head positions of the sequence that owns the list; matrix is the
// parent's world transform, the same again on return.
void TrackEvalNode_Evaluate(SequenceManager* manager, CLayerSequenceElement* element, CSequence* sequence,
                            CSequenceInstance* instance, TrackEvalNode** slot, VXObjectBase* parentObject,
                            Matrix* matrix, CSequenceBaseTrack* parentTrack, CSequenceBaseTrack* first, float head,
                            float lastHead, float headDirection, bool force);

// matrix becomes matrix x T(-xorigin, -yorigin) x S(scalex, scaley) x
// Rz(rotation in degrees) x T(posx, posy): a pivot at the origin, scaled,
// turned, then placed.
void TrackEvalNode_BuildMatrix(Matrix* matrix, float posx, float posy, float scalex, float scaley, float rotation,
                               float xorigin, float yorigin);
// The L of TrackEvalNode_BuildMatrix alone: what it makes of an identity.
void TrackEvalNode_LocalMatrix(Matrix* local, float posx, float posy, float scalex, float scaley, float rotation,
                               float xorigin, float yorigin);
