// The profiler: nested sections around scripts, builtins and engine stages,
// accumulated per frame into a call tree, reported to a file every few
// seconds or handed to the debugger. A section runs from the clock read that
// ends its push to the one that starts its pop, and the cost of the pushes
// within it is taken out of it, so the profiler's bookkeeping stays outside
// every measurement; spans are kept in clock counts, shown in microseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IBuffer;

enum ProfilerKind : int32_t {
    PROFILE_BUILTIN = 0,
    PROFILE_CODE = 1,
    PROFILE_MARKER = 6,
};

// Engine markers, numbered as the reports and the debugger know them.
enum ProfilerMarker : int32_t {
    PROFILE_HANDLE_COLLISION,
    PROFILE_COLLISION_INSTANCE,
    PROFILE_COMPUTE_BOUNDING_BOX,
    PROFILE_PRECISE_COLLISION,
    PROFILE_HANDLE_STEP,
    PROFILE_HANDLE_INSTANCE_MOVEMENT,
    PROFILE_PHYSICS_WORLD_UPDATE,
    PROFILE_UPDATE_ACTIVE_LISTS,
    PROFILE_HANDLE_ALARM,
    PROFILE_HANDLE_MOUSE,
    PROFILE_HANDLE_OTHER,
    PROFILE_PARTICLE_SYSTEM_UPDATE_ALL,
    PROFILE_DRAW_ROOM,
    PROFILE_DRAW_THE_ROOM,
    PROFILE_GRAPHICS_FLUSH,
    PROFILE_SPRITE_DRAW,
    PROFILE_SPRITE_DRAW_SIMPLE,
    PROFILE_SOUND_TICK,
    PROFILE_PROCESS_MESSAGES,
    PROFILE_MAINLOOP_PROCESS,
    PROFILE_ROOM_SPEED_SYNC,
    PROFILE_DO_A_STEP,
    PROFILE_ROUND_TRIP,
    PROFILE_PROFILE_CODE,
    PROFILE_TICK_DEBUGGER,
    PROFILE_START_FRAME,
    PROFILE_END_FRAME,
    PROFILE_MARKER_COUNT
};

const char* Profiler_MarkerName(int32_t marker);
const char* Profiler_PlatformName(int32_t platformCode);
// The entries of the frame record that starts at the offset of the samples.
size_t Profiler_SampleFrameEntries(const std::vector<int32_t>& samples, size_t at);

struct ProfilerNode {
    uint32_t key;
    uint64_t calls;
    uint64_t total;  // clock counts
    int32_t firstChild;
    int32_t nextSibling;
    uint64_t frameTime;  // clock counts, this frame
};

// A slot of the index of nodes by parent and key.
struct ProfilerChildSlot {
    uint32_t key;
    int32_t parent;
    int32_t node;  // -1: an empty slot
};

// The most sample entries kept until the debugger takes them: as many as
// its largest reply holds. Past it the oldest frames are dropped, so that an
// IDE that asks for no report holds no more.
constexpr size_t kProfilerSampleCap = (size_t(65) << 20) / sizeof(int32_t);

struct ProfilerSection {
    int32_t node;
    int32_t parent;
    uint64_t start;  // clock counts, less the overhead at entry
};

class CProfiler {
public:
    // Prepares the tables; a dump file (null: none) switches profiling on and
    // is written every interval seconds. A name without a folder lies in the
    // save area.
    void Init(const char* dumpFile, int32_t intervalSeconds);
    void SetEnabled(bool on);
    void SetPaused(bool paused);
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void Push(int32_t kind, int32_t id);
    void Pop();
    // The report file, written whole or not at all.
    void Dump();
    void DumpIfRequested();
    // The frames profiled since the packet was last cleared, as the IDE
    // reads them, in at most room bytes; none while a frame runs. The
    // samples are those of the newest frames that fit; without room for the
    // tree the packet is that of no frames. Returns how many frames it left
    // out.
    int32_t WriteDebugPacket(IBuffer* buffer, int64_t room) const;
    // The IDE has the packet: the next one starts afresh.
    void ClearDebugPacket();
    void Shutdown();

    // The report's text for the current tree.
    std::string Report();
    // The microseconds in a span of clock counts.
    uint64_t Microseconds(uint64_t counts) const;

    // Stands in for the profile clock, in microseconds.
    int64_t (*clock)() = nullptr;
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    bool inFrame = false;
    bool sampleRecording = false;
    bool dumpToFile = false;
    std::string dumpFile;
    int32_t dumpInterval = 0;
    uint64_t lastDump = 0;  // clock counts
    std::vector<const char*> codeNames;
    int32_t frameCount = 0;
    // The clock counts spent in pushes this frame, some timed, the rest estimated.
    uint64_t overhead = 0;
    uint64_t pushCost = 0;  // the estimate, in clock counts
    uint64_t lastPushCost = 0;
    uint32_t pushes = 0;  // this frame
    uint64_t frameStart = 0;  // clock counts
    uint64_t totalFrameTime = 0;  // µs, as the other totals
    uint64_t totalWallTime = 0;
    uint64_t stepStart = 0;  // clock counts
    uint64_t totalStepTime = 0;
    uint64_t lastStepTime = 0;
    int32_t current = 0;
    std::vector<ProfilerSection> stack;
    std::vector<ProfilerNode> nodes;
    // Every node but the root by parent and key: open addressing, at most half full.
    std::vector<ProfilerChildSlot> children;
    // Each frame's record: its time, its step's time, the node count and,
    // past the root alone, three entries a node.
    std::vector<int32_t> samples;
    size_t sampleCap = kProfilerSampleCap;

private:
    uint64_t Now() const;
    int32_t Child(uint32_t key);
    int32_t AddChild(uint32_t key);
    void PushTimed(uint32_t key);
    void Enter(int32_t node, uint64_t t);
    uint64_t Net(uint64_t start, uint64_t t) const;
    void IndexChild(int32_t parent, int32_t node);
    void IndexChildren(size_t slots);
    void ResetTree();
    void RecordSamples(uint64_t frameTime);
    void DropOldestSamples(size_t count);
};

extern CProfiler g_Profiler;
// Set while a frame is being profiled: every instrumented site tests it first.
extern bool g_Profiling;
// Runs the profiler's dump; the file layer installs it at start-up.
extern void (*g_ProfilerDump)();

// Opens an engine marker's section when profiling.
inline void Profiler_PushMarker(int32_t marker)
{
    if (g_Profiling)
        g_Profiler.Push(PROFILE_MARKER, marker);
}

inline void Profiler_PopIfEnabled()
{
    if (g_Profiling)
        g_Profiler.Pop();
}

// A section from here to the end of the scope.
struct ProfilerScope {
    bool open;
    ProfilerScope(int32_t kind, int32_t id) : open(g_Profiling)
    {
        if (open)
            g_Profiler.Push(kind, id);
    }
    explicit ProfilerScope(int32_t marker) : ProfilerScope(PROFILE_MARKER, marker) { }
    ~ProfilerScope()
    {
        if (open)
            Profiler_PopIfEnabled();
    }
    ProfilerScope(const ProfilerScope&) = delete;
    ProfilerScope& operator=(const ProfilerScope&) = delete;
};
