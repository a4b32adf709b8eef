#include "Files/Sequence/Sequence_Draw.h"

void DrawSequenceElement(const GR_Area&, CLayer*, CLayerSequenceElement*) { }
