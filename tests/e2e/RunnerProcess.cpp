/*
 * Starts an executable as a child process whose working folder, home and output lie in a
 * TempFolder, waits for it under a time limit and returns its exit code, its output and its peak
 * memory. RunRunner only fills in the runner's path; RunExecutable does the work and leaves the
 * waiting to WaitWithLimit. The folder must outlive the call, and a later run in the same folder
 * overwrites the capture file, whose text the earlier result already holds.
 */
#include "RunnerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

TempFolder::TempFolder()
{
    char base[] = "/tmp/lxe2eXXXXXX";
    if (!mkdtemp(base))
        throw std::runtime_error("mkdtemp failed");
    m_path = base;
}

TempFolder::~TempFolder()
{
    const std::string command = "rm -rf '" + m_path + "'";
    // A folder that cannot be removed is left behind, as a destructor must not throw.
    if (system(command.c_str()) != 0)
        return;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

RunResult RunRunner(const TempFolder& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment)
{
    return RunExecutable(LX_RUNNER_PATH, folder, arguments, environment);
}

namespace {

constexpr auto kRunLimit = std::chrono::seconds(60);

// The process's wait status and its peak resident memory; a process that
// outlives the limit is killed.
int WaitWithLimit(pid_t pid, int64_t* peakKilobytes)
{
    const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
    int status = 0;
    rusage usage{};
    // With WNOHANG, wait4 gives 0 while the process still runs; the call that sees its end fills
    // both status and usage.
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks until the kill has taken effect, so the status carries SIGKILL and
            // no zombie stays.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    *peakKilobytes = usage.ru_maxrss;
    return status;
}

}  // namespace

RunResult RunExecutable(const std::string& executable, const TempFolder& folder,
                        const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = {executable};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argvPointers;
    for (std::string& arg : argv)
        argvPointers.push_back(arg.data());
    argvPointers.push_back(nullptr);

    // This is the whole environment: nothing is inherited from the test's own process.
    std::vector<std::string> env = {"HOME=" + folder.Path(), "XDG_DATA_HOME=" + folder.File("data"),
                                    "XDG_CONFIG_HOME=" + folder.File("config"), "TMPDIR=" + folder.Path(),
                                    "PATH=/usr/bin:/bin"};
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> envPointers;
    for (std::string& entry : env)
        envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    const std::string capture = folder.File("runner-output.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added: descriptor 2 can copy 1 only once 1 is the
    // capture file.
    posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
    pid_t pid;
    const int spawned = posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start the runner");
    int64_t peakKilobytes = 0;
    const int status = WaitWithLimit(pid, &peakKilobytes);
    // A process killed at the limit gives 128 + 9 = 137.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return RunResult{code, ReadText(capture), peakKilobytes};
}
