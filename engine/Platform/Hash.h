// The runtime's two hash maps. CHashMap is open addressing with robin-hood
// insertion and backward-shift removal; it holds the members of every script
// object, so lookups stay inline and touch one run of slots. CHash chains
// nodes in buckets keyed by id (instances, surfaces, vertex formats).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "Files/Base/Checksum.h"
#include "Platform/MemoryManager.h"

// Key functions of CHashMap: Hash gives the raw 32-bit hash, Equal compares keys.
// A map can name its own key functions in place of these.
template <typename Key>
struct CHashKeyDefault;

template <>
struct CHashKeyDefault<int32_t> {
    static uint32_t Hash(int32_t key) { return 1u - uint32_t(key) * 0x61C8864Fu; }
    static bool Equal(int32_t a, int32_t b) { return a == b; }
};

template <>
struct CHashKeyDefault<uint64_t> {
    static uint32_t Hash(uint64_t key) { return uint32_t((key * 0x9E3779B97F4A7C55ull) >> 32) + 1u; }
    static bool Equal(uint64_t a, uint64_t b) { return a == b; }
};

template <>
struct CHashKeyDefault<int64_t> {
    static uint32_t Hash(int64_t key) { return CHashKeyDefault<uint64_t>::Hash(uint64_t(key)); }
    static bool Equal(int64_t a, int64_t b) { return a == b; }
};

// The collector's pointer hash (remembered sets and the root container).
template <typename T>
struct CHashKeyDefault<T*> {
    static uint32_t Hash(T* key) { return uint32_t((reinterpret_cast<uintptr_t>(key) >> 6) * 7 + 1); }
    static bool Equal(T* a, T* b) { return a == b; }
};

// Names compare by content, not by address.
template <>
struct CHashKeyDefault<const char*> {
    static uint32_t Hash(const char* key) { return CStr_Hash(key); }
    static bool Equal(const char* a, const char* b) { return CStr_Equals(a, b); }
};

template <typename Key, typename Value>
struct CHashMapEntry {
    Value value;
    Key key;
    int32_t hash;  // 0: empty slot; live hashes are positive
};

// Room for a map's first slots inside the map itself, so that a small map is
// one allocation and its slots lie beside its header.
template <typename Entry, int32_t Slots>
struct CHashMapInlineSlots {
    Entry* Get() { return slots; }
    Entry slots[Slots];
};

template <typename Entry>
struct CHashMapInlineSlots<Entry, 0> {
    Entry* Get() { return nullptr; }
};

template <typename Key, typename Value, typename Traits = CHashKeyDefault<Key>, int32_t InlineSlots = 0>
class CHashMap {
    static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                  "slots are zero-filled and moved bytewise");

public:
    using Entry = CHashMapEntry<Key, Value>;
    // Called with an entry that is about to be overwritten or removed.
    using Deleter = void (*)(Key* key, Entry* entry);

    static constexpr int32_t kMaxCapacity = 1 << 30;

    explicit CHashMap(int32_t initialCapacity = 8, Deleter onDelete = nullptr) : deleter(onDelete)
    {
        Alloc(RoundUpCapacity(initialCapacity));
    }

    ~CHashMap() { FreeEntries(entries); }

    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    // The stored form of a key's hash: 31 bits and never 0, which marks an empty
    // slot. A key that hashes to 0 shares hash 1 with another, so lookups
    // compare keys as well, integer keys included.
    static int32_t HashOf(Key key)
    {
        const int32_t h = int32_t(Traits::Hash(key) & 0x7FFFFFFFu);
        return h | int32_t(h == 0);
    }

    Entry* Find(Key key) const
    {
        const int32_t h = HashOf(key);
        int32_t i = h & mask;
        for (int32_t d = 0;; ++d) {
            Entry* slot = &entries[i];
            if (slot->hash == 0)
                return nullptr;
            if (slot->hash == h && Traits::Equal(slot->key, key))
                return slot;
            // Robin-hood order: the key would have displaced a closer occupant.
            if (d > ((i - slot->hash) & mask))
                return nullptr;
            i = (i + 1) & mask;
        }
    }

    // Find, trying first the slot *hint names: a live slot holding the key is
    // the one Find would reach, keys being unique. A miss looks the key up
    // and leaves its slot in *hint for the next call.
    [[gnu::always_inline]] Entry* FindHinted(Key key, int32_t* hint) const
    {
        const int32_t at = *hint;
        if (uint32_t(at) <= uint32_t(mask)) {
            Entry* slot = &entries[at];
            if (slot->hash > 0 && Traits::Equal(slot->key, key))
                return slot;
        }
        Entry* found = Find(key);
        if (found)
            *hint = int32_t(found - entries);
        return found;
    }

    // False only when the map had to grow and could not.
    bool Insert(Key key, Value value)
    {
        if (count > threshold && !Grow())
            return false;
        ++count;
        Entry carry{value, key, HashOf(key)};
        int32_t i = carry.hash & mask;
        for (int32_t d = 0;; ++d) {
            Entry& slot = entries[i];
            if (slot.hash == 0) {
                slot = carry;
                return true;
            }
            const int32_t e = (i - slot.hash) & mask;
            if (e < d) {
                std::swap(slot, carry);
                d = e;
            } else if (e == d && slot.hash == carry.hash && Traits::Equal(slot.key, carry.key)) {
                if (deleter)
                    deleter(&slot.key, &slot);
                slot = carry;
                --count;
                return true;
            }
            i = (i + 1) & mask;
        }
    }

    // False when the key is absent.
    bool Remove(Key key)
    {
        Entry* found = Find(key);
        if (!found)
            return false;
        if (deleter)
            deleter(&found->key, found);
        int32_t i = int32_t(found - entries);
        for (;;) {
            const int32_t next = (i + 1) & mask;
            const Entry& moving = entries[next];
            if (moving.hash == 0 || ((next - moving.hash) & mask) == 0)
                break;
            entries[i] = moving;
            i = next;
        }
        entries[i].hash = 0;
        --count;
        return true;
    }

    // Rebuilds at a power of two that holds every entry; false for any other
    // capacity. The entries move as they are, so the deleter is not called.
    bool Shrink(int32_t newCapacity)
    {
        if (newCapacity < 1 || newCapacity > kMaxCapacity || !std::has_single_bit(uint32_t(newCapacity)) ||
            newCapacity < count)
            return false;
        return Rebuild(newCapacity);
    }

    // The collector's root container, after each removal.
    void ShrinkAsRootContainer()
    {
        if (int64_t(count) * 4 >= capacity)
            return;
        const int32_t target = SparseCapacity(8);
        if (target <= capacity)
            Rebuild(target);
    }

    // A remembered set, before each collection.
    void ShrinkAsRememberedSet()
    {
        if (capacity <= 16 || int64_t(count) * 16 >= capacity)
            return;
        const int32_t target = SparseCapacity(16);
        if (target <= capacity)
            Rebuild(target);
    }

    // Empties every slot, keeping the capacity.
    void Clear()
    {
        for (int32_t i = 0; i < capacity; ++i) {
            Entry& slot = entries[i];
            if (slot.hash <= 0)
                continue;
            if (deleter)
                deleter(&slot.key, &slot);
            slot.hash = 0;
        }
        count = 0;
    }

    // Walks the live entries in slot order.
    class Iterator {
    public:
        Iterator(Entry* at, Entry* end) : m_at(at), m_end(end) { Skip(); }
        Entry& operator*() const { return *m_at; }
        Entry* operator->() const { return m_at; }
        Iterator& operator++()
        {
            ++m_at;
            Skip();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        void Skip()
        {
            while (m_at != m_end && m_at->hash <= 0)
                ++m_at;
        }
        Entry* m_at;
        Entry* m_end;
    };

    Iterator begin() const { return Iterator(entries, entries + capacity); }
    Iterator end() const { return Iterator(entries + capacity, entries + capacity); }

    int32_t capacity = 0;  // a power of two
    int32_t count = 0;  // live entries
    int32_t mask = 0;  // capacity - 1
    int32_t threshold = 0;  // the map doubles when an insert finds count above it
    Entry* entries = nullptr;
    Deleter deleter = nullptr;

private:
    // Stands in for the slots when they could not be allocated: one empty slot
    // that is never written, with a threshold that makes the next insert grow.
    static inline Entry s_noEntries{};

    [[no_unique_address]] CHashMapInlineSlots<Entry, InlineSlots> m_inline;

    static int32_t RoundUpCapacity(int32_t wanted)
    {
        if (wanted <= 1)
            return 1;
        if (wanted >= kMaxCapacity)
            return kMaxCapacity;
        return int32_t(std::bit_ceil(uint32_t(wanted)));
    }

    // The inline slots while the map does not use them, else the heap.
    Entry* AllocEntries(int32_t slots)
    {
        Entry* own = m_inline.Get();
        if (own && slots <= InlineSlots && entries != own) {
            memset(static_cast<void*>(own), 0, sizeof(Entry) * size_t(slots));
            return own;
        }
        return static_cast<Entry*>(LX_ALLOC(uint64_t(slots) * sizeof(Entry), true));
    }

    void FreeEntries(Entry* slots)
    {
        if (slots != &s_noEntries && slots != m_inline.Get())
            MemoryManager_Free(slots);
    }

    void Alloc(int32_t slots)
    {
        Entry* fresh = AllocEntries(slots);
        count = 0;
        if (!fresh) {
            entries = &s_noEntries;
            capacity = 1;
            mask = 0;
            threshold = -1;
            return;
        }
        SetSlots(fresh, slots);
    }

    void SetSlots(Entry* slots, int32_t slotCount)
    {
        entries = slots;
        capacity = slotCount;
        mask = slotCount - 1;
        threshold = int32_t(float(slotCount) * 0.6f);
    }

    int32_t SparseCapacity(int32_t floor) const
    {
        const int32_t wanted = int32_t(double(count) * 1.6666666);
        return RoundUpCapacity(wanted > floor ? wanted : floor);
    }

    bool Grow()
    {
        if (capacity >= kMaxCapacity)
            return false;
        return Rebuild(capacity * 2);
    }

    bool Rebuild(int32_t newCapacity)
    {
        Entry* fresh = AllocEntries(newCapacity);
        if (!fresh)
            return false;
        Entry* old = entries;
        const int32_t oldCapacity = capacity;
        SetSlots(fresh, newCapacity);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash > 0)
                Place(old[i]);
        }
        FreeEntries(old);
        return true;
    }

    // Robin-hood placement of an entry known to be absent.
    void Place(Entry carry)
    {
        int32_t i = carry.hash & mask;
        for (int32_t d = 0;; ++d) {
            Entry& slot = entries[i];
            if (slot.hash == 0) {
                slot = carry;
                return;
            }
            const int32_t e = (i - slot.hash) & mask;
            if (e < d) {
                std::swap(slot, carry);
                d = e;
            }
            i = (i + 1) & mask;
        }
    }
};

// Chained map from a 32-bit id to a value pointer; bucket = id & mask.
template <typename T>
class CHash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    static constexpr int32_t kMaxBuckets = 1 << 30;

    // bucketCount is rounded up to a power of two.
    explicit CHash(int32_t bucketCount)
    {
        int32_t slots = kMaxBuckets;
        if (bucketCount <= 1)
            slots = 1;
        else if (bucketCount < kMaxBuckets)
            slots = int32_t(std::bit_ceil(uint32_t(bucketCount)));
        buckets = static_cast<Bucket*>(LX_ALLOC(uint64_t(slots) * sizeof(Bucket), true));
        if (!buckets) {
            buckets = &s_noBuckets;
            return;
        }
        mask = slots - 1;
    }

    ~CHash()
    {
        Clear(false);
        if (buckets != &s_noBuckets)
            MemoryManager_Free(buckets);
    }

    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    // Appends at the tail of the key's bucket; an existing key is not replaced.
    bool Insert(int32_t key, T* value) { return InsertNode(key, value) != nullptr; }

    // As Insert; the node made, which stays valid until it is removed, or null.
    Node* InsertNode(int32_t key, T* value)
    {
        if (buckets == &s_noBuckets)
            return nullptr;
        Node* node = static_cast<Node*>(LX_ALLOC(sizeof(Node), true));
        if (!node)
            return nullptr;
        node->key = key;
        node->value = value;
        Append(buckets[key & mask], node);
        ++count;
        return node;
    }

    // Twice the buckets, every node moved to its key's bucket in the order
    // it had, so a key's first node stays its first; the nodes themselves
    // stay. False, the map as it was, when the buckets cannot be had.
    bool Grow()
    {
        if (buckets == &s_noBuckets || mask + 1 >= kMaxBuckets)
            return false;
        const int32_t slots = (mask + 1) * 2;
        auto* fresh = static_cast<Bucket*>(LX_ALLOC(uint64_t(slots) * sizeof(Bucket), true));
        if (!fresh)
            return false;
        Bucket* old = buckets;
        const int32_t oldMask = mask;
        buckets = fresh;
        mask = slots - 1;
        for (int32_t b = 0; b <= oldMask; ++b) {
            for (Node* node = old[b].first; node;) {
                Node* next = node->next;
                Append(buckets[node->key & mask], node);
                node = next;
            }
        }
        MemoryManager_Free(old);
        return true;
    }

    T* Find(int32_t key) const
    {
        for (Node* node = buckets[key & mask].first; node; node = node->next) {
            if (node->key == key)
                return node->value;
        }
        return nullptr;
    }

    // Unlinks the first node with the key; false when there is none.
    bool Remove(int32_t key, bool deleteValue)
    {
        Bucket& bucket = buckets[key & mask];
        Node* node = bucket.first;
        while (node && node->key != key)
            node = node->next;
        return Drop(bucket, node, deleteValue);
    }

    // Unlinks the node of the key's bucket that holds the value (never
    // deleted); false when there is none.
    bool RemoveValue(int32_t key, const T* value)
    {
        Bucket& bucket = buckets[key & mask];
        Node* node = bucket.first;
        while (node && node->value != value)
            node = node->next;
        return Drop(bucket, node, false);
    }

    // Unlinks a node InsertNode made (its value is never deleted).
    void RemoveNode(Node* node) { Drop(buckets[node->key & mask], node, false); }

    void Clear(bool deleteValues)
    {
        for (int32_t b = mask; b >= 0; --b) {
            Bucket& bucket = buckets[b];
            while (Node* node = bucket.first) {
                Unlink(bucket, node);
                if (deleteValues)
                    delete node->value;
                MemoryManager_Free(node);
            }
        }
        count = 0;
    }

    Bucket* buckets = nullptr;
    int32_t mask = 0;  // bucket count - 1
    int32_t count = 0;  // nodes

private:
    // Stands in for the buckets when they could not be allocated; never written.
    static inline Bucket s_noBuckets{};

    // Unlinks and frees the node, deleting its value with deleteValue; false for none.
    bool Drop(Bucket& bucket, Node* node, bool deleteValue)
    {
        if (!node)
            return false;
        Unlink(bucket, node);
        if (deleteValue)
            delete node->value;
        MemoryManager_Free(node);
        --count;
        return true;
    }

    static void Append(Bucket& bucket, Node* node)
    {
        node->prev = bucket.last;
        node->next = nullptr;
        if (bucket.last)
            bucket.last->next = node;
        else
            bucket.first = node;
        bucket.last = node;
    }

    static void Unlink(Bucket& bucket, Node* node)
    {
        if (node->prev)
            node->prev->next = node->next;
        else
            bucket.first = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            bucket.last = node->prev;
    }
};
