// The file layer: directories made and removed whole, renames that never
// replace, attributes in their Linux meaning, and file-name splitting.
#include <memory>
#include <utility>
#include <vector>

#include "Files/Dialog/Dialog_GameFile.h"
#include "Files/IO/Files/Directory.h"
#include "Files/IO/Files/FileInfo.h"
#include "Files/IO/Files/Filename.h"
#include "Files/IO/Files/TempDir.h"
#include "Platform/MemoryManager.h"
#include "host/dialogs/Dialogs.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;
using SupportFile = FileTest;

// Copies the text before freeing its block, so the result can still be compared afterwards. The
// pointer must come from the memory manager and must not be null, since a std::string cannot be
// built from null; a call that may return null is compared directly instead.
std::string Take(char* text)
{
    std::string copy = text;
    MemoryManager_Free(text);
    return copy;
}

TEST_F(SupportFile, DirectoriesAreMadeWithTheirParents)
{
    // Only "a" exists at first, so b and c are both left to the call. The trailing slash must not
    // make it fail or ask for one more folder.
    fs::create_directories(root / "a");
    std::string path = (root / "a/b/c/").string();
    EXPECT_TRUE(Directory_CreateRecursive(path.data()));
    EXPECT_TRUE(fs::is_directory(root / "a/b/c"));
    EXPECT_TRUE(Directory_CreateRecursive(path.data())) << "a second call finds it there";
    // The empty part between the two slashes is skipped, leaving x/y.
    std::string doubled = (root / "x//y").string();
    EXPECT_TRUE(Directory_CreateRecursive(doubled.data()));
    EXPECT_TRUE(fs::is_directory(root / "x/y"));
    char relative[] = "missing/child";
    EXPECT_FALSE(Directory_CreateRecursive(relative)) << "a relative first folder has nowhere to be made";
    // A regular file stands where a parent folder is needed, so the call has to fail rather than
    // replace it.
    WriteFile(root / "file", "");
    std::string underFile = (root / "file/sub").string();
    EXPECT_FALSE(Directory_CreateRecursive(underFile.data()));
    EXPECT_FALSE(Directory_CreateRecursive(nullptr));
}

TEST_F(SupportFile, ATreeIsDeletedWithReadOnlyEntriesButNotThroughLinks)
{
    const fs::path tree = root / "tree";
    WriteFile(tree / "readonly.txt", "r");
    fs::permissions(tree / "readonly.txt", fs::perms::owner_read);
    WriteFile(tree / "sub/file.txt", "f");
    WriteFile(tree / "locked/inner.txt", "i");
    // Without write permission on a folder Linux refuses to unlink what is in it, so the delete
    // has to restore that permission first. The lock comes after inner.txt is written, because the
    // file could not be created afterwards.
    fs::permissions(tree / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    WriteFile(outside / "kept.txt", "k");
    // The link itself must go with the tree, but following it would empty the folder it points to;
    // kept.txt shows which of the two happened.
    fs::create_directory_symlink(outside, tree / "link");
    Directory_Delete(tree.c_str());
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(ReadFile(outside / "kept.txt"), "k");
    Directory_Delete(nullptr);
    // A tree that is not there counts as a failure, not as already deleted.
    EXPECT_FALSE(Directory_DeleteTree((root / "none").c_str()));
}

TEST_F(SupportFile, ARenameNeverReplacesAFile)
{
    WriteFile(root / "old", "old");
    WriteFile(root / "taken", "taken");
    // A plain POSIX rename would silently replace the target, so both the non-zero result and the
    // untouched contents are checked. The source must survive the refusal too, as the next rename
    // uses it.
    EXPECT_NE(File_RenameRaw((root / "old").c_str(), (root / "taken").c_str()), 0);
    EXPECT_EQ(ReadFile(root / "taken"), "taken");
    EXPECT_EQ(File_RenameRaw((root / "old").c_str(), (root / "new").c_str()), 0);
    EXPECT_EQ(ReadFile(root / "new"), "old");
    EXPECT_FALSE(fs::exists(root / "old"));
}

TEST_F(SupportFile, AttributesTakeTheirLinuxMeaning)
{
    WriteFile(root / "plain", "");
    WriteFile(root / ".hidden", "");
    WriteFile(root / "readonly", "");
    fs::permissions(root / "readonly", fs::perms::owner_read);
    fs::create_directories(root / "folder");
    EXPECT_EQ(File_Attributes((root / "plain").c_str()), FILE_ATTR_ARCHIVE);
    EXPECT_EQ(File_Attributes((root / ".hidden").c_str()), FILE_ATTR_ARCHIVE | FILE_ATTR_HIDDEN);
    EXPECT_EQ(File_Attributes((root / "readonly").c_str()), FILE_ATTR_ARCHIVE | FILE_ATTR_READONLY);
    EXPECT_EQ(File_Attributes((root / "folder").c_str()), FILE_ATTR_DIRECTORY);
    // -1 has every bit set, so a caller must compare with it before testing single flags, or a
    // missing file would seem to have them all.
    EXPECT_EQ(File_Attributes((root / "none").c_str()), -1);
    EXPECT_TRUE(File_IsRegularFile((root / "plain").c_str()));
    EXPECT_FALSE(File_IsRegularFile((root / "folder").c_str()));
    // A device exists and is no folder, yet it is not a regular file either.
    EXPECT_FALSE(File_IsRegularFile("/dev/null"));
}

TEST(FileNames, SplitAtTheLastSeparatorOrDot)
{
    // The name starts after the last slash or backslash. The extension starts at the last dot of
    // the whole path, even one in a folder name, so "/my.dir/file" gives ".dir/file". A drive is a
    // letter and a colon, which rules out "1:x", and the colon does not split the name, so
    // "d:notes" stays whole.
    const struct {
        const char* path;
        const char* name;
        const char* ext;
        const char* drive;
    } cases[] = {
        {"C:\\x\\y/z.txt", "z.txt", ".txt", "C:"},
        {"archive.tar.gz", "archive.tar.gz", ".gz", ""},
        {"README", "README", "", ""},
        {"/my.dir/file", "file", ".dir/file", ""},
        {"/folder/", "", "", ""},
        {"/d\xC3\xA9j\xC3\xA0/\xC3\xA9t\xC3\xA9.png", "\xC3\xA9t\xC3\xA9.png", ".png", ""},
        {"d:notes", "d:notes", "", "d:"},
        {"1:x", "1:x", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Take(Filename_Name(c.path)), c.name) << c.path;
        EXPECT_EQ(Take(Filename_Ext(c.path)), c.ext) << c.path;
        EXPECT_EQ(Take(Filename_Drive(c.path)), c.drive) << c.path;
    }
}

TEST_F(SupportFile, TheCurrentAndTemporaryDirectories)
{
    EXPECT_EQ(Take(CurrentDirectory_Get()), program.string());
    const char* tmpdir = getenv("TMPDIR");
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. After that tmpdir only tells whether the variable was set at all.
    const std::string saved = tmpdir ? tmpdir : "";
    setenv("TMPDIR", root.c_str(), 1);
    // Each change of TMPDIR is followed by another init, so that the new value is taken up. The
    // result ends in a slash although root has none.
    TempDir_Init();
    EXPECT_EQ(Take(TempDirectory_Get()), root.string() + "/");
    unsetenv("TMPDIR");
    TempDir_Init();
    EXPECT_EQ(Take(TempDirectory_Get()), "/tmp/");
    if (tmpdir)
        setenv("TMPDIR", saved.c_str(), 1);
    // Runs after the variable is restored, so later tests in this process do not keep the /tmp
    // fallback.
    TempDir_Init();
}

// Answers file dialogs with a fixed path, or cancels them.
class ChoosingDialogs : public host::DialogProvider {
public:
    // Keeps the pointer and not a copy, so the text must outlive the provider; the string literals
    // used here do. Null stands for a cancelled dialog.
    explicit ChoosingDialogs(const char* choice) : m_choice(choice) { }
    void ShowMessage(const char*, const char*) override { }
    int ShowErrorDialog(const char*, const char*, bool) override { return host::kErrorDialogAbort; }
    bool OpenFile(const char*, const std::vector<host::FileFilter>& filters, std::string* path) override
    {
        // Recorded before the cancel check, so the filters are known either way. The list is
        // static because the test hands the provider away and keeps no pointer to it.
        s_filters = filters;
        if (!m_choice)
            return false;
        *path = m_choice;
        return true;
    }
    static inline std::vector<host::FileFilter> s_filters;

private:
    const char* m_choice;
};

TEST(GameDialog, GivesTheChosenFileOrNullWhenCancelled)
{
    host::Dialogs_SetProvider(std::make_unique<ChoosingDialogs>("/games/my game.win"));
    EXPECT_EQ(Take(File_OpenGameDialog()), "/games/my game.win");
    // Stops the test here if the list is not exactly one long, since the next lines index into it.
    ASSERT_EQ(ChoosingDialogs::s_filters.size(), 1u);
    EXPECT_EQ(ChoosingDialogs::s_filters[0].description, "All Files (*.*)");
    EXPECT_EQ(ChoosingDialogs::s_filters[0].patterns, std::vector<std::string>{"*"});
    host::Dialogs_SetProvider(std::make_unique<ChoosingDialogs>(nullptr));
    EXPECT_EQ(File_OpenGameDialog(), nullptr);
    host::Dialogs_SetProvider(nullptr);
}

}  // namespace
