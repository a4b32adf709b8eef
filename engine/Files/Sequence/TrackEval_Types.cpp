// The per-type work of track evaluation and the script face of nodes. No
// track type acts on its node here and nodes show scripts no values: each
// call leaves what it is given as it is.
#include "Files/Sequence/TrackEval_Types.h"

void GraphicTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, float) { }

void SequenceTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&, int32_t) { }

void AudioTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&) { }

void InstanceTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&) { }

RValue& TrackEvalNode_GetMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}

RValue& TrackEvalNode_SetMember(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    return result;
}
