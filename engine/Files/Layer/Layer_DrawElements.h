// Drawing the layer elements that show sprites: backgrounds, sprites, tiles
// and legacy tile lists.
#pragma once

struct CLayer;
struct CLayerBackgroundElement;
struct CLayerOldTilesElement;
struct CLayerSpriteElement;
struct CLayerTileElement;
struct GR_Area;

// Tiled over the visible area; without a sprite the whole target is filled
// with the colour, whatever the view.
void DrawBackgroundElement(const GR_Area& rect, CLayer* layer, CLayerBackgroundElement* element);
void DrawSpriteElement(CLayer* layer, CLayerSpriteElement* element);
// Tiles are culled by their own position; the layer offset moves them after.
void DrawTileElement(const GR_Area& rect, CLayer* layer, CLayerTileElement* element);
void DrawOldTilesElement(const GR_Area& rect, CLayer* layer, CLayerOldTilesElement* element);
