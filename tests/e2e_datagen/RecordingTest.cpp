// Recordings made from steps, played back by the input test game, which
// prints each frame's input: the pointer and the left button as the steps say.
#include <sstream>
#include <string>
#include <vector>

#include "Files/Input/InputRecording.h"
#include "tests/e2e_datagen/DatagenRun.h"
#include "tests/e2e_game/InputGameData.h"
#include "tools/gamedata/GameDataFile.h"

namespace datagentest {
namespace {

using namespace lxdata;
using namespace lxrecord;

// The part of each frame line that shows the pointer and the buttons.
std::vector<std::string> PointerLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const size_t mouse = line.find("mouse ");
        const size_t wheel = line.find(" wheel");
        if (line.rfind("frame ", 0) == 0 && mouse != std::string::npos && wheel != std::string::npos)
            lines.push_back(line.substr(mouse, wheel - mouse));
    }
    return lines;
}

TEST_F(DatagenTest, ARecordingFromStepsPlaysBackFrameByFrame)
{
    ASSERT_TRUE(WriteFile(folder.File("game.win"), InputGameData()));
    const std::vector<Step> steps = Steps({Steps_Move({30, 40}),
                                           Steps_Click({50, 60}),
                                           {Step_Press(), Step_Wait(2)},
                                           {Step_Release(), Step_Wait(kInputGameFrames)}});
    const std::vector<uint8_t> records = Recording_Build(steps);
    EXPECT_EQ(records.size(), size_t(IO_RAW_RECORD_SIZE) * (8 + kInputGameFrames));
    ASSERT_TRUE(Recording_Write(folder.File("steps.rec"), records));
    const RunResult run = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-playback", "steps.rec"},
                                        {"LX_INPUT_GAME_IDLE=1"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> expected = {
        "mouse 30,40 buttons -/-/- button 0", "mouse 50,60 buttons -/-/- button 0",
        "mouse 50,60 buttons 1/1/- button 1", "mouse 50,60 buttons -/-/1 button 0",
        "mouse 50,60 buttons 1/1/- button 1", "mouse 50,60 buttons 1/-/- button 1",
        "mouse 50,60 buttons 1/-/- button 1", "mouse 50,60 buttons -/-/1 button 0",
        "mouse 50,60 buttons -/-/- button 0", "mouse 50,60 buttons -/-/- button 0",
        "mouse 50,60 buttons -/-/- button 0", "mouse 50,60 buttons -/-/- button 0",
    };
    EXPECT_EQ(PointerLines(run.output), expected) << run.output;
}

// The pointer arrives with the press: the click's last two frames alone.
TEST_F(DatagenTest, AQuickClickIsAClickWithoutItsMoveFrame)
{
    const std::vector<uint8_t> click = Recording_Build(Steps_Click(50, 60));
    const std::vector<uint8_t> quick = Recording_Build(Steps_QuickClick(50, 60));
    ASSERT_EQ(click.size(), size_t(IO_RAW_RECORD_SIZE) * 3);
    EXPECT_EQ(quick, std::vector<uint8_t>(click.begin() + IO_RAW_RECORD_SIZE, click.end()));
}

}  // namespace
}  // namespace datagentest
