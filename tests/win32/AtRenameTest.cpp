/*
 * Checks on real files that names with @ marks are turned into paths with folders. The call under
 * test takes no path, so the fixture makes a fresh temporary folder the working directory for each
 * test and goes back before removing it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Win32/AtRename.h"

namespace {

class AtRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char base[] = "/tmp/atrenameXXXXXX";
        ASSERT_NE(mkdtemp(base), nullptr);
        m_dir = base;
        ASSERT_NE(getcwd(m_saved, sizeof(m_saved)), nullptr);
        ASSERT_EQ(chdir(m_dir.c_str()), 0);
    }
    void TearDown() override
    {
        // Leaves the folder first, so that the process is not left in a deleted working directory.
        ASSERT_EQ(chdir(m_saved), 0);
        std::string command = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    static void Write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    static std::string Read(const std::string& name)
    {
        std::ifstream in(name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& name)
    {
        struct stat info;
        return stat(name.c_str(), &info) == 0;
    }

    std::string m_dir;
    char m_saved[PATH_MAX];
};

TEST_F(AtRename, NamesBecomePathsWithTheirFolders)
{
    Write("a@b@c.txt", "abc");
    Write("x@y.png", "xy");
    Runner_RenameAtFiles();
    EXPECT_EQ(Read("a/b/c.txt"), "abc");
    EXPECT_EQ(Read("x/y.png"), "xy");
    EXPECT_FALSE(Exists("a@b@c.txt"));
}

TEST_F(AtRename, UnsafeComponentsAreDroppedAndNothingEscapes)
{
    Write("x@..@..@evil.txt", "no");
    // Splits into "d", "", "." and "e.txt"; the empty and dot parts drop out, which leaves
    // d/e.txt.
    Write("d@@.@e.txt", "de");
    Runner_RenameAtFiles();
    EXPECT_EQ(Read("x/evil.txt"), "no");
    EXPECT_EQ(Read("d/e.txt"), "de");
    EXPECT_FALSE(Exists("../evil.txt"));
}

TEST_F(AtRename, ExistingFilesFoldersAndHiddenNamesStay)
{
    ASSERT_EQ(mkdir("p", 0777), 0);
    Write("p/q.txt", "old");
    // The target p/q.txt already exists, so neither file may change: the old text stays and the
    // new file keeps its @ name.
    Write("p@q.txt", "new");
    ASSERT_EQ(mkdir("dir@name", 0777), 0);
    Write(".hidden@file", "h");
    Runner_RenameAtFiles();
    EXPECT_EQ(Read("p/q.txt"), "old");
    EXPECT_EQ(Read("p@q.txt"), "new");
    EXPECT_TRUE(Exists("dir@name"));
    EXPECT_FALSE(Exists("dir"));
    EXPECT_TRUE(Exists(".hidden@file"));
}

}  // namespace
