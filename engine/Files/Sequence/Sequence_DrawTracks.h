// What the draw walk of a sequence element shares with its text and
// clip-mask track drawing.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerSequenceElement;
struct GR_Area;
struct TrackEvalParams;
class CSequence;
class CSequenceBaseTrack;
class TrackEvalNode;

// The node's two colour vectors summed, times the element's blend, each
// channel limited to 0..255 (red in the low byte).
uint32_t SequenceDraw_Colour(const TrackEvalParams& p, const CLayerSequenceElement& element);
// The summed alpha channel times the element's alpha, limited to 0..1.
float SequenceDraw_Alpha(const TrackEvalParams& p, const CLayerSequenceElement& element);
// Whether the track has an evaluation node: parameter and disabled tracks have none.
bool SequenceDraw_HasNode(const CSequenceBaseTrack* track);

// The text of the key under the head in the node's colour, clipped to the
// node's frame when it wraps beyond it.
void DrawTextTrack(CLayerSequenceElement* element, TrackEvalNode* node, CSequenceBaseTrack* track, float head,
                   CSequence* sequence);
// The subject track's sub-tracks, shown only where the mask track's sub-tracks draw.
void DrawClipMaskTrack(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                       CSequenceBaseTrack* track, float head, float lastHead, float direction, CSequence* sequence);
