// The file builtins while the process has no descriptor free, as a game
// gets there when its requests or lingering sockets hold them all for a
// while: files that are there are found, an open that cannot read what is
// there fails rather than replace it, and a save that cannot be made leaves
// the old file alone and nothing beside it.
#include "tests/support/DescriptorShortage.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
// The save area is found, and said on the debug console, before any
// shortage: the sanitizers' first check of a console's call needs a
// descriptor of its own.
class NoDescriptorFree : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        Call("file_exists", {"none.dat"});
    }
};

// The names in a folder, sorted.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each count of descriptors left is a moment at which the save runs out:
// before its new file, between it and putting it in place, or none at all.
// The first save has some to spare, as the sanitizers' first check of a
// call needs them.
TEST_F(NoDescriptorFree, ASaveThatRunsOutLeavesTheOldFileAndNothingBesideIt)
{
    const char* const names[] = {"log.txt", "deep/a/b/c.txt"};
    for (size_t spare = 7; spare-- > 0;) {
        SCOPED_TRACE(spare);
        std::vector<Val> files;
        for (const char* name : names) {
            WriteFile(SavePath(name), "old");
            files.push_back(Call("file_text_open_write", {name}));
            Call("file_text_write_string", {files.back(), "new"});
        }
        {
            fdtest::DescriptorShortage shortage;
            ASSERT_TRUE(shortage.TakeAll(spare));
            for (const Val& file : files)
                Call("file_text_close", {file});
        }
        const std::string reports = console.Text();
        for (const char* name : names) {
            const std::string text = ReadFile(SavePath(name));
            const bool reported = reports.find("Failed to save file: " + SavePath(name) + "\n") != std::string::npos;
            EXPECT_TRUE(text == (reported ? "old" : "new")) << name << " holds " << text;
        }
        EXPECT_EQ(Names(save), (std::vector<std::string>{"deep", "log.txt"}));
        EXPECT_EQ(Names(save / "deep/a/b"), std::vector<std::string>{"c.txt"});
        console.Clear();
    }
}

TEST_F(NoDescriptorFree, OpensThatMustReadFailAndLeaveTheFilesAsTheyWere)
{
    WriteFile(SavePath("log.txt"), "line1\r\n");
    WriteFile(SavePath("data.bin"), std::string(100, 'd'));
    WriteFile(ProgramPath("game.txt"), "from the game\r\n");
    fdtest::DescriptorShortage shortage;
    ASSERT_TRUE(shortage.TakeAll());
    const double append = Number(Call("file_text_open_append", {"log.txt"}));
    const double readWrite = Number(Call("file_bin_open", {"data.bin", 2.0}));
    const double copied = Number(Call("file_text_open_append", {"game.txt"}));
    const double read = Number(Call("file_text_open_read", {"log.txt"}));
    shortage.GiveBack();

    EXPECT_EQ(append, -1);
    EXPECT_EQ(readWrite, -1);
    EXPECT_EQ(copied, -1) << "the game's file could not be copied into the save area";
    EXPECT_EQ(read, -1);
    EXPECT_EQ(console.Text(),
              "ERROR!!! :: Failed to open file: " + SavePath("log.txt") +
                  "\nError opening binary file data.bin\nERROR!!! :: Failed to open file: " + SavePath("game.txt") +
                  "\nERROR!!! :: Failed to open file: " + SavePath("log.txt") + "\n");
    EXPECT_EQ(ReadFile(SavePath("log.txt")), "line1\r\n");
    EXPECT_EQ(ReadFile(SavePath("data.bin")), std::string(100, 'd'));
    EXPECT_FALSE(fs::exists(SavePath("game.txt")));

    const Val text = Call("file_text_open_append", {"log.txt"});
    Call("file_text_write_string", {text, "line2"});
    Call("file_text_close", {text});
    EXPECT_EQ(ReadFile(SavePath("log.txt")), "line1\r\nline2") << "with descriptors back the append works";
    const Val binary = Call("file_bin_open", {"data.bin", 2.0});
    Call("file_bin_write_byte", {binary, 65.0});
    Call("file_bin_close", {binary});
    EXPECT_EQ(ReadFile(SavePath("data.bin")), "A" + std::string(99, 'd'));
}

TEST_F(NoDescriptorFree, FilesAndFoldersAreFoundAndASearchSaysItCannotList)
{
    WriteFile(SavePath("save.dat"), "progress");
    WriteFile(ProgramPath("level.txt"), "level");
    WriteFile(SavePath("maps/one.map"), "1");
    fs::create_symlink(outside, save / "out.lnk");
    WriteFile(outside / "secret.txt", "secret");
    fdtest::DescriptorShortage shortage;
    ASSERT_TRUE(shortage.TakeAll());
    const struct {
        const char* builtin;
        const char* name;
        double expected;
    } cases[] = {
        {"file_exists", "save.dat", 1},     {"file_exists", "level.txt", 1},          {"file_exists", "none.dat", 0},
        {"file_exists", "maps", 0},         {"file_exists", "out.lnk/secret.txt", 0}, {"directory_exists", "maps", 1},
        {"directory_exists", "out.lnk", 0}, {"directory_exists", "none", 0},
    };
    double seen[std::size(cases)];
    for (size_t i = 0; i < std::size(cases); ++i)
        seen[i] = Number(Call(cases[i].builtin, {cases[i].name}));
    const std::string listed = Text(Call("file_find_first", {"maps/*.map", 0.0}));
    const std::string missing = Text(Call("file_find_first", {"none/*", 0.0}));
    shortage.GiveBack();

    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(seen[i], cases[i].expected) << cases[i].builtin << " " << cases[i].name;
    EXPECT_EQ(listed, "");
    EXPECT_EQ(missing, "") << "a folder that is not there has no matches";
    EXPECT_EQ(console.Text(), "Unable to list folder " + SavePath("maps/") + "\n");
    EXPECT_EQ(Text(Call("file_find_first", {"maps/*.map", 0.0})), "one.map");
    Call("file_find_close");
}

}  // namespace
