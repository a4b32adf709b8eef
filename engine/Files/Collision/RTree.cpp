/*
 * Keeps instance boxes in a height-balanced tree and answers rectangle and segment queries by
 * descending only where a cover meets the query. An insertion goes down by least area growth to
 * the wanted level; a full node there splits, and its new sibling is handed up until a node has
 * room or the root gains a level. Removal tightens the covers on its way back up, takes off nodes
 * left with too few entries and puts their entries back at the level they came from. Nodes live in
 * blocks owned by the tree, while instances are held as plain pointers and are never read here.
 */
#include "Files/Collision/RTree.h"

#include <algorithm>
#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

// A full node's six entries plus the one that did not fit: seven to share out in a split.
constexpr int32_t kSplitCount = RTREE_MAX_ENTRIES + 1;

float Area(const RTreeRect& r)
{
    return (r.maxX - r.minX) * (r.maxY - r.minY);
}

RTreeRect Union(const RTreeRect& a, const RTreeRect& b)
{
    return {std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX), std::max(a.maxY, b.maxY)};
}

// The node must hold at least one entry, since entry 0 is read before the count is looked at.
RTreeRect NodeCover(const RTreeNode* node)
{
    RTreeRect cover = node->entries[0].rect;
    for (int32_t i = 1; i < node->count; ++i)
        cover = Union(cover, node->entries[i].rect);
    return cover;
}

// The entry needing the least area increase; the smaller entry on a tie.
int32_t ChooseEntry(const RTreeRect& rect, const RTreeNode* node)
{
    int32_t best = 0;
    float bestIncrease = 0.0f, bestArea = 0.0f;
    for (int32_t i = 0; i < node->count; ++i) {
        const float area = Area(node->entries[i].rect);
        const float increase = Area(Union(rect, node->entries[i].rect)) - area;
        // The first entry is taken unconditionally, so a valid index comes back even if no
        // comparison succeeds. If two entries of area 100 and 40 both contain the rectangle
        // already, both increases are 0 and the one of 40 wins.
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    return best;
}

void RemoveEntry(RTreeNode* node, int32_t index)
{
    // The last entry fills the hole, so entry order is not kept and a loop over the node cannot
    // simply carry on past this index.
    node->entries[index] = node->entries[node->count - 1];
    --node->count;
}

// Working state of one split: group is -1 for an entry not yet placed, otherwise 0 or 1, and
// cover, area and count describe each group so far.
struct SplitGroups {
    RTreeEntry entries[kSplitCount];
    int32_t group[kSplitCount];
    RTreeRect cover[2];
    float area[2];
    int32_t count[2];
};

void Classify(SplitGroups* s, int32_t index, int32_t group)
{
    s->group[index] = group;
    // A group's first entry replaces the zeroed cover; a union with it would stretch the group to
    // the origin.
    s->cover[group] = s->count[group] == 0 ? s->entries[index].rect : Union(s->cover[group], s->entries[index].rect);
    s->area[group] = Area(s->cover[group]);
    ++s->count[group];
}

// Starts the two groups with the pair that would waste the most area if kept together.
void PickSeeds(SplitGroups* s)
{
    RTreeRect cover = s->entries[0].rect;
    float areas[kSplitCount];
    for (int32_t i = 0; i < kSplitCount; ++i) {
        cover = Union(cover, s->entries[i].rect);
        areas[i] = Area(s->entries[i].rect);
    }
    // Set below any normal waste so that the first pair replaces it: seven equal boxes of area 100
    // give a waste of -100 against -101. Where rounding swallows the 1, entries 0 and 1 remain the
    // seeds.
    float worst = -Area(cover) - 1.0f;
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t i = 0; i < kSplitCount - 1; ++i) {
        for (int32_t j = i + 1; j < kSplitCount; ++j) {
            const float waste = Area(Union(s->entries[i].rect, s->entries[j].rect)) - areas[i] - areas[j];
            if (waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
        }
    }
    Classify(s, seed0, 0);
    Classify(s, seed1, 1);
}

void DistributeRest(SplitGroups* s)
{
    // With seven entries and a minimum of two, a group stops at five, which leaves two for the
    // other.
    constexpr int32_t kLimit = kSplitCount - RTREE_MIN_ENTRIES;
    while (s->count[0] + s->count[1] < kSplitCount && s->count[0] < kLimit && s->count[1] < kLimit) {
        // Areas beyond the float range make differences that are NaN, which
        // win no comparison: the first unplaced entry stands until one does.
        float biggest = -1.0f;
        int32_t chosen = -1, chosenGroup = 0;
        for (int32_t i = 0; i < kSplitCount; ++i) {
            if (s->group[i] >= 0)
                continue;
            if (chosen < 0)
                chosen = i;
            const float g0 = Area(Union(s->entries[i].rect, s->cover[0])) - s->area[0];
            const float g1 = Area(Union(s->entries[i].rect, s->cover[1])) - s->area[1];
            // The entry with the strongest preference is placed first. Growth of 30 in group 0 and
            // 10 in group 1 gives -20, which becomes a preference of 20 for group 1.
            float diff = g1 - g0;
            int32_t group = 0;
            if (diff < 0.0f) {
                diff = -diff;
                group = 1;
            }
            if (diff > biggest || (diff == biggest && s->count[group] < s->count[chosenGroup])) {
                biggest = diff;
                chosen = i;
                chosenGroup = group;
            }
        }
        Classify(s, chosen, chosenGroup);
    }
    // Once a group is full, the unplaced entries all go to the other one, bringing it up to the
    // minimum. If everything is placed already, the loop finds nothing to do.
    const int32_t rest = s->count[0] >= kLimit ? 1 : 0;
    for (int32_t i = 0; i < kSplitCount; ++i) {
        if (s->group[i] < 0)
            Classify(s, i, rest);
    }
}

}  // namespace

// Written so that a rectangle with a NaN meets nothing.
bool RTreeRect_Meet(const RTreeRect& a, const RTreeRect& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool RTreeSegment_Meets(const RTreeSegment& s, const RTreeRect& r)
{
    const float x2 = s.x + s.dx;
    // The right and bottom edges reach one unit further, exclusive: with maxX 10, a start at 10.5
    // passes and one at 11 does not. The negated comparisons also turn NaN away.
    if (!(s.x < r.maxX + 1.0f) || !(x2 >= r.minX))
        return false;
    if (!(std::min(s.y, s.y + s.dy) < r.maxY + 1.0f) || !(std::max(s.y, s.y + s.dy) >= r.minY))
        return false;
    // The heights where the segment enters and leaves the rectangle's x range. From (0, 0) with dx
    // 20 and dy 10, against x from 4 to 10, yl is 2 and yr is 5. Dividing by dx is sound here
    // because a start left of minX that still reaches it has dx above 0.
    const float yl = s.x < r.minX ? s.y + (r.minX - s.x) * s.dy / s.dx : s.y;
    float yr = s.y + s.dy;
    if (r.maxX < x2)
        yr += (r.maxX - x2) * (yr - yl) / (x2 - std::max(s.x, r.minX));
    if (r.minY > yl && r.minY > yr)
        return false;
    return !(yl >= r.maxY + 1.0f && yr >= r.maxY + 1.0f);
}

// A link in the list of underfull nodes taken off the tree. Links are added in front as the
// recursion returns, so the highest node comes first.
struct RTree::Reinsert {
    Reinsert* next;
    RTreeNode* node;
};

// nodesPerBlock must be at least 1, as the root is taken from the first block at once. The root
// starts as an empty leaf.
RTree::RTree(int32_t nodesPerBlock) : m_nodesPerBlock(nodesPerBlock)
{
    m_root = AllocNode();
    m_root->level = 0;
}

RTree::~RTree()
{
    // The root, the nodes in use and the free ones all lie inside these blocks, so the tree needs
    // no walk.
    for (int32_t i = 0; i < m_blockCount; ++i)
        MemoryManager_Free(m_blocks[i]);
    MemoryManager_Free(m_blocks);
}

RTreeNode* RTree::AllocNode()
{
    RTreeNode* node;
    if (m_freeNodes) {
        node = m_freeNodes;
        // A free node keeps the link to the next one in its own first bytes, over its count and
        // level.
        memcpy(&m_freeNodes, static_cast<const void*>(node), sizeof(RTreeNode*));
    } else {
        if (m_blockCount == 0 || m_usedInBlock == m_nodesPerBlock) {
            // Only the array of block pointers may move when it grows; the blocks stay put, so
            // node pointers remain valid.
            m_blocks = static_cast<RTreeNode**>(LX_REALLOC(m_blocks, sizeof(RTreeNode*) * uint64_t(m_blockCount + 1)));
            m_blocks[m_blockCount++] = static_cast<RTreeNode*>(
                LX_ALLOC(sizeof(RTreeNode) * uint64_t(m_nodesPerBlock), true));
            m_usedInBlock = 0;
        }
        node = &m_blocks[m_blockCount - 1][m_usedInBlock++];
    }
    node->count = 0;
    // The caller has to set the real level; entries may still hold what a recycled node had.
    node->level = -1;
    return node;
}

void RTree::FreeNode(RTreeNode* node)
{
    memcpy(static_cast<void*>(node), &m_freeNodes, sizeof(RTreeNode*));
    m_freeNodes = node;
}

void RTree::Insert(const float min[2], const float max[2], CInstance* data)
{
    RTreeEntry entry{{min[0], min[1], max[0], max[1]}, nullptr, data};
    InsertAtLevel(entry, &m_root, 0);
}

// Puts the entry into a node of the given level: 0 for an instance, higher for a subtree being put
// back, which keeps all leaves at one depth. True when the root split and the tree grew by a
// level.
bool RTree::InsertAtLevel(const RTreeEntry& entry, RTreeNode** root, int32_t level)
{
    RTreeNode* split = nullptr;
    if (!InsertInto(entry, *root, &split, level))
        return false;
    RTreeNode* newRoot = AllocNode();
    newRoot->level = (*root)->level + 1;
    newRoot->entries[0] = RTreeEntry{NodeCover(*root), *root, nullptr};
    newRoot->entries[1] = RTreeEntry{NodeCover(split), split, nullptr};
    newRoot->count = 2;
    *root = newRoot;
    return true;
}

bool RTree::InsertInto(const RTreeEntry& entry, RTreeNode* node, RTreeNode** split, int32_t level)
{
    if (node->level == level)
        return AddEntry(entry, node, split);
    const int32_t i = ChooseEntry(entry.rect, node);
    RTreeNode* childSplit = nullptr;
    if (!InsertInto(entry, node->entries[i].child, &childSplit, level)) {
        node->entries[i].rect = Union(entry.rect, node->entries[i].rect);
        return false;
    }
    // After a split the child has lost entries, so its cover is worked out afresh; without one,
    // widening the old cover is enough.
    node->entries[i].rect = NodeCover(node->entries[i].child);
    return AddEntry(RTreeEntry{NodeCover(childSplit), childSplit, nullptr}, node, split);
}

bool RTree::AddEntry(const RTreeEntry& entry, RTreeNode* node, RTreeNode** split)
{
    if (node->count < RTREE_MAX_ENTRIES) {
        node->entries[node->count++] = entry;
        return false;
    }
    Split(node, entry, split);
    return true;
}

void RTree::Split(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split)
{
    SplitGroups s{};
    // Copied out first because the node itself is refilled below as group 0, while group 1 goes to
    // a new node of the same level.
    memcpy(s.entries, node->entries, sizeof(node->entries));
    s.entries[RTREE_MAX_ENTRIES] = entry;
    for (int32_t& group : s.group)
        group = -1;
    PickSeeds(&s);
    DistributeRest(&s);
    RTreeNode* other = AllocNode();
    other->level = node->level;
    node->count = 0;
    for (int32_t i = 0; i < kSplitCount; ++i) {
        RTreeNode* target = s.group[i] == 0 ? node : other;
        target->entries[target->count++] = s.entries[i];
    }
    *split = other;
}

bool RTree::Remove(const RTreeRect& rect, CInstance* data)
{
    Reinsert* reinsert = nullptr;
    if (RemoveFrom(rect, data, m_root, &reinsert))
        return true;
    while (reinsert) {
        Reinsert* entry = reinsert;
        reinsert = entry->next;
        // Each entry returns to its former level, so whole subtrees are hung back without being
        // taken apart. The node is freed only afterwards, since freeing overwrites its count and
        // level.
        for (int32_t i = 0; i < entry->node->count; ++i)
            InsertAtLevel(entry->node->entries[i], &m_root, entry->node->level);
        FreeNode(entry->node);
        MemoryManager_Free(entry);
    }
    // A root with a single child only adds depth, so the child takes its place. A leaf root stays,
    // even when empty.
    if (m_root->level > 0 && m_root->count == 1) {
        RTreeNode* child = m_root->entries[0].child;
        FreeNode(m_root);
        m_root = child;
    }
    return false;
}

bool RTree::RemoveFrom(const RTreeRect& rect, CInstance* data, RTreeNode* node, Reinsert** reinsert)
{
    if (node->level == 0) {
        for (int32_t i = 0; i < node->count; ++i) {
            // Only the pointer is compared here; the rectangle merely steers the descent, so it
            // must meet the covers above the entry or the entry is not found.
            if (node->entries[i].data == data) {
                RemoveEntry(node, i);
                return false;
            }
        }
        return true;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        if (!RTreeRect_Meet(rect, node->entries[i].rect))
            continue;
        RTreeNode* child = node->entries[i].child;
        if (RemoveFrom(rect, data, child, reinsert))
            continue;
        if (child->count >= RTREE_MIN_ENTRIES) {
            node->entries[i].rect = NodeCover(child);
        } else {
            auto* entry = static_cast<Reinsert*>(LX_ALLOC(sizeof(Reinsert), false));
            *entry = Reinsert{*reinsert, child};
            *reinsert = entry;
            RemoveEntry(node, i);
        }
        return false;
    }
    return true;
}

namespace {

// The stop flag is shared by the whole recursion, so one refusal ends the loops at every level
// while the count still adds up. The visit must not insert or remove, as the loops stand on the
// nodes.
int32_t SearchNode(const RTreeNode* node, const RTreeRect& rect, RTreeVisit visit, void* context, bool* stopped)
{
    int32_t found = 0;
    for (int32_t i = 0; i < node->count && !*stopped; ++i) {
        const RTreeEntry& entry = node->entries[i];
        if (!RTreeRect_Meet(rect, entry.rect))
            continue;
        if (node->level > 0) {
            found += SearchNode(entry.child, rect, visit, context, stopped);
            continue;
        }
        ++found;
        if (!visit(entry.data, context))
            *stopped = true;
    }
    return found;
}

bool SearchSegmentNode(const RTreeNode* node, const RTreeSegment& segment, int32_t* count, RTreeSegmentVisit visit,
                       void* context)
{
    for (int32_t i = 0; i < node->count; ++i) {
        const RTreeEntry& entry = node->entries[i];
        if (!RTreeSegment_Meets(segment, entry.rect))
            continue;
        if (node->level > 0) {
            if (!SearchSegmentNode(entry.child, segment, count, visit, context))
                return false;
            continue;
        }
        // Added to the caller's value, which is not reset here.
        ++*count;
        if (!visit(entry.data, entry.rect, context))
            return false;
    }
    return true;
}

}  // namespace

int32_t RTree::Search(const float min[2], const float max[2], RTreeVisit visit, void* context) const
{
    const RTreeRect rect{min[0], min[1], max[0], max[1]};
    bool stopped = false;
    return SearchNode(m_root, rect, visit, context, &stopped);
}

bool RTree::SearchSegment(const RTreeSegment& segment, int32_t* count, RTreeSegmentVisit visit, void* context) const
{
    return SearchSegmentNode(m_root, segment, count, visit, context);
}

RTreeRect RTree::Cover() const
{
    // An empty root has no entry 0 for NodeCover to start from.
    if (m_root->count == 0)
        return RTreeRect{0, 0, 0, 0};
    return NodeCover(m_root);
}
