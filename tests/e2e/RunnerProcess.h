// Running the real runner executable in a temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunResult {
    int exitCode;
    std::string output;
    int64_t peakKilobytes = 0;  // the process's peak resident memory
};

// A temporary folder that is removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs the runner with the arguments in the folder; standard output and
// error are captured together. HOME and the XDG folders point into the
// folder; extra entries ("NAME=value") are added to the environment.
RunResult RunRunner(const TempFolder& folder, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
// The same with another runner executable, such as a test game's. A process
// still running after a minute is killed: the code is then 128 + SIGKILL.
RunResult RunExecutable(const std::string& executable, const TempFolder& folder,
                        const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

std::string ReadText(const std::string& path);
