// Drawing a sequence element of a layer.
#pragma once

struct CLayer;
struct CLayerSequenceElement;
struct GR_Area;

// The drawing of the element's evaluation nodes; it draws nothing.
void DrawSequenceElement(const GR_Area& rect, CLayer* layer, CLayerSequenceElement* element);
