// scripts/datagen, the main job's command, on the tree the tests were built in.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e_datagen/DatagenRun.h"

namespace datagentest {
namespace {

namespace fs = std::filesystem;

// The text after the marker up to the end character; empty without the marker.
std::string After(const std::string& text, const std::string& marker, char end)
{
    const size_t at = text.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t from = at + marker.size();
    return text.substr(from, text.find(end, from) - from);
}

std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DatagenTest, ScriptWithoutArgumentsRunsTheSampleInBothModes)
{
    const RunResult run = RunScript({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string out = After(run.output, "outputs of the sample image are in ", '\n');
    ASSERT_FALSE(out.empty()) << run.output;
    Image sample;
    ASSERT_TRUE(Image_ReadPNG(LX_SOURCE_DIR "/game/sample/sample.png", &sample));
    const std::string heights = ReadText(out + "/CollisionMask.txt");
    EXPECT_EQ(std::count(heights.begin(), heights.end(), ','), sample.width - 1) << heights;
    Image mask;
    ASSERT_TRUE(Image_ReadPNG(out + "/wave_mask.png", &mask)) << run.output;
    EXPECT_EQ(mask.width, 1);
    EXPECT_EQ(mask.height, sample.height + 1);
    EXPECT_EQ(mask.pixels[0], Rgba(uint32_t(sample.height), 0, 0));
}

TEST_F(DatagenTest, ScriptTakesRelativePathsFromWhereItIsRun)
{
    ASSERT_TRUE(Image_WritePNG(folder.File("in.png"), Image_Make(3, 4, [](int32_t x, int32_t y) {
        return (x == 0 && y == 1) || (x == 2 && y == 3);
    })));
    const RunResult run = RunScript({"--mode", "hmp", "in.png", "out.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("datagen: wrote " + folder.File("out.txt")), std::string::npos) << run.output;
    EXPECT_EQ(ReadText(folder.File("out.txt")), "[3,0,1]");
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG whose header says 100000 x 100000 pixels (its CRC made again).
void WriteHugePNG(const std::string& path)
{
    ASSERT_TRUE(Image_WritePNG(path, Image_Make(1, 1, [](int32_t, int32_t) { return true; })));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at : {16, 20}) {
        const uint32_t side = 100000;
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = uint8_t(side >> (24 - 8 * i));
    }
    const uint32_t crc = uint32_t(crc32(0, png.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    WriteBytes(path, png);
}

TEST_F(DatagenTest, ScriptFailsWithTheToolsMessageAndLeavesNoFile)
{
    ASSERT_TRUE(Image_WritePNG(File("odd.png"), Image_Make(3, 2, [](int32_t, int32_t) { return true; })));
    WriteBytes(File("bad.jpg"), {0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 1, 2, 3});
    WriteHugePNG(File("huge.png"));
    const std::vector<std::string> inputs = {"bad.jpg", "huge.png", "odd.png"};
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        std::string message;
    } cases[] = {
        {"refused image", {"--mode", "dist", File("odd.png"), File("out.png")}, {},
         "Wrong image size\nIt must be a multiple of two"},
        {"corrupt JPEG", {"--mode", "hmp", File("bad.jpg"), File("out.txt")}, {},
         "refused " + File("bad.jpg") + ":\nWrong image size"},
        {"image refused for its size", {"--mode", "hmp", File("huge.png"), File("out.txt")}, {},
         "refused " + File("huge.png") + ":\nWrong image size"},
        {"missing image", {"--mode", "hmp", File("none.png"), File("out.png")}, {}, "cannot read"},
        {"watchdog", {"--mode", "hmp", File("odd.png"), File("out.png")}, {"LX_DATAGEN_TIME_LIMIT=0"},
         "has not ended within 0 seconds"},
        {"a time limit that is no number", {"--mode", "hmp", File("odd.png"), File("out.png")},
         {"LX_DATAGEN_TIME_LIMIT=soon"}, "must be a whole number of seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunScript(c.arguments, c.environment);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(Entries(files.Path()), inputs);
    }
}

TEST_F(DatagenTest, ScriptStopsARunnerWhoseRecordingMissedItsClicks)
{
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t, int32_t) { return true; })));
    // A tree whose recording maker writes five idle frames: nothing ends the game.
    const std::string tree = folder.File("tree");
    fs::create_directories(tree + "/tools");
    fs::create_symlink(LX_RUNNER_PATH, tree + "/runner");
    fs::create_symlink(LX_BUILD_DIR "/data.win", tree + "/data.win");
    {
        std::ofstream maker(tree + "/tools/lxrecord");
        maker << "#!/bin/sh\nexec '" LX_BUILD_DIR "/tools/lxrecord' \"$1\" wait 5\n";
    }
    fs::permissions(tree + "/tools/lxrecord", fs::perms::owner_all);
    const RunResult run = RunScript({"--mode", "hmp", File("in.png"), File("out.txt")}, {"LX_BUILD_DIR=" + tree});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("still runs after its recording ended"), std::string::npos) << run.output;
    EXPECT_EQ(Entries(files.Path()), std::vector<std::string>{"in.png"});
}

TEST_F(DatagenTest, ScriptReportsAWriteTheSandboxRedirected)
{
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(2, 2, [](int32_t x, int32_t) { return x == 0; })));
    // The runner's own folder is the game's: a file there goes to the save area.
    const std::string name = "datagen-redirect-" + std::to_string(getpid()) + ".txt";
    const RunResult run = RunScript({"--mode", "hmp", File("in.png"), LX_BUILD_DIR "/" + name});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string written = After(run.output, "Warning! Save location - redirected to: '", '\'');
    ASSERT_FALSE(written.empty()) << run.output;
    EXPECT_EQ(written.rfind(folder.Path(), 0), 0u) << written;
    EXPECT_EQ(fs::path(written).filename(), name);
    EXPECT_EQ(ReadText(written), "[2,0]");
    EXPECT_FALSE(FileExists(LX_BUILD_DIR "/" + name));
}

TEST_F(DatagenTest, ScriptRefusesAWrongCommandLine)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--mode", "both", "a.png", "b"}, std::vector<std::string>{"a.png", "b"}}) {
        const RunResult run = RunScript(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("usage: scripts/datagen"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace datagentest
