// The tree of time sources: children, roots, ids and the lookup by id, the
// walks of a subtree and the state changes that run down one.
#include "Files/Run/TimeSource_Tree.h"

#include <climits>
#include <vector>

#include "Files/Run/TimeSources.h"
#include "Platform/IdTable.h"

namespace {

// Made on first use and never destroyed: the roots live for the whole run,
// and TimeSource_FreeAll lets go of their children before the collector
// stops. Every source is found by its id here.
struct TimeSourceWorld {
    TimeSourceWorld()
    {
        byId.Insert(game.id, 0, &game);
        byId.Insert(global.id, 0, &global);
        byId.Insert(callLater.id, 0, &callLater);
    }

    CIdTable<CTimeSource> byId;
    CStatefulTimeSource game{TIME_SOURCE_BUILTIN_STATEFUL, TIME_SOURCE_GAME, TIME_SOURCE_ACTIVE};
    CTimeSource global{TIME_SOURCE_BUILTIN, TIME_SOURCE_GLOBAL};
    CTimeSource callLater{TIME_SOURCE_BUILTIN, TIME_SOURCE_CALL_LATER};
    TimeSourceRootTime rootTime[3];
    int32_t nextId = TIME_SOURCE_CALL_LATER + 1;
    // Expiry passes under way, what they had taken out of the tree, and the
    // sources whose children arrays wait to be closed up.
    int32_t passes = 0;
    std::vector<CTimeSource*> discarded;
    std::vector<CTimeSource*> toCompact;
    // The sources whose children a tick has still to reach.
    std::vector<CTimeSource*> tickParents;
};

TimeSourceWorld& World()
{
    static TimeSourceWorld* world = new TimeSourceWorld();
    return *world;
}

// Below the roots every source has a state.
CStatefulTimeSource* AsStateful(CTimeSource* source)
{
    return source->kind == TIME_SOURCE_BUILTIN ? nullptr : static_cast<CStatefulTimeSource*>(source);
}

// Only configurable sources are ever children.
CConfigurableTimeSource* AsChild(CTimeSource* source)
{
    return static_cast<CConfigurableTimeSource*>(source);
}

}  // namespace

CTimeSource::~CTimeSource()
{
    TimeSource_DeleteChildren(this);
    delete children;
    if (TimeSource_ById(id) == this)
        World().byId.Remove(id);
}

void CTimeSource::RemoveChild(CTimeSource* child)
{
    if (child == this) {
        TimeSource_DeleteChildren(this);
        return;
    }
    if (child->Parent() != this)
        return;
    Unlink(child);
    TimeSource_Discard(child);
}

void CTimeSource::AddChild(CTimeSource* child)
{
    if (!children)
        children = new TimeSourceChildren();
    AsChild(child)->slot = uint32_t(children->slots.size());
    children->slots.push_back(child);
    ++children->length;
}

void CTimeSource::Unlink(CTimeSource* child)
{
    children->slots[AsChild(child)->slot] = nullptr;
    --children->length;
    ++children->holes;
    if (children->holes * 2 <= children->slots.size())
        return;
    TimeSourceWorld& world = World();
    if (world.passes == 0) {
        CompactChildren();
    } else if (!compactPending) {
        compactPending = 1;
        world.toCompact.push_back(this);
    }
}

void CTimeSource::CompactChildren()
{
    compactPending = 0;
    if (!children)
        return;
    std::vector<CTimeSource*>& slots = children->slots;
    uint32_t kept = 0;
    for (CTimeSource* child : slots) {
        if (!child)
            continue;
        AsChild(child)->slot = kept;
        slots[kept++] = child;
    }
    slots.resize(kept);
    children->holes = 0;
}

void CStatefulTimeSource::Start()
{
    SetTreeState(TIME_SOURCE_ACTIVE);
}

void CStatefulTimeSource::SetTreeState(int32_t newState)
{
    state = newState;
    TimeSource_ForEachBelow(this, [newState](CTimeSource* source) {
        if (CStatefulTimeSource* stateful = AsStateful(source))
            stateful->state = newState;
    });
}

void CStatefulTimeSource::ChangeTreeState(int32_t from, int32_t to)
{
    if (state == from)
        state = to;
    TimeSource_ForEachBelow(this, [from, to](CTimeSource* source) {
        CStatefulTimeSource* stateful = AsStateful(source);
        if (stateful && stateful->state == from)
            stateful->state = to;
    });
}

CTimeSource* TimeSource_GlobalRoot()
{
    return &World().global;
}

CStatefulTimeSource* TimeSource_GameRoot()
{
    return &World().game;
}

CTimeSource* TimeSource_CallLaterRoot()
{
    return &World().callLater;
}

TimeSourceRootTime* TimeSource_RootTime(int32_t rootId)
{
    return &World().rootTime[rootId];
}

int32_t TimeSource_TakeId()
{
    TimeSourceWorld& world = World();
    for (;;) {
        const int32_t id = world.nextId;
        world.nextId = id == INT32_MAX ? TIME_SOURCE_CALL_LATER + 1 : id + 1;
        if (!world.byId.Find(id))
            return id;
    }
}

int32_t TimeSource_NextId()
{
    return World().nextId;
}

void TimeSource_SetNextId(int32_t id)
{
    World().nextId = id;
}

bool TimeSource_Register(CTimeSource* source)
{
    return World().byId.Insert(source->id, 0, source);
}

bool TimeSource_Adopt(CTimeSource* parent, CTimeSource* source)
{
    if (!TimeSource_Register(source))
        return false;
    parent->AddChild(source);
    return true;
}

CTimeSource* TimeSource_ById(int32_t id)
{
    const CIdTable<CTimeSource>::Slot* slot = World().byId.Find(id);
    return slot ? slot->value : nullptr;
}

bool TimeSource_InCallLaterTree(const CTimeSource* source)
{
    // call_later makes the only self-destructing sources, right below its root.
    return source->kind == TIME_SOURCE_SELF_DESTRUCTING || source == TimeSource_CallLaterRoot();
}

CTimeSource* TimeSource_ChildFrom(const CTimeSource* source, uint64_t slot)
{
    if (!source->children)
        return nullptr;
    const std::vector<CTimeSource*>& slots = source->children->slots;
    for (; slot < slots.size(); ++slot) {
        if (slots[slot])
            return slots[slot];
    }
    return nullptr;
}

CTimeSource* TimeSource_NextInTree(const CTimeSource* top, CTimeSource* source)
{
    if (CTimeSource* child = TimeSource_ChildFrom(source, 0))
        return child;
    while (source != top) {
        CTimeSource* parent = source->Parent();
        if (CTimeSource* sibling = TimeSource_ChildFrom(parent, AsChild(source)->slot + 1))
            return sibling;
        source = parent;
    }
    return nullptr;
}

void TimeSource_DeleteChildren(CTimeSource* source)
{
    if (!source->children)
        return;
    if (World().passes > 0) {
        for (CTimeSource* child : source->children->slots) {
            if (child) {
                source->Unlink(child);
                TimeSource_Discard(child);
            }
        }
        return;
    }
    // The last child first, down to a leaf; a source is deleted once it has
    // no children left.
    CTimeSource* node = source;
    for (;;) {
        if (node->children) {
            std::vector<CTimeSource*>& slots = node->children->slots;
            while (!slots.empty() && !slots.back())
                slots.pop_back();
            if (!slots.empty()) {
                node = slots.back();
                continue;
            }
            delete node->children;
            node->children = nullptr;
        }
        if (node == source)
            return;
        CTimeSource* parent = node->Parent();
        parent->children->slots.pop_back();
        --parent->children->length;
        delete node;
        node = parent;
    }
}

void TimeSource_Discard(CTimeSource* source)
{
    TimeSourceWorld& world = World();
    if (world.passes == 0) {
        delete source;
        return;
    }
    const auto forget = [&world](CTimeSource* gone) {
        gone->gone = 1;
        world.byId.Remove(gone->id);
    };
    forget(source);
    TimeSource_ForEachBelow(source, forget);
    world.discarded.push_back(source);
}

TimeSourcePassScope::TimeSourcePassScope()
{
    ++World().passes;
}

TimeSourcePassScope::~TimeSourcePassScope()
{
    TimeSourceWorld& world = World();
    if (--world.passes > 0)
        return;
    // Neither closing holes nor deleting runs game code: nothing is
    // discarded meanwhile.
    for (CTimeSource* source : world.toCompact)
        source->CompactChildren();
    world.toCompact.clear();
    for (CTimeSource* source : world.discarded)
        delete source;
    world.discarded.clear();
}

void TimeSource_TickTree(CTimeSource* source, int64_t delta)
{
    source->Tick(delta);
    // Down each children array in turn, rather than source by source: the
    // next child's place is known before this one is read.
    std::vector<CTimeSource*>& parents = World().tickParents;
    parents.assign(1, source);
    while (!parents.empty()) {
        const CTimeSource* parent = parents.back();
        parents.pop_back();
        if (!parent->children)
            continue;
        for (CTimeSource* child : parent->children->slots) {
            if (!child)
                continue;
            child->Tick(delta);
            if (child->children)
                parents.push_back(child);
        }
    }
}

CTimeSource* TimeSource_FindRunningCallback(CTimeSource* source)
{
    for (CTimeSource* s = source; s; s = TimeSource_NextInTree(source, s)) {
        if (TimeSource_IsConfigurable(s) && static_cast<CConfigurableTimeSource*>(s)->inCallback)
            return s;
    }
    return nullptr;
}

int32_t TimeSource_Count()
{
    return World().byId.Count() - 3;
}

void TimeSource_FreeAll()
{
    TimeSourceWorld& world = World();
    for (CTimeSource* root :
         {static_cast<CTimeSource*>(&world.global), static_cast<CTimeSource*>(&world.game), &world.callLater}) {
        TimeSource_DeleteChildren(root);
        world.rootTime[root->id] = TimeSourceRootTime{};
    }
    world.game.state = TIME_SOURCE_ACTIVE;
}
