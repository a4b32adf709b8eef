// A virtual X display for the window tests: Xvfb on a free display number,
// programs run with their output read back, and xdotool.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

inline bool OnPath(const std::string& program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Runs a program with its standard output in a pipe; -1 when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& args, int* output)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    *output = fds[0];
    return pid;
}

inline std::string ReadAll(int fd)
{
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(n));
    close(fd);
    return text;
}

// Runs xdotool to its end; true when it succeeded.
inline bool Xdotool(const std::vector<std::string>& args, std::string* output = nullptr)
{
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    int fd = -1;
    const pid_t pid = Spawn(command, &fd);
    if (pid < 0)
        return false;
    std::string text = ReadAll(fd);
    if (output)
        *output = text;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The display Xvfb is to serve, from LX_TEST_XVFB_DISPLAY (":154"), for
// machines whose display numbers are shared out; none lets it take the first
// free one.
inline std::vector<std::string> XvfbDisplayArgument()
{
    const char* display = getenv("LX_TEST_XVFB_DISPLAY");
    if (!display || !*display)
        return {};
    return {display};
}

// An Xvfb server on a free display number, stopped with the object; its
// screens have the given sizes ("1024x768x24" and so on).
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::vector<std::string>& screens = {"1024x768x24"})
    {
        int output = -1;
        std::vector<std::string> command{"Xvfb"};
        for (const std::string& display : XvfbDisplayArgument())
            command.push_back(display);
        command.push_back("-displayfd");
        command.push_back("1");
        for (size_t i = 0; i < screens.size(); ++i) {
            command.push_back("-screen");
            command.push_back(std::to_string(i));
            command.push_back(screens[i]);
        }
        command.push_back("-nolisten");
        command.push_back("tcp");
        // Without it the server resets when its last client leaves, and a
        // client that connects during the reset (SDL2 opens, closes and opens
        // again) is dropped.
        command.push_back("-noreset");
        m_pid = Spawn(command, &output);
        if (m_pid < 0)
            return;
        // Xvfb writes the display number once it accepts clients.
        std::string number;
        char c = 0;
        while (read(output, &c, 1) == 1 && c != '\n')
            number += c;
        close(output);
        if (!number.empty())
            m_name = ":" + number;
    }
    ~VirtualDisplay() { Stop(); }
    // The server goes away, its clients' connections with it.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& Name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};
