// An R-tree of instance boxes: at most 6 and at least 2 entries per node,
// Guttman's quadratic split, nodes drawn from pooled blocks and recycled
// through a free list. Rectangles that touch meet.
#pragma once

#include <cstdint>

class CInstance;

struct RTreeRect {
    float minX, minY, maxX, maxY;
};

struct RTreeNode;

struct RTreeEntry {
    RTreeRect rect;
    RTreeNode* child;  // inner nodes
    CInstance* data;  // leaves
};

constexpr int32_t RTREE_MAX_ENTRIES = 6;
constexpr int32_t RTREE_MIN_ENTRIES = 2;

struct RTreeNode {
    int32_t count;
    int32_t level;  // 0 for a leaf
    RTreeEntry entries[RTREE_MAX_ENTRIES];
};
static_assert(sizeof(RTreeNode) == 200);

// A segment from (x, y) to (x + dx, y + dy) with dx >= 0.
struct RTreeSegment {
    float x, y, dx, dy;
};

using RTreeVisit = bool (*)(CInstance* instance, void* context);
using RTreeSegmentVisit = bool (*)(CInstance* instance, const RTreeRect& rect, void* context);

bool RTreeRect_Meet(const RTreeRect& a, const RTreeRect& b);
bool RTreeSegment_Meets(const RTreeSegment& segment, const RTreeRect& rect);

class RTree {
public:
    explicit RTree(int32_t nodesPerBlock);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const float min[2], const float max[2], CInstance* data);
    // True when the entry was not found (nothing changes then).
    bool Remove(const RTreeRect& rect, CInstance* data);
    // Visits every leaf entry meeting the rectangle until a visit returns
    // false; the number of entries met, the stopping one included.
    int32_t Search(const float min[2], const float max[2], RTreeVisit visit, void* context) const;
    // The same along a segment; false when a visit stopped it.
    bool SearchSegment(const RTreeSegment& segment, int32_t* count, RTreeSegmentVisit visit, void* context) const;

    // The cover of every entry (an empty tree covers nothing: all zero).
    RTreeRect Cover() const;
    int32_t RootLevel() const { return m_root->level; }
    const RTreeNode* Root() const { return m_root; }

private:
    struct Reinsert;

    RTreeNode* AllocNode();
    void FreeNode(RTreeNode* node);
    bool InsertAtLevel(const RTreeEntry& entry, RTreeNode** root, int32_t level);
    bool InsertInto(const RTreeEntry& entry, RTreeNode* node, RTreeNode** split, int32_t level);
    bool AddEntry(const RTreeEntry& entry, RTreeNode* node, RTreeNode** split);
    void Split(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split);
    bool RemoveFrom(const RTreeRect& rect, CInstance* data, RTreeNode* node, Reinsert** reinsert);

    int32_t m_nodesPerBlock;
    RTreeNode** m_blocks = nullptr;
    int32_t m_blockCount = 0;
    int32_t m_usedInBlock = 0;
    RTreeNode* m_freeNodes = nullptr;
    RTreeNode* m_root = nullptr;
};
