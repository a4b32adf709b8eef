#include "Files/Debug/Profiler.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "Lumbrix/GameHeader.h"
#include "host/system/ProfileClock.h"

CProfiler g_Profiler;
bool g_Profiling = false;
void (*g_ProfilerDump)() = nullptr;

namespace {

constexpr size_t kStackStart = 10;
constexpr size_t kNodesStart = 128;
constexpr size_t kIndexStart = 2 * kNodesStart;
constexpr int32_t kKindFactor = 100000;
constexpr uint32_t kPushSampling = 64;  // a power of two

const char* const kMarkerNames[PROFILE_MARKER_COUNT] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP",    "iOS",  "Android", "Symbian", "Linux", "WindowsPhone", "Tizen",       "Windows8Native",
    "WiiU",  "3DS",    "PSVita", "BB10", "PS4",     "XboxOne", "PS3",   "Xbox360",      "Windows UWP",
};

uint32_t KeyOf(int32_t kind, int32_t id)
{
    return (uint32_t(kind) << 28) | (uint32_t(id) & 0x0FFFFFFFu);
}

// The product's top bits, the ones every bit of parent and key reaches.
size_t SlotOf(int32_t parent, uint32_t key, size_t mask)
{
    const uint64_t mixed = ((uint64_t(uint32_t(parent)) << 32) | key) * 0x9E3779B97F4A7C15ull;
    return size_t(mixed >> std::countl_zero(uint64_t(mask)));
}

}  // namespace

const char* Profiler_MarkerName(int32_t marker)
{
    return marker >= 0 && marker < PROFILE_MARKER_COUNT ? kMarkerNames[marker] : nullptr;
}

const char* Profiler_PlatformName(int32_t platformCode)
{
    constexpr int32_t count = int32_t(sizeof(kPlatformNames) / sizeof(kPlatformNames[0]));
    return platformCode >= 0 && platformCode < count ? kPlatformNames[platformCode] : "?";
}

size_t Profiler_SampleFrameEntries(const std::vector<int32_t>& samples, size_t at)
{
    const int32_t count = samples[at + 2];
    return 3 + (count > 1 ? 3 * size_t(count) : 0);
}

uint64_t CProfiler::Now() const
{
    return clock ? uint64_t(clock()) : host::ProfileClock_Count();
}

uint64_t CProfiler::Microseconds(uint64_t counts) const
{
    return clock ? counts : host::ProfileClock_Microseconds(counts);
}

void CProfiler::ResetTree()
{
    stack.clear();
    stack.reserve(kStackStart);
    nodes.clear();
    nodes.reserve(kNodesStart);
    nodes.push_back({0, 0, 0, -1, -1, 0});
    IndexChildren(kIndexStart);
    current = 0;
}

// A game whose header kept the tables from being made at start gets them
// when the debugger first switches profiling on.
void CProfiler::SetEnabled(bool on)
{
    enabled = on;
    if (!on) {
        g_Profiling = false;
        return;
    }
    if (nodes.empty())
        ResetTree();
    host::ProfileClock_Start();
}

void CProfiler::SetPaused(bool pause)
{
    paused = pause;
    if (pause)
        g_Profiling = false;
}

void CProfiler::BeginFrame()
{
    if (!enabled || paused) {
        g_Profiling = false;
        frameStart = 0;
        return;
    }
    g_Profiling = true;
    inFrame = true;
    overhead = 0;
    pushes = 0;
    stack.clear();
    current = 0;
    const uint64_t t = Now();
    if (frameStart != 0)
        totalWallTime += Microseconds(t - frameStart);
    frameStart = t;
}

// The current node's child of this key, made when new: one probe of the
// index however many children the node has.
int32_t CProfiler::Child(uint32_t key)
{
    const size_t mask = children.size() - 1;
    for (size_t i = SlotOf(current, key, mask);; i = (i + 1) & mask) {
        const ProfilerChildSlot& slot = children[i];
        if (slot.node == -1)
            return AddChild(key);
        if (slot.key == key && slot.parent == current)
            return slot.node;
    }
}

// A new node of this key after the current node's last child.
int32_t CProfiler::AddChild(uint32_t key)
{
    const auto added = int32_t(nodes.size());
    nodes.push_back({key, 0, 0, -1, -1, 0});
    int32_t* link = &nodes[size_t(current)].firstChild;
    while (*link != -1)
        link = &nodes[size_t(*link)].nextSibling;
    *link = added;
    if (2 * nodes.size() > children.size())
        IndexChildren(2 * children.size());
    else
        IndexChild(current, added);
    return added;
}

void CProfiler::IndexChild(int32_t parent, int32_t node)
{
    const uint32_t key = nodes[size_t(node)].key;
    const size_t mask = children.size() - 1;
    size_t i = SlotOf(parent, key, mask);
    while (children[i].node != -1)
        i = (i + 1) & mask;
    children[i] = {key, parent, node};
}

// The index made anew with this many slots (a power of two, at least twice the nodes).
void CProfiler::IndexChildren(size_t slots)
{
    children.assign(slots, {0, 0, -1});
    for (size_t parent = 0; parent < nodes.size(); ++parent) {
        for (int32_t child = nodes[parent].firstChild; child != -1; child = nodes[size_t(child)].nextSibling)
            IndexChild(int32_t(parent), child);
    }
}

// A push reads the clock once and takes out what a push is estimated to
// cost; every few pushes one is timed whole to keep the estimate current.
void CProfiler::Push(int32_t kind, int32_t id)
{
    if ((pushes++ & (kPushSampling - 1)) == 0) [[unlikely]]
        return PushTimed(KeyOf(kind, id));
    const int32_t node = Child(KeyOf(kind, id));
    overhead += pushCost;
    Enter(node, Now());
}

// The estimate is the smaller of the last two timings (none before two): a
// push slowed once (a new node, an interrupt) would otherwise be taken out of
// every push until the next timing.
void CProfiler::PushTimed(uint32_t key)
{
    const uint64_t t0 = Now();
    const int32_t node = Child(key);
    const uint64_t t = Now();
    const uint64_t cost = t - t0;
    pushCost = cost < lastPushCost ? cost : lastPushCost;
    lastPushCost = cost;
    overhead += cost;
    Enter(node, t);
}

void CProfiler::Enter(int32_t node, uint64_t t)
{
    stack.push_back({node, current, t - overhead});
    current = node;
}

// The counts from a start to t less the pushes since; an estimate above a
// push's real cost leaves a short section at 0 rather than wrapping it round.
uint64_t CProfiler::Net(uint64_t start, uint64_t t) const
{
    const uint64_t span = t - start;
    return span > overhead ? span - overhead : 0;
}

void CProfiler::Pop()
{
    const uint64_t t = Now();
    // Unbalanced sections (an error that skipped a push) leave the stack empty.
    if (stack.empty())
        return;
    const ProfilerSection entry = stack.back();
    stack.pop_back();
    const uint64_t elapsed = Net(entry.start, t);
    ProfilerNode& node = nodes[size_t(entry.node)];
    ++node.calls;
    node.total += elapsed;
    node.frameTime += elapsed;
    current = entry.parent;
}

void CProfiler::BeginStep()
{
    Push(PROFILE_MARKER, PROFILE_DO_A_STEP);
    stepStart = stack.back().start;
}

void CProfiler::EndStep()
{
    Pop();
    lastStepTime = Microseconds(Net(stepStart, Now()));
    totalStepTime += lastStepTime;
}

// Appended in place: the array grows by doubling, so a frame costs what it
// adds however many are kept.
void CProfiler::RecordSamples(uint64_t frameTime)
{
    const size_t start = samples.size();
    samples.resize(start + 3 + (nodes.size() > 1 ? 3 * nodes.size() : 0));
    int32_t* out = samples.data() + start;
    *out++ = int32_t(frameTime);
    *out++ = int32_t(lastStepTime);
    *out++ = int32_t(nodes.size());
    if (nodes.size() > 1) {
        for (ProfilerNode& node : nodes) {
            const int32_t kind = int32_t(node.key >> 28);
            const int32_t id = int32_t(node.key & 0x0FFFFFFFu);
            *out++ = id + kind * kKindFactor;
            *out++ = int32_t(Microseconds(node.frameTime));
            node.frameTime = 0;
            *out++ = int32_t((uint32_t(node.nextSibling & 0xFFFF) << 16) | uint32_t(node.firstChild & 0xFFFF));
        }
    }
    // Halved at a time, so that what is moved stays in proportion to what is added.
    if (samples.size() > sampleCap)
        DropOldestSamples(samples.size() - sampleCap / 2);
}

// The oldest whole frames that hold at least count entries.
void CProfiler::DropOldestSamples(size_t count)
{
    size_t end = 0;
    while (end < count && end < samples.size())
        end += Profiler_SampleFrameEntries(samples, end);
    samples.erase(samples.begin(), samples.begin() + ptrdiff_t(std::min(end, samples.size())));
}

void CProfiler::EndFrame()
{
    inFrame = false;
    if (!g_Profiling)
        return;
    ++frameCount;
    const uint64_t frame = Microseconds(Net(frameStart, Now()));
    totalFrameTime += frame;
    if (sampleRecording)
        RecordSamples(frame);
    if (!dumpToFile || dumpInterval < 1)
        return;
    const uint64_t now = Now();
    if (lastDump == 0) {
        lastDump = now;
        return;
    }
    if (Microseconds(now - lastDump) > uint64_t(dumpInterval) * 1000000u) {
        if (g_ProfilerDump)
            g_ProfilerDump();
        lastDump = now;
    }
}

void CProfiler::Shutdown()
{
    g_Profiling = false;
    *this = CProfiler{};
}
