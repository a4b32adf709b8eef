#include "Files/Room/Room_DepthIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Files/Object/Instance.h"

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

DepthIndexNode& Node(CInstance* instance)
{
    return instance->depthNode;
}

float Key(const CInstance* instance)
{
    return std::isnan(instance->sortedDepth) ? -kInfinity : instance->sortedDepth;
}

// Whether the subtree holds an instance the walk would stop at for this depth.
bool Holds(const CInstance* subtree, float depth)
{
    return subtree && subtree->depthNode.lowest <= depth;
}

float Lowest(const CInstance* subtree)
{
    return subtree ? subtree->depthNode.lowest : kInfinity;
}

// Whether the instance's lowest changed.
bool Recount(CInstance* instance)
{
    DepthIndexNode& node = Node(instance);
    const float lowest = std::min({Key(instance), Lowest(node.left), Lowest(node.right)});
    if (lowest == node.lowest)
        return false;
    node.lowest = lowest;
    return true;
}

void RecountUp(CInstance* instance)
{
    while (instance && Recount(instance))
        instance = Node(instance).parent;
}

void Replace(DepthIndex* index, CInstance* parent, CInstance* from, CInstance* to)
{
    if (!parent)
        index->root = to;
    else if (Node(parent).left == from)
        Node(parent).left = to;
    else
        Node(parent).right = to;
    if (to)
        Node(to).parent = parent;
}

// The instance takes its parent's place and the parent becomes its child;
// the order stays, and so does the lowest of the subtree as a whole.
void RotateUp(DepthIndex* index, CInstance* instance)
{
    DepthIndexNode& node = Node(instance);
    CInstance* parent = node.parent;
    DepthIndexNode& above = Node(parent);
    Replace(index, above.parent, parent, instance);
    if (above.left == instance) {
        above.left = node.right;
        if (above.left)
            Node(above.left).parent = parent;
        node.right = parent;
    } else {
        above.right = node.left;
        if (above.right)
            Node(above.right).parent = parent;
        node.left = parent;
    }
    above.parent = instance;
    Recount(parent);
    Recount(instance);
}

// Any sequence keeps the tree's expected height logarithmic.
uint32_t NextPriority()
{
    static uint32_t state = 0x9E3779B9u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

CInstance* DepthIndex_FindPlace(const DepthIndex& index, CInstance* tail, float depth)
{
    // The walk stops at once at a tail not above the depth (any tail for a NaN depth).
    if (!tail || !(tail->sortedDepth > depth))
        return tail;
    CInstance* instance = index.root;
    while (instance) {
        const DepthIndexNode& node = instance->depthNode;
        if (Holds(node.right, depth))
            instance = node.right;
        else if (Key(instance) <= depth)
            return instance;
        else
            instance = Holds(node.left, depth) ? node.left : nullptr;
    }
    return nullptr;
}

void DepthIndex_InsertAfter(DepthIndex* index, CInstance* after, CInstance* instance)
{
    DepthIndexNode& node = Node(instance);
    node = DepthIndexNode{};
    node.priority = NextPriority();
    node.lowest = Key(instance);
    // Right after `after`: its right child, or the leftmost place below that child.
    CInstance* parent = after ? Node(after).right : index->root;
    const bool left = parent != nullptr;
    if (left) {
        while (Node(parent).left)
            parent = Node(parent).left;
    } else {
        parent = after;
    }
    node.parent = parent;
    if (!parent)
        index->root = instance;
    else if (left)
        Node(parent).left = instance;
    else
        Node(parent).right = instance;
    RecountUp(parent);
    while (node.parent && Node(node.parent).priority < node.priority)
        RotateUp(index, instance);
}

void DepthIndex_Remove(DepthIndex* index, CInstance* instance)
{
    DepthIndexNode& node = Node(instance);
    while (node.left && node.right)
        RotateUp(index, Node(node.left).priority > Node(node.right).priority ? node.left : node.right);
    CInstance* parent = node.parent;
    Replace(index, parent, instance, node.left ? node.left : node.right);
    node = DepthIndexNode{};
    RecountUp(parent);
}

void DepthIndex_Refresh(CInstance* instance)
{
    RecountUp(instance);
}
