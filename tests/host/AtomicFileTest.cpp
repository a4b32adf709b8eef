// Whole-file writes: the target is replaced by the whole new file or left as
// it was, and no temporary file is ever left behind.
#include <sys/stat.h>

#include "host/fs/AtomicFile.h"
#include "tests/host/FsTestSupport.h"

namespace {

using AtomicFile = FsTest;

struct CommitCase {
    const char* rule;
    const char* before;  // the target's text; null: no target
    bool targetIsFolder;
    bool written;  // every write of the new file succeeded
    bool committed;
    const char* after;  // null: no file at the target
    bool begun = true;  // false: refused before any new file is made
};

const CommitCase kCommitCases[] = {
    {"a new file appears whole", nullptr, false, true, true, "new"},
    {"a longer file is replaced whole", "the old text, longer than the new", false, true, true, "new"},
    {"a failed write keeps the old file", "old", false, false, false, "old"},
    {"a failed write makes no file", nullptr, false, false, false, nullptr},
    {"a folder is never replaced", nullptr, true, true, false, nullptr, false},
};

TEST_F(AtomicFile, CommitReplacesTheTargetWholeOrNotAtAll)
{
    int index = 0;
    for (const CommitCase& c : kCommitCases) {
        SCOPED_TRACE(c.rule);
        const std::string folder = Path(std::to_string(index++));
        fs::create_directory(folder);
        const std::string target = folder + "/target";
        if (c.before)
            Write(target, c.before);
        if (c.targetIsFolder)
            fs::create_directory(target);

        std::string temporary;
        FILE* file = host::AtomicFile_Begin(target.c_str(), &temporary);
        ASSERT_EQ(file != nullptr, c.begun);
        if (file) {
            EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(folder)) << "beside the target";
            fputs("new", file);
            EXPECT_EQ(host::AtomicFile_Commit(file, temporary.c_str(), target.c_str(), c.written), c.committed);
        }

        if (c.targetIsFolder) {
            EXPECT_TRUE(fs::is_directory(target));
        } else if (c.after) {
            EXPECT_EQ(Read(target), c.after);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        const bool targetThere = c.after || c.targetIsFolder;
        EXPECT_EQ(Names(folder), targetThere ? std::vector<std::string>{"target"} : std::vector<std::string>{})
            << "no temporary file is left";
    }
}

TEST_F(AtomicFile, TargetReadsAsBeforeUntilCommitAndAfterDiscard)
{
    const std::string target = Path("save.dat");
    Write(target, "old");
    std::string temporary;
    FILE* file = host::AtomicFile_Begin(target.c_str(), &temporary);
    ASSERT_NE(file, nullptr);
    fputs("half of the new", file);
    fflush(file);
    EXPECT_EQ(Read(target), "old") << "while the new file is written";
    host::AtomicFile_Discard(file, temporary.c_str());
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(root.string()), std::vector<std::string>{"save.dat"});
}

TEST_F(AtomicFile, ReplacedFileKeepsItsPermissions)
{
    const std::string target = Path("private.ini");
    Write(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    std::string temporary;
    FILE* file = host::AtomicFile_Begin(target.c_str(), &temporary);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(host::AtomicFile_Commit(file, temporary.c_str(), target.c_str(), true));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFile, NothingIsBegunInAMissingFolder)
{
    std::string temporary;
    EXPECT_EQ(host::AtomicFile_Begin(Path("missing/file").c_str(), &temporary), nullptr);
    EXPECT_TRUE(Names(root.string()).empty());
}

// A pipe, or a link to a device, is neither opened nor replaced: a save
// there fails at once and leaves it as it was.
TEST_F(AtomicFile, APipeOrADeviceIsNeverReplaced)
{
    const std::string pipe = Path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0666), 0);
    const std::string device = Path("null.lnk");
    fs::create_symlink("/dev/null", device);
    for (const std::string& target : {pipe, device}) {
        std::string temporary;
        EXPECT_EQ(host::AtomicFile_Begin(target.c_str(), &temporary), nullptr) << target;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_EQ(Names(root.string()), (std::vector<std::string>{"null.lnk", "pipe"})) << "no temporary file is left";
}

}  // namespace
