// Drawing a sequence element of a layer.
#pragma once

struct CLayer;
struct CLayerSequenceElement;
struct GR_Area;

// Draws nothing until sequences play.
void DrawSequenceElement(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element);
