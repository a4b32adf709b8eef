// Whole-file writes: the target is replaced by the whole new file or left as
// it was, and no temporary file is ever left behind.
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/user.h>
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

// What a save of another run does to the new files of a folder when it cannot
// see their writer's process (a process of another PID namespace): each new
// file it can lock is taken for a dead one's and removed.
int SweepAsAnotherRun(const std::string& folder)
{
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.' || !name.ends_with(".tmp"))
            continue;
        const std::string path = folder + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && unlink(path.c_str()) == 0)
            ++removed;
        close(fd);
    }
    return removed;
}

// When another run that cannot see a save's process sweeps its folder.
enum class SweepMoment {
    // At every stop of the save until a sweep removes a file.
    FirstChance,
    // As the new file is renamed into place.
    AtTheRename,
};

bool SweepNow(pid_t child, SweepMoment moment)
{
    if (moment == SweepMoment::FirstChance)
        return true;
    user_regs_struct registers{};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0)
        return false;
    const auto call = long(registers.orig_rax);
    return call == SYS_rename || call == SYS_renameat || call == SYS_renameat2;
}

// A save in a child that stops at each of its system calls, the folder swept
// by another run at the moment given. False when the child may not be traced;
// else the child's exit status and the files the sweeps removed.
bool SaveSwept(const std::string& folder, bool beneath, SweepMoment moment, int* status, int* removed)
{
    constexpr int kNoTracing = 3;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(kNoTracing);
        raise(SIGSTOP);
        bool saved = false;
        if (beneath) {
            host::AtomicFileBeneath below;
            if (host::AtomicFile_BeginBeneath(folder.c_str(), "saved.bin", &below)) {
                fputs("whole", below.file);
                saved = host::AtomicFile_CommitBeneath(&below, true);
            }
        } else {
            const std::string target = folder + "/saved.bin";
            std::string temporary;
            if (FILE* file = host::AtomicFile_Begin(target.c_str(), &temporary)) {
                fputs("whole", file);
                saved = host::AtomicFile_Commit(file, temporary.c_str(), target.c_str(), true);
            }
        }
        _exit(saved ? 0 : 1);
    }
    if (waitpid(child, status, 0) != child || !WIFSTOPPED(*status)) {
        waitpid(child, nullptr, 0);
        return false;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    *removed = 0;
    int signal = 0;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0 && waitpid(child, status, 0) == child &&
           WIFSTOPPED(*status)) {
        signal = 0;
        if (WSTOPSIG(*status) != (SIGTRAP | 0x80))
            signal = WSTOPSIG(*status);
        else if (*removed == 0 && SweepNow(child, moment))
            *removed = SweepAsAnotherRun(folder);
    }
    return true;
}

// A run that cannot see the writer's process sweeps the folder at the first
// moment it can take the new file, and as the new file is renamed into place,
// both ways of saving: the new file is locked from the moment it is named
// until it is in place, or made again, so the save succeeds whole.
TEST_F(AtomicFile, ASweepThatCannotSeeTheWriterNeverTakesALiveSave)
{
    for (const bool beneath : {false, true}) {
        for (const SweepMoment moment : {SweepMoment::FirstChance, SweepMoment::AtTheRename}) {
            SCOPED_TRACE(std::string(beneath ? "below a folder" : "by path") +
                         (moment == SweepMoment::FirstChance ? ", first chance" : ", at the rename"));
            const std::string folder = Path(beneath ? "below" : "plain");
            fs::create_directories(folder);
            int status = 0;
            int removed = 0;
            if (!SaveSwept(folder, beneath, moment, &status, &removed))
                GTEST_SKIP() << "this process may not trace its children";
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << removed << " new files removed";
            EXPECT_EQ(Read(folder + "/saved.bin"), "whole");
            EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.bin"});
            fs::remove(folder + "/saved.bin");
        }
    }
}

}  // namespace
