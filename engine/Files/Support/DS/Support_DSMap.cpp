#include "Files/Support/DS/Support_DSMap.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Code/Arguments.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

// A map is one cell of the allocator's largest small class.
static_assert(sizeof(CDS_Map) <= 512);

namespace {

bool IsIllegalKey(const RValue* key)
{
    const uint32_t kind = RValue_Kind(key);
    return kind == VALUE_VEC3 || kind == VALUE_VEC4 || kind == VALUE_VEC44 || kind == VALUE_ACCESSOR ||
        kind == VALUE_NULL || kind == VALUE_ITERATOR || kind > VALUE_REF;
}

// Equal hashes first: keys of different hashes are different keys even
// when they compare equal (the string "1" and the real 1).
bool IsKey(const DsMapNode* node, const RValue* key, uint32_t hash)
{
    return node->hash == hash && RValue_Compare(&node->key, key, g_DsPrecision, false) == 0;
}

// A NaN key equals no key, itself included, unless the precision is 0 or NaN:
// the comparison then calls NaN equal to anything.
bool NeverEqual(const RValue* key)
{
    const uint32_t kind = RValue_Kind(key);
    return (kind == VALUE_REAL || kind == VALUE_BOOL) && std::isnan(key->real) &&
        (g_DsPrecision > 0 || g_DsPrecision < 0);
}

// The bytes both hashes are taken of: a real's 8 bytes, a string's text, an
// object's address, other kinds' real (in real); none for undefined and unset.
const void* KeyBytes(const RValue* key, double* real, int* length)
{
    switch (RValue_Kind(key)) {
    case VALUE_REAL:
        *length = sizeof(double);
        return &key->real;
    case VALUE_STRING: {
        const char* text = key->str ? key->str->text : nullptr;
        *length = text ? int(strlen(text)) : 0;
        return text;
    }
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        *length = sizeof(void*);
        return &key->ptr;
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        *length = 0;
        return nullptr;
    default:
        // The conversion reports the kinds it cannot take (null, iterator).
        *real = RValue_GetReal(key);
        *length = sizeof(double);
        return real;
    }
}

bool IsNaNKey(const RValue* key)
{
    const uint32_t kind = RValue_Kind(key);
    return (kind == VALUE_REAL || kind == VALUE_BOOL) && std::isnan(key->real);
}

// Keys that every comparison takes alike: one kind and one payload.
bool SameKey(const RValue* a, const RValue* b)
{
    const uint32_t kind = RValue_Kind(a);
    if (kind != RValue_Kind(b))
        return false;
    switch (kind) {
    case VALUE_STRING: {
        const char* x = a->str ? a->str->text : nullptr;
        const char* y = b->str ? b->str->text : nullptr;
        return x && y ? strcmp(x, y) == 0 : x == y;
    }
    case VALUE_INT32:
        return a->v32 == b->v32;
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return true;
    default:
        return a->v64 == b->v64;
    }
}

bool IsSameKey(const DsMapNode* a, const DsMapNode* b)
{
    return a->indexHash == b->indexHash && SameKey(&a->key, &b->key);
}

// The index's key, drawn once for the process.
const uint64_t* IndexKey()
{
    static const std::array<uint64_t, 2> key = [] {
        std::random_device source;
        return std::array<uint64_t, 2>{(uint64_t(source()) << 32) | source(), (uint64_t(source()) << 32) | source()};
    }();
    return key.data();
}

// The index is made past this many entries a bucket, and kept at most half full.
constexpr int64_t kIndexAfterPerBucket = 2;
constexpr int64_t kIndexMinEntries = 64;
// Keys made to collide show as probes of the index past this many slots, or
// walks of a bucket past this many entries in a map without an index: the
// index is then placed by the seeded hash, or made.
constexpr int32_t kLongProbe = 128;
constexpr int32_t kLongChain = 64;
// Spreads the buckets' hash over the index until it is seeded.
constexpr uint32_t kIndexMixer = 0x9E3779B1u;

void Link(DsMapBucket& bucket, DsMapNode* node)
{
    node->prev = bucket.last;
    node->next = nullptr;
    if (bucket.last)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
}

void StringValue(RValue* value, const char* text)
{
    RValue_SetUndefined(value);
    RValue_SetString(value, text);
}

}  // namespace

uint32_t DsMap_KeyHash(const RValue* key)
{
    const uint32_t kind = RValue_Kind(key);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
        return 0;
    double real;
    int length;
    const void* bytes = KeyBytes(key, &real, &length);
    return CRC32_Update(bytes, length);
}

uint32_t DsMap_IndexHash(const RValue* key)
{
    double real;
    int length;
    const void* bytes = KeyBytes(key, &real, &length);
    return uint32_t(Hash_SipHash13(bytes, size_t(length), IndexKey()));
}

DsMapKey::DsMapKey(const char* text)
{
    StringValue(&value, text);
    hash = DsMap_KeyHash(&value);
}

CDS_Map::CDS_Map(int32_t bucketCount) : serial(DS_NewSerial())
{
    if (bucketCount < 1)
        bucketCount = DS_MAP_DEFAULT_BUCKETS;
    if (bucketCount > DS_MAX_BUCKETS)
        bucketCount = DS_MAX_BUCKETS;
    CRC32_InitTable();
    mask = bucketCount - 1;
}

CDS_Map::~CDS_Map()
{
    Clear();
    MemoryManager_Free(buckets);
}

// A find may make the index or place it anew: the map's entries stay as they are.
DsMapNode* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const
{
    Hashes hashes = HashesOf(key, hash);
    return const_cast<CDS_Map*>(this)->FindIn(key, hashes);
}

DsMapNode* CDS_Map::FindIn(const RValue* key, Hashes& hashes, int32_t* visits)
{
    const uint32_t hash = hashes.hash;
    if (NeverEqual(key))
        return nullptr;
    int32_t looked = 0;
    DsMapNode* node;
    if (index && !IsNaNKey(key)) {
        for (uint32_t at = IndexHome(hashes.indexHash);; at = (at + 1) & indexMask) {
            ++looked;
            node = index[at];
            if (!node || (node->indexHash == hashes.indexHash && IsKey(node, key, hash)))
                break;
        }
        if (looked > kLongProbe && !seeded)
            Crowded(key, hashes);
    } else {
        for (node = buckets ? buckets[hash & uint32_t(mask)].first : small.first; node; node = node->next) {
            ++looked;
            if (IsKey(node, key, hash))
                break;
        }
        if (looked > kLongChain && !index)
            Crowded(key, hashes);
    }
    if (visits)
        *visits = looked;
    return node;
}

void CDS_Map::Crowded(const RValue* key, Hashes& hashes)
{
    if (index)
        Seed();
    else
        IndexFit(true);
    hashes.indexHash = index ? IndexHashOf(key, hashes.hash) : 0;
}

int32_t CDS_Map::FindVisits(const RValue* key) const
{
    int32_t visits = 0;
    Hashes hashes = HashesOf(key, DsMap_KeyHash(key));
    const_cast<CDS_Map*>(this)->FindIn(key, hashes, &visits);
    return visits;
}

// An entry of a key that an entry before it holds in the index takes no
// slot: finds want the earliest, and a run of slots of one key would be
// walked by every add and find that comes near it. The entries of one key
// after the first form a ring through sameKey, entered at its last, which
// the first names. An entry whose key was searched for needs no such look.
// The slots looked at are returned.
int32_t CDS_Map::IndexInsert(DsMapNode* node, bool searched)
{
    if (IsNaNKey(&node->key))
        return 0;
    if (!searched)
        return IndexInsertRepeat(node);
    int32_t looked = 1;
    uint32_t at = IndexHome(node->indexHash);
    for (; index[at]; at = (at + 1) & indexMask)
        ++looked;
    index[at] = node;
    return looked;
}

int32_t CDS_Map::IndexInsertRepeat(DsMapNode* node)
{
    int32_t looked = 1;
    uint32_t at = IndexHome(node->indexHash);
    for (; index[at]; at = (at + 1) & indexMask, ++looked) {
        if (IsSameKey(index[at], node)) {
            Follow(index[at], node);
            return looked;
        }
    }
    index[at] = node;
    return looked;
}

void CDS_Map::Follow(DsMapNode* first, DsMapNode* node)
{
    if (DsMapNode* last = first->sameKey) {
        node->sameKey = last->sameKey;
        last->sameKey = node;
    } else {
        node->sameKey = node;
    }
    first->sameKey = node;
    repeats = true;
}

bool CDS_Map::RunHoldsHash(const DsMapNode* node) const
{
    for (uint32_t at = IndexHome(node->indexHash); index[at]; at = (at + 1) & indexMask) {
        if (index[at]->indexHash == node->indexHash && index[at]->hash == node->hash)
            return true;
    }
    return false;
}

// The node's slot goes to the next entry of its key when there is one; else
// the run behind the freed slot closes up, so that every node stays reachable
// from its home and nodes of one home keep their order. An entry that an
// earlier one of its key stands for has no slot.
void CDS_Map::IndexErase(const DsMapNode* node)
{
    if (IsNaNKey(&node->key))
        return;
    uint32_t hole = IndexHome(node->indexHash);
    for (; index[hole] != node; hole = (hole + 1) & indexMask) {
        if (!index[hole])
            return;
    }
    if (DsMapNode* last = node->sameKey) {
        DsMapNode* next = last->sameKey;
        if (next == last) {
            next->sameKey = nullptr;
        } else {
            last->sameKey = next->sameKey;
            next->sameKey = last;
        }
        index[hole] = next;
        return;
    }
    for (uint32_t at = (hole + 1) & indexMask; index[at]; at = (at + 1) & indexMask) {
        const uint32_t home = IndexHome(index[at]->indexHash);
        // Moves back when its home does not lie in (hole, at], cyclically.
        if (((at - home) & indexMask) >= ((at - hole) & indexMask)) {
            index[hole] = index[at];
            hole = at;
        }
    }
    index[hole] = nullptr;
}

void CDS_Map::IndexFit(bool crowded)
{
    if (!buckets || count < kIndexMinEntries)
        return;
    if (index ? int64_t(count) * 2 <= int64_t(indexMask) + 1
              : !crowded && int64_t(count) <= kIndexAfterPerBucket * (int64_t(mask) + 1))
        return;
    int32_t shift = 32;
    uint64_t indexSlots = 1;
    while (indexSlots < uint64_t(count) * 4) {
        indexSlots *= 2;
        --shift;
    }
    auto* grown = static_cast<DsMapNode**>(LX_ALLOC(indexSlots * sizeof(DsMapNode*), true));
    // The entries of a grown index keep the hashes they were placed by.
    const bool hashed = index != nullptr;
    IndexFree();
    if (!grown)
        return;
    index = grown;
    indexMask = uint32_t(indexSlots - 1);
    indexShift = uint8_t(shift);
    Reindex(!hashed);
}

// A long probe seeds the index at once, which places every entry anew.
void CDS_Map::Reindex(bool rehash)
{
    const bool searched = !repeats;
    const bool wasSeeded = seeded;
    ForEach([this, rehash, searched, wasSeeded](DsMapNode* node) {
        if (seeded != wasSeeded)
            return;
        if (rehash)
            node->indexHash = IndexHashOf(&node->key, node->hash);
        if (!searched)
            node->sameKey = nullptr;
        if (IndexInsert(node, searched) > kLongProbe && !seeded)
            Seed();
    });
}

void CDS_Map::Rebuild(bool rehash)
{
    memset(index, 0, (size_t(indexMask) + 1) * sizeof(DsMapNode*));
    Reindex(rehash);
}

void CDS_Map::Seed()
{
    seeded = true;
    Rebuild(true);
}

uint32_t CDS_Map::IndexHashOf(const RValue* key, uint32_t hash) const
{
    return seeded ? DsMap_IndexHash(key) : hash;
}

uint32_t CDS_Map::IndexHome(uint32_t indexHash) const
{
    return (seeded ? indexHash : indexHash * kIndexMixer) >> indexShift;
}

void CDS_Map::IndexFree()
{
    MemoryManager_Free(index);
    index = nullptr;
    indexMask = 0;
    indexShift = 32;
}

void CDS_Map::NeedProxyFor(const RValue* key, const RValue* value)
{
    DSProxy_EnsureFor(&proxy, DS_KIND_MAP, this, key);
    DSProxy_EnsureFor(&proxy, DS_KIND_MAP, this, value);
}

bool CDS_Map::Spread()
{
    const uint64_t bucketCount = uint64_t(mask) + 1;
    auto* table = static_cast<DsMapBucket*>(LX_ALLOC(bucketCount * (sizeof(DsMapBucket) + sizeof(int32_t)), true));
    if (!table)
        return false;
    buckets = table;
    for (DsMapNode *node = small.first, *next; node; node = next) {
        next = node->next;
        Link(buckets[node->hash & uint32_t(mask)], node);
        ++BucketCounts()[node->hash & uint32_t(mask)];
    }
    small = {};
    return true;
}

int32_t CDS_Map::SmallOrder(DsMapNode** order) const
{
    int32_t n = 0;
    for (DsMapNode* node = small.first; node && n < kSmallEntries; node = node->next) {
        int32_t at = n++;
        for (; at > 0 && (order[at - 1]->hash & uint32_t(mask)) > (node->hash & uint32_t(mask)); --at)
            order[at] = order[at - 1];
        order[at] = node;
    }
    return n;
}

DsMapNode* CDS_Map::NewNode(uint32_t hash)
{
    if (!buckets && count >= kSmallEntries && !Spread())
        return nullptr;
    DsMapNode* node;
    if (freeSlots) {
        node = &slots[std::countr_zero(freeSlots)];
        freeSlots = uint8_t(freeSlots & (freeSlots - 1));
    } else {
        node = static_cast<DsMapNode*>(LX_ALLOC(sizeof(DsMapNode), false));
        if (!node)
            return nullptr;
    }
    node->hash = hash;
    Link(BucketOf(hash), node);
    if (buckets)
        ++BucketCounts()[hash & uint32_t(mask)];
    ++count;
    return node;
}

void CDS_Map::Placed(DsMapNode* node, uint32_t indexHash, bool searched)
{
    node->sameKey = nullptr;
    if (index) {
        node->indexHash = indexHash;
        if (IndexInsert(node, searched) > kLongProbe && !seeded)
            Seed();
    } else if (!searched) {
        // The index made later links the entries of a key this one repeats.
        repeats = true;
    }
    IndexFit();
}

void CDS_Map::FreeNode(DsMapNode* node)
{
    RValue_Free(&node->key);
    RValue_Free(&node->value);
    const uintptr_t offset = uintptr_t(node) - uintptr_t(slots);
    if (offset < sizeof slots) {
        freeSlots = uint8_t(freeSlots | 1u << (offset / sizeof(DsMapNode)));
        return;
    }
    MemoryManager_Free(node);
}

DsMapNode* CDS_Map::Append(uint32_t hash, const RValue* key, const RValue* value)
{
    return AppendAs(HashesOf(key, hash), key, value, false);
}

DsMapNode* CDS_Map::AppendAs(Hashes hashes, const RValue* key, const RValue* value, bool searched)
{
    DsMapNode* node = NewNode(hashes.hash);
    if (!node)
        return nullptr;
    RValue_SetUndefined(&node->key);
    RValue_SetUndefined(&node->value);
    DS_CopyInto(&node->key, key, proxy);
    DS_CopyInto(&node->value, value, proxy);
    Placed(node, hashes.indexHash, searched);
    return node;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    Hashes hashes = HashesOf(key, DsMap_KeyHash(key));
    if (FindIn(key, hashes))
        return false;
    NeedProxyFor(key, value);
    AppendAs(hashes, key, value, true);
    return true;
}

void CDS_Map::AddAbsent(const RValue* key, const RValue* value)
{
    NeedProxyFor(key, value);
    Append(DsMap_KeyHash(key), key, value);
}

bool CDS_Map::AddOwnedPair(const RValue* key, uint32_t hash, double number, const char* text)
{
    Hashes hashes = HashesOf(key, hash);
    DsMapNode* node = FindIn(key, hashes) ? nullptr : NewNode(hash);
    if (!node)
        return false;
    node->key = *key;
    if (text)
        StringValue(&node->value, text);
    else
        RValue_SetReal(&node->value, number);
    Placed(node, hashes.indexHash, true);
    return true;
}

// The key text and the value are made in the entry itself: no copies.
bool CDS_Map::AddPair(const char* key, double number, const char* text)
{
    RValue keyValue;
    StringValue(&keyValue, key);
    if (AddOwnedPair(&keyValue, DsMap_KeyHash(&keyValue), number, text))
        return true;
    RValue_Free(&keyValue);
    return false;
}

bool CDS_Map::AddPair(const DsMapKey& key, double number, const char* text)
{
    RValue keyValue = key.value;
    RefString_AddRef(keyValue.str);
    if (AddOwnedPair(&keyValue, key.hash, number, text))
        return true;
    RValue_Free(&keyValue);
    return false;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* out)
{
    if (IsIllegalKey(key))
        Error_Print("Illegal key type for ds_map");
    NeedProxyFor(key, value);
    Hashes hashes = HashesOf(key, DsMap_KeyHash(key));
    DsMapNode* node = FindIn(key, hashes);
    if (!node) {
        if (out)
            DS_CopyOut(out, value);
        AppendAs(hashes, key, value, true);
        return;
    }
    if (out)
        DS_CopyOut(out, &node->value);
    // An equal key of other bytes (a NaN at a precision of 0) moves the entry
    // in the index; later entries of its old key take its slot.
    const bool moved = index && !SameKey(&node->key, key);
    if (moved)
        IndexErase(node);
    DS_CopyInto(&node->key, key, proxy);
    DS_CopyInto(&node->value, value, proxy);
    if (!moved)
        return;
    node->indexHash = hashes.indexHash;
    node->sameKey = nullptr;
    // Where the run holds entries of its hash, a later one may equal the new
    // key too: the node keeps its place among them in traversal order, so
    // the index is made again in that order.
    if (IsNaNKey(key) || !RunHoldsHash(node))
        IndexInsert(node, true);
    else
        Rebuild(false);
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    DsMapNode* node = Find(key);
    if (!node) {
        Add(key, value);
        return false;
    }
    DS_Store(&node->value, value, &proxy, DS_KIND_MAP, this);
    return true;
}

DsMapNode* CDS_Map::Find(const RValue* key) const
{
    return FindHashed(key, DsMap_KeyHash(key));
}

void CDS_Map::Delete(const RValue* key)
{
    DsMapNode* node = Find(key);
    if (!node)
        return;
    Unlink(node);
    FreeNode(node);
    --count;
}

void CDS_Map::Unlink(DsMapNode* node)
{
    if (index)
        IndexErase(node);
    DsMapBucket& bucket = BucketOf(node->hash);
    if (buckets)
        --BucketCounts()[node->hash & uint32_t(mask)];
    if (node->prev)
        node->prev->next = node->next;
    else
        bucket.first = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        bucket.last = node->prev;
}

// Frees list by list, up to the last entry: the order of the frees is
// nobody's concern.
void CDS_Map::FreeEntries()
{
    IndexFree();
    repeats = false;
    const auto freeList = [this](DsMapBucket& list) {
        for (DsMapNode *node = list.first, *next; node; node = next) {
            next = node->next;
            FreeNode(node);
            --count;
        }
        list = {};
    };
    freeList(small);
    for (int32_t b = 0; buckets && b <= mask && count > 0; ++b) {
        freeList(buckets[b]);
        BucketCounts()[b] = 0;
    }
    count = 0;
}

void CDS_Map::Clear()
{
    DsMutexGuard guard;
    DsNestedScope nested(this);
    ForEach([this](DsMapNode* node) { DsNested_Release(&node->value, serial); });
    FreeEntries();
    DSProxy_Detach(&proxy);
}

void CDS_Map::Copy(const CDS_Map* source)
{
    // Onto itself the map keeps its entries, as the other copies do.
    if (source == this)
        return;
    FreeEntries();
    DSProxy_EnsureLike(&proxy, DS_KIND_MAP, this, source->proxy);
    source->ForEach([this](DsMapNode* node) { Append(node->hash, &node->key, &node->value); });
}

const RValue* CDS_Map::FindFirst() const
{
    if (!buckets) {
        DsMapNode* order[kSmallEntries];
        return SmallOrder(order) > 0 ? &order[0]->key : nullptr;
    }
    for (int32_t b = 0; b <= mask; ++b) {
        if (buckets[b].first)
            return &buckets[b].first->key;
    }
    return nullptr;
}

const RValue* CDS_Map::FindLast() const
{
    if (!buckets) {
        DsMapNode* order[kSmallEntries];
        const int32_t n = SmallOrder(order);
        return n > 0 ? &order[n - 1]->key : nullptr;
    }
    for (int32_t b = mask; b >= 0; --b) {
        if (buckets[b].last)
            return &buckets[b].last->key;
    }
    return nullptr;
}

const DsMapNode* CDS_Map::NodeAfter(const DsMapNode* node) const
{
    if (node->next)
        return node->next;
    for (int32_t b = int32_t(node->hash & uint32_t(mask)) + 1; b <= mask; ++b) {
        if (buckets[b].first)
            return buckets[b].first;
    }
    return nullptr;
}

const DsMapNode* CDS_Map::NodeBefore(const DsMapNode* node) const
{
    if (node->prev)
        return node->prev;
    for (int32_t b = int32_t(node->hash & uint32_t(mask)) - 1; b >= 0; --b) {
        if (buckets[b].last)
            return buckets[b].last;
    }
    return nullptr;
}

const DsMapNode* CDS_Map::NodeAt(int32_t position) const
{
    if (position < 0 || position >= count)
        return nullptr;
    if (!buckets) {
        DsMapNode* order[kSmallEntries];
        return position < SmallOrder(order) ? order[position] : nullptr;
    }
    const int32_t* counts = BucketCounts();
    int32_t b = 0;
    for (; b < mask && position >= counts[b]; ++b)
        position -= counts[b];
    // From the nearer end of the bucket.
    const DsMapNode* node;
    if (position < counts[b] / 2) {
        for (node = buckets[b].first; node && position > 0; --position)
            node = node->next;
    } else {
        node = buckets[b].last;
        for (int32_t back = counts[b] - 1 - position; node && back > 0; --back)
            node = node->prev;
    }
    return node;
}

// With buckets the walk starts at the key's entry: the entries equal to the key
// share its hash, so the earliest of them is the first in its bucket.
const RValue* CDS_Map::FindNext(const RValue* key) const
{
    const uint32_t hash = DsMap_KeyHash(key);
    if (buckets) {
        const DsMapNode* node = FindHashed(key, hash);
        const DsMapNode* next = node ? NodeAfter(node) : nullptr;
        return next ? &next->key : nullptr;
    }
    bool found = false;
    const RValue* next = nullptr;
    ForEach([&](DsMapNode* node) {
        if (next)
            return;
        if (found)
            next = &node->key;
        else if (IsKey(node, key, hash))
            found = true;
    });
    return next;
}

const RValue* CDS_Map::FindPrevious(const RValue* key) const
{
    const uint32_t hash = DsMap_KeyHash(key);
    if (buckets) {
        const DsMapNode* node = FindHashed(key, hash);
        const DsMapNode* previous = node ? NodeBefore(node) : nullptr;
        return previous ? &previous->key : nullptr;
    }
    const RValue* previous = nullptr;
    const RValue* result = nullptr;
    bool done = false;
    ForEach([&](DsMapNode* node) {
        if (done)
            return;
        if (IsKey(node, key, hash)) {
            result = previous;
            done = true;
            return;
        }
        previous = &node->key;
    });
    return result;
}

void CDS_Map::MarkValues() const
{
    ForEach([](DsMapNode* node) {
        RValue_MarkGray(&node->key);
        RValue_MarkGray(&node->value);
    });
}

int32_t DsMap_CreateFromPairs(int n, ...)
{
    auto* map = new CDS_Map();
    va_list args;
    va_start(args, n);
    for (int i = 0; i < n; ++i) {
        const char* key = va_arg(args, const char*);
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        map->AddPair(key, number, text);
    }
    va_end(args);
    return DsMap_Register(map);
}

int32_t DsMap_Register(CDS_Map* map)
{
    DsMutexGuard guard;
    const int32_t index = DsMap_NewIndex();
    if (index < 0) {
        delete map;
        return -1;
    }
    g_DsTables[DS_KIND_MAP].slots[index] = map;
    return index;
}

CDS_Map* DsMap_Get(int32_t index)
{
    DsMutexGuard guard;
    return DS_Map(index);
}

bool DsMap_ReadReals(int32_t index, const char* const* keys, int32_t count, float* out, bool* found)
{
    std::unique_ptr<ArgItems> copies;
    {
        DsMutexGuard guard;
        const CDS_Map* map = DS_Map(index);
        if (!map)
            return false;
        // The values as the map holds them, copied whole before the guard ends.
        std::vector<RValue> values(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RValue key;
            StringValue(&key, keys[i]);
            const DsMapNode* node = map->Find(&key);
            RValue_Free(&key);
            found[i] = node != nullptr;
            if (node)
                values[size_t(i)] = node->value;
            else
                RValue_SetUndefined(&values[size_t(i)]);
        }
        copies = std::make_unique<ArgItems>(values.data(), count);
    }
    for (int32_t i = 0; i < count; ++i) {
        if (found[i])
            out[i] = float(RValue_GetReal(&copies->Values()[i]));
    }
    return true;
}

void DsMap_Destroy(int32_t index)
{
    DsMutexGuard guard;
    if (!DS_DestroyIndex(DS_KIND_MAP, index))
        DS_ReportMissing();
}

uint64_t DsMap_Serial(int32_t index)
{
    DsMutexGuard guard;
    const CDS_Map* map = DS_Map(index);
    return map ? map->serial : 0;
}

void DsMap_DestroyIfSerial(int32_t index, uint64_t serial)
{
    DsMutexGuard guard;
    const CDS_Map* map = DS_Map(index);
    if (map && map->serial == serial)
        DS_DestroyIndex(DS_KIND_MAP, index);
}

namespace {

// Adds value under a string key, or replaces what the key holds; whether the map took it.
bool PutNamed(CDS_Map* map, const char* key, const RValue* value, bool replace)
{
    RValue keyValue;
    StringValue(&keyValue, key);
    const bool put = replace ? map->Replace(&keyValue, value) : map->Add(&keyValue, value);
    RValue_Free(&keyValue);
    return put;
}

}  // namespace

bool DsMap_AddString(int32_t index, const char* key, const char* value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    return map && value && map->AddPair(key, 0.0, value);
}

bool DsMap_AddDouble(int32_t index, const char* key, double value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    return map && map->AddPair(key, value, nullptr);
}

bool DsMap_AddInt64(int32_t index, const char* key, int64_t value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!map)
        return false;
    RValue number;
    number.v64 = value;
    number.flags = 0;
    number.kind = VALUE_INT64;
    return PutNamed(map, key, &number, false);
}

bool DsMap_ReplaceDouble(int32_t index, const char* key, double value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!map)
        return false;
    RValue number;
    RValue_SetReal(&number, value);
    PutNamed(map, key, &number, true);
    return true;
}

bool DsMap_AddKeyDouble(int32_t index, const char* key, double value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!key || !map)
        return false;
    map->AddPair(key, value, nullptr);
    return true;
}

bool DsMap_AddKeyValue(int32_t index, const char* key, const RValue* value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!key || !map)
        return false;
    PutNamed(map, key, value, false);
    return true;
}

bool DsMap_AddKeyBool(int32_t index, const char* key, bool value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!key || !map)
        return false;
    RValue flag;
    flag.real = value ? 1.0 : 0.0;
    flag.flags = 0;
    flag.kind = VALUE_BOOL;
    PutNamed(map, key, &flag, false);
    return true;
}

void DsMap_AddList(int32_t index, const char* key, int32_t list)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!map) {
        DS_ReportMissing();
        return;
    }
    if (!DS_List(list)) {
        Error_Print("Invalid list index for value");
        return;
    }
    RValue marked;
    RValue_SetReal(&marked, double(list));
    marked.kind |= DS_MARK_LIST;
    if (PutNamed(map, key, &marked, false))
        DsNested_Adopt(&marked, map->serial);
}

void DsMap_Clear(int32_t index)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!map) {
        DS_ReportMissing();
        return;
    }
    map->Clear();
}
