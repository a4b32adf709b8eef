#include "host/system/Opener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/dialogs/Program.h"

namespace host {

namespace {

constexpr const char* kOpener = "xdg-open";

int WaitFor(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In the child between fork and exec: only calls that are safe there. A
// grandchild runs the opener so that nothing is left to reap; the child
// exits 0 once the exec went through (the pipe closed on exec), else 1.
[[noreturn]] void RunDetached(const char* program, char* const argv[], const int pipeEnds[2])
{
    const pid_t grandchild = fork();
    if (grandchild == 0) {
        close(pipeEnds[0]);
        execv(program, argv);
        const char failed = 1;
        (void)!write(pipeEnds[1], &failed, 1);
        _exit(127);
    }
    close(pipeEnds[1]);
    if (grandchild < 0)
        _exit(1);
    char failed = 0;
    ssize_t n;
    while ((n = read(pipeEnds[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    _exit(n > 0 ? 1 : 0);
}

}  // namespace

OpenerResult Opener_Open(const char* url)
{
    const std::string program = Program_Find(kOpener);
    if (program.empty())
        return OpenerResult::NotFound;
    std::string name = kOpener;
    std::string argument = url;
    char* const argv[] = {name.data(), argument.data(), nullptr};
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return OpenerResult::Failed;
    const pid_t child = fork();
    if (child == 0)
        RunDetached(program.c_str(), argv, pipeEnds);
    close(pipeEnds[1]);
    close(pipeEnds[0]);
    if (child < 0)
        return OpenerResult::Failed;
    return WaitFor(child) == 0 ? OpenerResult::Started : OpenerResult::Failed;
}

}  // namespace host
