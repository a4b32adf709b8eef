// The file builtins while the process has no descriptor free, as a game
// gets there when its requests or lingering sockets hold them all for a
// while: files that are there are found.
#include "tests/support/DescriptorShortage.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using NoDescriptorFree = FileTest;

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
        {"file_exists", "save.dat", 1},      {"file_exists", "level.txt", 1},       {"file_exists", "none.dat", 0},
        {"file_exists", "maps", 0},          {"file_exists", "out.lnk/secret.txt", 0}, {"directory_exists", "maps", 1},
        {"directory_exists", "out.lnk", 0},  {"directory_exists", "none", 0},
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
