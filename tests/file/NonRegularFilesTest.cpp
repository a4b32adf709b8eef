// Names that are not regular files: a pipe in the save area or in the
// program folder, a link to a device. Every builtin that opens one fails at
// once with its own message, as for a file it cannot read, and none of them
// is replaced by a save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "Files/Function/Vexa/Vexa_Register.h"
#include "tests/support/FilesTestSupport.h"

namespace {

using namespace filestest;

// Opens every pipe at both ends for a moment, again and again, once the
// time is up: a builtin waiting for a peer in its open gets one, and its
// reads then end, so that the test fails rather than hangs.
class HangBreaker {
public:
    // The thread starts in the initializer list and runs Watch at once, so m_thread has to be
    // declared last: the pipes, the mutex, the condition variable and both flags must exist before
    // it.
    explicit HangBreaker(std::vector<std::string> pipes) : m_pipes(std::move(pipes)), m_thread([this] { Watch(); }) { }
    ~HangBreaker()
    {
        {
            // m_done is set under the mutex, so the change cannot fall between Watch testing it
            // and going to sleep; the notify that follows then ends the wait, and the join does
            // not sit out the 30 seconds.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool Broke() const { return m_broke; }

private:
    void Watch()
    {
        std::unique_lock lock(m_mutex);
        auto done = [this] { return m_done; };
        // wait_for lets go of the mutex while it sleeps and answers with m_done, so a test that
        // finishes within 30 seconds ends the thread here before it has opened a pipe.
        if (m_wake.wait_for(lock, std::chrono::seconds(30), done))
            return;
        m_broke = true;
        do {
            std::vector<int> held;
            // O_RDWR makes this descriptor reader and writer at once, which on Linux opens a pipe
            // without waiting for a peer. The ends are held for 200 ms, then left closed for 200
            // ms, so that a reader let in by them sees the end of its data.
            for (const std::string& pipe : m_pipes)
                held.push_back(open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            m_wake.wait_for(lock, std::chrono::milliseconds(200), done);
            for (const int fd : held)
                close(fd);
        } while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), done));
    }

    std::vector<std::string> m_pipes;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    // Atomic because Broke() reads it on the test's thread without taking the mutex.
    std::atomic<bool> m_broke{false};
    std::thread m_thread;
};

class NonRegularFiles : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        int32_t id = -1;
        // The hash builtins are registered only when md5_file is not in the function table yet, as
        // an earlier test of the same process may have added them.
        if (!Function_Find("md5_file", &id))
            VexaFunctions_Init();
        ASSERT_EQ(mkfifo(SavePath("pipe").c_str(), 0666), 0);
        ASSERT_EQ(mkfifo(ProgramPath("game-pipe").c_str(), 0666), 0);
        fs::create_symlink("/dev/null", program / "null.lnk");
    }

    bool IsPipe(const std::string& path) const
    {
        struct stat info;
        // lstat looks at the name itself, so a link put in the pipe's place does not count as a
        // pipe, and neither does a missing name.
        return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
    }
};

struct ReadOutcome {
    double copied, text, binary, append;
    std::string md5, sha1;
};

TEST_F(NonRegularFiles, ReadersFailAtOnceWithTheirMessage)
{
    const char* const names[] = {"pipe", "game-pipe", "null.lnk"};
    std::vector<ReadOutcome> seen;
    std::vector<std::string> consoles;
    {
        // Opening /dev/null does not block, so the breaker needs only the two pipes.
        HangBreaker breaker({SavePath("pipe"), ProgramPath("game-pipe")});
        for (const char* name : names) {
            console.Clear();
            ReadOutcome outcome;
            outcome.copied = Number(Call("file_copy", {name, "copy.txt"}));
            outcome.md5 = Text(Call("md5_file", {name}));
            outcome.sha1 = Text(Call("sha1_file", {name}));
            outcome.text = Number(Call("file_text_open_read", {name}));
            outcome.binary = Number(Call("file_bin_open", {name, 0.0}));
            outcome.append = Number(Call("file_text_open_append", {name}));
            seen.push_back(outcome);
            consoles.push_back(console.Text());
        }
        ASSERT_FALSE(breaker.Broke()) << "a builtin waited on a pipe";
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(seen[i].copied, -1);
        EXPECT_EQ(seen[i].md5, "");
        EXPECT_EQ(seen[i].sha1, "");
        EXPECT_EQ(seen[i].text, -1);
        EXPECT_EQ(seen[i].binary, -1);
        EXPECT_EQ(seen[i].append, -1);
        EXPECT_NE(consoles[i].find(std::string("Unable to open source file ") + names[i] + "\n"), std::string::npos)
            << consoles[i];
        // Checked without the path that follows it; the other two messages carry the name just as
        // the game gave it.
        EXPECT_NE(consoles[i].find("ERROR!!! :: Failed to open file: "), std::string::npos) << consoles[i];
        EXPECT_NE(consoles[i].find(std::string("Error opening binary file ") + names[i] + "\n"), std::string::npos)
            << consoles[i];
    }
    EXPECT_FALSE(fs::exists(save / "copy.txt"));
    EXPECT_FALSE(fs::exists(save / "game-pipe")) << "nothing was copied into the save area";
    EXPECT_FALSE(fs::exists(save / "null.lnk"));
}

TEST_F(NonRegularFiles, APipeIsNeitherWrittenNorReplaced)
{
    HangBreaker breaker({SavePath("pipe")});
    // The handles are not checked here: what counts is the report on the console and that the pipe
    // is still a pipe afterwards.
    const Val text = Call("file_text_open_write", {"pipe"});
    Call("file_text_write_string", {text, "text"});
    Call("file_text_close", {text});
    const Val binary = Call("file_bin_open", {"pipe", 1.0});
    Call("file_bin_write_byte", {binary, 65.0});
    Call("file_bin_close", {binary});
    Call("ini_open", {"pipe"});
    Call("ini_write_string", {"s", "k", "v"});
    Call("ini_close");
    EXPECT_EQ(Number(Call("file_copy", {"game-pipe", "pipe"})), -1);
    EXPECT_FALSE(breaker.Broke());
    EXPECT_TRUE(IsPipe(SavePath("pipe")));
    EXPECT_TRUE(IsPipe(ProgramPath("game-pipe")));
    const std::string failed = "ERROR!!! :: Failed to save file: " + SavePath("pipe") + "\n";
    const std::string reports = console.Text();
    EXPECT_NE(reports.find(failed), std::string::npos) << reports;
    EXPECT_NE(reports.find("ERROR!!! :: Failed to read file: pipe for ini_open(), it is left as it is\n"),
              std::string::npos)
        << reports;
}

}  // namespace
