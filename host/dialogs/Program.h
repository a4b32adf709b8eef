// Running a desktop dialog program: found on the PATH and started with an
// argument vector, never through a shell, so no text of the game is ever
// parsed as a command.
#pragma once

#include <string>
#include <vector>

namespace host {

// The executable of that name on the PATH, or an empty text.
std::string Program_Find(const char* name);
// True when a display is open (DISPLAY or WAYLAND_DISPLAY) and the program is on the PATH.
bool Program_UsableOnDesktop(const char* name);
// Runs the program with the arguments; its exit code, or -1 when it could
// not run or did not exit normally. With output, what it prints on standard
// output is collected there.
int Program_Run(const char* name, const std::vector<std::string>& arguments, std::string* output = nullptr);
// Runs the program and takes the line it prints; false unless it exits with 0
// and, unless allowEmpty, prints some text.
bool Program_RunForLine(const char* name, const std::vector<std::string>& arguments, std::string* line,
                        bool allowEmpty);

}  // namespace host
