// Whole-file writes: the target is replaced by the whole new file or left as
// it was, and no temporary file is ever left behind.
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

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

// A save begun in a child process that is then killed, or, given the pipe
// `release`, that goes on until the pipe is closed; its new file's name.
pid_t SaveInAChild(const std::string& target, bool beneath, const int* release, std::string* made)
{
    int made_pipe[2];
    if (pipe(made_pipe) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(made_pipe[0]);
        std::string temporary;
        host::AtomicFileBeneath below;
        FILE* file = nullptr;
        if (beneath) {
            const size_t slash = target.rfind('/');
            if (host::AtomicFile_BeginBeneath(target.substr(0, slash).c_str(), target.substr(slash + 1).c_str(),
                                              &below)) {
                file = below.file;
                temporary = below.temporary;
            }
        } else {
            file = host::AtomicFile_Begin(target.c_str(), &temporary);
        }
        fputs("half of it", file);
        fflush(file);
        const size_t slash = temporary.rfind('/');
        const std::string name = slash == std::string::npos ? temporary : temporary.substr(slash + 1);
        if (write(made_pipe[1], name.data(), name.size()) < 0)
            _exit(2);
        close(made_pipe[1]);
        if (!release)
            raise(SIGKILL);
        close(release[1]);
        char byte;
        while (read(release[0], &byte, 1) > 0) {
        }
        if (beneath)
            host::AtomicFile_CommitBeneath(&below, true);
        else
            host::AtomicFile_Commit(file, temporary.c_str(), target.c_str(), true);
        _exit(0);
    }
    close(made_pipe[1]);
    char name[512];
    const ssize_t length = child > 0 ? read(made_pipe[0], name, sizeof(name)) : -1;
    close(made_pipe[0]);
    made->assign(name, length > 0 ? size_t(length) : 0);
    if (!release && child > 0)
        waitpid(child, nullptr, 0);
    return child;
}

// Saves killed in the middle leave their new files, which the first save
// into the folder of a later process removes; a live writer's new file, a
// locked one and files named otherwise stay. Both ways of saving.
TEST_F(AtomicFile, NewFilesOfKilledSavesAreRemovedByALaterSaveThere)
{
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "below a folder" : "by path");
        const std::string folder = Path(beneath ? "below" : "plain");
        fs::create_directories(folder);
        // Named as new files are, but another's: of a live process (the
        // first one), and of this process's number, locked by a writer.
        const std::string others[] = {".save.bin.1.0.tmp", ".save.bin." + std::to_string(getpid()) + ".77.tmp",
                                      ".notes.txt", ".save.bin.9.tmp", "save.bin.123.0.tmp"};
        for (const std::string& name : others)
            Write(folder + "/" + name, "another's");
        const int locked = open((folder + "/" + others[1]).c_str(), O_RDONLY);
        ASSERT_EQ(flock(locked, LOCK_EX), 0);
        // An earlier run's of this process's number: the children see a live maker.
        const std::string earlier = ".save.bin." + std::to_string(getpid()) + ".78.tmp";
        Write(folder + "/" + earlier, "an earlier run's");
        int release[2];
        ASSERT_EQ(pipe(release), 0);
        std::string live;
        const pid_t writer = SaveInAChild(folder + "/live.bin", beneath, release, &live);
        ASSERT_GT(writer, 0);
        close(release[0]);
        // Each killed save's process removed what the one before it left.
        std::string killed;
        for (int i = 0; i < 3; ++i)
            ASSERT_GT(SaveInAChild(folder + "/save.bin", beneath, nullptr, &killed), 0);
        std::vector<std::string> expected = {live};
        expected.insert(expected.end(), std::begin(others), std::end(others));
        std::vector<std::string> before = expected;
        before.push_back(killed);
        before.push_back(earlier);
        std::sort(before.begin(), before.end());
        EXPECT_EQ(Names(folder), before);

        std::string temporary;
        FILE* file = host::AtomicFile_Begin((folder + "/other.bin").c_str(), &temporary);
        ASSERT_NE(file, nullptr);
        fputs("whole", file);
        EXPECT_TRUE(host::AtomicFile_Commit(file, temporary.c_str(), (folder + "/other.bin").c_str(), true));
        expected.push_back("other.bin");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(folder), expected);

        close(release[1]);
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Read(folder + "/live.bin"), "half of it");
        close(locked);
    }
}

}  // namespace
