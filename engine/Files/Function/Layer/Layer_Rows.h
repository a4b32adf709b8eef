// The row tables of the layer family's binding files, each one run of the
// family's registration order.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

// layer_get_id to layer_destroy: finding, making and destroying layers.
extern const std::span<const BuiltinRow> g_LayerLayersRows;
// The elements of a layer whatever their kind, and the instances on layers.
extern const std::span<const BuiltinRow> g_LayerElementsRows;
// layer_set_visible to layer_get_vspeed: visibility, offsets and speeds.
extern const std::span<const BuiltinRow> g_LayerPropertiesRows;
// layer_script_begin to layer_get_shader: a layer's hooks.
extern const std::span<const BuiltinRow> g_LayerHooksRows;
// layer_set_target_room to layer_get_forced_depth: the target room, the
// list of layers, names, depths and the forced draw depth.
extern const std::span<const BuiltinRow> g_LayerTargetRows;
// The layer_background_* builtins: background elements.
extern const std::span<const BuiltinRow> g_LayerBackgroundElementRows;
// The layer_sprite_* builtins: sprite elements.
extern const std::span<const BuiltinRow> g_LayerSpriteElementRows;
// instance_activate_layer and instance_deactivate_layer.
extern const std::span<const BuiltinRow> g_LayerActivationRows;
// The four layer_tilemap_* builtins.
extern const std::span<const BuiltinRow> g_LayerTilemapElementRows;
// tilemap_tileset to tilemap_set_at_pixel: a tilemap's tile set, place and cells.
extern const std::span<const BuiltinRow> g_LayerTilemapSetRows;
// tileset_get_texture and tileset_get_uvs: a tile set's texture value and its coordinates.
extern const std::span<const BuiltinRow> g_LayerTileSetRows;
// tilemap_get_tileset to tilemap_clear: a tilemap's properties, size, cells and pixels.
extern const std::span<const BuiltinRow> g_LayerTilemapGetRows;
// draw_tilemap and draw_tile.
extern const std::span<const BuiltinRow> g_LayerTileDrawRows;
// The global and the tilemaps' tile masks, and the animation frame.
extern const std::span<const BuiltinRow> g_LayerTilemapMaskRows;
// tile_set_* and tile_get_*: arithmetic on tile words.
extern const std::span<const BuiltinRow> g_LayerTileRows;
// The layer_tile_* builtins: free-standing tile elements.
extern const std::span<const BuiltinRow> g_LayerTileElementRows;
// layer_instance_get_instance.
extern const std::span<const BuiltinRow> g_LayerInstanceRefRows;
// The layer_sequence_* builtins: sequence elements and their playback.
extern const std::span<const BuiltinRow> g_LayerSequenceElementRows;
// sequence_instance_exists.
extern const std::span<const BuiltinRow> g_LayerSequenceExistsRows;
