#include "host/dialogs/Program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace host {

namespace {

bool IsSet(const char* name)
{
    const char* value = getenv(name);
    return value && *value;
}

void ReadAll(int fd, std::string* output)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof(chunk));
        if (n > 0)
            output->append(chunk, size_t(n));
        else if (n == 0 || errno != EINTR)
            return;
    }
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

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
    const std::string program = Program_Find(name);
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (output && pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    }
    pid_t child;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output)
        close(pipeEnds[1]);
    if (error != 0) {
        fprintf(stderr, "%s: cannot start %s: %s\n", name, program.c_str(), strerror(error));
        if (output)
            close(pipeEnds[0]);
        return -1;
    }
    if (output) {
        ReadAll(pipeEnds[0], output);
        close(pipeEnds[0]);
    }
    return WaitFor(child);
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

}  // namespace host
