// The "GC Thread": frees the dead objects that a sweep hands over, paced to
// the game's frame rate. One batch at a time is outstanding: the main thread
// publishes a batch by raising the requested counter, the thread raises the
// done counter when it has freed it.
#include <atomic>
#include <thread>

#include "Files/Code/GC/GC.h"
#include "Files/Code/GC/GC_Internal.h"
#include "Lumbrix/GameSpeed.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Support_Various.h"
#include "Platform/Thread.h"

namespace {

constexpr int64_t kMaxPassTime = 40000;

struct GCThreadRecord {
    // Guarded by termMutex, "TermMutex".
    uint8_t quit;
    Mutex termMutex;
    Thread thread;
    // Main thread only.
    bool started;
};
GCThreadRecord g_Thread;

// The batch, filled by the main thread while no batch is outstanding and
// read by the collector thread while one is: blocks of objects, kept for the
// batches after, so that a batch of a whole heap grows by small blocks and
// never by copying itself within one step.
constexpr uint32_t kBlockObjects = 4096;
struct BatchBlock {
    VXObjectBase* objects[kBlockObjects];
};
PtrList<BatchBlock> g_Blocks;
uint32_t g_BatchCount = 0;
uint32_t g_HandedCount = 0;
std::atomic<int32_t> g_Requested{0};
std::atomic<int32_t> g_Done{0};
std::atomic<int64_t> g_WorkingTime{0};

bool QuitRequested()
{
    MutexGuard guard(&g_Thread.termMutex);
    return g_Thread.quit != 0;
}

bool Pending()
{
    return g_Done.load(std::memory_order_acquire) < g_Requested.load(std::memory_order_acquire);
}

void ReleaseBatch()
{
    for (uint32_t first = 0; first < g_HandedCount; first += kBlockObjects) {
        const uint32_t count = g_HandedCount - first < kBlockObjects ? g_HandedCount - first : kBlockObjects;
        GCDeferred_ReleaseBatch(g_Blocks.elements[first / kBlockObjects]->objects, int32_t(count));
    }
    g_Done.fetch_add(1, std::memory_order_release);
}

int64_t FramePeriod()
{
    const double fps = GameSpeed_GetFPS();
    return int64_t(1000000.0 / (fps >= 2.0 ? fps : 1.0));
}

int64_t Smallest(int64_t a, int64_t b, int64_t c)
{
    const int64_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

// Sleeps towards the deadline: the sleep shrinks at once when the deadline
// comes closer and grows slowly when it moves away.
class PassSleeper {
public:
    void Sleep(int64_t deadline, int64_t now)
    {
        if (!m_started) {
            m_started = true;
            m_sleep = 0;
        } else {
            const double shrunk = double(deadline - now) * g_GCSettings.sleepShrink;
            if (shrunk < double(m_sleep))
                m_sleep = int64_t(shrunk);
            else
                m_sleep += int64_t(double(deadline - now - m_sleep) * g_GCSettings.sleepSmoothing);
        }
        if (m_sleep < 0)
            m_sleep = 0;
        Timing_Sleep(m_sleep, false);
    }

private:
    bool m_started = false;
    int64_t m_sleep = 0;
};

int ThreadProc(Thread*)
{
    PassSleeper sleeper;
    bool first = true;
    int64_t previousStart = 0;
    while (!QuitRequested()) {
        const int64_t start = Timing_Microseconds();
        int64_t deadline = 0;
        if (!first) {
            const int64_t period = FramePeriod();
            const int64_t waited = Pending() ? start - previousStart : period;
            deadline = start + Smallest(waited, period, kMaxPassTime);
        }
        if (Pending())
            ReleaseBatch();
        if (!first) {
            const int64_t now = Timing_Microseconds();
            g_WorkingTime.store(now - start, std::memory_order_relaxed);
            sleeper.Sleep(deadline, now);
        }
        previousStart = start;
        first = false;
    }
    return 0;
}

}  // namespace

void GC_StartThread()
{
    if (g_Thread.started)
        return;
    if (!g_Thread.termMutex.lock)
        Mutex_Init(&g_Thread.termMutex, "TermMutex");
    g_Thread.quit = 0;
    if (!Thread_Start(&g_Thread.thread, ThreadProc, nullptr, "GC Thread", 1)) {
        g_pErrorConsole->Output("Unable to start the GC Thread; dead objects are freed on the main thread\n");
        return;
    }
    g_Thread.started = true;
}

void GC_StopThread()
{
    if (!g_Thread.started)
        return;
    {
        MutexGuard guard(&g_Thread.termMutex);
        g_Thread.quit = 1;
    }
    Thread_Join(&g_Thread.thread);
    g_Thread.started = false;
}

void GC_WaitForThread()
{
    GCThread_WaitForBatch();
    GC_ProcessDeferred();
}

bool GCThread_BatchPending()
{
    return g_Thread.started && Pending();
}

void GCThread_WaitForBatch()
{
    while (Pending()) {
        if (!g_Thread.started) {
            ReleaseBatch();
            return;
        }
        std::this_thread::yield();
    }
}

bool GCThread_AddToBatch(VXObjectBase* object)
{
    const uint32_t block = g_BatchCount / kBlockObjects;
    if (block == g_Blocks.count) {
        auto* added = static_cast<BatchBlock*>(LX_ALLOC(sizeof(BatchBlock), false));
        if (!added)
            return false;
        if (!PtrList_Append(&g_Blocks, added)) {
            MemoryManager_Free(added);
            return false;
        }
    }
    g_Blocks.elements[block]->objects[g_BatchCount % kBlockObjects] = object;
    ++g_BatchCount;
    return true;
}

void GCThread_Publish()
{
    if (g_BatchCount == 0) {
        g_WorkingTime.store(0, std::memory_order_relaxed);
        return;
    }
    g_HandedCount = g_BatchCount;
    g_Requested.fetch_add(1, std::memory_order_release);
}

void GCThread_ClearBatch()
{
    // A sweep spread over frames adds to a batch not yet handed over: a wait
    // between its steps leaves those objects where they are.
    if (g_HandedCount == 0)
        return;
    g_BatchCount = 0;
    g_HandedCount = 0;
}

int64_t GCThread_WorkingTime()
{
    return g_WorkingTime.load(std::memory_order_relaxed);
}
