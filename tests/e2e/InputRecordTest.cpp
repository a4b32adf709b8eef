// "-record" and "-playback" through the real runner: a run played back from
// its recording sees the same input in every frame and leaves its instance in
// the same state, with the machine's own input ignored.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Input/InputRecording.h"
#include "RunnerProcess.h"
#include "tests/e2e_game/InputGameData.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

using namespace lxdata;

// Keeps the lines the game prints for its frames and drops the runner's other output, so that two
// runs can be compared as whole vectors.
std::vector<std::string> FrameLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // rfind with position 0 can match only at the start of the line, so a "frame " further in
        // does not count.
        if (line.rfind("frame ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// Three runs share one recording: one makes it, one plays it back with the game's own input
// switched off, and one plays it back with that input on. Both playbacks must print the same frame
// lines as the first run.
TEST(InputRecording, APlaybackReplaysTheRecordedInputAndInstanceStateFrameByFrame)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), InputGameData(10, 20)));
    const std::string recording = folder.File("input.rec");

    const RunResult recorded = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::vector<std::string> frames = FrameLines(recorded.output);
    ASSERT_EQ(frames.size(), size_t(kInputGameFrames)) << recorded.output;
    // The file holds one record of fixed size for each frame and nothing else.
    EXPECT_EQ(std::filesystem::file_size(recording), uintmax_t(kInputGameFrames) * IO_RAW_RECORD_SIZE);
    // The recorded run saw the player: a held key, clicks, typed text, the wheel.
    EXPECT_TRUE(Contains(frames, "keys 39/39/-")) << recorded.output;
    // The three fields are what is held, what went down and what went up in the frame. Here button
    // 1 is held and has just gone down; in "-/2/2" below, button 2 went down and up again and is
    // not held at the frame.
    EXPECT_TRUE(Contains(frames, "buttons 1/1/-")) << recorded.output;
    EXPECT_TRUE(Contains(frames, "buttons -/2/2")) << "a click between two frames: " << recorded.output;
    EXPECT_TRUE(Contains(frames, "string hi")) << recorded.output;
    EXPECT_TRUE(Contains(frames, "wheel 01")) << recorded.output;

    // Played back without any input of its own, and with input that must be ignored.
    const RunResult idle = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-playback", recording},
                                         {"LX_INPUT_GAME_IDLE=1"});
    ASSERT_EQ(idle.exitCode, 0) << idle.output;
    EXPECT_EQ(FrameLines(idle.output), frames) << idle.output;
    // Without LX_INPUT_GAME_IDLE the game makes its own input again, so equal lines show that the
    // playback overrides it.
    const RunResult busy = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-playback", recording});
    EXPECT_EQ(FrameLines(busy.output), frames) << busy.output;
    EXPECT_EQ(std::filesystem::file_size(recording), uintmax_t(kInputGameFrames) * IO_RAW_RECORD_SIZE)
        << "a playback never writes";
}

// Cuts a good recording in the middle of a record, so the playback runs out while the game still
// has frames to go. The game must still print all its frames.
TEST(InputRecording, APlaybackThatEndsFreezesTheInputAtItsLastRecord)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), InputGameData(10, 20)));
    const std::string recording = folder.File("input.rec");
    const RunResult recorded = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-record", recording});
    ASSERT_EQ(recorded.exitCode, 0) << recorded.output;
    const std::vector<std::string> frames = FrameLines(recorded.output);
    ASSERT_EQ(frames.size(), size_t(kInputGameFrames));
    // Four whole records and half of the fifth.
    std::filesystem::resize_file(recording, 4 * IO_RAW_RECORD_SIZE + IO_RAW_RECORD_SIZE / 2);
    const RunResult short_ = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-playback", recording},
                                           {"LX_INPUT_GAME_IDLE=1"});
    const std::vector<std::string> played = FrameLines(short_.output);
    // An ASSERT, since the indexing below needs these lines to be there.
    ASSERT_EQ(played.size(), size_t(kInputGameFrames)) << short_.output;
    // Indexes 0 to 3 are the four whole records and must match the recorded run. Index 4 falls on
    // the half record and is not compared; index 5 lies past the end of the file.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(played[frame], frames[frame]);
    // Held keys and buttons of frame 4 stay held; no edges after it.
    EXPECT_NE(played[5].find("keys 39/-/-"), std::string::npos) << played[5];
}

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Tries two paths that fail in different ways: one that does not exist, and one that exists but is
// a folder.
TEST(InputRecording, APlaybackFileThatCannotBeReadIsReportedOnceAndTheGameRunsOn)
{
    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("game.win"), InputGameData(10, 20)));
    std::filesystem::create_directory(folder.File("folder.rec"));
    for (const std::string& name : {folder.File("missing.rec"), folder.File("folder.rec")}) {
        SCOPED_TRACE(name);
        const RunResult run = RunExecutable(LX_INPUT_GAME_PATH, folder, {"-game", "game.win", "-playback", name},
                                            {"LX_INPUT_GAME_IDLE=1"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The count must be exactly 1: a message repeated in every frame would fail here just as a
        // lacking one would.
        EXPECT_EQ(Occurrences(run.output, "Unable to read input playback file " + name + ", playing back nothing\n"),
                  1u)
            << run.output;
        // A full set of frame lines shows that the game went on to its normal end without a
        // playback.
        EXPECT_EQ(FrameLines(run.output).size(), size_t(kInputGameFrames)) << run.output;
    }
}

}  // namespace
