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
// it could not run or did not exit normally.
int RunZenity(const std::vector<std::string>& arguments)
{
    const std::string program = FindZenity();
    if (program.empty())
        return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("zenity"));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child;
    const int error = posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        fprintf(stderr, "zenity: cannot start %s: %s\n", program.c_str(), strerror(error));
        return -1;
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

}  // namespace host
