// The generator through the real runner: an image chosen in the open dialog,
// the mode chosen with its button, the output written where the save dialog
// points, the game ended through File.
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e_datagen/DatagenRun.h"

namespace datagentest {
namespace {

using lxrecord::JobMode;
using Solid = std::function<bool(int32_t, int32_t)>;

// One image and the exact text it must give: solid tells which pixels are set, expected is the
// whole output file, one number per column from left to right.
struct HmpCase {
    const char* name;
    int32_t width;
    int32_t height;
    Solid solid;
    std::string expected;
};

TEST_F(DatagenTest, HmpWritesEachColumnsHeightAboveTheBottomEdge)
{
    // A column's number is the image height minus the row of its topmost solid pixel, or 0 without
    // one. In the first case 4 - 1 = 3 and 4 - 3 = 1; in the tall one 5000 - 10 = 4990 and 5000 -
    // 4999 = 1; in the last 6 - 2 = 4, the solid row 5 below changing nothing.
    const HmpCase cases[] = {
        {"two solid pixels", 3, 4, [](int32_t x, int32_t y) { return (x == 0 && y == 1) || (x == 2 && y == 3); },
         "[3,0,1]"},
        {"all transparent", 3, 2, [](int32_t, int32_t) { return false; }, "[0,0,0]"},
        // The full height counts: no cut at 4096 rows.
        {"taller than 4096 rows", 2, 5000, [](int32_t x, int32_t y) { return x == 0 ? y >= 10 : y >= 4999; },
         "[4990,1]"},
        {"the first solid pixel from the top", 1, 6, [](int32_t, int32_t y) { return y == 2 || y == 5; }, "[4]"},
    };
    for (const HmpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes its file names, so names must be unique and hold no slash;
        // otherwise one case could read another's output.
        const std::string input = File(std::string(c.name) + ".png");
        const std::string output = File(std::string(c.name) + ".txt");
        ASSERT_TRUE(Image_WritePNG(input, Image_Make(c.width, c.height, c.solid)));
        const RunResult run = RunJob(JobMode::Hmp, input, output);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(ReadText(output), c.expected) << run.output;
    }
}

struct DistCase {
    const char* name;
    int32_t width;
    int32_t height;
    Solid solid;
    // Pixel 0 is the header (the height, capped), pixel r + 1 row r's balance.
    std::vector<uint32_t> expected;
};

TEST_F(DatagenTest, DistWritesTheHeightThenEachRowsBalanceAsOpaquePixels)
{
    // One header pixel and 4096 rows make 4097 pixels, black unless set below.
    std::vector<uint32_t> cut(4097, Rgba(0, 0, 0));
    // Numbers are split in base 100 with the low part in red: the height 4200 is capped to 4096 =
    // 40 * 100 + 96. In the same way a balance of 1234 gives 34 and 12. In the cases here blue is
    // 3 when the left half has more solid pixels, 1 when the right half has, and 0 when neither
    // has.
    cut[0] = Rgba(96, 40, 0);
    // Row 0 has its one solid pixel on the right. The solid left pixels from row 4096 on must
    // leave no trace.
    cut[1] = Rgba(1, 0, 1);
    const DistCase cases[] = {
        {"two solid pixels on the left",
         4,
         1,
         [](int32_t x, int32_t) { return x < 2; },
         {Rgba(1, 0, 0), Rgba(2, 0, 3)}},
        {"a balance of 1234 on the right",
         2468,
         1,
         [](int32_t x, int32_t) { return x >= 1234; },
         {Rgba(1, 0, 0), Rgba(34, 12, 1)}},
        {"all transparent: only the header is set",
         2,
         2,
         [](int32_t, int32_t) { return false; },
         {Rgba(2, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0)}},
        {"even halves and an empty row stay black",
         4,
         3,
         [](int32_t x, int32_t y) { return y == 0 && (x == 0 || x == 3); },
         {Rgba(3, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0), Rgba(0, 0, 0)}},
        // Only the top 4096 rows are scanned.
        {"taller than 4096 rows", 2, 4200,
         [](int32_t x, int32_t y) { return (x == 1 && y == 0) || (x == 0 && y >= 4096); }, cut},
    };
    for (const DistCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = File(std::string(c.name) + ".png");
        // Input and output are both PNG files here, so the output needs a name of its own or it
        // would overwrite the input.
        const std::string output = File(std::string(c.name) + " out.png");
        ASSERT_TRUE(Image_WritePNG(input, Image_Make(c.width, c.height, c.solid)));
        const RunResult run = RunJob(JobMode::Dist, input, output);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        Image written;
        // The file is decoded before it is compared, so the test depends on the pixels and not on
        // how the PNG was compressed.
        ASSERT_TRUE(Image_ReadPNG(output, &written)) << run.output;
        EXPECT_EQ(written.width, 1);
        EXPECT_EQ(written.height, int32_t(c.expected.size()));
        EXPECT_EQ(written.pixels, c.expected);
    }
}

struct RefusalCase {
    const char* name;
    JobMode mode;
    std::string message;
};

TEST_F(DatagenTest, AnImageOfTheWrongSizeOrNoImageIsRefusedWithoutAFile)
{
    ASSERT_TRUE(Image_WritePNG(File("odd.png"), Image_Make(3, 2, [](int32_t, int32_t) { return true; })));
    {
        // The block closes the stream, which puts the text on disk before the runner opens the
        // file.
        std::ofstream text(File("text.png"));
        text << "not an image\n";
    }
    const struct {
        const char* input;
        RefusalCase refusal;
    } cases[] = {
        {"odd.png", {"a width of 3 in Dist", JobMode::Dist, "Wrong image size\nIt must be a multiple of two\n"}},
        {"text.png", {"not an image in Dist", JobMode::Dist, "Wrong image size\nIt must be a multiple of two\n"}},
        {"text.png", {"not an image in Hmp", JobMode::Hmp, "Wrong image size\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal.name);
        // The cases share one output name because none of them may create it.
        const std::string output = File("refused.out");
        const RunResult run = RunJob(c.refusal.mode, File(c.input), output);
        // A refusal does not end the tool: the exit code is still 0, so only the message and the
        // absent file show it.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.refusal.message), std::string::npos) << run.output;
        EXPECT_FALSE(FileExists(output));
    }
}

TEST_F(DatagenTest, AThreePixelWideImageIsAcceptedInHmp)
{
    // The size is the one Dist refuses, which shows that the even width is a rule of Dist alone.
    // Column 1 is solid from row 0, so its height is 2 - 0 = 2.
    ASSERT_TRUE(Image_WritePNG(File("odd.png"), Image_Make(3, 2, [](int32_t x, int32_t) { return x == 1; })));
    const RunResult run = RunJob(JobMode::Hmp, File("odd.png"), File("odd.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadText(File("odd.txt")), "[0,2,0]");
}

TEST_F(DatagenTest, ACancelledDialogWritesNothingAndTheToolGoesOn)
{
    // The width is even so that Dist accepts the image and goes on to its save dialog.
    ASSERT_TRUE(Image_WritePNG(File("in.png"), Image_Make(4, 4, [](int32_t, int32_t) { return true; })));
    const struct {
        const char* name;
        JobMode mode;
        // The answers are used up in order, first by the open dialog and then by the save dialog.
        std::vector<std::string> answers;
    } cases[] = {
        {"open cancelled", JobMode::Dist, {""}},
        {"save cancelled in Dist", JobMode::Dist, {File("in.png"), ""}},
        {"save cancelled in Hmp", JobMode::Hmp, {File("in.png"), ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = RunTool(lxrecord::Steps_Job(c.mode), c.answers);
        // The game still ends through File: nothing hung or crashed.
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("Wrong image size"), std::string::npos) << run.output;
        // This message would mean that the tool opened more dialogs than the case has answers for.
        EXPECT_EQ(run.output.find("have run out"), std::string::npos) << run.output;
        // A cancelled save must not fall back to a default name either, so both folders are
        // searched for the names the tool gives its outputs.
        for (const char* name : {"wave_mask.png", "CollisionMask.txt"})
            EXPECT_FALSE(FileExists(folder.File(name)) || FileExists(File(name)));
    }
}

}  // namespace
}  // namespace datagentest
