// The long test game's data file and the figures it prints, for the tests
// and the benchmarks that run it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Files/Object/Event_Dispatch.h"
#include "Files/Object/Object.h"
#include "tests/e2e_game/LongGame.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

// What the game holds beside the controller and the movers.
struct LongGameExtras {
    // Objects of two events each that nothing ever makes.
    int32_t idleObjects = 0;
    // Instances placed in the room, each with a creation code.
    int32_t placed = 0;
    // Time lines of one moment each.
    int32_t timeLines = 0;
};

namespace long_game_data {

constexpr int32_t kOtherOutsideRoom = 0;

inline lxdata::ObjectEventDesc On(int32_t type, int32_t subtype, LongGameRow row)
{
    return {type, subtype, row};
}

inline lxdata::ObjectDesc Invisible(const std::string& name, std::vector<lxdata::ObjectEventDesc> events)
{
    lxdata::ObjectDesc object;
    object.name = name;
    object.visible = false;
    object.events = std::move(events);
    return object;
}

// An 8 x 8 box the movers collide by.
inline lxdata::SpriteDesc Box()
{
    lxdata::SpriteDesc sprite;
    sprite.name = "spr_box";
    sprite.width = sprite.height = 8;
    sprite.bboxRight = sprite.bboxBottom = 7;
    return sprite;
}

}  // namespace long_game_data

// Object 0 the controller, placed as 100001; object 1 the mover; object 2
// of the placed instances; then the idle objects. Unpaced, in a 64 x 48 window.
inline std::vector<uint8_t> LongGameData(const LongGameExtras& extras = {})
{
    using namespace lxdata;
    using long_game_data::Invisible;
    using long_game_data::On;
    ObjectsDesc objects;
    objects.objects.push_back(Invisible(
        "controller", {On(EVENT_CREATE, 0, LONG_ROW_CONTROL_CREATE), On(EVENT_STEP, 0, LONG_ROW_CONTROL_STEP)}));
    ObjectDesc mover = Invisible("mover",
                                 {On(EVENT_CREATE, 0, LONG_ROW_MOVER_CREATE),
                                  On(EVENT_COLLISION, kLongMoverObject, LONG_ROW_MOVER_COLLISION),
                                  On(EVENT_OTHER, long_game_data::kOtherOutsideRoom, LONG_ROW_MOVER_OUTSIDE)});
    mover.sprite = 0;
    objects.objects.push_back(mover);
    objects.objects.push_back(Invisible("plain", {}));
    ObjectDesc idle = Invisible("idle", {On(EVENT_CREATE, 0, LONG_ROW_NOTHING), On(EVENT_STEP, 0, LONG_ROW_NOTHING)});
    // Lists of the event types up to the step's only.
    idle.eventTypes = EVENT_STEP + 1;
    objects.objects.resize(objects.objects.size() + size_t(extras.idleObjects), idle);
    RoomDesc room;
    room.name = "room";
    LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (int32_t i = 0; i <= extras.placed; ++i) {
        RoomInstanceDesc instance;
        instance.id = 100001 + i;
        instance.object = i == 0 ? 0 : 2;
        instance.creationCode = i == 0 ? -1 : LONG_ROW_NOTHING;
        room.instances.push_back(instance);
        layer.instances.push_back(instance.id);
    }
    room.layers = {layer};
    std::vector<std::optional<TimeLineDesc>> timeLines;
    for (int32_t i = 0; i < extras.timeLines; ++i) {
        TimeLineDesc timeLine;
        timeLine.name = "tl" + std::to_string(i);
        timeLine.moments = {{0, LONG_ROW_NOTHING}};
        timeLines.push_back(timeLine);
    }
    GameHeaderDesc header;
    header.gameSpeed = 0.0f;
    header.windowWidth = 64;
    header.windowHeight = 48;
    header.lastInstanceId = 100001 + extras.placed;
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader(header)).Add("OPTN", BuildOptions({}));
    file.Add("SPRT", BuildSprites({long_game_data::Box()}));
    file.Add("OBJT", BuildObjects(objects)).Add("ROOM", BuildRooms({room}));
    if (!timeLines.empty())
        file.Add("TMLN", BuildTimeLines(timeLines));
    file.AddStringTable();
    return file.Build();
}

// The environment entry of a schedule setting of LongGame.h.
inline std::string LongGame_Set(const char* name, int32_t value)
{
    return std::string(name) + "=" + std::to_string(value);
}

// The lines of the output that begin with the word, without it.
inline std::vector<std::string> LongGame_Lines(const std::string& output, const std::string& word)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(word + " ", 0) == 0)
            lines.push_back(line.substr(word.size() + 1));
    }
    return lines;
}

struct LongGameStats {
    int32_t step;
    long long live;
    int32_t instances;
    long long heap;
    int32_t waves, loads;
};

inline std::vector<LongGameStats> LongGame_Stats(const std::string& output)
{
    std::vector<LongGameStats> stats;
    for (const std::string& line : LongGame_Lines(output, "stats")) {
        LongGameStats s{};
        if (sscanf(line.c_str(), "%d %lld %d %lld %d %d", &s.step, &s.live, &s.instances, &s.heap, &s.waves,
                   &s.loads) == 6)
            stats.push_back(s);
    }
    return stats;
}

inline const LongGameStats* LongGame_AtStep(const std::vector<LongGameStats>& stats, int32_t step)
{
    for (const LongGameStats& s : stats) {
        if (s.step == step)
            return &s;
    }
    return nullptr;
}

// Microseconds from the step that ended the game to WinMain's return; -1 without the line.
inline long long LongGame_EndingTime(const std::string& output)
{
    const std::vector<std::string> ended = LongGame_Lines(output, "ended");
    return ended.size() == 1 ? std::stoll(ended[0]) : -1;
}
