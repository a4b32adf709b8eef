// A process that has no file descriptor free, as a game finds itself when
// its requests or lingering sockets hold them all: the soft limit lowered
// and every descriptor below it taken, until they are given back (at the
// latest when the shortage goes, which also puts the limit back).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace fdtest {

class DescriptorShortage {
public:
    // Room for the descriptors the test itself makes before the shortage.
    explicit DescriptorShortage(rlim_t limit = 256)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorShortage()
    {
        GiveBack();
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorShortage(const DescriptorShortage&) = delete;
    DescriptorShortage& operator=(const DescriptorShortage&) = delete;

    // The descriptors the process holds now.
    static rlim_t InUse()
    {
        rlim_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)entry;
            ++count;
        }
        return count;
    }

    // Takes every descriptor left below the limit but the spare ones; false
    // when the limit could not be lowered.
    bool TakeAll(size_t spare = 0)
    {
        for (int fd = open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(fd);
        const bool taken = m_lowered && m_taken.size() > spare;
        for (; spare > 0 && !m_taken.empty(); --spare) {
            close(m_taken.back());
            m_taken.pop_back();
        }
        return taken;
    }
    void GiveBack()
    {
        for (const int fd : m_taken)
            close(fd);
        m_taken.clear();
    }

private:
    rlimit m_saved{};
    bool m_lowered = false;
    std::vector<int> m_taken;
};

}  // namespace fdtest
