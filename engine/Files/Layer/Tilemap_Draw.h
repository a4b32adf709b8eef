// Drawing the cells of a tilemap element and single tiles of a tile set.
// A tile set whose texture page entry is not trimmed (or that has a whole
// texture) is drawn straight into the vertex batch, culled to the visible
// cells; a trimmed one tile by tile through the background's general draw.
#pragma once

#include <cstdint>

class CBackground;
struct CLayer;
struct CLayerTilemapElement;
struct GR_Area;

// With a layer the tilemap stands at its position plus the layer's offset
// and draws at the current draw depth; without one (draw_tilemap) at (x, y)
// and the given depth. Every word is masked with the tilemap's mask and the
// global mask.
void DrawTilemapElement(const GR_Area& rect, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                        float depth);
// One tile with its top-left corner at (x, y), in the draw colour and alpha.
// Nothing without an area or a tile set. Only a trimmed tile set masks the
// word with the global mask.
void DrawTile(const GR_Area* rect, const CBackground* tileSet, uint32_t tile, int32_t frame, float x, float y,
              float depth);
