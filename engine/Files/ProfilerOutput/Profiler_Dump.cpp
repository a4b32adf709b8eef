// The profiler's outputs: the report file and the debugger's packet.
#include <cstring>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Debug/Profiler.h"
#include "Files/IO/Files/FileAtomic.h"
#include "Files/IO/Files/LoadSave.h"
#include "Lumbrix/GameHeader.h"
#include "Platform/Console.h"

namespace {

// Room reserved up front, so that the early samples are added without moving the vector; it is a
// starting size, not a limit.
constexpr size_t kSamplesStart = 32768;
constexpr int32_t kKindFactor = 100000;

std::string DumpPath(const char* name)
{
    // A name with a slash is taken as a path already and used as given; a bare name goes through
    // the write-path resolver.
    if (strchr(name, '/'))
        return name;
    char path[4096];
    LoadSave_ResolveWritePath(path, int(sizeof(path)), name);
    return path;
}

// Writes the value's bytes as they lie in memory. Callers name T outright, so that the field's
// width in the packet does not hang on the argument's type.
template <typename T>
void Put(IBuffer* buffer, T value)
{
    buffer->WriteBytes(&value, int32_t(sizeof(T)), 1);
}

}  // namespace

void CProfiler::Init(const char* file, int32_t intervalSeconds)
{
    // The assignment below puts every member back to its default, so the clock in use is carried
    // across it.
    int64_t (*keptClock)() = clock;
    *this = CProfiler{};
    clock = keptClock;
    initialised = true;
    dumpToFile = file != nullptr;
    sampleRecording = !file && !g_GameVersion2;
    dumpInterval = intervalSeconds;
    g_Profiling = false;
    ResetTree();
    if (sampleRecording)
        samples.reserve(kSamplesStart);
    g_ProfilerDump = [] { g_Profiler.Dump(); };
    // Without a file, Init does not enable the profiler and dumpFile stays empty, which makes
    // DumpIfRequested do nothing.
    if (!file)
        return;
    SetEnabled(true);
    dumpFile = DumpPath(file);
}

void CProfiler::Dump()
{
    g_pErrorConsole->Output("Dumping profile data to %s\n", dumpFile.c_str());
    FileAtomicWriter writer;
    // The report is built only once the writer is open, so a failed open costs no report.
    if (!FileAtomic_Open(&writer, dumpFile.c_str())) {
        g_pErrorConsole->Output("...FAILED to open file\n");
        return;
    }
    const std::string text = Report();
    FileAtomic_Write(&writer, text.data(), text.size());
    if (!FileAtomic_Commit(&writer))
        g_pErrorConsole->Output("...FAILED to write file\n");
}

void CProfiler::DumpIfRequested()
{
    if (initialised && dumpToFile && !dumpFile.empty())
        Dump();
}

// Returns how many frames the packet leaves out: 0 during a frame or when all fit, frameCount when
// even the tree has no room, otherwise the number of oldest sample frames dropped. It changes
// nothing in the profiler; ClearDebugPacket empties it.
int32_t CProfiler::WriteDebugPacket(IBuffer* buffer, int64_t room) const
{
    constexpr int64_t kHeadBytes = 20;
    constexpr int64_t kNodeBytes = 20;
    constexpr int64_t kFlagBytes = 4;
    // A lone root is counted but not written. One node gives 20 + 0 + 4 = 24 bytes, three nodes
    // give 20 + 60 + 4 = 84.
    const int64_t treeBytes = kHeadBytes + (nodes.size() > 1 ? kNodeBytes * int64_t(nodes.size()) : 0) + kFlagBytes;
    if (inFrame || frameCount == 0 || treeBytes > room) {
        Put<int32_t>(buffer, 0);
        return inFrame ? 0 : frameCount;
    }
    Put<int32_t>(buffer, frameCount);
    Put<float>(buffer, float(double(totalFrameTime) / 1000.0));
    Put<float>(buffer, float(double(totalStepTime) / 1000.0));
    Put<float>(buffer, float(double(totalWallTime) / 1000.0));
    Put<int32_t>(buffer, int32_t(nodes.size()));
    if (nodes.size() > 1) {
        for (const ProfilerNode& node : nodes) {
            // The key's top four bits and its low 28 bits are joined as a decimal number:
            // 0x20000005 is sent as 5 + 2 * 100000 = 200005.
            Put<uint32_t>(buffer, (node.key & 0x0FFFFFFFu) + (node.key >> 28) * kKindFactor);
            Put<uint32_t>(buffer, uint32_t(node.calls));
            Put<uint32_t>(buffer, uint32_t(Microseconds(node.total)));
            Put<int32_t>(buffer, node.firstChild);
            Put<int32_t>(buffer, node.nextSibling);
        }
    }
    Put<uint32_t>(buffer, sampleRecording ? 1u : 0u);
    if (!sampleRecording)
        return 0;
    // The newest frames that fit in what is left.
    const size_t fits = size_t((room - treeBytes) / int64_t(sizeof(int32_t)));
    // Whole frames are dropped from the oldest end, so the samples sent begin at a frame's start.
    // With room for 10 entries and frames of 8, 9 and 8, from moves to 8 and then 17, leaving 8
    // entries and a leftOut of 2.
    size_t from = 0;
    int32_t leftOut = 0;
    for (; samples.size() - from > fits; ++leftOut)
        from += Profiler_SampleFrameEntries(samples, from);
    buffer->WriteBytes(samples.data() + from, int32_t(sizeof(int32_t)), int32_t(samples.size() - from));
    return leftOut;
}

void CProfiler::ClearDebugPacket()
{
    // The same test by which WriteDebugPacket sends no data, so a frame still open keeps its tree
    // and samples.
    if (inFrame || frameCount == 0)
        return;
    samples.clear();
    frameCount = 0;
    totalFrameTime = totalStepTime = totalWallTime = 0;
    ResetTree();
}
