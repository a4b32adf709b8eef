// The tree of time sources: children, roots, ids, lookups and the state
// changes that run down a subtree.
#include "Files/Run/TimeSource_Tree.h"

#include "Files/Run/TimeSources.h"

namespace {

// Made on first use and never destroyed: they live for the whole run, and
// TimeSource_FreeAll lets go of their children before the collector stops.
struct TimeSourceRoots {
    CStatefulTimeSource game{TIME_SOURCE_BUILTIN_STATEFUL, TIME_SOURCE_GAME, TIME_SOURCE_ACTIVE};
    CTimeSource global{TIME_SOURCE_BUILTIN, TIME_SOURCE_GLOBAL};
    CTimeSource callLater{TIME_SOURCE_BUILTIN, TIME_SOURCE_CALL_LATER};
};

TimeSourceRoots& Roots()
{
    static TimeSourceRoots* roots = new TimeSourceRoots();
    return *roots;
}

int32_t g_NextId = TIME_SOURCE_CALL_LATER + 1;

// Below the roots every source has a state.
CStatefulTimeSource* AsStateful(CTimeSource* source)
{
    return source->kind == TIME_SOURCE_BUILTIN ? nullptr : static_cast<CStatefulTimeSource*>(source);
}

int32_t CountBelow(const CTimeSource* source)
{
    int32_t count = int32_t(source->children.length);
    for (uint64_t i = 0; i < source->children.length; ++i)
        count += CountBelow(source->children.data[i]);
    return count;
}

}  // namespace

void CTimeSource::RemoveChild(CTimeSource* child)
{
    if (child == this) {
        children.SetLength(0);
        return;
    }
    for (uint64_t i = 0; i < children.length; ++i) {
        if (children.data[i] != child)
            continue;
        for (uint64_t j = i + 1; j < children.length; ++j)
            children.data[j - 1] = children.data[j];
        children.data[children.length - 1] = nullptr;
        children.SetLength(children.length - 1);
        delete child;
        return;
    }
}

void CTimeSource::Tick(int64_t delta)
{
    for (uint64_t i = 0; i < children.length; ++i)
        children.data[i]->Tick(delta);
}

CTimeSource* CTimeSource::FindRunningCallback()
{
    for (uint64_t i = 0; i < children.length; ++i) {
        if (CTimeSource* running = children.data[i]->FindRunningCallback())
            return running;
    }
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive)
{
    for (uint64_t i = 0; i < children.length; ++i)
        children.data[i]->MarkForDestruction(recursive);
}

bool CTimeSource::AddChild(CTimeSource* child)
{
    const uint64_t count = children.length;
    if (!children.SetLength(count + 1))
        return false;
    children.data[count] = child;
    return true;
}

bool CTimeSource::HasChild(const CTimeSource* child) const
{
    for (uint64_t i = 0; i < children.length; ++i) {
        if (children.data[i] == child)
            return true;
    }
    return false;
}

void CStatefulTimeSource::Start()
{
    SetTreeState(TIME_SOURCE_ACTIVE);
}

void CStatefulTimeSource::SetTreeState(int32_t newState)
{
    state = newState;
    for (uint64_t i = 0; i < children.length; ++i) {
        if (CStatefulTimeSource* child = AsStateful(children.data[i]))
            child->SetTreeState(newState);
    }
}

void CStatefulTimeSource::ChangeTreeState(int32_t from, int32_t to)
{
    if (state == from)
        state = to;
    for (uint64_t i = 0; i < children.length; ++i) {
        if (CStatefulTimeSource* child = AsStateful(children.data[i]))
            child->ChangeTreeState(from, to);
    }
}

CTimeSource* TimeSource_GlobalRoot()
{
    return &Roots().global;
}

CStatefulTimeSource* TimeSource_GameRoot()
{
    return &Roots().game;
}

CTimeSource* TimeSource_CallLaterRoot()
{
    return &Roots().callLater;
}

int32_t TimeSource_TakeId()
{
    return g_NextId++;
}

CTimeSource* TimeSource_FindIn(CTimeSource* root, int32_t id)
{
    if (root->id == id) {
        const bool marked = TimeSource_IsConfigurable(root) && static_cast<CConfigurableTimeSource*>(root)->destroyMark;
        return marked ? nullptr : root;
    }
    for (uint64_t i = 0; i < root->children.length; ++i) {
        if (CTimeSource* found = TimeSource_FindIn(root->children.data[i], id))
            return found;
    }
    return nullptr;
}

int32_t TimeSource_Count()
{
    TimeSourceRoots& roots = Roots();
    return CountBelow(&roots.global) + CountBelow(&roots.game) + CountBelow(&roots.callLater);
}

void TimeSource_FreeAll()
{
    TimeSourceRoots& roots = Roots();
    roots.global.RemoveChild(&roots.global);
    roots.game.RemoveChild(&roots.game);
    roots.callLater.RemoveChild(&roots.callLater);
    roots.global.pendingTime = 0;
    roots.game.pendingTime = 0;
    roots.callLater.pendingTime = 0;
    roots.game.state = TIME_SOURCE_ACTIVE;
}
