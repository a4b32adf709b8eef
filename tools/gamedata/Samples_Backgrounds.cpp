// A game with backgrounds: a tile set with its frame table, a plain image,
// a record of the first tile-set version and an empty slot, and a
// version-2 room whose tilemap layer uses the tile set.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace lxdata {

namespace {

std::vector<std::optional<BackgroundDesc>> SampleBackgrounds()
{
    BackgroundDesc tiles;
    tiles.name = "bg_tiles";
    tiles.entry = "tiles";
    tiles.tileWidth = tiles.tileHeight = 8;
    tiles.borderX = tiles.borderY = 1;
    tiles.columns = 2;
    tiles.framesPerTile = 2;
    tiles.tileCount = 3;
    tiles.frameTime = 100000;
    tiles.frameTable = {0, 0, 1, 2, 3, 0};
    BackgroundDesc sky;
    sky.name = "bg_sky";
    sky.entry = "sky";
    sky.tileFields = false;
    BackgroundDesc firstVersion = tiles;
    firstVersion.name = "bg_first_version";
    firstVersion.tileSetVersion = 1;
    return {tiles, std::nullopt, sky, firstVersion};
}

RoomDesc TilemapRoom()
{
    LayerDesc tilemap;
    tilemap.name = "Tiles";
    tilemap.id = 1;
    tilemap.type = 4;
    tilemap.tileSet = 0;
    tilemap.width = 3;
    tilemap.height = 2;
    tilemap.cells = {1, 2, 0x10000001, 0x60000002, 0, 1};
    RoomDesc room;
    room.name = "rm_tiles";
    room.layers = {tilemap};
    return room;
}

}  // namespace

std::vector<uint8_t> BackgroundsGame()
{
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader({})).Add("OPTN", BuildOptions({}));
    file.Add("TPAG",
             BuildTexturePages(
                 {{"tiles", 0, 0, 20, 30, 0, 0, 20, 30, 20, 30, 0}, {"sky", 0, 0, 16, 16, 2, 2, 12, 12, 16, 16, 0}}));
    file.Add("BGND", BuildBackgrounds(SampleBackgrounds()));
    file.Add("ROOM", BuildRooms({TilemapRoom()}));
    file.AddStringTable();
    return file.Build();
}

}  // namespace lxdata
