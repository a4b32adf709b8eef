// One folder: what is in it, and making it.
#include "host/fs/Folder.h"
#include "host/fs/FileStat.h"
#include "tests/host/FsTestSupport.h"

namespace {

using Folder = FsTest;

TEST_F(Folder, ListingGivesEveryNameButTheDots)
{
    Write(Path("a.txt"), "");
    Write(Path(".hidden"), "");
    fs::create_directory(Path("sub"));
    // The link's target does not exist, so the name turns up only if the listing reports entries
    // without following them.
    fs::create_symlink(Path("nowhere"), Path("dangling"));
    std::vector<std::string> names;
    ASSERT_TRUE(host::Folder_List(root.c_str(), &names));
    // A folder's entries come in no promised order, so they are sorted before the comparison; '.'
    // sorts ahead of the letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "dangling", "sub"}));

    // Emptied first, so that the last check shows that neither failed call, on a missing path or
    // on a plain file, added a name.
    names.clear();
    EXPECT_FALSE(host::Folder_List(Path("missing").c_str(), &names));
    EXPECT_FALSE(host::Folder_List(Path("a.txt").c_str(), &names));
    EXPECT_TRUE(names.empty());
}

TEST_F(Folder, CreateIsTrueWhenAFolderIsThereAfterwards)
{
    fs::create_directory(Path("existing"));
    Write(Path("file"), "");
    const struct {
        const char* name;
        // Serves both as the expected return value and as whether a folder is there afterwards.
        // "existing" gives true though nothing new is made, while "missing/child" gives false
        // because its parent is not there and is not made on the way.
        bool created;
    } kCases[] = {{"new", true}, {"existing", true}, {"file", false}, {"missing/child", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::Folder_Create(Path(c.name).c_str()), c.created);
        EXPECT_EQ(fs::is_directory(Path(c.name)), c.created);
    }
}

TEST_F(Folder, StatTellsKindsAndFollowsLinksUnlessAsked)
{
    Write(Path("file"), "12345");
    fs::create_directory(Path("folder"));
    fs::create_symlink(Path("file"), Path("link"));
    Write(Path("readonly"), "");
    // Without an option, permissions() replaces the whole mode, so owner read is the only bit left
    // and the write bit is gone.
    fs::permissions(Path("readonly"), fs::perms::owner_read);
    const struct {
        const char* name;
        bool followLinks;
        host::FileKind kind;
        uint64_t size;
        bool ownerCanWrite;
    } kCases[] = {
        {"file", true, host::FileKind::File, 5, true},      {"folder", true, host::FileKind::Folder, 0, true},
        {"link", true, host::FileKind::File, 5, true},      {"link", false, host::FileKind::Link, 0, true},
        {"readonly", true, host::FileKind::File, 0, false}, {"missing", true, host::FileKind::Missing, 0, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + (c.followLinks ? "" : " (link itself)"));
        // Fresh for each row, so nothing carries over from the one before. The "missing" row reads
        // it after a failed call too, and expects kind Missing and no write permission.
        host::FileStat stat;
        const std::string path = Path(c.name);
        const bool found = c.followLinks ? host::FileStat_Get(path.c_str(), &stat)
                                         : host::FileStat_GetLink(path.c_str(), &stat);
        EXPECT_EQ(found, c.kind != host::FileKind::Missing);
        EXPECT_EQ(stat.kind, c.kind);
        // Size is compared for files only; the 0 in the folder, link and missing rows is never
        // checked. "link" gives the 5 bytes of its target when followed.
        if (c.kind == host::FileKind::File) {
            EXPECT_EQ(stat.size, c.size);
        }
        EXPECT_EQ(stat.ownerCanWrite, c.ownerCanWrite);
    }
}

}  // namespace
