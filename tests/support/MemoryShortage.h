// A process whose memory cannot grow by more than a little, as a game finds
// itself with its address space nearly used up: the data limit is lowered to
// what the process holds now and the room given, so that a large allocation
// fails, until the shortage goes and puts the limit back. The address
// checker reserves its own memory in ways this limit does not model.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace memtest {

class MemoryShortage {
public:
    explicit MemoryShortage(uint64_t room)
    {
        getrlimit(RLIMIT_DATA, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = InUse() + room;
        m_lowered = InUse() > 0 && setrlimit(RLIMIT_DATA, &lowered) == 0;
    }
    ~MemoryShortage() { GiveBack(); }
    MemoryShortage(const MemoryShortage&) = delete;
    MemoryShortage& operator=(const MemoryShortage&) = delete;

    bool Lowered() const { return m_lowered; }
    void GiveBack() { setrlimit(RLIMIT_DATA, &m_saved); }

    // The bytes the limit counts now ("VmData"); 0 when unknown.
    static uint64_t InUse()
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmData:", 0) == 0)
                return std::stoull(line.substr(7)) * 1024;
        }
        return 0;
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
};

}  // namespace memtest
