// The per-frame update of the time sources: real time from the frame start,
// game time from the step, and the expiry pass that fires what is due.
#include "Files/Run/TimeSources.h"

#include "Files/Run/TimeSource_Tree.h"
#include "Lumbrix/FrameState.h"
#include "Platform/MemoryManager.h"

namespace {

// A copy of a source's children: callbacks may add and delete children
// while the pass walks them.
class ChildrenSnapshot {
public:
    explicit ChildrenSnapshot(const CTimeSource* source) : m_count(source->children.length)
    {
        if (m_count == 0)
            return;
        m_items = static_cast<CTimeSource**>(LX_ALLOC(sizeof(CTimeSource*) * m_count, false));
        if (!m_items) {
            m_count = 0;
            return;
        }
        for (uint64_t i = 0; i < m_count; ++i)
            m_items[i] = source->children.data[i];
    }
    ~ChildrenSnapshot() { MemoryManager_Free(m_items); }
    ChildrenSnapshot(const ChildrenSnapshot&) = delete;
    ChildrenSnapshot& operator=(const ChildrenSnapshot&) = delete;

    uint64_t Count() const { return m_count; }
    CTimeSource* operator[](uint64_t i) const { return m_items[i]; }

private:
    uint64_t m_count;
    CTimeSource** m_items = nullptr;
};

bool TimeSources_IsMarked(const CTimeSource* source)
{
    return TimeSource_IsConfigurable(source) && static_cast<const CConfigurableTimeSource*>(source)->destroyMark;
}

void PassPendingTime(CTimeSource* root)
{
    root->Tick(int64_t(root->pendingTime));
    root->pendingTime = 0;
}

}  // namespace

void TimeSource_ExpiryPass(CTimeSource* source)
{
    const ChildrenSnapshot children(source);
    for (uint64_t i = 0; i < children.Count(); ++i) {
        CTimeSource* child = children[i];
        if (!source->HasChild(child))
            continue;
        if (TimeSources_IsMarked(child)) {
            source->RemoveChild(child);
            continue;
        }
        if (TimeSource_IsConfigurable(child)) {
            auto* configurable = static_cast<CConfigurableTimeSource*>(child);
            if (configurable->IsDue())
                configurable->Fire();
        }
        TimeSource_ExpiryPass(child);
        if (TimeSources_IsMarked(child) && source->HasChild(child))
            source->RemoveChild(child);
    }
}

void TimeSource_AdvanceRealTime(int64_t microseconds)
{
    TimeSource_GlobalRoot()->pendingTime += uint64_t(microseconds);
    TimeSource_CallLaterRoot()->pendingTime += uint64_t(microseconds);
}

void HandleTimeSources()
{
    CTimeSource* global = TimeSource_GlobalRoot();
    CTimeSource* callLater = TimeSource_CallLaterRoot();
    CTimeSource* game = TimeSource_GameRoot();
    PassPendingTime(global);
    PassPendingTime(callLater);
    game->pendingTime += uint64_t(g_Frame.deltaTime);
    PassPendingTime(game);
    TimeSource_ExpiryPass(global);
    TimeSource_ExpiryPass(callLater);
    TimeSource_ExpiryPass(game);
}
