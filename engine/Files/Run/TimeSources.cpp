// The per-frame update of the time sources: real time from the frame start,
// game time from the step, and the expiry pass that fires what is due.
#include "Files/Run/TimeSources.h"

#include <cstddef>
#include <vector>

#include "Files/Run/TimeSource_Tree.h"
#include "Lumbrix/FrameState.h"

namespace {

// A source whose children the pass is going through: the next slot to
// visit and the end of those it had when the pass reached it (children
// added later wait for the next frame).
struct PassLevel {
    CTimeSource* source;
    uint64_t next;
    uint64_t end;
};

// The levels of the passes under way; a pass keeps to the part past what it
// found and leaves it so, whatever a callback throws.
class PassLevels {
public:
    PassLevels() : m_floor(Levels().size()) { }
    ~PassLevels() { Levels().resize(m_floor); }
    PassLevels(const PassLevels&) = delete;
    PassLevels& operator=(const PassLevels&) = delete;

    bool Open() const { return Levels().size() > m_floor; }
    static std::vector<PassLevel>& Levels()
    {
        static std::vector<PassLevel> levels;
        return levels;
    }

private:
    size_t m_floor;
};

void OpenLevel(CTimeSource* source)
{
    PassLevels::Levels().push_back({source, 0, source->children ? source->children->slots.size() : 0});
}

// Callbacks may add, delete and mark any source while the pass runs. Slots
// keep their places until the pass ends, a child taken out leaves a hole,
// and what is taken out stays readable, marked gone.
CTimeSource* TakeNext(PassLevel& level)
{
    while (level.next < level.end) {
        CTimeSource* child = level.source->children->slots[level.next++];
        if (child && !child->gone)
            return child;
    }
    return nullptr;
}

// A child marked in its own turn or its children's goes now.
void RemoveIfMarked(CTimeSource* child)
{
    if (!child->gone && TimeSource_IsMarked(child))
        child->Parent()->RemoveChild(child);
}

void FireIfDue(CTimeSource* child)
{
    if (!TimeSource_IsConfigurable(child))
        return;
    auto* configurable = static_cast<CConfigurableTimeSource*>(child);
    if (configurable->IsDue())
        configurable->Fire();
}

void PassPendingTime(CTimeSource* root)
{
    TimeSourceRootTime* time = TimeSource_RootTime(root->id);
    const uint64_t pending = time->pending;
    time->pending = 0;
    time->passed += pending;
    TimeSource_TickTree(root, int64_t(pending));
}

}  // namespace

void TimeSource_ExpiryPass(CTimeSource* source)
{
    const TimeSourcePassScope scope;
    const PassLevels levels;
    OpenLevel(source);
    while (levels.Open()) {
        PassLevel& level = PassLevels::Levels().back();
        CTimeSource* child = TakeNext(level);
        if (!child) {
            CTimeSource* done = level.source;
            PassLevels::Levels().pop_back();
            if (levels.Open())
                RemoveIfMarked(done);
            continue;
        }
        if (TimeSource_IsMarked(child)) {
            level.source->RemoveChild(child);
            continue;
        }
        FireIfDue(child);
        if (child->gone)
            continue;
        if (child->ChildCount() > 0)
            OpenLevel(child);
        else
            RemoveIfMarked(child);
    }
}

void TimeSource_AdvanceRealTime(int64_t microseconds)
{
    TimeSource_RootTime(TIME_SOURCE_GLOBAL)->pending += uint64_t(microseconds);
    TimeSource_RootTime(TIME_SOURCE_CALL_LATER)->pending += uint64_t(microseconds);
}

void HandleTimeSources()
{
    CTimeSource* global = TimeSource_GlobalRoot();
    CTimeSource* callLater = TimeSource_CallLaterRoot();
    CTimeSource* game = TimeSource_GameRoot();
    PassPendingTime(global);
    PassPendingTime(callLater);
    TimeSource_RootTime(TIME_SOURCE_GAME)->pending += uint64_t(g_Frame.deltaTime);
    PassPendingTime(game);
    TimeSource_ExpiryPass(global);
    TimeSource_ExpiryPass(callLater);
    TimeSource_ExpiryPass(game);
}
