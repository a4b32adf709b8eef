// The R-tree of instance boxes: splits, removal with reinsertion, touching
// rectangles, and random work checked against a brute-force list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "Files/Collision/RTree.h"

namespace {

// The tree never looks at its data: small integers stand for instances.
CInstance* Tag(intptr_t n)
{
    // The pointer is made from a number and must never be followed. Numbers start at 1, so no
    // entry has a null pointer.
    return reinterpret_cast<CInstance*>(n);
}

void Insert(RTree& tree, const RTreeRect& r, intptr_t n)
{
    const float min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    tree.Insert(min, max, Tag(n));
}

// The visitor for both kinds of search: context is the set to fill, and returning true lets the
// search go on to the end.
bool Collect(CInstance* instance, void* context)
{
    static_cast<std::set<intptr_t>*>(context)->insert(reinterpret_cast<intptr_t>(instance));
    return true;
}

std::set<intptr_t> Search(const RTree& tree, const RTreeRect& r)
{
    std::set<intptr_t> found;
    const float min[2] = {r.minX, r.minY}, max[2] = {r.maxX, r.maxY};
    tree.Search(min, max, Collect, &found);
    return found;
}

// Counts by walking down from the node: level 0 is a leaf, whose entries are data, and above it
// the entries are child nodes. This finds entries that were lost or doubled even where no search
// looks.
int32_t CountEntries(const RTreeNode* node)
{
    if (node->level == 0)
        return node->count;
    int32_t total = 0;
    for (int32_t i = 0; i < node->count; ++i)
        total += CountEntries(node->entries[i].child);
    return total;
}

RTreeRect Cell(int i)
{
    // Cells are 5 wide with gaps of 5, so none touch: Cell(2) runs from 20 to 25.
    return {float(i * 10), 0, float(i * 10 + 5), 5};
}

// Six entries still fit in a single leaf that is the root. The seventh splits it, and a new root
// one level up holds the two halves, together still seven entries.
TEST(RTree, TheSeventhEntrySplitsALeafIntoTwoNodesOfAtLeastTwo)
{
    RTree tree(1024);
    for (int i = 0; i < 6; ++i)
        Insert(tree, Cell(i), i + 1);
    EXPECT_EQ(tree.RootLevel(), 0);
    EXPECT_EQ(tree.Root()->count, 6);
    Insert(tree, Cell(6), 7);
    ASSERT_EQ(tree.RootLevel(), 1);
    ASSERT_EQ(tree.Root()->count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_GE(tree.Root()->entries[i].child->count, 2);
    EXPECT_EQ(CountEntries(tree.Root()), 7);
}

// The smaller leaf holds two or three of the seven entries. Split 3 and 4, two are removed: the
// first leaves it at the minimum of two, the second leaves one. That one moves to the other leaf,
// the root is left with a single child, and the child becomes the root with 5 entries.
TEST(RTree, AnUnderfullLeafIsReinsertedAndASingleEntryRootGivesWayToItsChild)
{
    RTree tree(1024);
    for (int i = 0; i < 7; ++i)
        Insert(tree, Cell(i), i + 1);
    const RTreeNode* smaller = tree.Root()->entries[0].child;
    if (tree.Root()->entries[1].child->count < smaller->count)
        smaller = tree.Root()->entries[1].child;
    const int32_t removals = smaller->count - 1;
    // The entries are copied first, because the removals change the very node they are read from.
    std::vector<RTreeEntry> gone(smaller->entries, smaller->entries + removals);
    // Stops before the last planned removal, so that the leaf never falls below two here and the
    // tree keeps both levels.
    for (int32_t i = 0; i + 1 < removals; ++i) {
        EXPECT_FALSE(tree.Remove(gone[i].rect, gone[i].data));
        EXPECT_EQ(tree.RootLevel(), 1);
    }
    const RTreeRect removedRect = gone.back().rect;
    CInstance* removed = gone.back().data;
    // Remove returns false when it found the entry and true when it did not, here and in the tests
    // below.
    EXPECT_FALSE(tree.Remove(removedRect, removed));
    EXPECT_EQ(tree.RootLevel(), 0);
    EXPECT_EQ(tree.Root()->count, 7 - removals);
    EXPECT_TRUE(tree.Remove(removedRect, removed)) << "a missing entry is reported";
}

TEST(RTree, TouchingRectanglesMeetAndASearchStopsWhenAsked)
{
    RTree tree(1024);
    Insert(tree, {0, 0, 10, 10}, 1);
    Insert(tree, {20, 0, 30, 10}, 2);
    // The query shares only the corner (10, 10) with the first box and (20, 10) with the second;
    // rectangles are closed, so both count. The next query lies wholly in the gap between them.
    EXPECT_EQ(Search(tree, {10, 10, 20, 20}), (std::set<intptr_t>{1, 2}));
    EXPECT_TRUE(Search(tree, {10.5f, 0, 19.5f, 10}).empty());
    const float min[2] = {0, 0}, max[2] = {30, 10};
    // The query covers both boxes, but the visitor returns false at once, so the second is not
    // visited.
    const int32_t met = tree.Search(
        min, max, [](CInstance*, void*) { return false; }, nullptr);
    EXPECT_EQ(met, 1) << "the entry whose visit stopped the search counts";
}

// The plain list the tree is checked against. It keeps the exact box of each entry, which Remove
// needs to find it again.
struct Shadow {
    std::map<intptr_t, RTreeRect> boxes;
};

RTreeRect RandomRect(std::mt19937& rng)
{
    std::uniform_real_distribution<float> position(-500.0f, 500.0f);
    // A size may be 0 but not negative, so the minimum never exceeds the maximum.
    std::uniform_real_distribution<float> size(0.0f, 40.0f);
    const float x = position(rng), y = position(rng);
    return {x, y, x + size(rng), y + size(rng)};
}

std::set<intptr_t> BruteForce(const Shadow& shadow, const RTreeRect& query)
{
    std::set<intptr_t> found;
    for (const auto& [n, box] : shadow.boxes) {
        if (RTreeRect_Meet(query, box))
            found.insert(n);
    }
    return found;
}

TEST(RTree, RandomInsertsMovesAndRemovesAgreeWithBruteForce)
{
    std::mt19937 rng(1234);
    RTree tree(64);
    Shadow shadow;
    intptr_t next = 1;
    for (int step = 0; step < 20000; ++step) {
        // Of ten values, 0 to 3 insert, 4 to 7 move and 8 or 9 remove. That gains about one entry
        // every five steps, so the tree grows to some 4000 entries and many levels of splitting
        // and reinsertion get exercised.
        const int action = int(rng() % 10);
        if (action < 4 || shadow.boxes.empty()) {
            const RTreeRect r = RandomRect(rng);
            Insert(tree, r, next);
            shadow.boxes[next++] = r;
        } else {
            auto it = shadow.boxes.begin();
            std::advance(it, rng() % shadow.boxes.size());
            // The recorded box is the one the entry was last inserted with, so the removal must
            // find it.
            ASSERT_FALSE(tree.Remove(it->second, Tag(it->first))) << "step " << step;
            if (action < 8) {
                // A move is a removal followed by an insertion under the same number, with the
                // list given the new box at the same time.
                it->second = RandomRect(rng);
                Insert(tree, it->second, it->first);
            } else {
                shadow.boxes.erase(it);
            }
        }
        if (step % 50 == 0) {
            const RTreeRect query = RandomRect(rng);
            ASSERT_EQ(Search(tree, query), BruteForce(shadow, query)) << "step " << step;
            // The query sees only a small part of the area; the count covers the rest of the tree.
            ASSERT_EQ(CountEntries(tree.Root()), int32_t(shadow.boxes.size()));
        }
    }
}

// A removal looks only where the given box leads. Entry 5 lies at 40 to 45, so a box at 1000
// misses it and the tree is left as it was. The cover of the whole tree reaches every node, and
// there the entry is known by its data alone.
TEST(RTree, AnEntryRemovedWithTheWrongBoxIsFoundUnderTheCover)
{
    RTree tree(1024);
    for (int i = 0; i < 40; ++i)
        Insert(tree, Cell(i), i + 1);
    EXPECT_TRUE(tree.Remove({1000, 1000, 1001, 1001}, Tag(5)));
    EXPECT_FALSE(tree.Remove(tree.Cover(), Tag(5)));
    EXPECT_EQ(CountEntries(tree.Root()), 39);
}

bool CollectSegment(CInstance* instance, const RTreeRect&, void* context)
{
    return Collect(instance, context);
}

TEST(RTree, ASegmentSearchFindsTheEntriesItsOverlapTestAccepts)
{
    std::mt19937 rng(99);
    RTree tree(1024);
    Shadow shadow;
    for (intptr_t n = 1; n <= 500; ++n) {
        shadow.boxes[n] = RandomRect(rng);
        Insert(tree, shadow.boxes[n], n);
    }
    std::uniform_real_distribution<float> coordinate(-520.0f, 520.0f);
    for (int i = 0; i < 200; ++i) {
        RTreeSegment segment{coordinate(rng), coordinate(rng), 0, coordinate(rng) / 2};
        // The segment is held as a start and a difference, and dx is made at least 0.5, so
        // segments here always run from left to right.
        segment.dx = std::fabs(coordinate(rng)) + 0.5f;
        std::set<intptr_t> expected;
        for (const auto& [n, box] : shadow.boxes) {
            if (RTreeSegment_Meets(segment, box))
                expected.insert(n);
        }
        std::set<intptr_t> found;
        int32_t count = 0;
        EXPECT_TRUE(tree.SearchSegment(segment, &count, CollectSegment, &found));
        // Checked apart from equality, so that a failure tells missing entries from surplus ones.
        EXPECT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()));
        EXPECT_EQ(found, expected);
    }
}

TEST(RTree, ASegmentMeetsABoxItCrossesAndMissesOneItPasses)
{
    const RTreeRect box{10, 10, 20, 20};
    struct Case {
        const char* rule;
        RTreeSegment segment;
        bool meets;
    };
    // Each segment is a start followed by its differences. The third runs from (0, 15) to (8, 0)
    // and ends before the box begins at x = 10. The last starts at 20.5, past the edge at 20, and
    // still meets, because the right edge reaches one further, to 21.
    const Case cases[] = {
        {"a diagonal through the box", {0, 0, 30, 30}, true},
        {"a line above the box", {0, 0, 30, 5}, false},
        {"a line passing the corner outside", {0, 15, 8, -15}, false},
        {"a horizontal line through the middle", {0, 15, 30, 0}, true},
        {"the right edge is inclusive by one", {20.5f, 15, 3, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RTreeSegment_Meets(c.segment, box), c.meets) << c.rule;
}

}  // namespace
