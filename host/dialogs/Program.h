// Running a desktop dialog program: found on the PATH and started with an
// argument vector, never through a shell, so no text of the game is ever
// parsed as a command. The program inherits no descriptor but its standard
// streams, and arguments longer than the system takes on a command line are
// cut (DialogText_Cut), so that every dialog can be shown.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

// A dialog program that runs while its caller goes on.
class RunningProgram {
public:
    // Null when it could not start (said on standard error).
    static std::unique_ptr<RunningProgram> Start(const char* name, std::vector<std::string> arguments);
    // A program still running is ended, and its dialog with it.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Never waits: true once the program has ended, with its exit code (-1
    // when it did not exit normally).
    bool Poll(int* exitCode);
    // Waits for the program's end: its exit code.
    int Wait();
    // What it has printed on standard output, as much as an answer takes.
    const std::string& Output() const { return m_output; }

private:
    RunningProgram(pid_t child, int output) : m_child(child), m_pipe(output) { }
    // Takes what the pipe holds, a bounded step at a time; closes it at its end.
    void ReadOutput();
    // True once the child has been reaped; waits for it unless `hang` is false.
    bool Reap(bool hang);

    pid_t m_child;
    int m_pipe;
    std::string m_output;
    bool m_ended = false;
    int m_exitCode = -1;
};

// The executable of that name on the PATH, or an empty text.
std::string Program_Find(const char* name);
// True when a display is open (DISPLAY or WAYLAND_DISPLAY) and the program is on the PATH.
bool Program_UsableOnDesktop(const char* name);
// Cuts the longest arguments until the command line of the program (whose
// path is given) fits what the system takes, with the environment beside it.
void Program_FitArguments(const std::string& program, std::vector<std::string>* arguments);
// Runs the program to its end: its exit code, or -1 when it could not run or
// did not exit normally. With output, what it prints on standard output is
// collected there.
int Program_Run(const char* name, const std::vector<std::string>& arguments, std::string* output = nullptr);
// Runs the program and takes the line it prints; false unless it exits with 0
// and, unless allowEmpty, prints some text.
bool Program_RunForLine(const char* name, const std::vector<std::string>& arguments, std::string* line,
                        bool allowEmpty);
// The answer a dialog program printed: its output without the one line end
// that ends it.
std::string Program_Line(const std::string& output);

}  // namespace host
