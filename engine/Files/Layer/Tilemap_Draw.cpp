#include "Files/Layer/Tilemap_Draw.h"

void DrawTilemapElement(const GR_Area&, CLayer*, CLayerTilemapElement*, float, float, float) { }
