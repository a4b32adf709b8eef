/*
 * Checks the collector's object table, write barrier and root stack by calling them directly and
 * reading g_GC, without running a collection. g_GC is shared with the other tests, so counts are
 * compared with values read beforehand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/VXObjectBase.h"

namespace {

// Plain objects registered by hand, so the table is tested on its own.
struct TableObject : VXObjectBase {
    TableObject() : VXObjectBase(0, VALUE_UNSET) { }
};

TEST(GCBookkeeping, TableReusesFreedSlotsAndGrows)
{
    const int32_t liveBefore = g_GC.table.liveCount;
    std::vector<TableObject*> objects;
    for (int i = 0; i < 300; ++i) {
        auto* object = new TableObject;
        object->tableIndex = GC_AddObject(object);
        ASSERT_GE(object->tableIndex, 0);
        ASSERT_EQ(g_GC.table.objects[object->tableIndex], object);
        objects.push_back(object);
    }
    EXPECT_EQ(g_GC.table.liveCount, liveBefore + 300);
    EXPECT_GE(g_GC.table.capacity, liveBefore + 300);
    const int32_t freed = objects[7]->tableIndex;
    // Removal empties the slot, and the next object added must get that same index.
    GC_RemoveFromTable(objects[7]);
    EXPECT_EQ(g_GC.table.objects[freed], nullptr);
    auto* reuse = new TableObject;
    reuse->tableIndex = GC_AddObject(reuse);
    EXPECT_EQ(reuse->tableIndex, freed);
    // The slot now belongs to reuse, so the old index is cleared before the delete.
    objects[7]->tableIndex = -1;
    delete objects[7];
    objects[7] = reuse;
    for (TableObject* object : objects) {
        GC_RemoveFromTable(object);
        object->tableIndex = -1;
        delete object;
    }
    EXPECT_EQ(g_GC.table.liveCount, liveBefore);
}

TEST(GCBookkeeping, BarrierRemembersYoungChildrenOfOlderParents)
{
    TableObject parent;
    TableObject child;
    parent.generation = 3;
    child.generation = 0;
    // The child goes into the set of its own generation 0, the parent into the sets of generations
    // 1 and 2, those between the child's and its own.
    GC_WriteBarrier(&parent, &child);
    EXPECT_NE(g_GC.generations[0].remembered->Find(&child), nullptr);
    EXPECT_NE(g_GC.generations[1].remembered->Find(&parent), nullptr);
    EXPECT_NE(g_GC.generations[2].remembered->Find(&parent), nullptr);
    EXPECT_EQ(g_GC.generations[3].remembered->Find(&parent), nullptr);
    GC_ForgetObject(&child);
    EXPECT_EQ(g_GC.generations[0].remembered->Find(&child), nullptr);

    TableObject older;
    older.generation = 1;
    // A younger parent needs no entry: a collection of generation 1 covers generation 0 as well.
    GC_WriteBarrier(&child, &older);
    EXPECT_EQ(g_GC.generations[1].remembered->Find(&older), nullptr);
    // A null parent must be accepted.
    GC_WriteBarrier(nullptr, &child);
}

TEST(GCBookkeeping, BarrierQueuesUnmarkedChildrenDuringACycle)
{
    TableObject parent;
    TableObject child;
    // Imitates a running cycle: indexes 0 and 1 lie in the sweep range from 0 to 2, and only the
    // parent carries the current epoch, so the barrier must queue the child.
    parent.tableIndex = 0;
    child.tableIndex = 1;
    const uint32_t grayBefore = g_GC.grayCount;
    g_GC.cycleInProgress = true;
    g_GC.collectingGeneration = 0;
    g_GC.sweepLo = 0;
    g_GC.sweepHi = 2;
    parent.markEpoch = g_GC.epoch;
    GC_WriteBarrier(&parent, &child);
    EXPECT_TRUE(child.flags & OBJECT_FLAG_GRAY);
    ASSERT_EQ(g_GC.grayCount, grayBefore + 1);
    EXPECT_EQ(g_GC.gray[grayBefore].pointer, &child);
    // Undone by hand, as the gray entry points to a local object that is about to go.
    g_GC.cycleInProgress = false;
    g_GC.sweepHi = 0;
    g_GC.grayCount = grayBefore;
    child.flags &= ~OBJECT_FLAG_GRAY;
}

TEST(GCBookkeeping, RootStackTopIsTheBarrierParent)
{
    TableObject a;
    TableObject b;
    EXPECT_EQ(GCRoot_Top(), nullptr);
    GCRoot_Push(&a);
    {
        GCRootScope scope(&b);
        EXPECT_EQ(GCRoot_Top(), &b);
    }
    EXPECT_EQ(GCRoot_Top(), &a);
    // Only one entry is left, so popping 5 must stop at the empty stack.
    GCRoot_Pop(5);
    EXPECT_EQ(GCRoot_Top(), nullptr);
}

}  // namespace
