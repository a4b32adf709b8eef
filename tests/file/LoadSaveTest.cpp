// The whole-file functions: which place each one looks in, and writes that
// replace a file only when every byte was written.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Buffer/Buffer_Register.h"
#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "host/fs/AtomicFile.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using LoadSave = FileTest;

std::string ReadWith(uint8_t* (*read)(const char*, int32_t*), const char* name)
{
    int32_t size = -1;
    uint8_t* block = read(name, &size);
    if (!block)
        return "<none>";
    EXPECT_EQ(block[size], 0) << "the block ends with a NUL";
    std::string text(reinterpret_cast<char*>(block), size_t(size));
    MemoryManager_Free(block);
    return text;
}

// Files written in a folder, other than the temporary ones of a write.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LoadSave, EachFunctionLooksInItsPlace)
{
    WriteFile(ProgramPath("both.txt"), "program");
    WriteFile(SavePath("both.txt"), "save");
    WriteFile(ProgramPath("own.txt"), "own");
    EXPECT_EQ(ReadWith(LoadSave_ReadBundleFile, "both.txt"), "program");
    EXPECT_EQ(ReadWith(LoadSave_ReadSaveFile, "both.txt"), "save");
    EXPECT_EQ(ReadWith(LoadSave_ReadSaveFile, "own.txt"), "<none>");
    EXPECT_TRUE(LoadSave_FileExistsInBundle("own.txt"));
    EXPECT_FALSE(LoadSave_SaveFileExists("own.txt"));
    EXPECT_FALSE(LoadSave_DeleteFile("own.txt")) << "the game's own files are never deleted";
    EXPECT_TRUE(fs::exists(ProgramPath("own.txt")));
    EXPECT_TRUE(LoadSave_DeleteFile("both.txt"));
    EXPECT_FALSE(fs::exists(SavePath("both.txt")));
}

TEST_F(LoadSave, FoldersAreNotFilesAndEmptyFilesAre)
{
    fs::create_directories(program / "folder");
    WriteFile(ProgramPath("empty.txt"), "");
    EXPECT_FALSE(LoadSave_FileExistsInBundle("folder"));
    EXPECT_EQ(ReadWith(LoadSave_ReadBundleFile, "folder"), "<none>");
    EXPECT_EQ(ReadWith(LoadSave_ReadBundleFile, "empty.txt"), "");
    EXPECT_FALSE(LoadSave_FileExists(""));
}

TEST_F(LoadSave, AWriteMakesTheFoldersOnTheWay)
{
    ASSERT_TRUE(LoadSave_WriteFile("a/b/c.bin", "\0\1\2", 3));
    EXPECT_EQ(ReadFile(SavePath("a/b/c.bin")), std::string("\0\1\2", 3));
    ASSERT_TRUE(LoadSave_WriteFile("a/b/c.bin", "new", 3));
    EXPECT_EQ(ReadFile(SavePath("a/b/c.bin")), "new");
    EXPECT_EQ(FilesIn(save / "a/b"), std::vector<std::string>{"c.bin"});
}

TEST_F(LoadSave, ARefusedWriteWritesNothing)
{
    const std::string file = (outside / "x.txt").string();
    EXPECT_FALSE(LoadSave_WriteFile(file.c_str(), "x", 1));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LoadSave, AWriteThatCannotBeMadeFailsAndLeavesNoFile)
{
    // A file where a folder should be stops the write even for root.
    WriteFile(SavePath("blocker"), "keep");
    EXPECT_FALSE(LoadSave_WriteFile("blocker/x.txt", "x", 1));
    EXPECT_EQ(ReadFile(SavePath("blocker")), "keep");
    EXPECT_EQ(FilesIn(save), std::vector<std::string>{"blocker"});
}

TEST_F(LoadSave, AWriteIntoAReadOnlyFolderFailsAndLeavesTheOldFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    WriteFile(SavePath("locked/old.txt"), "old");
    fs::permissions(save / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(LoadSave_WriteFile("locked/old.txt", "new", 3));
    EXPECT_FALSE(LoadSave_WriteFile("locked/new.txt", "new", 3));
    fs::permissions(save / "locked", fs::perms::owner_all);
    EXPECT_EQ(ReadFile(SavePath("locked/old.txt")), "old");
    EXPECT_EQ(FilesIn(save / "locked"), std::vector<std::string>{"old.txt"});
}

TEST_F(LoadSave, AWriteCutShortKeepsTheOldFileWhole)
{
    // A file-size limit makes the write fail part way, for root as well.
    WriteFile(SavePath("big.bin"), "old content");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string big(100000, 'b');
    const bool written = LoadSave_WriteFile("big.bin", big.data(), int32_t(big.size()));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile(SavePath("big.bin")), "old content");
    EXPECT_EQ(FilesIn(save), std::vector<std::string>{"big.bin"});
}

TEST_F(LoadSave, AReplacedFileKeepsItsPermissions)
{
    WriteFile(SavePath("mode.txt"), "old");
    fs::permissions(SavePath("mode.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(LoadSave_WriteFile("mode.txt", "new", 3));
    EXPECT_EQ(fs::status(SavePath("mode.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LoadSave, AnAbandonedWriteLeavesNothing)
{
    FileAtomicWriter writer;
    ASSERT_TRUE(FileAtomic_Open(&writer, ProgramPath("never.txt").c_str()));
    FileAtomic_Write(&writer, "x", 1);
    FileAtomic_Abort(&writer);
    EXPECT_EQ(FilesIn(program), std::vector<std::string>{});
}

// A game's files named as saves' new files once were, and a folder it made
// named as a save folder is, stay beside a save killed in the middle: the
// first buffer_save there of a later process removes only what the killed
// save left. The game's writes sweep the folder they go to, once a process:
// they go to another, from which the files are moved. The killed save runs
// in a child of its own, through the host alone, which a fork leaves whole.
TEST_F(LoadSave, AGamesFilesNamedAsSaveLeftoversStayBesideAKilledSave)
{
    int32_t id;
    if (!Function_Find("buffer_create", &id))
        Buffer_Init();
    const std::string gamesFolder = ".level.2000000000.3.save";
    Call("directory_create", {("made/" + gamesFolder).c_str()});
    const std::string games[] = {".notes.txt.2000000000.0.tmp", ".scores.12345.7.tmp", gamesFolder + "/inner.bin"};
    for (const std::string& name : games) {
        const Val file = Call("file_bin_open", {("made/" + name).c_str(), 1.0});
        Call("file_bin_write_byte", {file, 7.0});
        Call("file_bin_close", {file});
    }
    for (const std::string& name : {games[0], games[1], gamesFolder})
        fs::rename(save / "made" / name, save / name);
    fs::remove(save / "made");
    const pid_t killed = fork();
    if (killed == 0) {
        host::AtomicSave half;
        if (host::AtomicFile_BeginBeneath(save.c_str(), "save.bin", &half)) {
            fputs("half of it", half.file);
            fflush(half.file);
        }
        raise(SIGKILL);
    }
    ASSERT_EQ(waitpid(killed, nullptr, 0), killed);
    ASSERT_EQ(FilesIn(save).size(), 4u) << "the killed save left its save folder";

    const Val buffer = Call("buffer_create", {4.0, 1.0, 1.0});
    Call("buffer_write", {buffer, 1.0, 42.0});
    EXPECT_EQ(Number(Call("buffer_save", {buffer, "save.bin"})), 0.0);
    Call("buffer_delete", {buffer});
    EXPECT_EQ(FilesIn(save),
              (std::vector<std::string>{".level.2000000000.3.save", ".notes.txt.2000000000.0.tmp",
                                        ".scores.12345.7.tmp", "save.bin"}));
    for (const std::string& name : games)
        EXPECT_EQ(ReadFile(SavePath(name)), "\x07") << name;
}

TEST_F(LoadSave, TheParentFolderOfAPathIsMade)
{
    File_CreateParentDirectory((save / "p/q/file.txt").c_str());
    EXPECT_TRUE(fs::is_directory(save / "p/q"));
    EXPECT_FALSE(fs::exists(save / "p/q/file.txt"));
    File_CreateParentDirectory("nofolder.txt");
    EXPECT_FALSE(fs::exists(program / "nofolder.txt"));
}

}  // namespace
