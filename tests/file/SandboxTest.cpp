// Where the resolvers send a name: reads to the program folder, writes to the
// save area, other places only when listed or with the sandbox off.
#include <vector>

#include "Files/IO/Files/FileSandbox.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/GamePaths.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

std::string ResolveRead(const char* name, int capacity = 2048)
{
    std::vector<char> dst(size_t(capacity), 'x');  // exactly the capacity, so an overrun shows
    // 0 says only that a name was given. A refused name also answers 0 and leaves an empty path,
    // so the tests compare with "" to see a refusal.
    EXPECT_EQ(LoadSave_ResolveReadPath(dst.data(), capacity, name), 0);
    return dst.data();
}

std::string ResolveWrite(const char* name, int capacity = 2048)
{
    std::vector<char> dst(size_t(capacity), 'x');  // exactly the capacity, so an overrun shows
    EXPECT_EQ(LoadSave_ResolveWritePath(dst.data(), capacity, name), 0);
    return dst.data();
}

using Sandbox = FileTest;

TEST_F(Sandbox, RelativeNamesAreWrittenToTheSaveAreaAndReadFromTheProgramFolder)
{
    EXPECT_EQ(ResolveWrite("save.txt"), SavePath("save.txt"));
    EXPECT_EQ(ResolveRead("save.txt"), ProgramPath("save.txt"));
    // Dots are resolved: "." is dropped and "deeper/.." cancels out, which leaves sub/x.txt.
    EXPECT_EQ(ResolveWrite("sub/./deeper/../x.txt"), SavePath("sub/x.txt"));
    // A full path inside the program folder is moved across with its rest kept, levels/a.txt, and
    // without a message.
    EXPECT_EQ(ResolveWrite(ProgramPath("levels/a.txt").c_str()), SavePath("levels/a.txt"));
    EXPECT_EQ(ResolveRead(ProgramPath("levels/a.txt").c_str()), ProgramPath("levels/a.txt"));
    EXPECT_EQ(ResolveWrite("."), save.string() + "/") << "the current directory is the save area itself";
    EXPECT_EQ(console.Text(), "");
}

TEST_F(Sandbox, FromAnotherCurrentDirectoryRelativeReadsStillFindTheProgramFolder)
{
    // The names are not taken from the directory the process happens to be in: a.txt still means
    // the program folder for a read and the save area for a write.
    fs::current_path(root / "home");
    EXPECT_EQ(ResolveRead("a.txt"), ProgramPath("a.txt"));
    EXPECT_EQ(ResolveRead(ProgramPath("b.txt").c_str()), ProgramPath("b.txt")) << "through the game's folder";
    EXPECT_EQ(ResolveWrite(ProgramPath("b.txt").c_str()), SavePath("b.txt"));
    EXPECT_EQ(ResolveWrite("a.txt"), SavePath("a.txt"));
}

TEST_F(Sandbox, NullAndEmptyNamesAreRejected)
{
    // Starts non-empty so that the cleared buffer shows; the first call empties it, hence the
    // strcpy before the next.
    char dst[16] = "x";
    EXPECT_EQ(LoadSave_ResolveReadPath(dst, sizeof(dst), nullptr), -1);
    EXPECT_STREQ(dst, "");
    strcpy(dst, "x");
    EXPECT_EQ(LoadSave_ResolveWritePath(dst, sizeof(dst), ""), -1);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(LoadSave_ResolveWritePath(dst, sizeof(dst), nullptr), -1);
}

TEST_F(Sandbox, PathsOutsideAreRefusedAndOnlyWritesSaySo)
{
    const std::string file = (outside / "file.txt").string();
    EXPECT_EQ(ResolveRead(file.c_str()), "");
    EXPECT_EQ(console.Text(), "");
    EXPECT_EQ(ResolveWrite(file.c_str()), "");
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + file + "'.\n");
    // Climbing out of the program folder by ".." is just another outside path.
    EXPECT_EQ(ResolveRead("../outside/file.txt"), "");
    EXPECT_EQ(ResolveRead("../../../../../../etc/passwd"), "");
}

TEST_F(Sandbox, PathsChosenInADialogAreAllowedAsChosen)
{
    const std::string file = (outside / "chosen.txt").string();
    // The last argument tells a folder entry from a file entry. The write list gets the one file,
    // the read list a folder, which covers itself and whatever lies below it.
    FileSandbox_AddPath(&g_FileSandboxWrite, file.c_str(), false);
    FileSandbox_AddPath(&g_FileSandboxRead, (outside / "folder").c_str(), true);
    EXPECT_EQ(ResolveWrite(file.c_str()), file);
    EXPECT_EQ(ResolveRead((outside / "folder/deep/x.png").c_str()), (outside / "folder/deep/x.png").string());
    EXPECT_EQ(ResolveRead((outside / "folder").c_str()), (outside / "folder").string());
    EXPECT_EQ(console.Text(), "");
}

TEST_F(Sandbox, ListedPathsMatchOnWholeComponentsAndExactNames)
{
    FileSandbox_AddPath(&g_FileSandboxRead, (outside / "data").c_str(), true);
    FileSandbox_AddPath(&g_FileSandboxWrite, (outside / "Dir/File.TXT").c_str(), false);
    FileSandbox_AddPath(&g_FileSandboxWrite, (outside / "slash/").c_str(), true);
    // Reading and writing are looked up in lists of their own: data/x can be read but not written,
    // Dir/File.TXT the other way round. database/x shares only the letters of data, dir/file.txt
    // differs in case, and slash/ with its final slash matches slash/x but not slashed/x.
    const struct {
        std::string path;
        bool readable;
        bool writable;
    } cases[] = {
        {(outside / "data/x").string(), true, false},        {(outside / "database/x").string(), false, false},
        {(outside / "data2").string(), false, false},        {(outside / "Dir/File.TXT").string(), false, true},
        {(outside / "dir/file.txt").string(), false, false}, {(outside / "Dir/File.TXT2").string(), false, false},
        {(outside / "slash/x").string(), false, true},       {(outside / "slashed/x").string(), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveRead(c.path.c_str()), c.readable ? c.path : "") << c.path;
        EXPECT_EQ(ResolveWrite(c.path.c_str()), c.writable ? c.path : "") << c.path;
    }
    EXPECT_TRUE(FileSandbox_IsUnderListedDir(&g_FileSandboxRead, (outside / "data").c_str()));
    EXPECT_FALSE(FileSandbox_IsUnderListedDir(&g_FileSandboxWrite, (outside / "Dir/File.TXT").c_str()))
        << "a file entry is no directory";
}

TEST_F(Sandbox, TheCurrentAndGameFoldersMatchOnWholeComponents)
{
    // A sibling folder whose name begins with the program folder's name.
    const fs::path sibling = root / "program2";
    fs::create_directories(sibling);
    EXPECT_EQ(ResolveRead((sibling / "x").c_str()), "");
    EXPECT_EQ(ResolveWrite((sibling / "x").c_str()), "");
}

TEST_F(Sandbox, ADialogPathInsideTheProgramFolderIsStillRedirected)
{
    const std::string chosen = ProgramPath("export.txt");
    // The entry on the write list does not win over the redirect: the file goes to the save area,
    // and here, unlike for an unlisted program path, the console says so.
    FileSandbox_AddPath(&g_FileSandboxWrite, chosen.c_str(), false);
    EXPECT_EQ(ResolveWrite(chosen.c_str()), SavePath("export.txt"));
    EXPECT_EQ(console.Text(), "Warning! Save location - redirected to: '" + SavePath("export.txt") + "'\n");
}

TEST_F(Sandbox, WithTheSandboxOffEveryPathGoesAsItIs)
{
    SandboxOff();
    const std::string file = (outside / "any.txt").string();
    EXPECT_EQ(ResolveRead(file.c_str()), file);
    EXPECT_EQ(ResolveWrite(file.c_str()), file);
    EXPECT_EQ(ResolveWrite("local.txt"), SavePath("local.txt")) << "the game's own names still go to the save area";
}

TEST_F(Sandbox, ASaveAreaUnderTheCurrentDirectoryIsNotNestedAgain)
{
    // As when the game runs from ~ and saves under ~/.local/share.
    fs::current_path(root);
    const std::string once = ResolveWrite("program/x.txt");
    EXPECT_EQ(once, SavePath("program/x.txt"));
    // The save area lies below the current directory here, so the resolved path could be taken for
    // one more name to move into it. Resolving it a second time has to give the same path.
    EXPECT_EQ(ResolveWrite(once.c_str()), once);
    ASSERT_TRUE(LoadSave_WriteFile("round.txt", "abc", 3));
    EXPECT_EQ(ReadFile(SavePath("round.txt")), "abc");
}

TEST_F(Sandbox, WithoutASaveAreaWritesAreRefused)
{
    g_GameHeader.gameName = nullptr;
    // Without a game name there is no save area; the reset makes the change take effect.
    GetSavePrePend_Reset();
    EXPECT_EQ(ResolveWrite("x.txt"), "");
    // The message gives the full path that x.txt stands for, in the program folder, not the bare
    // name.
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + ProgramPath("x.txt") + "'.\n");
    EXPECT_EQ(ResolveRead("x.txt"), ProgramPath("x.txt"));
}

TEST_F(Sandbox, APathThatDoesNotFitIsRefusedNotCut)
{
    const std::string path = ProgramPath("abc.txt");
    EXPECT_EQ(ResolveRead("abc.txt", int(path.size()) + 1), path);
    // The capacity counts the closing zero byte: a path of 20 characters needs 21. With one byte
    // less the result is empty, not a shortened path that could name another file.
    EXPECT_EQ(ResolveRead("abc.txt", int(path.size())), "");
    const std::string saved = SavePath("abc.txt");
    EXPECT_EQ(ResolveWrite("abc.txt", int(saved.size())), "");
    // Only the write is reported, and with the program folder's path, though it was the save path
    // that did not fit.
    EXPECT_EQ(console.Text(), "Error! not allowing file operation with filename '" + path + "'.\n");
}

}  // namespace
