// The per-type work of track evaluation. No track type acts on its node
// here: each call leaves what it is given as it is.
#include "Files/Sequence/TrackEval_Types.h"

void GraphicTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, float) { }

void SequenceTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&, int32_t) { }

void AudioTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&) { }

void InstanceTrack_Evaluate(const TrackEvalContext&, CSequenceBaseTrack*, TrackEvalNode*, const Matrix&) { }
