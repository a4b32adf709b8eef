// Frames of a running game, seen from outside: the frame test game prints a
// line for every event it runs (tests/e2e_game/FrameGame.h) and sets the
// pending room itself. The games are unpaced (game speed 0), so frames
// follow each other without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Object/Event_Dispatch.h"
#include "RunnerProcess.h"
#include "tests/e2e_game/FrameGame.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

using namespace lxdata;
using Lines = std::vector<std::string>;

const char* const kEventWords[] = {"create ",     "alarm ",      "begin_step ", "step ",    "end_step ",
                                   "game_start ", "room_start ", "room_end ",   "game_end "};

// The lines the game's events printed, in order.
Lines EventLines(const std::string& output)
{
    Lines lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const auto printedByAnEvent = [&](const char* word) { return line.rfind(word, 0) == 0; };
        if (std::any_of(std::begin(kEventWords), std::end(kEventWords), printedByAnEvent))
            lines.push_back(line);
    }
    return lines;
}

int Count(const Lines& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

ObjectEventDesc Event(int32_t type, int32_t subtype, FrameGameRow row)
{
    return {type, subtype, row};
}

// Game start, room start, room end and game end, each printing its place.
std::vector<ObjectEventDesc> PlaceEvents()
{
    return {Event(EVENT_OTHER, EVENT_OTHER_GAME_START, FRAME_ROW_GAME_START),
            Event(EVENT_OTHER, EVENT_OTHER_ROOM_START, FRAME_ROW_ROOM_START),
            Event(EVENT_OTHER, EVENT_OTHER_ROOM_END, FRAME_ROW_ROOM_END),
            Event(EVENT_OTHER, EVENT_OTHER_GAME_END, FRAME_ROW_GAME_END)};
}

ObjectDesc Object(const char* name, std::vector<ObjectEventDesc> events, bool persistent = false)
{
    ObjectDesc object;
    object.name = name;
    object.persistent = persistent;
    object.events = std::move(events);
    return object;
}

LayerDesc InstanceLayer(const char* name, int32_t id, int32_t depth, std::vector<int32_t> instances)
{
    LayerDesc layer;
    layer.name = name;
    layer.id = id;
    layer.depth = depth;
    layer.instances = std::move(instances);
    return layer;
}

// Instances of the objects, with ids from firstId on, on one layer of the
// given id and depth. The caption stands for the room's name: a running
// room copy keeps its caption.
RoomDesc Room(const char* name, const std::vector<int32_t>& objects, const char* layer, int32_t layerId,
              int32_t depth = 0, int32_t firstId = 100001)
{
    RoomDesc room;
    room.name = name;
    room.caption = name;
    std::vector<int32_t> ids;
    for (int32_t object : objects) {
        RoomInstanceDesc instance;
        instance.object = object;
        instance.id = firstId + int32_t(ids.size());
        room.instances.push_back(instance);
        ids.push_back(instance.id);
    }
    room.layers = {InstanceLayer(layer, layerId, depth, ids)};
    return room;
}

// An unpaced game with its rooms in the room order, and its game-end code.
std::vector<uint8_t> Game(std::vector<std::optional<ObjectDesc>> objects, std::vector<std::optional<RoomDesc>> rooms,
                          const std::vector<int32_t>& endCode = {})
{
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.lastInstanceId = 100100;
    header.roomOrder.clear();
    for (size_t i = 0; i < rooms.size(); ++i)
        header.roomOrder.push_back(int32_t(i));
    ObjectsDesc desc;
    desc.objects = std::move(objects);
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("OBJT", BuildObjects(desc)).Add("ROOM", BuildRooms(rooms));
    if (!endCode.empty())
        file.Add("LXEN", BuildCodeIndexList(endCode));
    file.AddStringTable();
    return file.Build();
}

RunResult RunGame(const std::vector<uint8_t>& game, std::vector<std::string> arguments = {})
{
    TempFolder folder;
    EXPECT_TRUE(WriteFile(folder.File("game.win"), game));
    arguments.insert(arguments.end(), {"-game", "game.win"});
    return RunExecutable(LX_FRAME_GAME_PATH, folder, arguments);
}

// Two tickers (100001, 100002) that print every step group, their alarm
// and their place, and an ender (100003) that ends the game on its
// kFrameEndSteps-th step.
std::vector<uint8_t> TickerGame()
{
    std::vector<ObjectEventDesc> events = {
        Event(EVENT_CREATE, 0, FRAME_ROW_CREATE), Event(EVENT_ALARM, 0, FRAME_ROW_ALARM),
        Event(EVENT_STEP, EVENT_STEP_BEGIN, FRAME_ROW_BEGIN_STEP), Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP),
        Event(EVENT_STEP, EVENT_STEP_END, FRAME_ROW_END_STEP)};
    const std::vector<ObjectEventDesc> place = PlaceEvents();
    events.insert(events.end(), place.begin(), place.end());
    const ObjectDesc ender = Object("ender",
                                    {Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_END_GAME),
                                     Event(EVENT_OTHER, EVENT_OTHER_GAME_END, FRAME_ROW_GAME_END)});
    return Game({Object("ticker", events), ender}, {Room("first", {0, 0, 1}, "Instances", 10)});
}

// Both tickers, in the order of their object's instances.
void Both(Lines* lines, const std::string& event, const std::string& rest = "")
{
    lines->push_back(event + " 100001" + rest);
    lines->push_back(event + " 100002" + rest);
}

TEST(Frame, StepGroupsAndAlarmsRunInTheirOrderEveryFrameUntilTheGameEnds)
{
    const RunResult run = RunGame(TickerGame());
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const std::string place = " first Instances#10@0";
    Lines expected;
    Both(&expected, "create");
    Both(&expected, "game_start", place);
    Both(&expected, "room_start", place);
    for (int frame = 1; frame <= kFrameEndSteps; ++frame) {
        Both(&expected, "begin_step");
        if (frame % kFrameAlarmPeriod == 0)
            Both(&expected, "alarm");
        Both(&expected, "step");
        expected.push_back("step 100003");
        // Ending the game in the step skips the rest of that step.
        if (frame < kFrameEndSteps)
            Both(&expected, "end_step");
    }
    Both(&expected, "room_end", place);
    Both(&expected, "game_end", place);
    expected.push_back("game_end 100003" + place);
    EXPECT_EQ(EventLines(run.output), expected) << run.output;
}

// The compiled game's way out: LXL_game_end prints the end line, runs the
// game-end code, and the runner ends the room and the game with exit code 0.
TEST(Frame, TheDirectGameEndRunsTheEndCodeAndExitsWithZero)
{
    const ObjectDesc ender = Object("ender",
                                    {Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_LXL_GAME_END),
                                     Event(EVENT_OTHER, EVENT_OTHER_GAME_END, FRAME_ROW_GAME_END)});
    const RunResult run = RunGame(Game({ender}, {Room("first", {0}, "Instances", 10)}, {FRAME_ROW_END_CODE}));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t endLine = run.output.find("###game_end###0\nend_code\n");
    ASSERT_NE(endLine, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("game_end 100001 first Instances#10@0", endLine), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("step 100001", endLine), std::string::npos) << run.output;
}

TEST(Frame, HeadlessStartsTheFirstRoomAndRunsNoFrame)
{
    const RunResult run = RunGame(TickerGame(), {"-headless"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    Lines expected;
    Both(&expected, "create");
    Both(&expected, "game_start", " first Instances#10@0");
    Both(&expected, "room_start", " first Instances#10@0");
    EXPECT_EQ(EventLines(run.output), expected) << run.output;
}

TEST(Frame, RestartRunsGameEndThenTheFirstRoomAgain)
{
    std::vector<ObjectEventDesc> events = {Event(EVENT_CREATE, 0, FRAME_ROW_CREATE),
                                           Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_RESTART_ONCE)};
    const std::vector<ObjectEventDesc> place = PlaceEvents();
    events.insert(events.end(), place.begin(), place.end());
    const RunResult run = RunGame(Game({Object("restarter", events)}, {Room("first", {0}, "Instances", 10)}));
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const std::string at = " 100001 first Instances#10@0";
    Lines game = {"create 100001", "game_start" + at, "room_start" + at};
    game.insert(game.end(), kFrameSwitchSteps, "step 100001");
    game.insert(game.end(), {"room_end" + at, "game_end" + at});
    Lines expected = game;
    expected.insert(expected.end(), game.begin(), game.end());
    EXPECT_EQ(EventLines(run.output), expected) << run.output;
}

// The first game ends itself; "-exit" then runs the second game in the same process.
TEST(Frame, AGameThatEndsItselfHandsOverToTheExitGame)
{
    const ObjectDesc next = Object(
        "next",
        {Event(EVENT_CREATE, 0, FRAME_ROW_CREATE), Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_END_GAME)});
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("first.win"), TickerGame()));
    ASSERT_TRUE(WriteFile(folder.File("second.win"), Game({next}, {Room("second", {0}, "Instances", 10)})));
    const RunResult run = RunExecutable(LX_FRAME_GAME_PATH, folder, {"-game", "first.win", "-exit", "second.win"});
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const Lines lines = EventLines(run.output);
    EXPECT_EQ(Count(lines, "game_end 100003 first Instances#10@0"), 1) << run.output;
    // The second game's instance has the first id again.
    ASSERT_FALSE(lines.empty()) << run.output;
    const auto second = std::find(lines.begin() + 1, lines.end(), "create 100001");
    ASSERT_TRUE(second != lines.end()) << "the second game started no room\n" << run.output;
    EXPECT_EQ(Lines(second + 1, lines.end()), Lines(kFrameEndSteps, "step 100001")) << run.output;
}

struct CarryCase {
    const char* name;
    bool objectPersistent;  // else the create event makes the instance persistent
    bool secondRoomHasLayer;
    const char* arrival;
};

// The keeper (100001) stands on "Keep" at depth 50 in the first room and
// goes to the second room on its kFrameSwitchSteps-th step; there the ender
// (100002) ends the game on its kFrameEndSteps-th step.
TEST(Frame, ARoomChangeCarriesAPersistentInstanceOntoItsLayerByName)
{
    const CarryCase cases[] = {
        {"object flag, the layer in both rooms", true, true, "room_start 100001 second Keep#20@70"},
        {"instance flag, the layer in both rooms", false, true, "room_start 100001 second Keep#20@70"},
        {"object flag, a layer made for it", true, false, "room_start 100001 second Keep#"},
    };
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameGameRow create = c.objectPersistent ? FRAME_ROW_CREATE : FRAME_ROW_CREATE_PERSISTENT;
        const ObjectDesc keeper = Object("keeper",
                                         {Event(EVENT_CREATE, 0, create),
                                          Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_GOTO_ROOM1),
                                          Event(EVENT_OTHER, EVENT_OTHER_ROOM_START, FRAME_ROW_ROOM_START),
                                          Event(EVENT_OTHER, EVENT_OTHER_ROOM_END, FRAME_ROW_ROOM_END)},
                                         c.objectPersistent);
        const ObjectDesc ender = Object("ender", {Event(EVENT_STEP, EVENT_STEP_NORMAL, FRAME_ROW_STEP_END_GAME)});
        RoomDesc second = Room("second", {1}, "Others", 21, 0, 100002);
        if (c.secondRoomHasLayer)
            second.layers.push_back(InstanceLayer("Keep", 20, 70, {}));
        const RunResult run = RunGame(Game({keeper, ender}, {Room("first", {0}, "Keep", 10, 50), second}));
        EXPECT_EQ(run.exitCode, 0) << run.output;

        const Lines lines = EventLines(run.output);
        ASSERT_EQ(lines.size(), size_t(2 + kFrameSwitchSteps + 2 + 2 * kFrameEndSteps + 1)) << run.output;
        EXPECT_EQ(lines[0], "create 100001");
        EXPECT_EQ(lines[1], "room_start 100001 first Keep#10@50");
        const size_t switched = 2 + kFrameSwitchSteps;
        EXPECT_EQ(lines[switched], "room_end 100001 first Keep#10@50");
        const std::string& arrival = lines[switched + 1];
        EXPECT_EQ(arrival.rfind(c.arrival, 0), 0u) << arrival;
        // A layer made for the instance is a new one, at the instance's depth.
        if (!c.secondRoomHasLayer) {
            EXPECT_EQ(arrival.substr(arrival.size() - 3), "@50") << arrival;
            EXPECT_EQ(arrival.find("#21@"), std::string::npos) << arrival;
        }
        EXPECT_EQ(Count(lines, "step 100001"), kFrameSwitchSteps + kFrameEndSteps);
        EXPECT_EQ(Count(lines, "step 100002"), kFrameEndSteps);
        EXPECT_EQ(lines.back(), "room_end 100001 second" + arrival.substr(arrival.find(" Keep#")));
    }
}

}  // namespace
