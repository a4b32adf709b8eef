// Rollback games in the real runner: a game of assembled bytecode starts a
// sync test of two players whose managed player objects move by their
// inputs (random ones for the second player) and by random numbers, and
// ends itself after a number of frames. A deterministic game runs without a
// mismatch; one that keeps the clock in its state is reported with both
// states. The games are unpaced, so frames follow each other without waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/GameLink.h"
#include "Files/Object/Event_Dispatch.h"
#include "RunnerProcess.h"
#include "game/GameLink.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/vmasm/VMAsmChunks.h"

namespace {

using namespace lxdata;

constexpr int32_t kPlayerObject = 0;
// The names the programs use, in the string table through VARI.
const char* const kNames[] = {"frames", "right", "left", "x", "stamp"};

uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    memcpy(&word, bytes.data() + at, 4);
    return word;
}

// The index of a text in the file's string table; -1 when it is not there.
int32_t StringIndex(const std::vector<uint8_t>& file, const std::string& text)
{
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + Word(file, at + 4)) {
        if (memcmp(file.data() + at, "STRG", 4) != 0)
            continue;
        const uint32_t count = Word(file, at + 8);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = Word(file, at + 12 + 4 * size_t(i));
            if (Word(file, entry) == text.size() && memcmp(file.data() + entry + 4, text.data(), text.size()) == 0)
                return int32_t(i);
        }
    }
    return -1;
}

// The program with each {name} replaced by "#N", its index in the table.
std::string WithStrings(std::string program, const std::vector<std::pair<std::string, int32_t>>& indexes)
{
    for (const auto& [name, index] : indexes) {
        const std::string key = "{" + name + "}";
        for (size_t at = program.find(key); at != std::string::npos; at = program.find(key))
            program.replace(at, key.size(), "#" + std::to_string(index));
    }
    return program;
}

// The controller: defines the player object and starts a sync test of two
// players; its frame count is managed state, and it ends the game once it
// reaches the end frame.
const char* const kControllerCreate = R"(
    push.d 0
    conv.d.v
    call rollback_define_player 1
    popz.v
    push.d 0
    conv.d.v
    push.s {frames}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_set 3
    popz.v
    push.d 2
    conv.d.v
    call rollback_create_game 1
    popz.v
    exit
)";

const char* const kControllerStep = R"(
    push.d 1
    conv.d.v
    push.s {frames}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_get 2
    add.v.v
    dup.v 0
    push.s {frames}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_set 3
    popz.v
    push.d {end}
    set.d.v 5
    bf done
    call game_end 0
    popz.v
done:
    exit
)";

// x += right - left + irandom(3), with the player's own input.
const char* const kPlayerStep = R"(
    call rollback_get_input 0
    pop.v.v -7 1
    push.s {right}
    conv.s.v
    pushl 1
    call variable_struct_get 2
    push.s {left}
    conv.s.v
    pushl 1
    call variable_struct_get 2
    sub.v.v
    push.d 3
    conv.d.v
    call irandom 1
    add.v.v
    push.s {x}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_get 2
    add.v.v
    push.s {x}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_set 3
    popz.v
    exit
)";

// The clock kept in the player's state, in microseconds: a frame and its
// check a sync test runs later never read the same time, as milliseconds
// could on a fast machine.
const char* const kClockStep = R"(
    call get_timer 0
    push.s {stamp}
    conv.s.v
    push.d -1
    conv.d.v
    call variable_instance_set 3
    popz.v
    exit
)";

struct Programs {
    std::string controllerCreate, controllerStep, playerStep, clockStep;
};

// The clock program is always in the code; only a game that keeps the clock
// runs it.
std::vector<uint8_t> BuildGame(const Programs& programs, bool keepTheClock)
{
    // The runner's compiled game takes the first code indexes; the programs
    // follow them, so that they run as bytecode.
    GameLinkRecord link{};
    Game_FillLinkRecord(&link);
    const auto first = int32_t(link.codeCount);
    VMAsmChunks chunks;
    for (int32_t i = 0; i < first; ++i) {
        std::string error;
        EXPECT_TRUE(VMAsm_AddText(&chunks, "lxl_Script_unused_" + std::to_string(i), "exit", &error)) << error;
    }
    const std::pair<const char*, const std::string*> entries[] = {
        {"lxl_Object_controller_Create_0", &programs.controllerCreate},
        {"lxl_Object_controller_Step_0", &programs.controllerStep},
        {"lxl_Object_player_Step_0", &programs.playerStep},
        {"lxl_Object_player_Step_1", &programs.clockStep},
    };
    for (const auto& [name, text] : entries) {
        VMAsmProgram program;
        std::string error;
        EXPECT_TRUE(VMAsm_Assemble(*text, &program, &error)) << name << ": " << error;
        VMAsm_AddEntry(&chunks, name, program, 2);
    }
    ObjectDesc player;
    player.name = "player";
    player.managed = true;
    player.events = {{EVENT_STEP, EVENT_STEP_NORMAL, first + 2}};
    if (keepTheClock)
        player.events.push_back({EVENT_STEP, EVENT_STEP_END, first + 3});
    ObjectDesc controller;
    controller.name = "controller";
    controller.managed = true;
    controller.events = {{EVENT_CREATE, 0, first}, {EVENT_STEP, EVENT_STEP_NORMAL, first + 1}};
    ObjectsDesc objects;
    objects.objects = {player, controller};

    RoomDesc room;
    room.name = "first";
    RoomInstanceDesc placed;
    placed.object = 1;
    placed.id = 100001;
    room.instances = {placed};
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 10;
    layer.instances = {placed.id};
    room.layers = {layer};

    VariablesDesc variables;
    for (const char* name : kNames)
        variables.variables.push_back({name, -1, 0, {}, {}});

    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.lastInstanceId = 100100;
    header.roomOrder = {0};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("VARI", BuildVariables(variables));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    file.Add("CODE", BuildCode(chunks.code, true)).Add("FUNC", BuildFunctions(chunks.functions));
    file.AddStringTable();
    return file.Build();
}

// The game, with the names its programs use found in the string table of a
// first build: the code holds no strings, so the table is the same in both.
std::vector<uint8_t> SyncTestGame(int32_t endFrame, bool keepTheClock)
{
    const std::string end = std::to_string(endFrame);
    Programs programs{kControllerCreate, kControllerStep, kPlayerStep, kClockStep};
    const auto fill = [&](const std::vector<std::pair<std::string, int32_t>>& indexes) {
        Programs filled = programs;
        for (std::string* text :
             {&filled.controllerCreate, &filled.controllerStep, &filled.playerStep, &filled.clockStep}) {
            *text = WithStrings(*text, indexes);
            if (const size_t at = text->find("{end}"); at != std::string::npos)
                text->replace(at, 5, end);
        }
        return filled;
    };
    std::vector<std::pair<std::string, int32_t>> indexes;
    for (const char* name : kNames)
        indexes.emplace_back(name, 0);
    const std::vector<uint8_t> first = BuildGame(fill(indexes), keepTheClock);
    for (auto& [name, index] : indexes) {
        index = StringIndex(first, name);
        EXPECT_GE(index, 0) << name;
    }
    return BuildGame(fill(indexes), keepTheClock);
}

RunResult RunSessionGame(const TempFolder& folder, const std::vector<uint8_t>& game)
{
    EXPECT_TRUE(WriteFile(folder.File("game.win"), game));
    return RunRunner(folder, {"-game", "game.win", "-debugoutput", "debug.txt"});
}

size_t TimesSeen(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size()))
        ++count;
    return count;
}

TEST(Rollback, TwoPlayersRunThreeHundredSyncTestFramesWithoutAMismatch)
{
    TempFolder folder;
    const RunResult run = RunSessionGame(folder, SyncTestGame(300, false));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("does not match"), std::string::npos) << run.output;
    const std::string debug = ReadText(folder.File("debug.txt"));
    EXPECT_EQ(TimesSeen(debug, "Starting in local synctest mode, all events will fire twice.\n"), 1u) << debug;
    EXPECT_EQ(TimesSeen(debug, "Creating 2 player objects in room.\n"), 1u) << debug;
    EXPECT_EQ(TimesSeen(debug, "Success sync_on_frame: 299, change room to -100.\n"), 1u)
        << "the game ends itself on its 300th frame";
    EXPECT_EQ(TimesSeen(debug, "** state summary **"), 0u);
}

TEST(Rollback, AGameThatKeepsTheClockIsReportedWithBothStates)
{
    TempFolder folder;
    const RunResult run = RunSessionGame(folder, SyncTestGame(60, true));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Checksum for frame"), std::string::npos) << run.output;
    const std::string debug = ReadText(folder.File("debug.txt"));
    EXPECT_GE(TimesSeen(debug, "** state summary **"), 2u) << debug;
}

}  // namespace
