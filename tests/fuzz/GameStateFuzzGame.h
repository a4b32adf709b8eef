// The game the game-state fuzz harness runs, and its seeds are saved from:
// two rooms, the first with views, a legacy tile and background, tilemap,
// asset and instance layers with two placed instances.
#pragma once

#include <optional>
#include <vector>

#include "tools/gamedata/Chunks.h"

namespace gamestatefuzz {

inline std::vector<std::optional<lxdata::ObjectDesc>> Objects()
{
    lxdata::ObjectDesc object;
    object.name = "saved";
    return {object};
}

inline std::vector<std::optional<lxdata::RoomDesc>> Rooms()
{
    lxdata::RoomDesc first;
    first.name = "first";
    first.flags = 1;
    lxdata::RoomViewDesc view;
    view.visible = true;
    first.views = {view};
    lxdata::RoomTileDesc legacy;
    legacy.id = 10000005;
    first.tiles = {legacy};
    for (int32_t id : {100001, 100002}) {
        lxdata::RoomInstanceDesc instance;
        instance.id = id;
        first.instances.push_back(instance);
    }
    lxdata::LayerDesc background;
    background.name = "Backdrop";
    background.id = 10;
    background.type = 1;
    background.depth = 300;
    lxdata::LayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 11;
    tiles.type = 4;
    tiles.depth = 200;
    tiles.tileSet = 0;
    tiles.width = 2;
    tiles.height = 2;
    tiles.cells = {1, 2, 3, 4};
    lxdata::LayerDesc assets;
    assets.name = "Assets";
    assets.id = 12;
    assets.type = 3;
    assets.depth = 100;
    assets.sprites = {lxdata::LayerSpriteDesc{}};
    assets.tiles = {lxdata::RoomTileDesc{}};
    lxdata::LayerDesc instances;
    instances.name = "Instances";
    instances.id = 13;
    instances.type = 2;
    instances.instances = {100001, 100002};
    first.layers = {background, tiles, assets, instances};
    lxdata::RoomDesc second;
    second.name = "second";
    return {first, second};
}

inline std::vector<std::optional<lxdata::BackgroundDesc>> Backgrounds()
{
    return {lxdata::BackgroundDesc{}};
}

}  // namespace gamestatefuzz
