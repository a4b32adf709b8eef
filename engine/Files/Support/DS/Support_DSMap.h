// ds_map: a hash map from script values to script values with a bucket count
// fixed at creation (never rehashed), keys hashed with CRC-32 and compared at
// the ds precision. Traversal runs bucket by bucket, each in insertion order.
#pragma once

#include <cstdint>

#include "Files/Code/Value/RValue.h"

class DS_GCProxy;

struct DsMapNode {
    DsMapNode* prev;
    DsMapNode* next;
    uint32_t hash;
    RValue key;
    RValue value;
};

struct DsMapBucket {
    DsMapNode* first;
    DsMapNode* last;
};

constexpr int32_t DS_MAP_DEFAULT_BUCKETS = 256;

// The key hash: CRC-32 of a real's 8 bytes, of a string's text, of an
// object's address; 0 for undefined and unset; other kinds as their real.
uint32_t DsMap_KeyHash(const RValue* key);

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
    // freed without destroying nested structures. A map copied onto itself ends empty.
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

    // Appends an entry without looking for its key.
    void Append(uint32_t hash, const RValue* key, const RValue* value);
    void MarkValues() const;

    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (int32_t b = 0; b <= mask; ++b) {
            for (DsMapNode* node = buckets[b].first; node; node = node->next)
                visit(node);
        }
    }

    DsMapBucket* buckets;
    int32_t mask;
    int32_t count = 0;
    DS_GCProxy* proxy = nullptr;

private:
    void NeedProxyFor(const RValue* key, const RValue* value);
    void FreeEntries();
};

// Services for other subsystems; indices are map-table indices.
// A 256-bucket map of n (key, number, text or null) triples, the first of a key kept.
int32_t DsMap_CreateFromPairs(int n, ...);
// The map at an index, read under the DsMutex; null when there is none.
CDS_Map* DsMap_Get(int32_t index);
// Stores the real value of a string key when the map has the key; the
// caller holds the DsMutex.
bool DsMap_ReadReal(const CDS_Map* map, const char* key, float* out);
// The ds_map_destroy body.
void DsMap_Destroy(int32_t index);
// Under the DsMutex; the index must name a live map.
bool DsMap_AddString(int32_t index, const char* key, const char* value);
bool DsMap_AddDouble(int32_t index, const char* key, double value);
bool DsMap_AddInt64(int32_t index, const char* key, int64_t value);
// False for a null key or a missing map; true once the pair was offered.
bool DsMap_AddKeyDouble(int32_t index, const char* key, double value);
bool DsMap_AddKeyBool(int32_t index, const char* key, bool value);
// A copy of the value under a string key; an existing key keeps its value.
bool DsMap_AddKeyValue(int32_t index, const char* key, const RValue* value);
// The ds_map_add_list rules with a string key.
void DsMap_AddList(int32_t index, const char* key, int32_t list);
void DsMap_Clear(int32_t index);
