#include "Files/Support/DS/Support_DSMap.h"

#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <random>

#include "Files/Base/Checksum.h"
#include "Files/Code/GC/GC.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSNested.h"
#include "Files/Support/DS/Support_DSProxy.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"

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

namespace {

std::atomic<uint64_t> g_NextMapSerial{1};

}  // namespace

CDS_Map::CDS_Map(int32_t bucketCount) : serial(g_NextMapSerial.fetch_add(1, std::memory_order_relaxed))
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

DsMapNode* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const
{
    return FindIn(key, HashesOf(key, hash));
}

DsMapNode* CDS_Map::FindIn(const RValue* key, Hashes hashes, int32_t* visits) const
{
    const uint32_t hash = hashes.hash;
    if (NeverEqual(key))
        return nullptr;
    if (index && !IsNaNKey(key)) {
        for (uint32_t at = IndexHome(hashes.indexHash);; at = (at + 1) & indexMask) {
            if (visits)
                ++*visits;
            DsMapNode* node = index[at];
            if (!node)
                return nullptr;
            if (node->indexHash == hashes.indexHash && IsKey(node, key, hash))
                return node;
        }
    }
    const DsMapBucket& bucket = buckets ? buckets[hash & uint32_t(mask)] : small;
    for (DsMapNode* node = bucket.first; node; node = node->next) {
        if (IsKey(node, key, hash))
            return node;
    }
    return nullptr;
}

int32_t CDS_Map::IndexVisits(const RValue* key) const
{
    int32_t visits = 0;
    FindIn(key, HashesOf(key, DsMap_KeyHash(key)), &visits);
    return visits;
}

void CDS_Map::IndexInsert(DsMapNode* node)
{
    if (IsNaNKey(&node->key))
        return;
    uint32_t at = IndexHome(node->indexHash);
    while (index[at])
        at = (at + 1) & indexMask;
    index[at] = node;
}

// Closes the run behind the freed slot, so that every node stays reachable
// from its home and nodes of one home keep their order.
void CDS_Map::IndexErase(const DsMapNode* node)
{
    if (IsNaNKey(&node->key))
        return;
    uint32_t hole = IndexHome(node->indexHash);
    while (index[hole] != node)
        hole = (hole + 1) & indexMask;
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

void CDS_Map::IndexFit()
{
    if (!buckets || count < kIndexMinEntries || int64_t(count) <= kIndexAfterPerBucket * (int64_t(mask) + 1))
        return;
    if (index && int64_t(count) * 2 <= int64_t(indexMask) + 1)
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
    indexShift = uint32_t(shift);
    ForEach([this, hashed](DsMapNode* node) {
        if (!hashed)
            node->indexHash = DsMap_IndexHash(&node->key);
        IndexInsert(node);
    });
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
    auto* table = static_cast<DsMapBucket*>(LX_ALLOC(uint64_t(mask + 1) * sizeof(DsMapBucket), true));
    if (!table)
        return false;
    buckets = table;
    for (DsMapNode *node = small.first, *next; node; node = next) {
        next = node->next;
        Link(buckets[node->hash & uint32_t(mask)], node);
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
        freeSlots &= freeSlots - 1;
    } else {
        node = static_cast<DsMapNode*>(LX_ALLOC(sizeof(DsMapNode), false));
        if (!node)
            return nullptr;
    }
    node->hash = hash;
    Link(BucketOf(hash), node);
    ++count;
    return node;
}

void CDS_Map::Placed(DsMapNode* node, uint32_t indexHash)
{
    if (index) {
        node->indexHash = indexHash;
        IndexInsert(node);
    }
    IndexFit();
}

void CDS_Map::FreeNode(DsMapNode* node)
{
    RValue_Free(&node->key);
    RValue_Free(&node->value);
    const uintptr_t offset = uintptr_t(node) - uintptr_t(slots);
    if (offset < sizeof slots) {
        freeSlots |= 1u << (offset / sizeof(DsMapNode));
        return;
    }
    MemoryManager_Free(node);
}

DsMapNode* CDS_Map::Append(uint32_t hash, const RValue* key, const RValue* value)
{
    return AppendAs(HashesOf(key, hash), key, value);
}

DsMapNode* CDS_Map::AppendAs(Hashes hashes, const RValue* key, const RValue* value)
{
    DsMapNode* node = NewNode(hashes.hash);
    if (!node)
        return nullptr;
    RValue_SetUndefined(&node->key);
    RValue_SetUndefined(&node->value);
    DS_CopyInto(&node->key, key, proxy);
    DS_CopyInto(&node->value, value, proxy);
    Placed(node, hashes.indexHash);
    return node;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    const Hashes hashes = HashesOf(key, DsMap_KeyHash(key));
    if (FindIn(key, hashes))
        return false;
    NeedProxyFor(key, value);
    AppendAs(hashes, key, value);
    return true;
}

void CDS_Map::AddAbsent(const RValue* key, const RValue* value)
{
    NeedProxyFor(key, value);
    Append(DsMap_KeyHash(key), key, value);
}

bool CDS_Map::AddOwnedPair(const RValue* key, uint32_t hash, double number, const char* text)
{
    const Hashes hashes = HashesOf(key, hash);
    DsMapNode* node = FindIn(key, hashes) ? nullptr : NewNode(hash);
    if (!node)
        return false;
    node->key = *key;
    if (text)
        StringValue(&node->value, text);
    else
        RValue_SetReal(&node->value, number);
    Placed(node, hashes.indexHash);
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
    const Hashes hashes = HashesOf(key, DsMap_KeyHash(key));
    DsMapNode* node = FindIn(key, hashes);
    if (!node) {
        if (out)
            DS_CopyOut(out, value);
        AppendAs(hashes, key, value);
        return;
    }
    if (out)
        DS_CopyOut(out, &node->value);
    // An equal key of other bytes (a NaN at a precision of 0) moves the entry in the index.
    const bool moved = index && (node->indexHash != hashes.indexHash || IsNaNKey(&node->key) != IsNaNKey(key));
    if (moved)
        IndexErase(node);
    DS_CopyInto(&node->key, key, proxy);
    DS_CopyInto(&node->value, value, proxy);
    if (moved) {
        node->indexHash = hashes.indexHash;
        IndexInsert(node);
    }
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
    const auto freeList = [this](DsMapBucket& list) {
        for (DsMapNode *node = list.first, *next; node; node = next) {
            next = node->next;
            FreeNode(node);
            --count;
        }
        list = {};
    };
    freeList(small);
    for (int32_t b = 0; buckets && b <= mask && count > 0; ++b)
        freeList(buckets[b]);
    count = 0;
}

void CDS_Map::Clear()
{
    DsMutexGuard guard;
    DsNestedScope nested(this);
    ForEach([](DsMapNode* node) { DsNested_Release(&node->value); });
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
    source->ForEach([this](DsMapNode* node) {
        if (DsMapNode* copied = Append(node->hash, &node->key, &node->value))
            DsNested_Unmark(&copied->value);
    });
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

bool DsMap_ReadReal(const CDS_Map* map, const char* key, float* out)
{
    RValue keyValue;
    StringValue(&keyValue, key);
    const DsMapNode* node = map->Find(&keyValue);
    RValue_Free(&keyValue);
    if (!node)
        return false;
    *out = float(RValue_GetReal(&node->value));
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
    RValue keyValue;
    StringValue(&keyValue, key);
    RValue number;
    number.v64 = value;
    number.flags = 0;
    number.kind = VALUE_INT64;
    const bool added = map->Add(&keyValue, &number);
    RValue_Free(&keyValue);
    return added;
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
    RValue keyValue;
    StringValue(&keyValue, key);
    map->Add(&keyValue, value);
    RValue_Free(&keyValue);
    return true;
}

bool DsMap_AddKeyBool(int32_t index, const char* key, bool value)
{
    DsMutexGuard guard;
    CDS_Map* map = DS_Map(index);
    if (!key || !map)
        return false;
    RValue keyValue;
    StringValue(&keyValue, key);
    RValue flag;
    flag.real = value ? 1.0 : 0.0;
    flag.flags = 0;
    flag.kind = VALUE_BOOL;
    map->Add(&keyValue, &flag);
    RValue_Free(&keyValue);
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
    RValue keyValue;
    StringValue(&keyValue, key);
    RValue marked;
    RValue_SetReal(&marked, double(list));
    marked.kind |= DS_MARK_LIST;
    map->Add(&keyValue, &marked);
    RValue_Free(&keyValue);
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
