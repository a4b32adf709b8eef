// ds_map: a hash map from script values to script values with a bucket count
// fixed at creation (never rehashed), keys hashed with CRC-32 and compared at
// the ds precision. Traversal runs bucket by bucket, each in insertion order.
// A small map keeps its entries in one list and makes its bucket table when it
// outgrows the list: most maps (event maps, small JSON objects) hold a few
// entries, and a table of 256 buckets is 5 KiB to make, clear and free (the
// table counts each bucket's entries, so that a position in the traversal is
// found without walking the buckets before it). The first entries live in
// the map's own block, so that a small map is mostly one allocation. Once the entries outnumber the buckets twice over,
// an index beside the buckets finds keys, so that lookups stay constant-time while the traversal order stays the
// buckets'. Once keys crowd it, the index hashes the key's bytes under a key of the process's own, so that keys made to
// share the buckets' hash still spread over it and cost the other keys
// nothing.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

struct DsMapNode {
    DsMapNode* prev;
    DsMapNode* next;
    uint32_t hash;
    uint32_t indexHash;  // the index's hash of the key, while there is an index
    RValue key;
    RValue value;
    DsMapNode* sameKey;  // the index's link between entries of one key (see CDS_Map)
};

struct DsMapBucket {
    DsMapNode* first;
    DsMapNode* last;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;

// The key hash: CRC-32 of a real's 8 bytes, of a string's text, of an
// object's address; 0 for undefined and unset; other kinds as their real.
uint32_t DsMap_KeyHash(const RValue* key);
// The seeded index's hash: the same bytes under the process's own key.
uint32_t DsMap_IndexHash(const RValue* key);

// A string key made once and kept for the life of the process: maps filled
// with fixed keys (the asynchronous events' maps) share its text and its hash
// instead of copying and hashing the key for every entry. Aligned so that
// leak checkers scanning for whole pointers see its text held.
struct alignas(8) DsMapKey {
    explicit DsMapKey(const char* text);
    RValue value;
    uint32_t hash;
};

class CDS_Map {
public:
    explicit CDS_Map(int32_t bucketCount = DS_MAP_DEFAULT_BUCKETS);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // Adds copies when the key is absent; false (nothing changed) when present.
    bool Add(const RValue* key, const RValue* value);
    // Adds copies of a key the caller knows to be absent, without looking for it.
    void AddAbsent(const RValue* key, const RValue* value);
    bool AddPair(const char* key, double number, const char* text);
    bool AddPair(const DsMapKey& key, double number, const char* text);
    // ds_map_set: out (when given) gets the old value of a present key, else the new value.
    void Set(const RValue* key, const RValue* value, RValue* out);
    // True when a present key's value was replaced; an absent key is added (false).
    bool Replace(const RValue* key, const RValue* value);
    DsMapNode* Find(const RValue* key) const;
    // Removes the entry; a nested structure it marks is not destroyed.
    void Delete(const RValue* key);
    // Under the DsMutex: destroys marked nested structures, frees every entry, detaches the proxy.
    void Clear();
    // Every entry of the source appended in its order, marks included; the old entries
    // freed without destroying nested structures. A marked structure stays its owner's
    // (Support_DSNested.h). A map copied onto itself keeps its entries.
    void Copy(const CDS_Map* source);
    int32_t Size() const { return count; }

    const RValue* FindFirst() const;
    const RValue* FindLast() const;
    const RValue* FindNext(const RValue* key) const;
    const RValue* FindPrevious(const RValue* key) const;

    // A new hex text of the map (the caller frees it).
    void Write(char** out) const;
    // Clears the map, then fills it from a hex text or the legacy map text.
    bool Read(const char* text);

    // Appends an entry without looking for its key; null without memory.
    DsMapNode* Append(uint32_t hash, const RValue* key, const RValue* value);
    void MarkValues() const;

    // The entry of the key in traversal order: of the entries that equal the
    // key (all share its hash and so its bucket) the earliest.
    DsMapNode* FindHashed(const RValue* key, uint32_t hash) const;
    // The entry after or before the node in traversal order; null at the end.
    const DsMapNode* NodeAfter(const DsMapNode* node) const;
    const DsMapNode* NodeBefore(const DsMapNode* node) const;
    // The entry at a position of the traversal, or null past the end: it
    // costs a step for each bucket before it and a walk of its own bucket,
    // never a walk of the buckets before.
    const DsMapNode* NodeAt(int32_t position) const;
    // Slots of the index beside the buckets; 0 while it is not made.
    int32_t IndexCapacity() const { return index ? int32_t(indexMask + 1) : 0; }
    // The index slots, or without an index the bucket's entries, that a find
    // of the key looks at.
    int32_t FindVisits(const RValue* key) const;
    // Whether the index is placed by the seeded hash.
    bool IndexSeeded() const { return seeded; }

    // Entries in traversal order; visit may free the entry it is given.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        if (!buckets) {
            DsMapNode* order[kSmallEntries];
            const int32_t n = SmallOrder(order);
            for (int32_t i = 0; i < n; ++i)
                visit(order[i]);
            return;
        }
        for (int32_t b = 0; b <= mask; ++b) {
            for (DsMapNode *node = buckets[b].first, *next; node; node = next) {
                next = node->next;
                visit(node);
            }
        }
    }

    static constexpr int32_t kSmallEntries = 8;
    // Entries in the map's own block: one fewer than the small list holds,
    // so that the map stays within the allocator's 512-byte cells.
    static constexpr int32_t kOwnEntries = 7;

    // Differs from that of every other map or list made in the run: the
    // engine tells an event's map from a map made since in its slot.
    const uint64_t serial;
    DsMapBucket* buckets = nullptr;  // null while the entries fit the small list
    int32_t mask;  // the bucket count less one
    int32_t count = 0;
    DS_GCProxy* proxy = nullptr;

private:
    void NeedProxyFor(const RValue* key, const RValue* value);
    // Stores the key (whose reference the entry takes over) and the number or text; false when present.
    bool AddOwnedPair(const RValue* key, uint32_t hash, double number, const char* text);
    void FreeNode(DsMapNode* node);
    void FreeEntries();
    // The list or bucket a hash falls in.
    DsMapBucket& BucketOf(uint32_t hash) { return buckets ? buckets[hash & uint32_t(mask)] : small; }
    // The entries of each bucket, after the bucket table in its block.
    int32_t* BucketCounts() const { return reinterpret_cast<int32_t*>(buckets + mask + 1); }
    // A key's two hashes, the index's only while there is an index: taken
    // once for the search and the entry it adds.
    struct Hashes {
        uint32_t hash;
        uint32_t indexHash;
    };
    Hashes HashesOf(const RValue* key, uint32_t hash) const { return {hash, index ? IndexHashOf(key, hash) : 0}; }
    // Makes the index, or seeds it, when the search meets keys made to
    // collide; the hashes are then brought in line with it.
    DsMapNode* FindIn(const RValue* key, Hashes& hashes, int32_t* visits = nullptr);
    // Seeds the index, or makes it, for keys seen to crowd it; out of the
    // finds' way.
    [[gnu::noinline]] void Crowded(const RValue* key, Hashes& hashes);
    // Searched: the key is known to be absent.
    DsMapNode* AppendAs(Hashes hashes, const RValue* key, const RValue* value, bool searched);
    // Links a new entry; null when the bucket table cannot be made. Placed
    // links it into the index once its key is stored.
    DsMapNode* NewNode(uint32_t hash);
    void Placed(DsMapNode* node, uint32_t indexHash, bool searched);
    bool Spread();
    // The small list's entries in traversal order: by bucket, each in insertion order.
    int32_t SmallOrder(DsMapNode** order) const;
    void Unlink(DsMapNode* node);

    // The index: node pointers, a free slot null, each node from the home of
    // its index hash on. Nodes of one index hash sit in one probe run in
    // traversal order (appended at its end, runs closed up on removal, rebuilt
    // in traversal order), so a probe meets the earliest first. Of entries of
    // one key (as the text forms and copies append them) only the earliest
    // holds a slot and names the others, linked in order; a deleted one hands
    // its slot to the next. NaN keys, which equal no key at most precisions,
    // stay in their buckets alone: as many of them as there are would share
    // one run.
    //
    // The index is placed by the buckets' hash until keys are seen to crowd
    // it, and from then on by the key's bytes under the process's own key
    // (seeded): a hash no peer can aim at, and one the common case need not
    // take.
    uint32_t IndexHashOf(const RValue* key, uint32_t hash) const;
    uint32_t IndexHome(uint32_t indexHash) const;
    // Places a node that follows every entry of its key in traversal order;
    // the slots looked at.
    int32_t IndexInsert(DsMapNode* node, bool searched);
    // The same for a node whose key was not searched for, out of the adds' way.
    [[gnu::noinline]] int32_t IndexInsertRepeat(DsMapNode* node);
    // Links the node behind the entries of its key that first leads.
    void Follow(DsMapNode* first, DsMapNode* node);
    void IndexErase(const DsMapNode* node);
    // Whether an entry of the node's hashes, which may equal its key, holds a slot.
    bool RunHoldsHash(const DsMapNode* node) const;
    // Places every entry, by the hashes they hold unless rehash.
    void Reindex(bool rehash);
    // The same into an emptied index.
    void Rebuild(bool rehash);
    void Seed();
    // Makes or grows the index when the entries, or a crowded bucket, call
    // for it; without memory the map goes on with its buckets alone.
    void IndexFit(bool crowded = false);
    void IndexFree();

    DsMapNode** index = nullptr;
    uint32_t indexMask = 0;
    // Bytes beside the index mask, where the block has room for them.
    uint8_t indexShift = 32;
    // A set bit marks a free one of the entries in the map's own block.
    uint8_t freeSlots = (1u << kOwnEntries) - 1;
    bool seeded = false;
    bool repeats = false;  // entries of one key were, or may have been, appended

    DsMapBucket small{};
    DsMapNode slots[kOwnEntries];
};

// Services for other subsystems; indices are map-table indices.
// A 256-bucket map of n (key, number, text or null) triples, the first of a key kept.
int32_t DsMap_CreateFromPairs(int n, ...);
// Gives a map the caller made and filled its index in the map table; -1 (the map
// deleted) when the table cannot grow.
int32_t DsMap_Register(CDS_Map* map);
// The map at an index, read under the DsMutex; null when there is none.
CDS_Map* DsMap_Get(int32_t index);
// The numbers of the map's values for count string keys; found[i] tells
// whether it held keys[i]. Every value is copied before any is converted, a
// struct's valueOf then free to destroy the map; false when there is none.
bool DsMap_ReadReals(int32_t index, const char* const* keys, int32_t count, float* out, bool* found);
// The ds_map_destroy body.
void DsMap_Destroy(int32_t index);
// The serial of the map at the index; 0 when there is none.
uint64_t DsMap_Serial(int32_t index);
// Destroys the map at the index when it is the one with that serial: an
// event's map that the event code destroyed, and a map it made since in the
// same slot, are left alone.
void DsMap_DestroyIfSerial(int32_t index, uint64_t serial);
// Under the DsMutex; the index must name a live map.
bool DsMap_AddString(int32_t index, const char* key, const char* value);
bool DsMap_AddDouble(int32_t index, const char* key, double value);
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value);
// False for a null key or a missing map; true once the pair was offered.
bool DsMap_AddKeyDouble(int32_t index, const char* key, double value);
bool DsMap_AddKeyBool(int32_t index, const char* key, bool value);
// The number under a string key, which it replaces or adds; false for a missing map.
bool DsMap_ReplaceDouble(int32_t index, const char* key, double value);
// A copy of the value under a string key; an existing key keeps its value.
bool DsMap_AddKeyValue(int32_t index, const char* key, const RValue* value);
// The ds_map_add_list rules with a string key.
void DsMap_AddList(int32_t index, const char* key, int32_t list);
void DsMap_Clear(int32_t index);
