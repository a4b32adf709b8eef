#include "host/dialogs/Program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dialogs/DialogText.h"

extern char** environ;

namespace host {

namespace {

// The kernel's own bound on the command line, whatever the stack's limit.
constexpr size_t kCommandLineCeiling = size_t(6) << 20;
// Room kept for what the kernel adds to the command line.
constexpr size_t kCommandLineMargin = 4096;
// How often a wait for a program looks whether it has ended.
constexpr int kWaitStepMilliseconds = 100;
// The output kept: an answer is a line of text or a path. The rest is read
// and dropped, so that a program flooding its output costs no memory.
constexpr size_t kOutputKept = size_t(64) << 10;
// The most read in one look, so that a flood never holds the caller's frame.
constexpr size_t kOutputReadStep = size_t(64) << 10;

bool IsSet(const char* name)
{
    const char* value = getenv(name);
    return value && *value;
}

// One argument's bound: 32 pages, its zero byte included.
size_t ProgramArgumentLimit()
{
    return size_t(sysconf(_SC_PAGESIZE)) * 32 - 1;
}

// What one text costs on the command line: its bytes, its zero and its pointer.
size_t CommandLineTextCost(size_t length)
{
    return length + 1 + sizeof(char*);
}

// The room for the program's path and arguments beside the environment.
size_t ProgramCommandLineRoom()
{
    const long limit = sysconf(_SC_ARG_MAX);
    size_t room = std::min(limit > 0 ? size_t(limit) : size_t(131072), kCommandLineCeiling);
    for (char** entry = environ; entry && *entry; ++entry)
        room -= std::min(room, CommandLineTextCost(strlen(*entry)));
    return room - std::min(room, kCommandLineMargin);
}

// The path goes in twice: as the file to run and as the first argument (the
// name it was found by, never longer); then the two lists' ends.
size_t ProgramCommandLineCost(const std::string& program, const std::vector<std::string>& arguments)
{
    size_t cost = 2 * CommandLineTextCost(program.size()) + 2 * sizeof(char*);
    for (const std::string& argument : arguments)
        cost += CommandLineTextCost(argument.size());
    return cost;
}

}  // namespace

void Program_FitArguments(const std::string& program, std::vector<std::string>* arguments)
{
    const size_t limit = ProgramArgumentLimit();
    for (std::string& argument : *arguments)
        DialogText_Cut(&argument, limit);
    const size_t room = ProgramCommandLineRoom();
    for (;;) {
        const size_t cost = ProgramCommandLineCost(program, *arguments);
        if (cost <= room || arguments->empty())
            return;
        auto longest = std::max_element(arguments->begin(), arguments->end(),
                                        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        const size_t excess = cost - room;
        // The options themselves fill the room: no cut can make it fit.
        if (longest->size() <= excess)
            return;
        DialogText_Cut(&*longest, longest->size() - excess);
    }
}

std::unique_ptr<RunningProgram> RunningProgram::Start(const char* name, std::vector<std::string> arguments)
{
    const std::string program = Program_Find(name);
    if (program.empty()) {
        fprintf(stderr, "%s: not found on the PATH\n", name);
        return nullptr;
    }
    Program_FitArguments(program, &arguments);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name));
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fprintf(stderr, "%s: cannot start %s: %s\n", name, program.c_str(), strerror(errno));
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The game's sockets and files stay the game's: a dialog left open must
    // not keep a connection the game has closed.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t child = -1;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (error != 0) {
        fprintf(stderr, "%s: cannot start %s: %s\n", name, program.c_str(), strerror(error));
        close(ends[0]);
        return nullptr;
    }
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<RunningProgram>(new RunningProgram(child, ends[0]));
}

RunningProgram::~RunningProgram()
{
    if (!m_ended) {
        kill(m_child, SIGKILL);
        Reap(true);
    }
    if (m_pipe >= 0)
        close(m_pipe);
}

void RunningProgram::ReadOutput()
{
    char chunk[4096];
    for (size_t taken = 0; m_pipe >= 0 && taken < kOutputReadStep;) {
        const ssize_t n = read(m_pipe, chunk, sizeof(chunk));
        if (n > 0) {
            taken += size_t(n);
            m_output.append(chunk, std::min(size_t(n), kOutputKept - m_output.size()));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        close(m_pipe);
        m_pipe = -1;
    }
}

bool RunningProgram::Reap(bool hang)
{
    if (m_ended)
        return true;
    int status = 0;
    pid_t reaped;
    while ((reaped = waitpid(m_child, &status, hang ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (reaped == 0)
        return false;
    m_ended = true;
    m_exitCode = reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool RunningProgram::Poll(int* exitCode)
{
    ReadOutput();
    if (!Reap(false))
        return false;
    // What the program printed before its end is still in the pipe.
    ReadOutput();
    *exitCode = m_exitCode;
    return true;
}

int RunningProgram::Wait()
{
    int exitCode = -1;
    while (!Poll(&exitCode)) {
        if (m_pipe < 0) {
            Reap(true);
            continue;
        }
        // Woken by the output; the program's end is seen within a step even
        // when a child it left behind still holds the output open.
        pollfd output{m_pipe, POLLIN, 0};
        poll(&output, 1, kWaitStepMilliseconds);
    }
    return exitCode;
}

std::string Program_Find(const char* name)
{
    const char* path = getenv("PATH");
    if (!path)
        return {};
    const std::string directories = path;
    size_t start = 0;
    while (start <= directories.size()) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        std::string candidate = directories.substr(start, end - start);
        candidate += (candidate.empty() ? "./" : "/") + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

bool Program_UsableOnDesktop(const char* name)
{
    return (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) && !Program_Find(name).empty();
}

int Program_Run(const char* name, const std::vector<std::string>& arguments, std::string* output)
{
    const std::unique_ptr<RunningProgram> program = RunningProgram::Start(name, arguments);
    if (!program)
        return -1;
    const int code = program->Wait();
    if (output)
        *output = program->Output();
    return code;
}

bool Program_RunForLine(const char* name, const std::vector<std::string>& arguments, std::string* line, bool allowEmpty)
{
    std::string printed;
    if (Program_Run(name, arguments, &printed) != 0)
        return false;
    while (!printed.empty() && (printed.back() == '\n' || printed.back() == '\r'))
        printed.pop_back();
    if (printed.empty() && !allowEmpty)
        return false;
    *line = std::move(printed);
    return true;
}

std::string Program_Line(const std::string& output)
{
    if (!output.empty() && output.back() == '\n')
        return output.substr(0, output.size() - 1);
    return output;
}

}  // namespace host
