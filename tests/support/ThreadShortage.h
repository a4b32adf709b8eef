// A process that can make no more threads, as one that has reached its pids
// or tasks limit: every thread started while a shortage lasts is refused
// with EAGAIN, until the shortage goes. The test programs' own pthread_create
// (ThreadShortage.cpp) stands in front of the system's, so every way of
// starting a thread (the engine's, std::thread, the libraries') meets it.
#pragma once

#include <atomic>

namespace threadtest {

inline std::atomic<int> g_Shortages{0};
inline std::atomic<int> g_Refused{0};
inline thread_local int t_RefusedHere = 0;

class ThreadShortage {
public:
    ThreadShortage() { ++g_Shortages; }
    ~ThreadShortage() { GiveBack(); }
    ThreadShortage(const ThreadShortage&) = delete;
    ThreadShortage& operator=(const ThreadShortage&) = delete;

    void GiveBack()
    {
        if (m_held)
            --g_Shortages;
        m_held = false;
    }
    // The starts refused since the count was taken.
    static int Refused() { return g_Refused.load(); }
    // Those that this thread asked for: a serving thread another thread
    // starts meanwhile is not among them.
    static int RefusedHere() { return t_RefusedHere; }

private:
    bool m_held = true;
};

}  // namespace threadtest
