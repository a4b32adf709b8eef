// A game with animation curves: a named curve with a smooth channel and a
// nameless one with a linear and a bezier channel.
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"
#include "tools/gamedata/Samples.h"

namespace lxdata {

std::vector<uint8_t> AnimCurvesGame()
{
    AnimCurveDesc bounce;
    bounce.name = "ac_bounce";
    bounce.channels = {{"height", 1, 8, {{0, 0}, {0.5f, 40}, {1, 0}}, std::nullopt}};
    AnimCurveDesc nameless;
    AnimCurveChannelDesc eased{"x", 2, 4, {{0, 0, 0, 0, 0.25f, 0}, {1, 1, -0.25f, 0, 0, 0}}, std::nullopt};
    nameless.channels = {{std::nullopt, 0, 16, {{0, 1}, {1, 2}}, std::nullopt}, eased};
    GameDataFile file;
    file.Add("GEN8", BuildGameHeader({})).Add("OPTN", BuildOptions({}));
    file.Add("ACRV", BuildAnimCurves({bounce, nameless}));
    file.AddStringTable();
    return file.Build();
}

}  // namespace lxdata
