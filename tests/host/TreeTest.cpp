// Whole trees: removal that never follows links out of the tree, and the
// listing of the files below a folder.
#include "host/fs/Tree.h"
#include "tests/host/FsTestSupport.h"

namespace {

using Tree = FsTest;

TEST_F(Tree, RemovalTakesEverythingInsideButNothingLinkedFromIt)
{
    fs::create_directories(Path("outside"));
    Write(Path("outside/kept.txt"), "kept");
    fs::create_directories(Path("tree/a/b"));
    Write(Path("tree/a/b/file"), "x");
    fs::create_directories(Path("tree/locked/inner"));
    Write(Path("tree/locked/inner/file"), "x");
    fs::permissions(Path("tree/locked"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::create_directory_symlink(Path("outside"), Path("tree/folder-link"));
    fs::create_symlink(Path("outside/kept.txt"), Path("tree/file-link"));

    EXPECT_TRUE(host::Tree_Remove(Path("tree").c_str()));
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_EQ(Read(Path("outside/kept.txt")), "kept");
}

TEST_F(Tree, RemovalNeedsARealFolder)
{
    fs::create_directories(Path("outside"));
    Write(Path("outside/kept.txt"), "kept");
    fs::create_directory_symlink(Path("outside"), Path("link"));
    Write(Path("file"), "x");
    for (const char* name : {"link", "file", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(host::Tree_Remove(Path(name).c_str()));
    }
    EXPECT_EQ(Read(Path("outside/kept.txt")), "kept");
    EXPECT_TRUE(fs::is_symlink(Path("link")));
}

TEST_F(Tree, ListingGivesTheFilesBelowWithoutEnteringLinkedFolders)
{
    fs::create_directories(Path("fonts/sub/deeper"));
    fs::create_directories(Path("elsewhere"));
    Write(Path("fonts/a.ttf"), "");
    Write(Path("fonts/sub/b.ttf"), "");
    Write(Path("fonts/sub/deeper/c.ttf"), "");
    Write(Path("elsewhere/d.ttf"), "");
    fs::create_symlink(Path("fonts/a.ttf"), Path("fonts/link.ttf"));
    fs::create_symlink(Path("fonts/missing.ttf"), Path("fonts/dangling.ttf"));
    fs::create_directory_symlink(Path("elsewhere"), Path("fonts/linked"));

    std::vector<std::string> paths;
    host::Tree_ListFiles(Path("fonts").c_str(), &paths);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::string>{Path("fonts/a.ttf"), Path("fonts/link.ttf"), Path("fonts/sub/b.ttf"),
                                        Path("fonts/sub/deeper/c.ttf")}));
}

}  // namespace
