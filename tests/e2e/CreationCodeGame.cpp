/*
 * Builds a whole game data file in memory from objects and assembler text. One pass over the
 * objects fills three lists in step: the code entries, the object descriptions whose events point
 * at those entries by index, and the placed instances. The chunks are built from these lists only
 * after the pass, when the indexes and ids are settled. CreationCodeGame feeds a single object to
 * the same builder.
 */
#include "CreationCodeGame.h"

#include <gtest/gtest.h>

#include "Files/Code/GameLink.h"
#include "Files/Object/Event_Dispatch.h"
#include "game/GameLink.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/vmasm/VMAsmChunks.h"

std::vector<uint8_t> BytecodeObjectsGame(const std::vector<BytecodeObject>& objects, uint16_t locals)
{
    using namespace lxdata;
    // The runner's compiled game takes the first code indexes; the events'
    // code follows them, so that it runs as bytecode.
    GameLinkRecord link{};
    Game_FillLinkRecord(&link);
    VMAsmChunks chunks;
    for (int32_t i = 0; i < int32_t(link.codeCount); ++i) {
        std::string error;
        // EXPECT rather than ASSERT, because an ASSERT compiles only in a function that returns
        // void.
        EXPECT_TRUE(VMAsm_AddText(&chunks, "lxl_Script_unused_" + std::to_string(i), "exit", &error)) << error;
    }
    ObjectsDesc described;
    RoomDesc room;
    room.name = "first";
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 10;
    for (size_t i = 0; i < objects.size(); ++i) {
        ObjectDesc object;
        object.name = objects[i].name;
        for (const auto& [type, text] : objects[i].events) {
            // Taken before the text is added, so it is the place the new entry will get: with a
            // codeCount of 3, the first event's code gets index 3 and the next one 4.
            const auto index = int32_t(chunks.code.size());
            std::string error;
            const std::string name = "lxl_Object_" + objects[i].name + "_" + std::to_string(type) + "_0";
            EXPECT_TRUE(VMAsm_AddText(&chunks, name, text, &error, locals)) << error;
            object.events.push_back({type, 0, index});
        }
        described.objects.push_back(object);
        RoomInstanceDesc placed;
        placed.object = int32_t(i);
        // With 100 objects the last id is 100001 + 99 = 100100, the lastInstanceId given in the
        // header below.
        placed.id = 100001 + int32_t(i);
        room.instances.push_back(placed);
        layer.instances.push_back(placed.id);
    }
    room.layers = {layer};
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.lastInstanceId = 100100;
    header.roomOrder = {0};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(described)).Add("ROOM", BuildRooms({room}));
    file.Add("CODE", BuildCode(chunks.code, true)).Add("FUNC", BuildFunctions(chunks.functions));
    file.AddStringTable();
    return file.Build();
}

std::vector<uint8_t> CreationCodeGame(const std::string& create, uint16_t locals)
{
    return BytecodeObjectsGame({{"probe", {{EVENT_CREATE, create}}}}, locals);
}
