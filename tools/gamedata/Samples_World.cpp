// A game with a world: objects with parents and events, and a version-2 room
// with views, placed instances and a layer of every kind.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace lxdata {

namespace {

// A parent is an index into the final list: 0 is obj_parent and 2 is obj_wall. The room uses the
// same numbers for its view and its wall instance, so new objects belong at the end, or those
// numbers must be changed too.
ObjectsDesc WorldObjects()
{
    ObjectDesc parent;
    parent.name = "obj_parent";
    parent.events = {{0, 0, 0}, {3, 0, 0}, {4, 2, 0}};
    ObjectDesc child;
    child.name = "obj_child";
    child.parent = 0;
    // The parent has this same event, so the child defines its own version of it; the parent's
    // other two events appear only there.
    child.events = {{3, 0, 0}};
    ObjectDesc wall;
    wall.name = "obj_wall";
    wall.solid = true;
    wall.physics = true;
    wall.points = {{0.0f, 0.0f}, {16.0f, 0.0f}, {16.0f, 16.0f}};
    ObjectDesc brick;
    brick.name = "obj_brick";
    brick.parent = 2;
    ObjectsDesc objects;
    objects.objects = {parent, child, wall, brick};
    return objects;
}

RoomDesc WorldRoom()
{
    RoomDesc room;
    room.name = "room_world";
    room.caption = "World";
    room.flags = 1;
    room.backgrounds = {RoomBackgroundDesc{}};
    RoomViewDesc view;
    view.visible = true;
    view.wview = 320;
    view.hview = 240;
    view.object = 0;
    room.views = {view};
    RoomInstanceDesc player;
    player.id = 100001;
    RoomInstanceDesc wall;
    wall.id = 100002;
    wall.object = 2;
    wall.x = 64;
    room.instances = {player, wall};
    room.tiles = {RoomTileDesc{}};
    LayerDesc instances;
    instances.name = "Instances";
    instances.id = 1;
    // These are instance ids, not list positions, and must match the ids of player and wall above.
    instances.instances = {100001, 100002};
    LayerDesc background;
    background.name = "Background";
    background.id = 2;
    background.type = 1;
    background.depth = 100;
    LayerDesc assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.depth = -10;
    assets.tiles = {RoomTileDesc{}};
    assets.sprites = {LayerSpriteDesc{"spr_tree"}};
    assets.sequences = {LayerSequenceDesc{"seq_intro"}};
    LayerDesc tiles;
    tiles.name = "Tiles";
    tiles.id = 4;
    tiles.type = 4;
    tiles.depth = 50;
    tiles.tileSet = 0;
    tiles.width = 2;
    tiles.height = 2;
    // One cell for each place in the 2 x 2 grid; a change of width or height needs a matching
    // number of cells.
    tiles.cells = {1, 2, 3, 4};
    LayerDesc effect;
    effect.name = "Effect";
    effect.id = 5;
    effect.type = 6;
    effect.depth = -100;
    effect.effectType = "fx_tint";
    // Values are written as text whatever the leading number says, so even the amount is the
    // string "0.5".
    effect.properties = {{1, "g_Tint", "#FF8000FF"}, {0, "g_Amount", "0.5"}, {2, "g_Name", "glow"}};
    // Listed by id from 1 to 5, not by depth: the last four have depths 100, -10, 50 and -100.
    room.layers = {instances, background, assets, tiles, effect};
    return room;
}

}  // namespace

std::vector<uint8_t> WorldGame()
{
    GameHeaderDesc header;
    // Equals the highest instance id in WorldRoom; raise it when an instance with a higher id is
    // added.
    header.lastInstanceId = 100002;
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(WorldObjects()));
    file.Add("ROOM", BuildRooms({WorldRoom()}));
    file.AddStringTable();
    return file.Build();
}

}  // namespace lxdata
