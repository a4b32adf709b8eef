// Drawing a tilemap element of a layer.
#pragma once

#include <cstdint>

struct CLayer;
struct CLayerTilemapElement;
struct GR_Area;

// Draws nothing until tile sets exist.
void DrawTilemapElement(const GR_Area& rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                        float depth);
