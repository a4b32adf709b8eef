/*
 * Checks the mutex, thread, thread-local slot and ring buffer wrappers with real threads. Thread
 * bodies are lambdas without captures, so they reach the test's data through userData or a static
 * variable. Each test joins its threads before it reads their final results or destroys what they
 * use.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/RingBuffer.h"
#include "Platform/Thread.h"
#include "host/system/Thread.h"

namespace {

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    Mutex_Init(&mutex, "test");
    Mutex_Lock(&mutex);
    Mutex_Lock(&mutex);
    // Two locks and one unlock leave the mutex held once, so the contender must still wait.
    Mutex_Unlock(&mutex);

    struct Shared {
        Mutex* mutex;
        std::atomic<bool> entered{false};
    } shared{&mutex};
    Thread thread{};
    ASSERT_TRUE(Thread_Start(
        &thread,
        [](Thread* self) {
            auto* s = static_cast<Shared*>(self->userData);
            Mutex_Lock(s->mutex);
            s->entered = true;
            Mutex_Unlock(s->mutex);
            return 0;
        },
        &shared, "contender", 1));
    // The pause gives the contender time to start and block on the lock.
    Thread_Sleep(20);
    EXPECT_FALSE(shared.entered);
    Mutex_Unlock(&mutex);
    Thread_Join(&thread);
    EXPECT_TRUE(shared.entered);
    EXPECT_FALSE(thread.running);
    Mutex_Destroy(&mutex);
}

TEST(Mutex, CountsStayExactUnderContention)
{
    struct Shared {
        Mutex mutex;
        int64_t counter = 0;
    } shared;
    Mutex_Init(&shared.mutex, "counter");
    auto work = [](Thread* self) {
        auto* s = static_cast<Shared*>(self->userData);
        for (int i = 0; i < 100000; ++i) {
            MutexGuard outer(&s->mutex);
            // The second guard locks the same mutex again on the same thread, which would deadlock
            // if the mutex were not recursive.
            MutexGuard inner(&s->mutex);
            ++s->counter;
        }
        return 0;
    };
    Thread threads[4]{};
    for (int priority = 0; priority < 4; ++priority)
        ASSERT_TRUE(Thread_Start(&threads[priority], work, &shared, "worker", priority));
    for (Thread& thread : threads)
        Thread_Join(&thread);
    // The counter is a plain integer, so only the mutex keeps the 4 * 100000 increments from being
    // lost.
    EXPECT_EQ(shared.counter, 400000);
    Mutex_Destroy(&shared.mutex);
}

TEST(Thread, StartsWithTheEngineSlotCleared)
{
    g_ThreadTlsIndex = Thread_TlsAlloc();
    ASSERT_GE(g_ThreadTlsIndex, 0);
    int marker = 0;
    Thread_TlsSetValue(g_ThreadTlsIndex, &marker);
    // A static variable can be used in the lambda without a capture.
    static void* seen;
    // Starting from a non-null value shows that the thread really stored the null it read.
    seen = &marker;
    Thread thread{};
    ASSERT_TRUE(Thread_Start(
        &thread,
        [](Thread*) {
            seen = host::TlsGetValue(g_ThreadTlsIndex);
            return 0;
        },
        nullptr, "tls", 1));
    Thread_Join(&thread);
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(host::TlsGetValue(g_ThreadTlsIndex), &marker);
}

TEST(RingBuffer, HoldsOneByteLessThanItsSizeAcrossTheWrap)
{
    RingBuffer ring;
    RingBuffer_Create(&ring, 8);
    // Moving five bytes through puts both positions at 5 of 8, so the next seven bytes have to
    // wrap past the end.
    const uint8_t skip[5] = {};
    uint8_t sink[5];
    ASSERT_EQ(RingBuffer_Write(&ring, skip, 5), 5u);
    ASSERT_EQ(RingBuffer_Read(&ring, sink, 5), 5u);

    const uint8_t in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // One slot stays free to tell a full ring from an empty one, hence 7 of the 10 bytes.
    EXPECT_EQ(RingBuffer_Write(&ring, in, 10), 7u);
    EXPECT_EQ(RingBuffer_Available(&ring), 7u);
    EXPECT_EQ(RingBuffer_Write(&ring, in, 1), 0u);
    uint8_t out[10] = {};
    EXPECT_EQ(RingBuffer_Read(&ring, out, 10), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(out[i], in[i]);
    EXPECT_EQ(RingBuffer_Available(&ring), 0u);
    RingBuffer_Destroy(&ring);
}

TEST(RingBuffer, CarriesAStreamFromProducerToConsumer)
{
    struct Shared {
        RingBuffer ring;
        uint32_t total = 20000;
    } shared;
    RingBuffer_Create(&shared.ring, 97);
    Thread producer{};
    ASSERT_TRUE(Thread_Start(
        &producer,
        [](Thread* self) {
            auto* s = static_cast<Shared*>(self->userData);
            for (uint32_t next = 0; next < s->total;) {
                // 31 is odd, so 256 successive values are all different, and a byte lost, repeated
                // or out of order shows up as a mismatch.
                const uint8_t byte = uint8_t(next * 31);
                const uint64_t written = RingBuffer_Write(&s->ring, &byte, 1);
                // Yield on a full ring: on a loaded machine the reader may share this core.
                if (written == 0)
                    std::this_thread::yield();
                // A refused write adds 0, so the same byte is tried again.
                next += uint32_t(written);
            }
            return 0;
        },
        &shared, "producer", 1));
    for (uint32_t expected = 0; expected < shared.total;) {
        uint8_t byte;
        if (RingBuffer_Read(&shared.ring, &byte, 1) == 0) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(byte, uint8_t(expected * 31));
        ++expected;
    }
    // The producer uses the ring until its last write returns, so it is joined before the ring is
    // destroyed.
    Thread_Join(&producer);
    RingBuffer_Destroy(&shared.ring);
}

}  // namespace
