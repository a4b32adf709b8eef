#include "CreationCodeGame.h"

#include <gtest/gtest.h>

#include "Files/Code/GameLink.h"
#include "Files/Object/Event_Dispatch.h"
#include "game/GameLink.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/vmasm/VMAsmChunks.h"

std::vector<uint8_t> CreationCodeGame(const std::string& create, uint16_t locals)
{
    using namespace lxdata;
    // The runner's compiled game takes the first code indexes; the creation
    // code follows them, so that it runs as bytecode.
    GameLinkRecord link{};
    Game_FillLinkRecord(&link);
    const auto first = int32_t(link.codeCount);
    VMAsmChunks chunks;
    for (int32_t i = 0; i < first; ++i) {
        std::string error;
        EXPECT_TRUE(VMAsm_AddText(&chunks, "lxl_Script_unused_" + std::to_string(i), "exit", &error)) << error;
    }
    std::string error;
    EXPECT_TRUE(VMAsm_AddText(&chunks, "lxl_Object_probe_Create_0", create, &error, locals)) << error;

    ObjectDesc probe;
    probe.name = "probe";
    probe.events = {{EVENT_CREATE, 0, first}};
    ObjectsDesc objects;
    objects.objects = {probe};
    RoomDesc room;
    room.name = "first";
    RoomInstanceDesc placed;
    placed.object = 0;
    placed.id = 100001;
    room.instances = {placed};
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 10;
    layer.instances = {placed.id};
    room.layers = {layer};
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.lastInstanceId = 100100;
    header.roomOrder = {0};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    file.Add("CODE", BuildCode(chunks.code, true)).Add("FUNC", BuildFunctions(chunks.functions));
    file.AddStringTable();
    return file.Build();
}
