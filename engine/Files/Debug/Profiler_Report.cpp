// The profiler's text report: the tree merged by section, dearest first.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Files/Code/Code.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Profiler.h"
#include "Lumbrix/GameHeader.h"

namespace {

// The platform this runner reports itself as.
constexpr int32_t kPlatformCode = 0;

struct MergedEntry {
    uint32_t key;
    uint64_t calls;
    uint64_t total;  // clock counts, then µs
};

// Formats one line and adds the newline itself. Text past 1023 characters is cut by vsnprintf
// rather than overrunning the buffer.
void AppendLine(std::string* out, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    out->append(line);
    out->push_back('\n');
}

// Flattens the call tree: a section reached through several parents has one node under each, and
// these are summed into one entry by key. Index 0 is the root, which stands for no section, so the
// walk starts at 1.
std::vector<MergedEntry> Merge(const CProfiler& profiler)
{
    const std::vector<ProfilerNode>& nodes = profiler.nodes;
    std::vector<MergedEntry> merged;
    for (size_t i = 1; i < nodes.size(); ++i) {
        const ProfilerNode& node = nodes[i];
        auto same = std::find_if(merged.begin(), merged.end(), [&](const MergedEntry& e) { return e.key == node.key; });
        if (same == merged.end()) {
            merged.push_back({node.key, node.calls, node.total});
            continue;
        }
        same->calls += node.calls;
        same->total += node.total;
    }
    // Converted after the summing, so rounding to whole microseconds happens once per section and
    // not once per node.
    for (MergedEntry& entry : merged)
        entry.total = profiler.Microseconds(entry.total);
    // Stable, so sections with equal totals keep the order in which the tree first listed them.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedEntry& a, const MergedEntry& b) { return a.total > b.total; });
    return merged;
}

// Builds a table from code index to name. The list may come in any index order: the table grows as
// needed and gaps stay null. It holds the pointers themselves, so the names must outlive it.
std::vector<const char*> CodeNames()
{
    std::vector<const char*> names;
    for (CCode* code = g_pFirstCode; code; code = code->next) {
        if (code->index < 0)
            continue;
        if (size_t(code->index) >= names.size())
            names.resize(size_t(code->index) + 1, nullptr);
        names[size_t(code->index)] = code->name;
    }
    return names;
}

// Never zero: a report before any frame or call shows zeros, not a division by zero.
double Divisor(uint64_t count)
{
    return count == 0 ? 1.0 : double(count);
}

}  // namespace

std::string CProfiler::Report()
{
    // The names are gathered once and kept. Code added after that is not in the table unless
    // codeNames is emptied first.
    if (codeNames.empty())
        codeNames = CodeNames();
    std::string out;
    const char* game = g_GameHeader.gameName ? g_GameHeader.gameName : "";
    // The newline in the format comes on top of AppendLine's own, leaving a blank line under the
    // title.
    AppendLine(&out, "%s (%s)\n", game, Profiler_PlatformName(kPlatformCode));
    AppendLine(&out, "%-30s %d", "Frame Count:", frameCount);
    AppendLine(&out, "%-30s %d", "Frame total ms:", int32_t(totalFrameTime / 1000));
    const double frames = Divisor(uint64_t(frameCount < 0 ? 0 : frameCount));
    AppendLine(&out, "%-30s %.2f", "Average frame time(ms):", double(totalFrameTime) / 1000.0 / frames);
    AppendLine(&out, "%-30s %.2f", "Average step time(ms):", double(totalStepTime) / 1000.0 / frames);
    AppendLine(&out, "");
    AppendLine(&out, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const MergedEntry& entry : Merge(*this)) {
        // The key packs the kind into the top 4 bits and the id into the low 28: 0x60000004 is
        // kind 6, a marker, with id 4, shown as [name].
        const int32_t kind = int32_t(entry.key >> 28);
        const int32_t id = int32_t(entry.key & 0x0FFFFFFFu);
        const char* name = nullptr;
        char marker[256];
        if (kind == PROFILE_BUILTIN && id < g_FunctionCount) {
            name = g_Functions[id].name;
        } else if (kind == PROFILE_CODE && size_t(id) < codeNames.size()) {
            name = codeNames[size_t(id)];
        } else if (kind == PROFILE_MARKER && Profiler_MarkerName(id)) {
            snprintf(marker, sizeof(marker), "[%s]", Profiler_MarkerName(id));
            name = marker;
        }
        // Totals are in microseconds, hence the 0.001. With 6000 µs and 4 calls over 2 frames the
        // row reads 3.000 ms a frame, 1.500 ms a call and 2.000 calls a frame. An id outside its
        // table, or one without a name, still gets its row, as <?>.
        AppendLine(&out, "%-50s %-12.3f %-12.3f %.3f", name ? name : "<?>", double(entry.total) / frames * 0.001,
                   double(entry.total) / Divisor(entry.calls) * 0.001, double(entry.calls) / frames);
    }
    return out;
}
