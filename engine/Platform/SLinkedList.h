// Doubly linked list of item pointers. New items go to the front.
#pragma once

#include <cstdint>

#include "Platform/MemoryManager.h"

template <typename T>
class SLinkedList {
public:
    struct Node {
        Node* prev;
        Node* next;
        T* item;
    };

    SLinkedList() = default;
    // Frees the nodes; the items stay with their owner.
    ~SLinkedList() { FreeNodes(); }

    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // The new node, or null when it cannot be allocated.
    Node* AddFront(T* item)
    {
        Node* node = static_cast<Node*>(LX_ALLOC(sizeof(Node), true));
        if (!node)
            return nullptr;
        ++count;
        node->item = item;
        node->next = first;
        if (first)
            first->prev = node;
        else
            last = node;
        first = node;
        return node;
    }

    // Unlinks and frees the node; its item stays.
    void RemoveNode(Node* node)
    {
        if (node->prev)
            node->prev->next = node->next;
        else
            first = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            last = node->prev;
        MemoryManager_Free(node);
        --count;
    }

    // Removes the first node that holds the item; false when none does.
    bool Remove(T* item)
    {
        for (Node* node = first; node; node = node->next) {
            if (node->item == item) {
                RemoveNode(node);
                return true;
            }
        }
        return false;
    }

    // Frees every node and deletes every item.
    void Clear()
    {
        while (Node* node = first) {
            T* item = node->item;
            RemoveNode(node);
            delete item;
        }
    }

    // Frees every node, leaving the items to their owner.
    void FreeNodes()
    {
        while (first)
            RemoveNode(first);
    }

    Node* last = nullptr;
    Node* first = nullptr;
    int32_t count = 0;
};
