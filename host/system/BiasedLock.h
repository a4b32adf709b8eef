// A recursive lock biased towards one thread. The biased thread takes it with
// plain stores while no other thread is interested; another thread revokes the
// bias with a process-wide memory barrier and from then on everyone meets on
// an ordinary lock, until the biased thread has been alone for a while again.
// Meant for locks that one thread takes millions of times a second and other
// threads take rarely (the allocator's).
#pragma once

#include <atomic>
#include <cstdint>

#include "host/system/RecursiveLock.h"

namespace host {

// A barrier that every running thread of the process executes; false when
// the system offers none.
bool ProcessMemoryBarrierAvailable();
void ProcessMemoryBarrier();

class BiasedLock {
public:
    constexpr BiasedLock() = default;
    BiasedLock(const BiasedLock&) = delete;
    BiasedLock& operator=(const BiasedLock&) = delete;

    // Biases the lock towards the calling thread; call before other threads
    // use it, and only once.
    void BiasToCurrentThread()
    {
        if (ProcessMemoryBarrierAvailable())
            m_biasOwner.store(CurrentThreadToken(), std::memory_order_relaxed);
    }

    __attribute__((always_inline)) void Lock()
    {
        if (CurrentThreadToken() == m_biasOwner.load(std::memory_order_relaxed))
            LockBiased();
        else
            LockOther();
    }

    __attribute__((always_inline)) void Unlock()
    {
        if (CurrentThreadToken() == m_biasOwner.load(std::memory_order_relaxed) && m_biasDepth != 0) {
            if (--m_biasDepth == 0)
                m_biasInside.store(0, std::memory_order_release);
            return;
        }
        m_mutex.Unlock();
    }

private:
    // Consecutive uncontended slow acquisitions after which the biased
    // thread takes the fast path again.
    static constexpr uint32_t kQuietToRebias = 64;

    __attribute__((always_inline)) void LockBiased()
    {
        if (m_biasDepth != 0) {
            ++m_biasDepth;
            return;
        }
        if (m_mutex.HeldByCurrentThread()) {
            m_mutex.Lock();
            return;
        }
        m_biasInside.store(1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (m_revoked.load(std::memory_order_relaxed) == 0) {
            m_biasDepth = 1;
            return;
        }
        m_biasInside.store(0, std::memory_order_release);
        m_mutex.Lock();
        const uint32_t others = m_otherAcquisitions.load(std::memory_order_relaxed);
        m_quiet = others == m_seenOtherAcquisitions ? m_quiet + 1 : 0;
        m_seenOtherAcquisitions = others;
        if (m_quiet >= kQuietToRebias) {
            m_quiet = 0;
            m_revoked.store(0, std::memory_order_relaxed);
        }
    }

    void LockOther()
    {
        if (m_mutex.HeldByCurrentThread()) {
            m_mutex.Lock();
            return;
        }
        m_mutex.Lock();
        m_otherAcquisitions.fetch_add(1, std::memory_order_relaxed);
        if (m_revoked.load(std::memory_order_relaxed) == 0) {
            m_revoked.store(1, std::memory_order_relaxed);
            if (m_biasOwner.load(std::memory_order_relaxed) != 0)
                ProcessMemoryBarrier();
        }
        while (m_biasInside.load(std::memory_order_acquire) != 0)
            SpinPause();
    }

    static void SpinPause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    RecursiveLock m_mutex;
    std::atomic<uintptr_t> m_biasOwner{0};
    std::atomic<uint32_t> m_biasInside{0};
    std::atomic<uint32_t> m_revoked{0};
    std::atomic<uint32_t> m_otherAcquisitions{0};
    // Touched by the biased thread only.
    uint32_t m_biasDepth = 0;
    uint32_t m_quiet = 0;
    uint32_t m_seenOtherAcquisitions = 0;
};

}  // namespace host
