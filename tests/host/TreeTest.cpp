// Whole trees: removal that never follows links out of the tree, and the
// listing of the files below a folder.
#include "host/fs/Tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <thread>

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

// Folders the owner may not read, write or search are opened up to be
// emptied, each through a descriptor of its own.
TEST_F(Tree, RemovalOpensUpFoldersOfEveryMode)
{
    for (const mode_t mode : {0000, 0100, 0300, 0500, 0600}) {
        SCOPED_TRACE(mode);
        fs::create_directories(Path("tree/locked/inner"));
        Write(Path("tree/locked/inner/file"), "x");
        Write(Path("tree/locked/file"), "x");
        ASSERT_EQ(chmod(Path("tree/locked").c_str(), mode), 0);
        EXPECT_TRUE(host::Tree_Remove(Path("tree").c_str()));
        EXPECT_FALSE(fs::exists(Path("tree")));
        fs::create_directories(Path("top/inner"));
        ASSERT_EQ(chmod(Path("top").c_str(), mode), 0);
        EXPECT_TRUE(host::Tree_Remove(Path("top").c_str()));
        EXPECT_FALSE(fs::exists(Path("top")));
    }
}

// Another process swaps read-only folders of the tree for links to a file
// outside it (each swap one atomic exchange), again and again, while trees
// are removed: the mode a folder is opened up to is never given to what a
// link leads to.
TEST_F(Tree, ASwapOfAFolderForALinkDuringRemovalChangesNothingOutside)
{
    constexpr int32_t kFolders = 4;
    Write(Path("outside.txt"), "kept");
    ASSERT_EQ(chmod(Path("outside.txt").c_str(), 0400), 0);
    const auto folder = [this](int32_t i) { return Path("tree/ro" + std::to_string(i)); };
    const auto link = [this](int32_t i) { return Path("link" + std::to_string(i)); };
    for (int32_t i = 0; i < kFolders; ++i)
        ASSERT_EQ(symlink(Path("outside.txt").c_str(), link(i).c_str()), 0);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (int32_t i = 0; !stop; i = (i + 1) % kFolders) {
            if (renameat2(AT_FDCWD, folder(i).c_str(), AT_FDCWD, link(i).c_str(), RENAME_EXCHANGE) == 0 &&
                renameat2(AT_FDCWD, folder(i).c_str(), AT_FDCWD, link(i).c_str(), RENAME_EXCHANGE) == 0)
                continue;
            // A removal that took the link while it stood in the tree left the folder here.
            struct stat there { };
            if (lstat(link(i).c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
                chmod(link(i).c_str(), 0700);
                rmdir(link(i).c_str());
            }
            symlink(Path("outside.txt").c_str(), link(i).c_str());
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    int32_t trees = 0;
    struct stat info { };
    while (std::chrono::steady_clock::now() < end) {
        for (int32_t i = 0; i < kFolders; ++i) {
            mkdir(Path("tree").c_str(), 0700);
            mkdir(folder(i).c_str(), 0500);
        }
        host::Tree_Remove(Path("tree").c_str());
        ++trees;
        if (stat(Path("outside.txt").c_str(), &info) != 0 || (info.st_mode & 07777) != 0400)
            break;
    }
    stop = true;
    swapper.join();
    ASSERT_EQ(stat(Path("outside.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0400u) << "after " << trees << " trees";
    EXPECT_EQ(Read(Path("outside.txt")), "kept");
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
