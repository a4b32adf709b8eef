// Drawing a sequence element of a layer: its instance's evaluation nodes
// walked together with the tracks they were evaluated from.
#pragma once

struct CLayer;
struct CLayerSequenceElement;
struct GR_Area;
class CSequence;
class CSequenceBaseTrack;
class TrackEvalNode;

// Nothing without the element's instance, its node tree or its sequence.
void DrawSequenceElement(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element);
// Draws the sequence's tracks, translated by minus its origin unless noOrigin is set.
void DrawSequence(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node, float head,
                  float lastHead, float direction, CSequence* sequence, bool noOrigin);
// Walks the tracks from first and their sibling nodes together.
void DrawSequenceTracks(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element, TrackEvalNode* node,
                        float head, float lastHead, float direction, CSequenceBaseTrack* first, CSequence* sequence);
