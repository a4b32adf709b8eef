// The process's resident memory, as the kernel counts it.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in bytes: the resident memory now ("VmRSS:")
// or at its peak since the last clear ("VmHWM:").
inline int64_t Bench_ResidentBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    return 0;
}

// Starts the peak resident figure again from the current one.
inline void Bench_ClearPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
