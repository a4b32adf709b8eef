// Paths below a folder: links are followed while they stay inside it, and
// nothing outside is ever read, written, made or removed through one.
#include <sys/stat.h>

#include <map>

#include "host/fs/AtomicFile.h"
#include "host/fs/Beneath.h"
#include "tests/host/FsTestSupport.h"

namespace {

// A folder "box" holding links that stay inside and links that lead out, and
// the folders "outside" and "box2" (a name that starts with "box") next to it.
class Beneath : public FsTest {
protected:
    // Builds the scratch tree in the order folders, files, links, snapshot. The snapshot comes
    // last because every later comparison takes it as the state a test must leave outside the box.
    void SetUp() override
    {
        FsTest::SetUp();
        box = Path("box");
        // create_directories makes missing parents too, so "box/sub" also makes "box" and
        // "outside/folder" makes "outside".
        for (const char* folder : {"box/sub", "outside/folder", "box2"})
            fs::create_directories(Path(folder));
        Write(Path("box/real.txt"), "real");
        Write(Path("box/sub/deep.txt"), "deep");
        Write(Path("outside/secret.txt"), "secret");
        Write(Path("outside/folder/inner.txt"), "inner");
        Write(Path("box2/secret.txt"), "secret");
        // The map hands the links out sorted by name, so chain.lnk is made before the relative.lnk
        // it points to. That works because a symbolic link stores its target as text and needs no
        // existing target. A relative target counts from the folder of the link: "../real.txt" in
        // box/sub means box/real.txt.
        const std::map<std::string, std::string> links = {
            {"box/relative.lnk", "real.txt"},
            {"box/absolute.lnk", Path("box/real.txt")},
            {"box/chain.lnk", "relative.lnk"},
            {"box/sub.lnk", "sub"},
            {"box/sub/up.lnk", "../real.txt"},
            {"box/dangling.lnk", "sub/missing.txt"},
            {"box/out.lnk", Path("outside/secret.txt")},
            {"box/climb.lnk", "../outside/secret.txt"},
            {"box/folder.lnk", Path("outside")},
            {"box/sneaky.lnk", Path("box/../outside/secret.txt")},
            {"box/sibling.lnk", Path("box2/secret.txt")},
            {"box/loop.lnk", "loop.lnk"},
            {"box/out-chain.lnk", "out.lnk"},
        };
        for (const auto& [link, target] : links)
            fs::create_symlink(target, Path(link));
        m_outside = Snapshot();
    }

    // The loop link has to go before the base class cleans up. fs::remove acts on the link itself
    // and returns false without throwing when it is already gone, as after the test that removes
    // the whole box.
    void TearDown() override
    {
        // The scratch folder's clean-up cannot look at a link to itself.
        fs::remove(Path("box/loop.lnk"));
        FsTest::TearDown();
    }

    // The text of every file outside the box.
    std::map<std::string, std::string> Snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const char* folder : {"outside", "box2"}) {
            // A folder is recorded under its path with a fixed marker, so one that is made or
            // removed shows up in a comparison just as a file does, and Read is called only for
            // entries that are no folders.
            for (const auto& entry : fs::recursive_directory_iterator(Path(folder)))
                files[entry.path().string()] = entry.is_directory() ? "<folder>" : Read(entry.path().string());
        }
        return files;
    }

    // Comparing whole maps catches an added, a missing and a changed file alike.
    void ExpectOutsideUntouched() const { EXPECT_EQ(Snapshot(), m_outside); }

    std::string box;

private:
    // Filled at the end of SetUp and only compared after that.
    std::map<std::string, std::string> m_outside;
};

// Paths that lead out of the box, each through another kind of way.
const char* const kLeadingOut[] = {
    "out.lnk",     "climb.lnk",     "folder.lnk/secret.txt", "folder.lnk/folder/inner.txt",  "sneaky.lnk",
    "sibling.lnk", "out-chain.lnk", "../outside/secret.txt", "sub/../../outside/secret.txt", "loop.lnk",
};

std::string ReadAll(FILE* file)
{
    if (!file)
        return "<none>";
    std::string text;
    char block[64];
    size_t got = 0;
    while ((got = fread(block, 1, sizeof(block), file)) > 0)
        text.append(block, got);
    fclose(file);
    return text;
}

TEST_F(Beneath, ReadsFollowLinksOnlyWhileTheyStayInside)
{
    // Each path is resolved step by step from the box: chain.lnk leads to relative.lnk and on to
    // real.txt, and "sub/../real.txt" climbs but never above the box. The dangling link stays
    // inside, yet has no file to open.
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"real.txt", "real"},        {"relative.lnk", "real"},     {"absolute.lnk", "real"},
        {"chain.lnk", "real"},       {"sub.lnk/deep.txt", "deep"}, {"sub/up.lnk", "real"},
        {"sub/../real.txt", "real"}, {"./sub//deep.txt", "deep"},  {"dangling.lnk", "<none>"},
        {"missing.txt", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(host::Beneath_OpenForReading(box.c_str(), c.path)), c.text) << c.path;
    for (const char* path : kLeadingOut)
        EXPECT_EQ(ReadAll(host::Beneath_OpenForReading(box.c_str(), path)), "<none>") << path;
    // A folder that does not exist gives no stream either, even for a name that the box does hold.
    EXPECT_EQ(ReadAll(host::Beneath_OpenForReading(Path("missing").c_str(), "real.txt")), "<none>");
}

TEST_F(Beneath, StreamsOpenWithTheirModeAndNeverOutside)
{
    // All modes go through relative.lnk to real.txt, which starts as "real". With "r" the open
    // works but the write does not, so the text stays. "r+" overwrites the first three bytes and
    // leaves the "l", giving "newl". "wx" demands a new name and real.txt exists, and "q" is no
    // mode.
    const struct {
        const char* mode;
        const char* after;  // the text of real.txt after writing "new"; null: not opened
    } cases[] = {
        {"r", "real"}, {"wb", "new"}, {"a", "realnew"}, {"r+", "newl"}, {"wx", nullptr}, {"q", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Every case starts from the same text, since the one before may have changed the file.
        Write(Path("box/real.txt"), "real");
        FILE* file = host::Beneath_Open(box.c_str(), "relative.lnk", c.mode);
        EXPECT_EQ(file != nullptr, c.after != nullptr);
        if (file) {
            fputs("new", file);
            fclose(file);
        }
        EXPECT_EQ(Read(Path("box/real.txt")), c.after ? c.after : "real");
    }
    // The counterpart of the refused "wx" above: here the name is new, and the folder is reached
    // through a link that stays inside.
    FILE* made = host::Beneath_Open(box.c_str(), "sub.lnk/made.txt", "wx");
    ASSERT_NE(made, nullptr);
    fclose(made);
    EXPECT_TRUE(fs::exists(Path("box/sub/made.txt")));
    for (const char* path : kLeadingOut) {
        for (const char* mode : {"w", "a", "r+"})
            EXPECT_EQ(host::Beneath_Open(box.c_str(), path, mode), nullptr) << path << " " << mode;
    }
    // A file that does not exist yet would be made outside here, which the snapshot would show as
    // an extra entry.
    EXPECT_EQ(host::Beneath_Open(box.c_str(), "folder.lnk/new.txt", "w"), nullptr);
    ExpectOutsideUntouched();
}

TEST_F(Beneath, RemovalTakesTheNameItselfButNeverALinkThatLeadsOut)
{
    // Only the last name of a path is taken as it is; links before it are still followed, as
    // "sub.lnk/deep.txt" shows a few lines on.
    EXPECT_TRUE(host::Beneath_Remove(box.c_str(), "chain.lnk"));
    EXPECT_FALSE(fs::is_symlink(Path("box/chain.lnk")));
    EXPECT_EQ(Read(Path("box/real.txt")), "real") << "the link went, not its file";
    EXPECT_TRUE(host::Beneath_Remove(box.c_str(), "sub.lnk/deep.txt"));
    EXPECT_FALSE(fs::exists(Path("box/sub/deep.txt")));
    EXPECT_TRUE(host::Beneath_Remove(box.c_str(), "dangling.lnk"));
    // A folder, the box itself and a missing name are all refused: this call removes no folders.
    for (const char* path : {"sub", "", "missing.txt"})
        EXPECT_FALSE(host::Beneath_Remove(box.c_str(), path)) << path;
    for (const char* path : kLeadingOut)
        EXPECT_FALSE(host::Beneath_Remove(box.c_str(), path)) << path;
    // The refusals must also leave the links themselves in place, which the snapshot cannot tell
    // because it covers only the neighbouring folders.
    EXPECT_TRUE(fs::is_symlink(Path("box/out.lnk")));
    EXPECT_TRUE(fs::is_symlink(Path("box/folder.lnk")));
    ExpectOutsideUntouched();
}

TEST_F(Beneath, FoldersAreMadeOnlyInside)
{
    // Several missing levels are made in one call, and the slash at the end adds no further one.
    EXPECT_TRUE(host::Beneath_CreateFolders(box.c_str(), "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(Path("box/a/b/c")));
    EXPECT_TRUE(host::Beneath_CreateFolders(box.c_str(), "sub.lnk/made"));
    EXPECT_TRUE(fs::is_directory(Path("box/sub/made")));
    EXPECT_TRUE(host::Beneath_CreateFolders(box.c_str(), "sub.lnk")) << "a link to a folder inside is one";
    // An empty path names the box itself, which exists already, so there is nothing to make and
    // the call succeeds.
    EXPECT_TRUE(host::Beneath_CreateFolders(box.c_str(), ""));
    EXPECT_FALSE(host::Beneath_CreateFolders(box.c_str(), "real.txt/x")) << "a file is in the way";
    EXPECT_FALSE(host::Beneath_CreateFolders(box.c_str(), "real.txt"));
    for (const char* path : {"folder.lnk/made", "folder.lnk/made/deeper", "../outside/made", "climb.lnk/made"})
        EXPECT_FALSE(host::Beneath_CreateFolders(box.c_str(), path)) << path;
    ExpectOutsideUntouched();
}

TEST_F(Beneath, TreesAreRemovedOnlyInside)
{
    fs::create_directories(Path("box/tree/a"));
    Write(Path("box/tree/a/file"), "x");
    // A link in the middle of the tree that leads out: removing the tree has to remove this link
    // as a name and must not descend through it.
    fs::create_symlink(Path("outside"), Path("box/tree/a/out"));
    // "sub.lnk" resolves to box/sub and ".." then goes back to the box, so the path means
    // box/tree.
    EXPECT_TRUE(host::Beneath_RemoveTree(box.c_str(), "sub.lnk/../tree"));
    EXPECT_FALSE(fs::exists(Path("box/tree")));
    EXPECT_FALSE(host::Beneath_RemoveTree(box.c_str(), "sub.lnk")) << "a link to a folder is no folder";
    EXPECT_TRUE(fs::exists(Path("box/sub/deep.txt")));
    for (const char* path : {"folder.lnk/folder", "folder.lnk", "../outside", "climb.lnk"})
        EXPECT_FALSE(host::Beneath_RemoveTree(box.c_str(), path)) << path;
    ExpectOutsideUntouched();
    // This has to be the last removal, as the box with all its links is gone afterwards.
    EXPECT_TRUE(host::Beneath_RemoveTree(box.c_str(), "")) << "the folder itself";
    EXPECT_FALSE(fs::exists(box));
    ExpectOutsideUntouched();
}

TEST_F(Beneath, RenamesStayInsideAndNeverReplace)
{
    EXPECT_TRUE(host::Beneath_RenameNoReplace(box.c_str(), "real.txt", box.c_str(), "sub.lnk/moved.txt"));
    EXPECT_EQ(Read(Path("box/sub/moved.txt")), "real");
    // The target exists, so the rename is refused and deep.txt keeps its text.
    EXPECT_FALSE(host::Beneath_RenameNoReplace(box.c_str(), "sub/moved.txt", box.c_str(), "sub/deep.txt"));
    EXPECT_EQ(Read(Path("box/sub/deep.txt")), "deep");
    // Each outward path is tried once as the target and once as the source. "taken" does not exist
    // beforehand, so its absence further down shows that nothing was moved in.
    for (const char* path : kLeadingOut) {
        EXPECT_FALSE(host::Beneath_RenameNoReplace(box.c_str(), "sub/moved.txt", box.c_str(), path)) << path;
        EXPECT_FALSE(host::Beneath_RenameNoReplace(box.c_str(), path, box.c_str(), "taken")) << path;
    }
    EXPECT_FALSE(host::Beneath_RenameNoReplace(box.c_str(), "sub/moved.txt", box.c_str(), "folder.lnk/moved.txt"));
    EXPECT_EQ(Read(Path("box/sub/moved.txt")), "real");
    EXPECT_FALSE(fs::exists(Path("box/taken")));
    ExpectOutsideUntouched();
    // A path without a folder is taken as it is.
    const std::string chosen = Path("outside/chosen.txt");
    // This rename puts a new file into "outside" on purpose, so the comparison with the snapshot
    // has to come before it.
    EXPECT_TRUE(host::Beneath_RenameNoReplace(box.c_str(), "sub/moved.txt", nullptr, chosen.c_str()));
    EXPECT_EQ(Read(chosen), "real");
    EXPECT_TRUE(host::Beneath_RenameNoReplace(nullptr, chosen.c_str(), box.c_str(), "back.txt"));
    EXPECT_EQ(Read(Path("box/back.txt")), "real");
}

TEST_F(Beneath, AWholeFileWriteBelowTheFolderReplacesTheTargetOrRefuses)
{
    host::AtomicSave file;
    ASSERT_TRUE(host::AtomicFile_BeginBeneath(box.c_str(), "sub.lnk/new.txt", &file));
    // Between begin and commit the new text lives under the temporary name only. The lists are
    // compared in order, so that name is expected ahead of "deep.txt", and "new.txt" is not there
    // yet.
    EXPECT_EQ(Names(Path("box/sub")), (std::vector<std::string>{file.saveName, "deep.txt", "up.lnk"}))
        << "beside the target, below the folder";
    fputs("new", file.file);
    ASSERT_TRUE(host::AtomicFile_Commit(&file, true));
    EXPECT_EQ(Read(Path("box/sub/new.txt")), "new");

    // A link inside is replaced by the new file, as a plain path's would be.
    ASSERT_TRUE(host::AtomicFile_BeginBeneath(box.c_str(), "relative.lnk", &file));
    fputs("replaced", file.file);
    ASSERT_TRUE(host::AtomicFile_Commit(&file, true));
    EXPECT_FALSE(fs::is_symlink(Path("box/relative.lnk")));
    EXPECT_EQ(Read(Path("box/relative.lnk")), "replaced");
    EXPECT_EQ(Read(Path("box/real.txt")), "real");

    // Two ways to give up a write: a commit told not to keep it, which returns false, and a
    // discard. Both must leave the old text "new" and no temporary file.
    ASSERT_TRUE(host::AtomicFile_BeginBeneath(box.c_str(), "sub/new.txt", &file));
    fputs("not kept", file.file);
    EXPECT_FALSE(host::AtomicFile_Commit(&file, false));
    ASSERT_TRUE(host::AtomicFile_BeginBeneath(box.c_str(), "sub/new.txt", &file));
    host::AtomicFile_Discard(&file);
    EXPECT_EQ(Read(Path("box/sub/new.txt")), "new");
    EXPECT_EQ(Names(Path("box/sub")), (std::vector<std::string>{"deep.txt", "new.txt", "up.lnk"}))
        << "no temporary file is left";

    for (const char* path : kLeadingOut)
        EXPECT_FALSE(host::AtomicFile_BeginBeneath(box.c_str(), path, &file)) << path;
    EXPECT_FALSE(host::AtomicFile_BeginBeneath(box.c_str(), "folder.lnk/new.txt", &file));
    // An empty path names the folder, which cannot be the target of a file write.
    EXPECT_FALSE(host::AtomicFile_BeginBeneath(box.c_str(), "", &file));
    EXPECT_TRUE(fs::is_symlink(Path("box/out.lnk")));
    ExpectOutsideUntouched();
}

TEST_F(Beneath, AReplacedFileBelowTheFolderKeepsItsPermissions)
{
    // The commit puts another file in the place of real.txt, so the old mode, 0600 here, has to be
    // carried over to it.
    fs::permissions(Path("box/real.txt"), fs::perms::owner_read | fs::perms::owner_write);
    host::AtomicSave file;
    ASSERT_TRUE(host::AtomicFile_BeginBeneath(box.c_str(), "real.txt", &file));
    ASSERT_TRUE(host::AtomicFile_Commit(&file, true));
    EXPECT_EQ(fs::status(Path("box/real.txt")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
