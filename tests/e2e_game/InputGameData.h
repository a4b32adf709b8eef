// The input test game's data file: one room with one instance of the object
// whose step event is the game's compiled row.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Object/Event_Dispatch.h"
#include "tests/e2e_game/InputGame.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

inline std::vector<uint8_t> InputGameData(int32_t x = 0, int32_t y = 0)
{
    using namespace lxdata;
    ObjectDesc player;
    player.name = "player";
    // The last value is the code index of the event, which picks the row in the game's compiled
    // table.
    player.events = {{EVENT_STEP, EVENT_STEP_NORMAL, INPUT_ROW_STEP}};
    ObjectsDesc objects;
    objects.objects = {player};
    RoomDesc room;
    room.name = "room";
    room.caption = "room";
    RoomInstanceDesc instance;
    // An index into the objects list, where the player is the only entry.
    instance.object = 0;
    instance.id = 100001;
    instance.x = x;
    instance.y = y;
    room.instances = {instance};
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    // The layer refers to the instance by its id, so this must stay equal to instance.id above.
    layer.instances = {100001};
    room.layers = {layer};
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    // Kept above the id of the placed instance, 100001.
    header.lastInstanceId = 100100;
    // Indexes into the list given to BuildRooms: the game has just room 0.
    header.roomOrder = {0};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    file.AddStringTable();
    return file.Build();
}
