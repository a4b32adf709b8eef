// A game with paths: a smooth open path stored at precision 9, past the
// setter's range, a closed straight one, an empty slot and a path without points.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace lxdata {

std::vector<uint8_t> PathsGame()
{
    PathDesc curve;
    curve.name = "pth_curve";
    curve.kind = 1;
    curve.closed = 0;
    curve.precision = 9;
    curve.points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}, {128, 64, 100}};
    PathDesc loop;
    loop.name = "pth_loop";
    loop.points = {{10, 10, 100}, {50, 10, 100}, {50, 40, 100}};
    PathDesc none;
    none.name = "pth_empty";
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader({})).Add("OPTN", BuildOptions({}));
    file.Add("PATH", BuildPaths({curve, loop, std::nullopt, none}));
    file.AddStringTable();
    return file.Build();
}

}  // namespace lxdata
