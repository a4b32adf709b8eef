#include "host/dialogs/zenity/ZenityDialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace host {

namespace {

bool IsSet(const char* name)
{
    const char* value = getenv(name);
    return value && *value;
}

// The zenity executable on the PATH, or an empty text.
std::string FindZenity()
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
        candidate += candidate.empty() ? "./zenity" : "/zenity";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

// Runs zenity with the arguments, without a shell; its exit code, or -1 when
// it could not run or did not exit normally. With output, what it prints on
// standard output is collected there.
int RunZenity(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    const std::string program = FindZenity();
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("zenity"));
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
    }
    pid_t child;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output)
        close(pipeEnds[1]);
    if (error != 0) {
        fprintf(stderr, "zenity: cannot start %s: %s\n", program.c_str(), strerror(error));
        if (output)
            close(pipeEnds[0]);
        return -1;
    }
    if (output) {
        char chunk[4096];
        ssize_t n;
        while ((n = read(pipeEnds[0], chunk, sizeof(chunk))) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0)
                output->append(chunk, size_t(n));
        }
        close(pipeEnds[0]);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool ZenityDialogs_Available()
{
    return (IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) && !FindZenity().empty();
}

void ZenityDialogs::ShowMessage(const char* caption, const char* text)
{
    RunZenity({"--info", "--no-markup", std::string("--title=") + caption, std::string("--text=") + text});
}

int ZenityDialogs::ShowErrorDialog(const char* caption, const char* text, bool canIgnore)
{
    const std::string title = std::string("--title=") + caption;
    const std::string body = std::string("--text=") + text;
    if (!canIgnore) {
        RunZenity({"--error", "--no-markup", title, body, "--ok-label=Abort"});
        return kErrorDialogAbort;
    }
    // Ignore is the cancel button, so closing the window also goes on.
    const int code =
        RunZenity({"--question", "--no-markup", title, body, "--ok-label=Abort", "--cancel-label=Ignore"});
    return code == 1 ? kErrorDialogIgnore : kErrorDialogAbort;
}

bool ZenityDialogs::OpenFile(const char* caption, const std::vector<FileFilter>& filters, std::string* path)
{
    std::vector<std::string> arguments = {"--file-selection", std::string("--title=") + caption};
    for (const FileFilter& filter : filters) {
        std::string patterns;
        for (const std::string& pattern : filter.patterns)
            patterns += (patterns.empty() ? "" : " ") + pattern;
        arguments.push_back("--file-filter=" + filter.description + " | " + patterns);
    }
    std::string chosen;
    if (RunZenity(arguments, &chosen) != 0)
        return false;
    while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r'))
        chosen.pop_back();
    if (chosen.empty())
        return false;
    *path = chosen;
    return true;
}

}  // namespace host
