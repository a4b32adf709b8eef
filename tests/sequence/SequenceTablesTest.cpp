// The sequence and curve tables (lowest empty slot, doubling, exact names,
// roots), the release of curves and tracks by the collector, the track id
// map and the sequence stack.
#include <functional>
#include <stdexcept>

#include "Files/AnimCurve/AnimCurveManager.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceStack.h"
#include "Files/Sequence/SequenceTrack.h"
#include "Files/Sequence/TrackIdMap.h"
#include "tests/sequence/SequenceTestSupport.h"

namespace {

using SequenceTables = SequenceTest;

// Reachable from the global object, so that a collection keeps it.
void Keep(VXObjectBase* object)
{
    // The counter is static, so it runs on through the whole process and gives each object its own
    // member, kept0, kept1 and so on. A repeated name would replace the earlier member, and the
    // object it held would lose its root.
    static int s_kept = 0;
    g_pGlobalObject->AddObject(("kept" + std::to_string(s_kept++)).c_str(), object, 0);
}

// One set of table operations with the element type erased to VXObjectBase, so the same test body
// can run on sequences and on curves. The callbacks cast back down, so an object must go only to
// the callbacks of the entry that created it.
struct TableCase {
    const char* name;
    std::function<VXObjectBase*()> create;
    std::function<void(VXObjectBase*)> destroy;
    std::function<int32_t(VXObjectBase*)> index;
    std::function<VXObjectBase*(int32_t)> get;
    std::function<int32_t()> count;
};

const TableCase kTables[] = {
    {"sequences", [] { return static_cast<VXObjectBase*>(SequenceManager_CreateSequence()); },
     [](VXObjectBase* o) { SequenceManager_DestroySequence(static_cast<CSequence*>(o)); },
     [](VXObjectBase* o) { return static_cast<CSequence*>(o)->index; },
     [](int32_t i) { return static_cast<VXObjectBase*>(SequenceManager_GetSequence(i)); },
     [] { return g_SequenceManager.sequences.count; }},
    {"curves", [] { return static_cast<VXObjectBase*>(AnimCurveManager_Create()); },
     [](VXObjectBase* o) { AnimCurveManager_Remove(static_cast<CAnimCurve*>(o)); },
     [](VXObjectBase* o) { return static_cast<CAnimCurve*>(o)->index; },
     [](int32_t i) { return static_cast<VXObjectBase*>(AnimCurveManager_GetCurve(i)); },
     [] { return g_AnimCurveManager.count; }},
};

// Five creations fill slots 0 to 4. Destroying the object in slot 3 leaves a hole rather than
// closing the table up, so the next creation gets index 3 and not 5.
TEST_F(SequenceTables, ACreationTakesTheLowestEmptySlot)
{
    for (const TableCase& table : kTables) {
        SCOPED_TRACE(table.name);
        std::vector<VXObjectBase*> made;
        for (int i = 0; i < 5; ++i)
            made.push_back(table.create());
        EXPECT_EQ(table.index(made[4]), 4);
        table.destroy(made[3]);
        EXPECT_EQ(table.get(3), nullptr);
        EXPECT_EQ(table.count(), 4);
        VXObjectBase* again = table.create();
        EXPECT_EQ(table.index(again), 3);
        EXPECT_EQ(table.get(3), again);
        EXPECT_EQ(table.count(), 5);
        // These are a negative index, the first index past a capacity of 8, and one far outside.
        // The lookup must answer null for them without reading the array.
        for (int32_t outside : {-1, 8, 1000})
            EXPECT_EQ(table.get(outside), nullptr) << outside;
    }
    // Five entries do not fit in 4 slots, so doubling gives 8. Filling the hole in slot 3 brought
    // no further growth.
    EXPECT_EQ(g_SequenceManager.sequences.capacity, 8);
    EXPECT_EQ(g_AnimCurveManager.capacity, 8);
}

// The second call passes a sequence that has already left its slot, and the third passes null. If
// either lowered the count it would fall below zero, and the three creations that follow would
// start from a wrong count.
TEST_F(SequenceTables, DestroyingASequenceNotInTheTableKeepsTheCount)
{
    CSequence* first = SequenceManager_CreateSequence();
    SequenceManager_DestroySequence(first);
    SequenceManager_DestroySequence(first);
    SequenceManager_DestroySequence(nullptr);
    EXPECT_EQ(g_SequenceManager.sequences.count, 0);
    std::vector<CSequence*> made;
    for (int i = 0; i < 3; ++i)
        made.push_back(SequenceManager_CreateSequence());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(made[size_t(i)], nullptr);
    EXPECT_EQ(g_SequenceManager.sequences.count, 3);
    EXPECT_EQ(g_SequenceManager.sequences.capacity, 4) << "the table still grows";
}

TEST_F(SequenceTables, NamesAreFoundExactlyInSlotOrder)
{
    // The sequence in slot 0 has no name, so the search has to pass over a null name before it
    // reaches slot 1. Slots 1 and 2 share a name, and the lower slot wins.
    CSequence* unnamed = SequenceManager_CreateSequence();
    CSequence* walk = SequenceManager_CreateSequence();
    CSequence* second = SequenceManager_CreateSequence();
    walk->name = String_Duplicate("Walk");
    second->name = String_Duplicate("Walk");
    EXPECT_EQ(SequenceManager_FindByName("Walk"), walk);
    EXPECT_EQ(SequenceManager_FindByName("walk"), nullptr);
    EXPECT_EQ(SequenceManager_FindByName(""), nullptr);
    EXPECT_TRUE(SequenceManager_ContainsSequence(unnamed));
    // Constructing a sequence directly does not enter it in the table;
    // SequenceManager_CreateSequence does that. The same holds for curves below.
    EXPECT_FALSE(SequenceManager_ContainsSequence(new CSequence()));

    // This unnamed curve takes slot 0, which is why the named one is found at index 1 and why the
    // name of curve 0 is null.
    AnimCurveManager_Create();
    CAnimCurve* curve = AnimCurveManager_Create();
    curve->name = String_Duplicate("ac_Fade");
    EXPECT_EQ(AnimCurve_FindByName("ac_Fade"), 1);
    EXPECT_EQ(AnimCurve_FindByName("ac_fade"), -1);
    EXPECT_STREQ(AnimCurve_GetName(1), "ac_Fade");
    EXPECT_EQ(AnimCurve_GetName(0), nullptr);
    EXPECT_TRUE(AnimCurve_Exists(0));
    EXPECT_FALSE(AnimCurve_Exists(2));
    EXPECT_TRUE(AnimCurveManager_ContainsCurve(curve));
    EXPECT_FALSE(AnimCurveManager_ContainsCurve(new CAnimCurve()));
}

// Whether the collector has freed what a weak reference pointed at.
class Watched {
public:
    // The weak reference is itself a collected object, so it is rooted here; otherwise a
    // collection could free it and Freed would read released memory. Rooting it does not keep the
    // target alive.
    explicit Watched(VXObjectBase* target) : m_weak(WeakRef_Create(target)) { Keep(m_weak); }
    bool Freed() const { return m_weak->target == nullptr; }

private:
    CWeakRef* m_weak;
};

// The parameter switches threaded freeing on or off, so the release tests run once each way and
// must give the same results.
class SequenceRelease : public SequenceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SequenceTest::SetUp();
        GC_SetThreadedFreeing(GetParam());
    }
};

// The table alone keeps the first curve alive, but the one added to a track goes when that
// unreachable track does. The curve's release is checked only after a second collection, and the
// third shows that the count is not lowered again for the same curve.
TEST_P(SequenceRelease, ACurveLeavesTheTableWithItsTrackAndIsFreedOnce)
{
    CAnimCurve* kept = AnimCurveManager_Create();
    CAnimCurve* embedded = AnimCurveManager_Create();
    auto* track = new CSequenceBaseTrack();
    track->AddCurve(embedded);
    Watched curve(embedded);
    CollectAll();
    EXPECT_EQ(AnimCurveManager_GetCurve(1), nullptr);
    EXPECT_EQ(g_AnimCurveManager.count, 1);
    EXPECT_EQ(AnimCurveManager_GetCurve(0), kept);
    CollectAll();
    EXPECT_TRUE(curve.Freed());
    CollectAll();
    EXPECT_EQ(g_AnimCurveManager.count, 1);
}

// A local pointer is not a root, so both tracks are garbage as soon as they are made. The ids are
// read beforehand because the tracks must not be touched after the collection.
TEST_P(SequenceRelease, ACollectedTrackLeavesTheTrackIdMap)
{
    auto* track = new CSequenceBaseTrack();
    const int32_t id = track->trackId;
    EXPECT_EQ((new CSequenceBaseTrack())->trackId, id + 1);
    EXPECT_GE(TrackIdMap_Find(id), 0);
    Watched watched(track);
    CollectAll();
    EXPECT_TRUE(watched.Freed());
    EXPECT_EQ(TrackIdMap_Find(id), -1);
    EXPECT_EQ(TrackIdMap_Find(id + 1), -1);
}

TEST_P(SequenceRelease, ATrackKeepsItsCurvesParentChildrenAndFollowingSiblings)
{
    auto* parent = new CSequenceBaseTrack();
    auto* track = new CSequenceBaseTrack();
    auto* child = new CSequenceBaseTrack();
    auto* sibling = new CSequenceBaseTrack();
    auto* earlier = new CSequenceBaseTrack();
    auto* curve = new CAnimCurve();
    track->parent = parent;
    track->firstChild = track->lastChild = child;
    track->nextSibling = sibling;
    track->prevSibling = earlier;
    // The links above are stored straight into the fields, so the collector has to be told of them
    // by hand. The barrier alone keeps nothing alive: the earlier sibling gets one too and is
    // still freed.
    for (VXObjectBase* linked : {static_cast<VXObjectBase*>(parent), static_cast<VXObjectBase*>(child),
                                 static_cast<VXObjectBase*>(sibling), static_cast<VXObjectBase*>(earlier)})
        GC_WriteBarrier(track, linked);
    track->AddCurve(curve);
    Keep(track);
    const Watched watchParent(parent), watchChild(child), watchSibling(sibling), watchEarlier(earlier),
        watchCurve(curve);
    CollectAll();
    EXPECT_FALSE(watchParent.Freed());
    EXPECT_FALSE(watchChild.Freed());
    EXPECT_FALSE(watchSibling.Freed());
    EXPECT_FALSE(watchCurve.Freed());
    EXPECT_TRUE(watchEarlier.Freed()) << "a track keeps only the tracks after it";
    // The curve was made outside the table and so has index -1, which is the value the track's
    // search matches. No curve of this track has index 0.
    EXPECT_EQ(track->FindCurveByIndex(-1), curve);
    EXPECT_EQ(track->FindCurveByIndex(0), nullptr);
}

// Both entries survive the first collection because their tables hold them. Sequence_FreeAll drops
// the storage of both tables, hence the zero capacities, but the objects themselves go at the next
// collection.
TEST_P(SequenceRelease, FreeAllHandsEveryEntryToTheCollector)
{
    const Watched sequence(SequenceManager_CreateSequence());
    const Watched curve(AnimCurveManager_Create());
    CollectAll();
    EXPECT_FALSE(sequence.Freed());
    EXPECT_FALSE(curve.Freed());
    Sequence_FreeAll();
    EXPECT_EQ(g_SequenceManager.sequences.capacity, 0);
    EXPECT_EQ(g_AnimCurveManager.capacity, 0);
    CollectAll();
    EXPECT_TRUE(sequence.Freed());
    EXPECT_TRUE(curve.Freed());
}

INSTANTIATE_TEST_SUITE_P(Freeing, SequenceRelease, ::testing::Bool(), [](const auto& paramInfo) {
    return paramInfo.param ? "OnTheCollectorThread" : "OnTheMainThread";
});

// Freeing the map forgets its entries but does not reset the id counter: if the first track had id
// 7, the next gets 8. An id held from before therefore cannot find a newer track. Creating that
// track also sets the map up again.
TEST_F(SequenceTables, TrackIdsAreNeverTakenAgainWhenTheMapIsFreed)
{
    const int32_t id = (new CSequenceBaseTrack())->trackId;
    TrackIdMap_Free();
    EXPECT_EQ(TrackIdMap_Find(id), -1);
    auto* track = new CSequenceBaseTrack();
    EXPECT_EQ(track->trackId, id + 1);
    EXPECT_GE(TrackIdMap_Find(track->trackId), 0);
}

// The count goes from 1 after the push to 3 inside the two scopes. The throw leaves the block
// early, and the scopes' destructors bring it back to 1, so only the pushed entry remains.
TEST_F(SequenceTables, TheStackPopsNothingWhenEmptyAndUnwindsItsScopes)
{
    auto* sequence = new CSequence();
    SequenceStack_Pop();
    EXPECT_EQ(g_SequenceStack.count, 0);
    SequenceStack_Push(sequence);
    try {
        SequenceStackScope first(sequence);
        SequenceStackScope second(sequence);
        EXPECT_EQ(g_SequenceStack.count, 3);
        throw std::runtime_error("a script exception");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(g_SequenceStack.count, 1);
    EXPECT_EQ(g_SequenceStack.items[0], sequence);
    SequenceStack_Pop();
    // This pop meets an empty stack again, now after use, and must leave the count at 0 rather
    // than -1.
    SequenceStack_Pop();
    EXPECT_EQ(g_SequenceStack.count, 0);
}

}  // namespace
