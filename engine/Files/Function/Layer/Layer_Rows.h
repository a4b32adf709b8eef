// The row tables of the layer family's binding files, each one run of the
// family's registration order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// tilemap_tileset to tilemap_set_at_pixel: a tilemap's tile set, place and cells.
extern const std::span<const BuiltinRow> g_LayerTilemapSetRows;
// tileset_get_texture and tileset_get_uvs: a tile set's texture value and its coordinates.
extern const std::span<const BuiltinRow> g_LayerTileSetRows;
// tilemap_get_tileset to tilemap_clear: a tilemap's properties, size, cells and pixels.
extern const std::span<const BuiltinRow> g_LayerTilemapGetRows;
// The global and the tilemaps' tile masks, and the animation frame.
extern const std::span<const BuiltinRow> g_LayerTilemapMaskRows;
// tile_set_* and tile_get_*: arithmetic on tile words.
extern const std::span<const BuiltinRow> g_LayerTileRows;
