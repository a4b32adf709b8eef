// Whole-file writes: the target is replaced by the whole new file or left as
// it was, and no temporary file is ever left behind.
#include <grp.h>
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
#include "tests/support/DescriptorShortage.h"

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

        host::AtomicSave save;
        ASSERT_EQ(host::AtomicFile_Begin(target.c_str(), &save), c.begun);
        if (c.begun) {
            EXPECT_TRUE(fs::is_directory(folder + "/" + save.saveName)) << "beside the target";
            fputs("new", save.file);
            EXPECT_EQ(host::AtomicFile_Commit(&save, c.written), c.committed);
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
            << "no new file or save folder is left";
    }
}

TEST_F(AtomicFile, TargetReadsAsBeforeUntilCommitAndAfterDiscard)
{
    const std::string target = Path("save.dat");
    Write(target, "old");
    host::AtomicSave save;
    ASSERT_TRUE(host::AtomicFile_Begin(target.c_str(), &save));
    fputs("half of the new", save.file);
    fflush(save.file);
    EXPECT_EQ(Read(target), "old") << "while the new file is written";
    host::AtomicFile_Discard(&save);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(root.string()), std::vector<std::string>{"save.dat"});
}

TEST_F(AtomicFile, ReplacedFileKeepsItsPermissions)
{
    const std::string target = Path("private.ini");
    Write(target, "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    host::AtomicSave save;
    ASSERT_TRUE(host::AtomicFile_Begin(target.c_str(), &save));
    ASSERT_TRUE(host::AtomicFile_Commit(&save, true));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFile, NothingIsBegunInAMissingFolder)
{
    host::AtomicSave save;
    EXPECT_FALSE(host::AtomicFile_Begin(Path("missing/file").c_str(), &save));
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
        host::AtomicSave save;
        EXPECT_FALSE(host::AtomicFile_Begin(target.c_str(), &save)) << target;
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_symlink(device));
    EXPECT_EQ(Names(root.string()), (std::vector<std::string>{"null.lnk", "pipe"})) << "no save folder is left";
}

// Begins the save of the target by its path, or below its folder.
bool BeginSave(const std::string& target, bool beneath, host::AtomicSave* save)
{
    const size_t slash = target.rfind('/');
    return beneath
        ? host::AtomicFile_BeginBeneath(target.substr(0, slash).c_str(), target.substr(slash + 1).c_str(), save)
        : host::AtomicFile_Begin(target.c_str(), save);
}

// A whole save of the target in a process of its own, whose first save
// into the folder it is (which so sweeps it).
bool SaveInAnotherProcess(const std::string& target)
{
    const pid_t child = fork();
    if (child == 0) {
        host::AtomicSave save;
        _exit(host::AtomicFile_Begin(target.c_str(), &save) && host::AtomicFile_Commit(&save, true) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A save begun in a child process that is then killed, or, given the pipe
// `release`, that goes on until the pipe is closed; its save folder's name.
// A killed child is reaped, or with keepZombie waited for and left a zombie.
pid_t SaveInAChild(const std::string& target, bool beneath, const int* release, std::string* made,
                   bool keepZombie = false)
{
    int made_pipe[2];
    if (pipe(made_pipe) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(made_pipe[0]);
        host::AtomicSave save;
        if (!BeginSave(target, beneath, &save))
            _exit(2);
        fputs("half of it", save.file);
        fflush(save.file);
        if (write(made_pipe[1], save.saveName.data(), save.saveName.size()) < 0)
            _exit(2);
        close(made_pipe[1]);
        if (!release)
            raise(SIGKILL);
        close(release[1]);
        char byte;
        while (read(release[0], &byte, 1) > 0) {
        }
        host::AtomicFile_Commit(&save, true);
        _exit(0);
    }
    close(made_pipe[1]);
    char name[512];
    const ssize_t length = child > 0 ? read(made_pipe[0], name, sizeof(name)) : -1;
    close(made_pipe[0]);
    made->assign(name, length > 0 ? size_t(length) : 0);
    siginfo_t info;
    if (!release && child > 0)
        waitid(P_PID, id_t(child), &info, WEXITED | (keepZombie ? WNOWAIT : 0));
    return child;
}

// A folder marked as a save folder is (the sticky bit, the owner's access
// alone), holding a file.
void MakeSaveFolder(const std::string& path)
{
    fs::create_directory(path);
    chmod(path.c_str(), S_ISVTX | S_IRWXU);
    std::ofstream(path + "/inner.bin") << "partial";
}

// Saves killed in the middle leave their save folders, which the first save
// into the folder of a later process removes with what they hold. A live
// writer's save folder, a locked one, and what a game makes with names alike
// (files named as new files once were or as save folders are, a folder named
// as one but made as games make folders) stay. Both ways of saving.
TEST_F(AtomicFile, SaveFoldersOfKilledSavesAreRemovedByALaterSaveThere)
{
    const std::string self = std::to_string(getpid());
    for (const bool beneath : {false, true}) {
        SCOPED_TRACE(beneath ? "below a folder" : "by path");
        const std::string folder = Path(beneath ? "below" : "plain");
        fs::create_directories(folder);
        const std::string games[] = {".notes.txt.2000000000.0.tmp", ".scores.12345.7.tmp", ".save.bin.1.0.tmp",
                                     ".save.bin.2000000000.0.save"};
        for (const std::string& name : games)
            Write(folder + "/" + name, "the game's");
        const std::string gameFolder = ".level.2000000000.3.save";
        fs::create_directory(folder + "/" + gameFolder);
        Write(folder + "/" + gameFolder + "/inner.bin", "the game's");
        // A link named as a save folder is, to one marked as they are.
        const std::string elsewhere = Path(beneath ? "elsewhere-below" : "elsewhere-plain");
        MakeSaveFolder(elsewhere);
        const std::string link = ".linked.2000000000.4.save";
        fs::create_directory_symlink(elsewhere, folder + "/" + link);
        // Marked, but of a live process (the first one), and of this
        // process's number, locked by a writer.
        const std::string others[] = {".save.bin.1.0.save", ".save.bin." + self + ".77.save"};
        for (const std::string& name : others)
            MakeSaveFolder(folder + "/" + name);
        const int locked = open((folder + "/" + others[1]).c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(flock(locked, LOCK_EX), 0);
        // An earlier run's of this process's number: the children see a live maker.
        const std::string earlier = ".save.bin." + self + ".78.save";
        MakeSaveFolder(folder + "/" + earlier);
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
        EXPECT_EQ(Names(folder + "/" + killed), std::vector<std::string>{"save.bin"});
        std::vector<std::string> expected = {live, gameFolder, link};
        expected.insert(expected.end(), std::begin(games), std::end(games));
        expected.insert(expected.end(), std::begin(others), std::end(others));
        std::vector<std::string> before = expected;
        before.push_back(killed);
        before.push_back(earlier);
        std::sort(before.begin(), before.end());
        EXPECT_EQ(Names(folder), before);

        host::AtomicSave save;
        ASSERT_TRUE(host::AtomicFile_Begin((folder + "/other.bin").c_str(), &save));
        fputs("whole", save.file);
        EXPECT_TRUE(host::AtomicFile_Commit(&save, true));
        expected.push_back("other.bin");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(folder), expected);
        EXPECT_EQ(Read(folder + "/" + gameFolder + "/inner.bin"), "the game's");
        EXPECT_EQ(Read(elsewhere + "/inner.bin"), "partial") << "never followed";

        close(release[1]);
        int status = 0;
        waitpid(writer, &status, 0);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Read(folder + "/live.bin"), "half of it");
        close(locked);
    }
}

// A process killed in the middle of a save and not yet reaped by its parent
// holds its number as a zombie: it writes nothing more, and its save folder
// goes like any killed one's.
TEST_F(AtomicFile, TheSaveFolderOfAKilledProcessNotYetReapedGoes)
{
    const std::string folder = Path("zombie");
    fs::create_directories(folder);
    std::string killed;
    const pid_t zombie = SaveInAChild(folder + "/save.bin", false, nullptr, &killed, true);
    ASSERT_GT(zombie, 0);
    ASSERT_TRUE(fs::is_directory(folder + "/" + killed));
    host::AtomicSave save;
    ASSERT_TRUE(host::AtomicFile_Begin((folder + "/other.bin").c_str(), &save));
    EXPECT_TRUE(host::AtomicFile_Commit(&save, true));
    EXPECT_EQ(Names(folder), std::vector<std::string>{"other.bin"});
    waitpid(zombie, nullptr, 0);
}

// Runs the save in a child as the user "nobody" (65534), which a save
// killed there leaves, by path or below the target's folder; false when the
// child cannot drop to that user (this process is not root) or did not save.
constexpr uid_t kOtherUser = 65534;
bool SaveAsOtherUser(const std::string& target, bool killed, bool beneath = false)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(3);
        host::AtomicSave save;
        if (!BeginSave(target, beneath, &save))
            _exit(2);
        fputs("whole", save.file);
        if (killed)
            raise(SIGKILL);
        _exit(host::AtomicFile_Commit(&save, true) ? 0 : 2);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return killed ? WIFSIGNALED(status) : WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A save killed as another user over a file only its owner may write leaves
// a save folder holding a file no one but root can read. A save of root's
// there leaves it, as another user's; that user's next save removes it.
TEST_F(AtomicFile, AnUnreadableSaveFolderGoesAtItsOwnUsersNextSaveOnly)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run saves as two users";
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const std::string folder = Path("shared");
    fs::create_directory(folder);
    const std::string target = folder + "/t.bin";
    Write(target, "old");
    ASSERT_EQ(chmod(target.c_str(), S_IWUSR), 0);
    ASSERT_EQ(chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(target.c_str(), kOtherUser, kOtherUser), 0);
    if (!SaveAsOtherUser(target, true))
        GTEST_SKIP() << "the child cannot run as user " << kOtherUser;
    const std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u);
    const std::string left = names[0];
    struct stat inner;
    ASSERT_EQ(stat((folder + "/" + left + "/t.bin").c_str(), &inner), 0);
    EXPECT_EQ(inner.st_mode & 07777, S_IWUSR) << "the target's permissions, passed on";

    // Root's save runs in a child of its own: this process sweeps the folder
    // once, and the children it forks after would not.
    EXPECT_TRUE(SaveInAnotherProcess(folder + "/root.bin"));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{left, "root.bin", "t.bin"})) << "another user's stays";

    ASSERT_TRUE(SaveAsOtherUser(folder + "/next.bin", false));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"next.bin", "root.bin", "t.bin"}));
    EXPECT_EQ(Read(target), "old");
}

// Saves as a user who is not root, both ways, into folders of the modes a
// user meets: one that user may not write fails and leaves the old file and
// nothing beside it; one the user may write but not list takes the save; in
// a shared folder (sticky, everyone's), another's file is not replaced, and
// the user's own is.
TEST_F(AtomicFile, SavesAsAUserIntoFoldersOfTheModesUsersMeet)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can run saves as another user";
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    const struct {
        const char* rule;
        mode_t mode;
        uid_t owner;
        const char* target;
        bool saved;
        std::vector<std::string> after;
    } cases[] = {
        {"read-only, over a file", 0555, kOtherUser, "old.txt", false, {"old.txt"}},
        {"read-only, a new file", 0555, kOtherUser, "new.txt", false, {"old.txt"}},
        {"written, not listed", 0300, kOtherUser, "new.txt", true, {"new.txt", "old.txt"}},
        {"shared, over root's file", S_ISVTX | 0777, 0, "old.txt", false, {"old.txt"}},
        {"shared, a file of one's own", S_ISVTX | 0777, 0, "new.txt", true, {"new.txt", "old.txt"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        for (const bool beneath : {false, true}) {
            SCOPED_TRACE(std::string(c.rule) + (beneath ? ", below the folder" : ", by path"));
            const std::string folder = Path(std::to_string(index++));
            fs::create_directory(folder);
            Write(folder + "/old.txt", "old");
            ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(chown((folder + "/old.txt").c_str(), c.owner, c.owner), 0);
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
            EXPECT_EQ(SaveAsOtherUser(folder + "/" + c.target, false, beneath), c.saved);
            EXPECT_EQ(Read(folder + "/old.txt"), "old");
            EXPECT_EQ(Names(folder), c.after);
        }
    }
}

// What a save of another run does to the save folders of a folder when it
// cannot see their writer's process (a process of another PID namespace):
// each one it can lock is taken for a dead one's and removed.
int SweepAsAnotherRun(const std::string& folder)
{
    int removed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat info;
        const std::string path = entry.path().string();
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || (info.st_mode & 07777) != (S_ISVTX | S_IRWXU))
            continue;
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const auto& inner : fs::directory_iterator(path))
                unlink(inner.path().c_str());
            if (rmdir(path.c_str()) == 0)
                ++removed;
        }
        close(fd);
    }
    return removed;
}

// When another run that cannot see a save's process sweeps its folder.
enum class SweepMoment {
    // At every stop of the save until a sweep removes a save folder.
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
// else the child's exit status and the save folders the sweeps removed.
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
        host::AtomicSave save;
        bool saved = false;
        if (BeginSave(folder + "/saved.bin", beneath, &save)) {
            fputs("whole", save.file);
            saved = host::AtomicFile_Commit(&save, true);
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
// moment it can take the save folder, and as the new file is renamed into
// place, both ways of saving: the save folder is locked from the moment it is
// named until the new file is in place, or made again, so the save succeeds
// whole.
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
            EXPECT_EQ(WEXITSTATUS(status), 0) << removed << " save folders removed";
            EXPECT_EQ(Read(folder + "/saved.bin"), "whole");
            EXPECT_EQ(Names(folder), std::vector<std::string>{"saved.bin"});
            fs::remove(folder + "/saved.bin");
        }
    }
}

// A save of "whole" over saved.bin in a child that stops at each of its
// system calls and is killed at the given one. False when the child may not
// be traced; else whether it was killed (or saved whole before that step).
bool SaveKilledAtStep(const std::string& folder, bool beneath, int step, bool* killed)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        raise(SIGSTOP);
        host::AtomicSave save;
        _exit(BeginSave(folder + "/saved.bin", beneath, &save) && fputs("whole", save.file) >= 0 &&
                      host::AtomicFile_Commit(&save, true)
                  ? 0
                  : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        waitpid(child, nullptr, 0);
        return false;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int stops = 0;
    int signal = 0;
    *killed = false;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, signal) == 0 && waitpid(child, &status, 0) == child &&
           WIFSTOPPED(status)) {
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        if (signal == 0 && ++stops == step) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            *killed = true;
            return true;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A save killed at any of its steps, in a folder whose group its new folders
// take (set-group-ID, as shared folders are), leaves the old file or the
// whole new one, and nothing that the next process's save does not remove:
// a save folder killed before its mode was set still has the bit it took
// from its parent.
TEST_F(AtomicFile, ASaveKilledAtAnyStepLeavesNothingTheNextSaveKeeps)
{
    for (const bool beneath : {false, true}) {
        const std::string folder = Path(beneath ? "below" : "plain");
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), S_ISGID | 0775), 0);
        Write(folder + "/saved.bin", "old");
        bool killed = true;
        for (int step = 1; killed; ++step) {
            SCOPED_TRACE(std::string(beneath ? "below a folder" : "by path") + ", killed at step " +
                         std::to_string(step));
            if (!SaveKilledAtStep(folder, beneath, step, &killed))
                GTEST_SKIP() << "this process may not trace its children";
            ASSERT_TRUE(SaveInAnotherProcess(folder + "/other.bin"));
            const std::string saved = Read(folder + "/saved.bin");
            EXPECT_TRUE(saved == "old" || saved == "whole") << saved;
            EXPECT_EQ(Names(folder), (std::vector<std::string>{"other.bin", "saved.bin"}));
            for (const std::string& name : Names(folder)) {
                if (name != "other.bin" && name != "saved.bin")
                    fs::remove_all(folder + "/" + name);
            }
        }
    }
}

// A killed save's folder, then the process's first save into that folder
// while it has a descriptor or two left: the save fails, and once the
// descriptors are back the next save sweeps the folder, which the first
// could not list whole. In a child, whose first save into the folder it is.
TEST_F(AtomicFile, ASweepShortOfDescriptorsIsTriedAgainAtTheNextSave)
{
    const std::string folder = Path("short");
    fs::create_directory(folder);
    for (const size_t spare : {1, 2}) {
        SCOPED_TRACE(spare);
        std::string killed;
        ASSERT_GT(SaveInAChild(folder + "/save.bin", false, nullptr, &killed), 0);
        const pid_t child = fork();
        if (child == 0) {
            bool first = false;
            {
                fdtest::DescriptorShortage shortage(64);
                if (!shortage.TakeAll(spare))
                    _exit(3);
                host::AtomicSave save;
                first = host::AtomicFile_Begin((folder + "/other.bin").c_str(), &save);
                if (first)
                    host::AtomicFile_Discard(&save);
            }
            host::AtomicSave save;
            _exit(!first && host::AtomicFile_Begin((folder + "/other.bin").c_str(), &save) &&
                          host::AtomicFile_Commit(&save, true)
                      ? 0
                      : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0) << "the save short of descriptors failed, the next one saved";
        EXPECT_EQ(Names(folder), std::vector<std::string>{"other.bin"}) << killed << " is swept";
    }
}

}  // namespace
