// The row tables of the resource family's binding files, in the order the
// family registers them.
#pragma once

#include <span>

#include "Files/Code/Builtin.h"

extern const std::span<const BuiltinRow> g_ResourceSpriteInfoRows;
extern const std::span<const BuiltinRow> g_ResourceSpriteSettingsRows;
extern const std::span<const BuiltinRow> g_ResourceSpriteCreateRows;
extern const std::span<const BuiltinRow> g_ResourceSpriteTextureRows;
// Registered for version 2 game data only.
extern const std::span<const BuiltinRow> g_ResourceSpriteSpeedRows;
extern const std::span<const BuiltinRow> g_ResourceNineSliceRows;
// Registered for version 2 game data only.
extern const std::span<const BuiltinRow> g_ResourceTextureGroupRows;
extern const std::span<const BuiltinRow> g_ResourceFontRows;
extern const std::span<const BuiltinRow> g_ResourceScriptRows;
extern const std::span<const BuiltinRow> g_ResourcePathRows;
extern const std::span<const BuiltinRow> g_ResourceTimeLineRows;
extern const std::span<const BuiltinRow> g_ResourceObjectRows;
extern const std::span<const BuiltinRow> g_ResourceRoomRows;
// Registered for version 2 game data only.
extern const std::span<const BuiltinRow> g_ResourceRoomViewportRows;
extern const std::span<const BuiltinRow> g_ResourceRoomViewEnabledRows;
extern const std::span<const BuiltinRow> g_ResourceRoomCopyRows;
// Registered for version 2 game data only.
extern const std::span<const BuiltinRow> g_ResourceRoomCameraRows;
extern const std::span<const BuiltinRow> g_ResourceAssetRows;
extern const std::span<const BuiltinRow> g_ResourceTagRows;
// Registered for version 2 game data only, in this order before the effect rows:
// sequence_length to sequence_track_get_tracks,
extern const std::span<const BuiltinRow> g_ResourceSequenceRows;
// animcurve_get to animcurve_channel_evaluate,
extern const std::span<const BuiltinRow> g_ResourceAnimCurveRows;
// sequence_create to sequence_exists,
extern const std::span<const BuiltinRow> g_ResourceSequenceTableRows;
// animcurve_create to animcurve_point_new,
extern const std::span<const BuiltinRow> g_ResourceAnimCurveTableRows;
// sequence_keyframe_new to sequence_instance_override_object.
extern const std::span<const BuiltinRow> g_ResourceSequenceNewRows;
// Registered for version 2 game data only.
extern const std::span<const BuiltinRow> g_ResourceEffectRows;
