// The evaluation tree of a playing sequence instance: one node per evaluated
// track, holding that track's values at the head, linked as the tracks are.
#pragma once

#include <cstdint>

#include "Files/Sequence/SequenceBaseClass.h"

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
struct CLayerSequenceElement;
struct Matrix;
struct SequenceManager;

class TrackEvalNode : public CSequenceBaseClass {
public:
    TrackEvalNode() { objectKind = OBJECT_KIND_TRACK_EVAL_NODE; }

    bool Mark(uint32_t* bitmap, int32_t bitmapSize) override;

    // The track evaluated last at the node's place in its list.
    CSequenceBaseTrack* track = nullptr;
    TrackEvalNode* nextSibling = nullptr;
    // Null in the top-level list.
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* firstChild = nullptr;
};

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
