// Writer-made games that a benchmark loads in process: a room of instances
// on a grid, the data file around its objects and rooms, and the start-up
// that loads it and enters its first room. Benchmarks that include it link
// the game-data writer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/GameLink.h"
#include "Files/Code/Value/Array.h"
#include "Files/Function/Function_Families.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/Room_Table.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sequence/SequenceManager.h"
#include "Lumbrix/PendingRoom.h"
#include "Platform/MemoryManager.h"
#include "bench/support/QuietLoad.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

// Instances 100001 on of object 0, `columns` to a row, all on one instance layer.
inline lxdata::RoomDesc Bench_GridRoom(const char* name, int32_t count, int32_t columns, int32_t dx, int32_t dy)
{
    lxdata::RoomDesc room;
    room.name = name;
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (int32_t i = 0; i < count; ++i) {
        lxdata::RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.x = (i % columns) * dx;
        instance.y = (i / columns) * dy;
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    return room;
}

// The rooms run in the order given.
inline std::vector<uint8_t> Bench_GameData(const std::vector<lxdata::ObjectDesc>& objectList,
                                           const std::vector<lxdata::RoomDesc>& rooms, int32_t lastInstanceId)
{
    lxdata::ObjectsDesc objects;
    objects.objects.assign(objectList.begin(), objectList.end());
    lxdata::GameHeaderDesc header;
    header.lastInstanceId = lastInstanceId;
    for (int32_t i = 0; i < int32_t(rooms.size()); ++i)
        header.roomOrder.push_back(i);
    lxdata::GameDataFile file;
    file.Add("GEN8", lxdata::BuildGameHeader(header)).Add("OPTN", lxdata::BuildOptions({}));
    const std::vector<std::optional<lxdata::RoomDesc>> roomSlots(rooms.begin(), rooms.end());
    file.Add("OBJT", lxdata::BuildObjects(objects)).Add("ROOM", lxdata::BuildRooms(roomSlots));
    file.AddStringTable();
    return file.Build();
}

// The file of the game started last, which its tables refer into.
inline uint8_t*& Bench_StartedGameData()
{
    static uint8_t* data = nullptr;
    return data;
}

// Ends the game started last as the runner's shutdown ends it: the rooms
// with their instances and layer effects while the objects still stand,
// the sequences, the texture pages before the file they refer into, the
// builtins and the file; the link table stays with its benchmark.
inline void Bench_EndGame()
{
    uint8_t*& data = Bench_StartedGameData();
    if (!data)
        return;
    Room_FreeAll();
    Sequence_FreeAll();
    GR_Texture_FreeAll();
    Function_FreeTable();
    // The link tables are the benchmarks' own.
    g_pGameLink = nullptr;
    GameData_Free();
    g_pGlobalObject = nullptr;
    MemoryManager_Free(data);
    data = nullptr;
}

// Loads the game as start-up does, with the link table, and enters its
// first room without drawing; a game started before ends first.
inline void Bench_StartGame(const std::vector<uint8_t>& bytes, GameLinkRecord* link)
{
    MemoryManager_Init();
    Bench_QuietLoad();
    Bench_EndGame();
    g_pGameLink = link;
    // The loader refers into the file for the whole run.
    uint8_t*& data = Bench_StartedGameData();
    data = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
    memcpy(data, bytes.data(), bytes.size());
    Runner_SetBuiltinRegistrar(InitLXLFunctions);
    GameData_PreScan(data, uint32_t(bytes.size()));
    if (!LoadGameData())
        abort();
    Draw_EventsEnabled = false;
    Run_StartGame();
    g_PendingRoom = PENDING_ROOM_NONE;
}

// A game of one object and one room of `count` of its instances, 100 to a
// row, started once for the whole benchmark run.
inline void Bench_StartCrowdedGame(const char* objectName, int32_t count)
{
    static bool started = false;
    if (started)
        return;
    started = true;
    lxdata::ObjectDesc object;
    object.name = objectName;
    static GameLinkRecord link{};
    Bench_StartGame(Bench_GameData({object}, {Bench_GridRoom("crowded", count, 100, 6, 4)}, 100000 + count), &link);
}
