// A recursive lock that costs one compare-and-swap when uncontended.
// Constant-initialised, so a global one is usable before any constructor runs.
#pragma once

#include <atomic>
#include <cstdint>

namespace host {

// An address unique to the calling thread while it lives.
inline uintptr_t CurrentThreadToken()
{
    // Initialised, so that it is laid out with the loaded data: mold 1.10 put a
    // lone one-byte zero-filled thread-local before the data, its read-only
    // relocation range then starting in an unmapped page the loader cannot protect.
    static thread_local char token = 1;
    return reinterpret_cast<uintptr_t>(&token);
}

class RecursiveLock {
public:
    constexpr RecursiveLock() = default;
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Lock()
    {
        const uintptr_t self = CurrentThreadToken();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return;
        }
        uint32_t expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kLocked, std::memory_order_acquire))
            LockContended(expected);
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
    }

    bool TryLock()
    {
        const uintptr_t self = CurrentThreadToken();
        if (m_owner.load(std::memory_order_relaxed) == self) {
            ++m_depth;
            return true;
        }
        uint32_t expected = kFree;
        if (!m_state.compare_exchange_strong(expected, kLocked, std::memory_order_acquire))
            return false;
        m_owner.store(self, std::memory_order_relaxed);
        m_depth = 1;
        return true;
    }

    bool HeldByCurrentThread() const { return m_owner.load(std::memory_order_relaxed) == CurrentThreadToken(); }

    void Unlock()
    {
        if (--m_depth != 0)
            return;
        m_owner.store(0, std::memory_order_relaxed);
        if (m_state.exchange(kFree, std::memory_order_release) == kContended)
            m_state.notify_one();
    }

private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kLocked = 1;
    static constexpr uint32_t kContended = 2;

    void LockContended(uint32_t seen)
    {
        if (seen != kContended)
            seen = m_state.exchange(kContended, std::memory_order_acquire);
        while (seen != kFree) {
            m_state.wait(kContended, std::memory_order_relaxed);
            seen = m_state.exchange(kContended, std::memory_order_acquire);
        }
    }

    std::atomic<uint32_t> m_state{kFree};
    std::atomic<uintptr_t> m_owner{0};
    uint32_t m_depth = 0;
};

class LockGuard {
public:
    explicit LockGuard(RecursiveLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    RecursiveLock& m_lock;
};

}  // namespace host
