/*
 * Pins down the behaviour of the hash maps, arrays, lists and text buffer, including capacities,
 * slot layout and ownership as well as lookup results. The tests read the containers' public
 * fields directly, so a change of growth rule or probing order shows up here even when every
 * lookup still works. Two randomized tests drive a CHashMap with fixed seeds, one against
 * std::unordered_map and one against a second CHashMap with different storage. Deleter calls
 * gather in g_Deleted and destructions in Tracked::s_destroyed; both outlive a single test, so a
 * test that checks them resets them first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Files/Platform/cARRAY_STRUCTURE.h"
#include "Files/Platform/cArray.h"
#include "Platform/Hash.h"
#include "Platform/List.h"
#include "Platform/PtrList.h"
#include "Platform/SLinkedList.h"
#include "Platform/TextBuffer.h"

namespace {

using IntMap = CHashMap<int32_t, void*>;

// Makes a recognizable pointer out of a number. The result is only stored and compared, and must
// not be dereferenced or deleted.
void* Value(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

// The one non-negative key whose 31-bit integer hash is 0, the empty-slot mark.
constexpr int32_t kKeyHashingToZero = 0x7174D0AF;

// Deleter calls, recorded as (key, value) of the entry handed over.
std::vector<std::pair<int32_t, void*>> g_Deleted;
// Copies the key and value during the call, because the map may reuse the slot as soon as the
// deleter returns.
void RecordDeleted(int32_t* key, IntMap::Entry* entry)
{
    g_Deleted.emplace_back(*key, entry->value);
}

// Lookups stop at an empty slot, so every live entry must be reachable from
// its home slot without crossing one.
template <typename Map>
void ExpectNoGapBeforeAnyEntry(const Map& map)
{
    for (int32_t i = 0; i < map.capacity; ++i) {
        if (map.entries[i].hash <= 0)
            continue;
        // The walk starts at the entry's home slot and wraps through the mask. With capacity 8, an
        // entry of home slot 6 that sits in slot 1 needs slots 6, 7 and 0 to be occupied.
        for (int32_t j = map.entries[i].hash & map.mask; j != i; j = (j + 1) & map.mask)
            ASSERT_GT(map.entries[j].hash, 0) << "gap at " << j << " before slot " << i;
    }
}

TEST(CHashMap, StoredHashes)
{
    using PtrMap = CHashMap<int*, int*>;
    // These addresses are only hashed, so they need not point at real objects.
    auto pointer = [](uintptr_t address) { return reinterpret_cast<int*>(address); };
    struct Case {
        const char* name;
        int32_t got;
        int32_t expected;
    };
    // The pointer rows fit (address >> 6) * 7 + 1 in 32 bits with bit 31 cleared: 0x1000 gives
    // 0x40, and 0x40 * 7 + 1 is 0x1C1. Where the result would be 0, as for 0x49249249 * 7 + 1, the
    // stored hash is 1, since 0 marks an empty slot.
    const Case cases[] = {
        {"int 0", IntMap::HashOf(0), 1},
        {"int 1", IntMap::HashOf(1), 0x1E3779B2},
        {"int hashing to 0", IntMap::HashOf(kKeyHashingToZero), 1},
        {"int64 0", CHashMap<int64_t, void*>::HashOf(0), 1},
        {"int64 1", CHashMap<int64_t, void*>::HashOf(1), 0x1E3779BA},
        {"pointer", PtrMap::HashOf(pointer(0x1000)), 0x1C1},
        {"pointer, bit 31 cleared", PtrMap::HashOf(pointer(uintptr_t(0x20000000) << 6)), 0x60000001},
        {"pointer hashing to 0", PtrMap::HashOf(pointer(uintptr_t(0x49249249) << 6)), 1},
        {"empty text", CHashMap<const char*, int32_t>::HashOf(""), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    // Proves that the special key really reaches 0 before the replacement by 1. Unsigned
    // arithmetic is used because the product overflows 32 bits and must wrap.
    EXPECT_EQ(0u, (1u - uint32_t(kKeyHashingToZero) * 0x61C8864Fu) & 0x7FFFFFFF);
}

TEST(CHashMap, CapacityEightTakesFiveEntriesAndDoublesOnTheSixth)
{
    IntMap map(8);
    // The count is compared with the threshold before an entry is added. The fifth insert sees 4,
    // which is not above 4, and stays at capacity 8; the sixth sees 5 and doubles first.
    EXPECT_EQ(map.threshold, 4);
    for (int32_t key = 0; key < 5; ++key)
        ASSERT_TRUE(map.Insert(key, Value(key + 100)));
    EXPECT_EQ(map.capacity, 8);
    EXPECT_EQ(map.count, 5);

    ASSERT_TRUE(map.Insert(5, Value(105)));
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.mask, 15);
    EXPECT_EQ(map.threshold, 9);
    EXPECT_EQ(map.count, 6);
    // Doubling changes the mask from 7 to 15 and with it the home slots, so each key is looked up
    // again after the move.
    for (int32_t key = 0; key < 6; ++key) {
        IntMap::Entry* entry = map.Find(key);
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->value, Value(key + 100));
    }
}

TEST(CHashMap, ReinsertingAKeyOverTheThresholdStillGrows)
{
    IntMap map(8);
    for (int32_t key = 0; key < 5; ++key)
        map.Insert(key, Value(1));
    // Growth is decided before the map knows that key 3 is already present: the count of 5 is
    // above the threshold of 4, so the capacity doubles although nothing is added.
    map.Insert(3, Value(2));
    EXPECT_EQ(map.capacity, 16);
    EXPECT_EQ(map.count, 5);
    EXPECT_EQ(map.Find(3)->value, Value(2));
}

TEST(CHashMap, ReplacingAKeyCallsTheDeleterOnTheOldEntryAndKeepsTheCount)
{
    g_Deleted.clear();
    IntMap map(8, RecordDeleted);
    map.Insert(7, Value(1));
    map.Insert(9, Value(2));
    map.Insert(7, Value(3));
    EXPECT_EQ(map.count, 2);
    ASSERT_EQ(g_Deleted.size(), 1u);
    // The deleter must see the entry while it still holds the old value, so the replacement may be
    // written only after that call.
    EXPECT_EQ(g_Deleted[0], std::make_pair(7, Value(1)));
    EXPECT_EQ(map.Find(7)->value, Value(3));
    EXPECT_EQ(map.Find(9)->value, Value(2));
}

TEST(CHashMap, RemovingFromADisplacedRunShiftsItBack)
{
    g_Deleted.clear();
    IntMap map(16, RecordDeleted);
    // Four keys sharing home slot h, then one whose home is h + 1: a run of five.
    std::vector<int32_t> keys;
    // HashOf(0) is 1, so the home slot is 1 and key 0 is the first key collected. Five entries
    // stay below the growth limit of 16 slots, so the run occupies slots 1 to 5 throughout.
    int32_t home = IntMap::HashOf(0) & map.mask;
    for (int32_t key = 0; keys.size() < 4; ++key) {
        if ((IntMap::HashOf(key) & map.mask) == home)
            keys.push_back(key);
    }
    for (int32_t key = 0;; ++key) {
        if ((IntMap::HashOf(key) & map.mask) == ((home + 1) & map.mask)) {
            keys.push_back(key);
            break;
        }
    }
    for (int32_t key : keys)
        map.Insert(key, Value(key + 1000));
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_GT(map.entries[(home + i) & map.mask].hash, 0);

    // Taking out the head of the run leaves a hole that would end later lookups early, so the
    // entries behind it have to move back. This includes the fifth key, whose home is one slot
    // further on.
    EXPECT_TRUE(map.Remove(keys[0]));
    ASSERT_EQ(g_Deleted.size(), 1u);
    EXPECT_EQ(g_Deleted[0].first, keys[0]);
    EXPECT_EQ(map.count, 4);
    EXPECT_EQ(map.Find(keys[0]), nullptr);
    for (size_t i = 1; i < keys.size(); ++i) {
        IntMap::Entry* entry = map.Find(keys[i]);
        ASSERT_NE(entry, nullptr) << keys[i];
        EXPECT_EQ(entry->value, Value(keys[i] + 1000));
    }
    // The run moved back one slot: the last slot of the old run is empty again.
    EXPECT_EQ(map.entries[(home + 4) & map.mask].hash, 0);
    ExpectNoGapBeforeAnyEntry(map);

    // A second removal of the same key must report failure without touching the count or calling
    // the deleter again.
    EXPECT_FALSE(map.Remove(keys[0]));
    EXPECT_EQ(map.count, 4);
    EXPECT_EQ(g_Deleted.size(), 1u);
}

// One hint shared by lookups of one key across maps and changes: each finds
// what Find finds, through removals that shift runs, growth and a map the
// key is missing from.
TEST(CHashMap, HintedLookupFindsWhatFindFinds)
{
    IntMap small(8);
    IntMap grown(8);
    for (int32_t key = 0; key < 40; ++key)
        grown.Insert(key, Value(key + 1000));
    small.Insert(3, Value(3));
    small.Insert(kKeyHashingToZero, Value(4));
    for (int32_t key = 0; key < 40; key += 3) {
        int32_t hint = 0;
        for (int round = 0; round < 3; ++round) {
            // Alternating between maps of different capacity hands each lookup a hint left by the
            // other map or by the other key, so a hinted slot has to be checked before it is
            // believed.
            for (IntMap* map : {&small, &grown}) {
                EXPECT_EQ(map->FindHinted(key, &hint), map->Find(key)) << key << " round " << round;
                EXPECT_EQ(map->FindHinted(kKeyHashingToZero, &hint), map->Find(kKeyHashingToZero));
            }
        }
        // Removals shift the runs back, so hinted slots may now hold other keys.
        grown.Remove(key + 1);
        // Only the first pass finds key 3 here; later passes cover removal of a missing key. The
        // last pass does the same for key 40, which was never put into the larger map.
        small.Remove(3);
        EXPECT_EQ(grown.FindHinted(key + 1, &hint), nullptr);
        EXPECT_EQ(small.FindHinted(3, &hint), nullptr);
    }
    // This hint, 1048576, lies far beyond the slots of a map filled with 40 keys. It must be
    // brought into range or ignored, not used directly as an index.
    int32_t stale = 1 << 20;
    EXPECT_EQ(grown.FindHinted(0, &stale), grown.Find(0));
}

TEST(CHashMap, KeyWhoseHashIsZeroIsStoredLikeAnyOther)
{
    IntMap map(8);
    map.Insert(0, Value(1));
    // Both keys have the stored hash 1 and so share a home slot, which leaves only the key
    // comparison to tell them apart. Removing key 0 must then keep the other one reachable.
    map.Insert(kKeyHashingToZero, Value(2));
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(map.Find(0)->value, Value(1));
    EXPECT_EQ(map.Find(kKeyHashingToZero)->value, Value(2));
    EXPECT_TRUE(map.Remove(0));
    EXPECT_EQ(map.Find(0), nullptr);
    EXPECT_EQ(map.Find(kKeyHashingToZero)->value, Value(2));
}

TEST(CHashMap, TextKeysCompareByContent)
{
    CHashMap<const char*, int32_t> map(8);
    // Two arrays with equal text have different addresses, so a map that compared pointers would
    // end up with three entries instead of two.
    char first[] = "speed";
    char second[] = "speed";
    map.Insert(first, 1);
    map.Insert("", 2);
    map.Insert(second, 3);
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(map.Find("speed")->value, 3);
    EXPECT_EQ(map.Find("")->value, 2);
    EXPECT_EQ(map.Find("spee"), nullptr);
}

// Random inserts, replacements, removals and shrinks, checked against
// std::unordered_map, for each kind of key.
template <typename Key>
Key MakeKey(uint32_t n);
template <>
int32_t MakeKey<int32_t>(uint32_t n)
{
    // Numbers below 300 give negative keys, and 7 gives the key whose raw hash is 0. No other
    // number below 2000 produces that key, so keys stay distinct.
    return n == 7 ? kKeyHashingToZero : int32_t(n) - 300;
}
template <>
int64_t MakeKey<int64_t>(uint32_t n)
{
    // Spreads the number over both halves of the key: 27 gives 1 in the upper half and 2 in the
    // lower. Some keys therefore differ only in their upper 32 bits and would merge if the hash
    // map compared only the lower ones.
    return (int64_t(n % 13) << 32) | (n / 13);
}
template <>
int* MakeKey<int*>(uint32_t n)
{
    // With a step of 48 bytes, neighbours such as n = 0 and n = 1 can differ in their low six bits
    // alone, which makes equal hashes for different pointers likely. The addresses are never
    // dereferenced.
    return reinterpret_cast<int*>(uintptr_t(0x7F0000000000) + uintptr_t(n) * 48);
}

template <typename Key>
class CHashMapRandomized : public testing::Test { };
using KeyKinds = testing::Types<int32_t, int64_t, int*>;
TYPED_TEST_SUITE(CHashMapRandomized, KeyKinds);

TYPED_TEST(CHashMapRandomized, AgreesWithUnorderedMap)
{
    using Key = TypeParam;
    CHashMap<Key, int32_t> map(8);
    std::unordered_map<Key, int32_t> model;
    // The constant seed makes a failure repeat at the same step.
    std::mt19937 random(77);
    for (int step = 0; step < 60000; ++step) {
        // The key range drifts so that the map both grows and empties.
        const uint32_t span = step < 30000 ? 2000 : 60;
        const Key key = MakeKey<Key>(random() % span);
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            ASSERT_TRUE(map.Insert(key, step));
            model[key] = step;
            break;
        case 3:
        case 4:
        case 5:
            // erase returns 0 or 1 here, so this also checks that Remove tells a present key from
            // a missing one.
            ASSERT_EQ(map.Remove(key), model.erase(key) == 1);
            break;
        case 6:
            map.ShrinkAsRootContainer();
            break;
        default:
            map.ShrinkAsRememberedSet();
            break;
        }
        ASSERT_EQ(map.count, int32_t(model.size()));
        // The scan visits the whole slot array, so it runs on only 61 of the 60000 steps.
        if (step % 997 == 0)
            ExpectNoGapBeforeAnyEntry(map);
    }
    // Covers the full key range of the first half, so keys that should be missing are checked as
    // well as those that should be there.
    for (uint32_t n = 0; n < 2000; ++n) {
        const Key key = MakeKey<Key>(n);
        auto* entry = map.Find(key);
        auto it = model.find(key);
        ASSERT_EQ(entry != nullptr, it != model.end()) << n;
        if (entry) {
            EXPECT_EQ(entry->value, it->second);
        }
    }
    // The lookup in the model catches entries that should not exist, and the number visited
    // catches any that iteration skips or repeats.
    size_t visited = 0;
    for (auto& entry : map) {
        EXPECT_EQ(model.at(entry.key), entry.value);
        ++visited;
    }
    EXPECT_EQ(visited, model.size());
}

template <typename T, typename Map>
bool Inside(const T* at, const Map* map)
{
    const auto* p = reinterpret_cast<const char*>(at);
    const auto* begin = reinterpret_cast<const char*>(map);
    return p >= begin && p < begin + sizeof(Map);
}

// A map with slots of its own lays its entries out as a map without: the
// same slots in the same order through growth, removal, shrinking and
// clearing, in its own slots while they are big enough.
TEST(CHashMap, InlineSlotsHoldTheSameLayoutAsHeapSlots)
{
    CHashMap<int32_t, int32_t> heap(8);
    // The last template argument gives this map 8 slots of its own; the other map has none. Both
    // receive the same calls in the same order, so any difference comes from where the slots live.
    auto* own = new CHashMap<int32_t, int32_t, CHashKeyDefault<int32_t>, 8>(8);
    EXPECT_TRUE(Inside(own->entries, own));
    std::mt19937 random(5);
    for (int step = 0; step < 4000; ++step) {
        const auto key = int32_t(random() % (step < 2000 ? 40 : 6));
        switch (random() % 5) {
        case 0:
        case 1:
            heap.Insert(key, step);
            own->Insert(key, step);
            break;
        case 2:
            heap.Remove(key);
            own->Remove(key);
            break;
        case 3:
            heap.ShrinkAsRootContainer();
            own->ShrinkAsRootContainer();
            break;
        default:
            if (step % 50 == 0) {
                heap.Clear();
                own->Clear();
            }
            break;
        }
        ASSERT_EQ(own->capacity, heap.capacity);
        ASSERT_EQ(own->count, heap.count);
        ASSERT_TRUE(own->capacity <= 8 || !Inside(own->entries, own)) << step;
        for (int32_t i = 0; i < heap.capacity; ++i) {
            // The hash is compared for every slot, so empty ones must match too. Keys and values
            // count only in live slots, as an empty slot may hold leftovers.
            ASSERT_EQ(own->entries[i].hash, heap.entries[i].hash);
            if (heap.entries[i].hash > 0) {
                ASSERT_EQ(own->entries[i].key, heap.entries[i].key);
                ASSERT_EQ(own->entries[i].value, heap.entries[i].value);
            }
        }
    }
    // Twenty keys cannot fit in 8 slots, so the entries move out of the object. After the
    // removals, Shrink(8) has to bring the remaining ones back into its own slots.
    for (int32_t key = 0; key < 20; ++key)
        own->Insert(key, key);
    for (int32_t key = 0; key < 18; ++key)
        own->Remove(key);
    ASSERT_TRUE(own->Shrink(8));
    EXPECT_TRUE(Inside(own->entries, own));
    EXPECT_EQ(own->Find(19)->value, 19);
    delete own;
}

// Builds a map with the keys 0, 3, 6 and so on, and the values 1, 2, 3. The caller must delete it,
// and a count above the growth limit would give a larger capacity than asked for.
IntMap* MapWith(int32_t capacity, int32_t count)
{
    IntMap* map = new IntMap(capacity, RecordDeleted);
    for (int32_t key = 0; key < count; ++key)
        map->Insert(key * 3, Value(key + 1));
    return map;
}

TEST(CHashMap, ShrinkRules)
{
    enum Rule { kRoot, kRemembered };
    struct Case {
        Rule rule;
        int32_t capacity;
        int32_t count;
        int32_t expected;
    };
    // The root rows fit halving while the count is below a quarter of the capacity, down to 8:
    // with 100 entries, 1024 becomes 512 and then 256, where 100 is no longer below 64. The
    // remembered rows fit the same halving down to 16, but it starts only when the count is below
    // a sixteenth: 63 of 1024 shrinks to 128, while 2 of 32 stays.
    const Case cases[] = {
        {kRoot, 64, 15, 32},        {kRoot, 64, 16, 64},           {kRoot, 8, 1, 8},
        {kRoot, 64, 0, 8},          {kRoot, 1024, 100, 256},       {kRemembered, 16, 0, 16},
        {kRemembered, 32, 1, 16},   {kRemembered, 32, 2, 32},      {kRemembered, 1024, 63, 128},
        {kRemembered, 1024, 5, 16}, {kRemembered, 2048, 127, 256},
    };
    for (const Case& c : cases) {
        IntMap* map = MapWith(c.capacity, c.count);
        // A map that had already grown while being filled would make the expected capacity
        // meaningless.
        ASSERT_EQ(map->capacity, c.capacity);
        g_Deleted.clear();
        if (c.rule == kRoot)
            map->ShrinkAsRootContainer();
        else
            map->ShrinkAsRememberedSet();
        EXPECT_EQ(map->capacity, c.expected) << c.rule << " " << c.capacity << " " << c.count;
        EXPECT_EQ(map->count, c.count);
        EXPECT_TRUE(g_Deleted.empty()) << "moved entries are not deleted";
        for (int32_t key = 0; key < c.count; ++key) {
            IntMap::Entry* entry = map->Find(key * 3);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->value, Value(key + 1));
        }
        delete map;
    }
}

TEST(CHashMap, ShrinkRefusesACapacityThatCannotHoldTheEntries)
{
    IntMap* map = MapWith(64, 20);
    EXPECT_FALSE(map->Shrink(16));
    // 48 could hold the 20 entries but is not a power of two, which masking a hash into a slot
    // index requires. 32 is accepted even though 20 is already one above its threshold of 19.
    EXPECT_FALSE(map->Shrink(48));
    EXPECT_TRUE(map->Shrink(32));
    EXPECT_EQ(map->capacity, 32);
    EXPECT_EQ(map->threshold, 19);
    EXPECT_NE(map->Find(57), nullptr);
    delete map;
}

TEST(CHashMap, ClearHandsEveryEntryToTheDeleterAndKeepsTheCapacity)
{
    IntMap* map = MapWith(64, 30);
    g_Deleted.clear();
    map->Clear();
    EXPECT_EQ(g_Deleted.size(), 30u);
    EXPECT_EQ(map->count, 0);
    EXPECT_EQ(map->capacity, 64);
    // With all slots empty, begin has to run on to the end instead of stopping at slot 0.
    EXPECT_EQ(map->begin(), map->end());
    EXPECT_EQ(map->Find(3), nullptr);
    map->Insert(3, Value(9));
    EXPECT_EQ(map->Find(3)->value, Value(9));
    delete map;
}

TEST(CHashMap, IterationWalksLiveSlotsInIndexOrder)
{
    IntMap map(16);
    for (int32_t key : {5, 1, 9, 4})
        map.Insert(key, Value(key));
    map.Remove(9);
    // The expected order is read from the slots themselves, so the test does not depend on where
    // the hash function puts each key.
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < map.capacity; ++i) {
        if (map.entries[i].hash > 0)
            expected.push_back(map.entries[i].key);
    }
    std::vector<int32_t> seen;
    for (IntMap::Entry& entry : map)
        seen.push_back(entry.key);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.size(), 3u);
}

// Counts destructions, through a virtual destructor as the owners' values have.
struct Tracked {
    static inline int s_destroyed = 0;
    int id = 0;
    explicit Tracked(int n) : id(n) { }
    virtual ~Tracked() { ++s_destroyed; }
};

TEST(CHash, SameBucketNodesKeepInsertionOrderAndDuplicates)
{
    CHash<Tracked> hash(4);
    EXPECT_EQ(hash.mask, 3);
    Tracked a(1), b(2), c(3), d(4);
    hash.Insert(1, &a);
    hash.Insert(5, &b);
    hash.Insert(1, &c);
    hash.Insert(-3, &d);  // -3 & 3 is bucket 1 as well
    EXPECT_EQ(hash.count, 4);
    EXPECT_EQ(hash.Find(1), &a);
    EXPECT_EQ(hash.Find(5), &b);
    EXPECT_EQ(hash.Find(-3), &d);
    // 9 & 3 is also 1, so this lookup walks the whole bucket and must compare full keys to fail.
    EXPECT_EQ(hash.Find(9), nullptr);
    EXPECT_EQ(hash.buckets[1].first->value, &a);
    EXPECT_EQ(hash.buckets[1].last->value, &d);

    // Removes only the older of the two nodes with key 1, so the next lookup finds the newer one.
    // The values are locals, so every removal here passes false to keep them from being deleted.
    EXPECT_TRUE(hash.Remove(1, false));
    EXPECT_EQ(hash.Find(1), &c);
    EXPECT_EQ(hash.buckets[1].first->value, &b);
    EXPECT_TRUE(hash.Remove(-3, false));
    EXPECT_EQ(hash.buckets[1].last->value, &c);
    EXPECT_EQ(hash.buckets[1].last->next, nullptr);
    EXPECT_FALSE(hash.Remove(-3, false));
    EXPECT_EQ(hash.count, 2);
    hash.Clear(false);
    EXPECT_EQ(hash.count, 0);
    EXPECT_EQ(hash.buckets[1].first, nullptr);
    EXPECT_EQ(hash.buckets[1].last, nullptr);
}

TEST(CHash, RemoveAndClearDeleteValuesWhenAsked)
{
    Tracked::s_destroyed = 0;
    CHash<Tracked> hash(128);
    for (int id = 0; id < 300; ++id)
        hash.Insert(id, new Tracked(id));
    EXPECT_TRUE(hash.Remove(42, true));
    EXPECT_EQ(Tracked::s_destroyed, 1);
    Tracked kept(7);
    Tracked* stored = hash.Find(7);
    EXPECT_TRUE(hash.Remove(7, false));
    delete stored;
    EXPECT_EQ(Tracked::s_destroyed, 2);
    hash.Clear(true);
    // One value was deleted by Remove and one by hand; Clear deletes the other 298.
    EXPECT_EQ(Tracked::s_destroyed, 300);
    EXPECT_EQ(hash.count, 0);
    EXPECT_EQ(hash.Find(100), nullptr);
}

// Growing moves the nodes themselves: each bucket holds its keys' nodes in
// the order they came, so a key added twice still finds its first value,
// and a node kept from the insertion can still be removed.
TEST(CHash, GrowingKeepsTheNodesAndTheirOrderWithinEachKey)
{
    CHash<Tracked> hash(2);
    std::vector<Tracked> values;
    const int32_t keys[] = {0, 1, 2, 3, 4, 5, -1, -2, 7, 2, 8, -2, 0, 1000};
    // The hash keeps pointers to the elements, so the vector must never reallocate while it is
    // being filled.
    values.reserve(std::size(keys));
    std::vector<CHash<Tracked>::Node*> nodes;
    for (const int32_t key : keys) {
        values.emplace_back(key);
        nodes.push_back(hash.InsertNode(key, &values.back()));
    }
    for (const int32_t slots : {4, 8, 16, 32}) {
        ASSERT_TRUE(hash.Grow());
        EXPECT_EQ(hash.mask, slots - 1);
        EXPECT_EQ(hash.count, int32_t(std::size(keys)));
        for (int32_t b = 0; b <= hash.mask; ++b) {
            std::vector<size_t> order;
            for (auto* node = hash.buckets[b].first; node; node = node->next) {
                EXPECT_EQ(node->key & hash.mask, b);
                // Records each node's place in the insertion sequence by its address. A sorted
                // list shows that Grow kept the order, and recreated nodes would not be found at
                // all.
                order.push_back(size_t(std::find(nodes.begin(), nodes.end(), node) - nodes.begin()));
                // Checks the back link of the following node or, at the end of the chain, the
                // bucket's last pointer.
                EXPECT_EQ(node->next ? node->next->prev : hash.buckets[b].last, node);
            }
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << b;
        }
    }
    EXPECT_EQ(hash.Find(2), &values[2]);
    EXPECT_EQ(hash.Find(-2), &values[7]);
    EXPECT_EQ(hash.Find(0), &values[0]);
    // Removing the first node of key 0 uncovers its second value, at index 12. Removing value 9 of
    // key 2 takes the later duplicate instead, so Find still returns index 2.
    hash.RemoveNode(nodes[0]);
    EXPECT_EQ(hash.Find(0), &values[12]);
    EXPECT_TRUE(hash.RemoveValue(2, &values[9]));
    EXPECT_EQ(hash.Find(2), &values[2]);
    EXPECT_EQ(hash.count, int32_t(std::size(keys)) - 2);
    // The vector owns the values, so they must not be deleted here.
    hash.Clear(false);
}

TEST(cArray, ClearElementOutsideTheArrayChangesNothing)
{
    cArray<Tracked*> array;
    EXPECT_FALSE(array.ClearElement(0));
    Tracked t(1);
    array.SetLength(2);
    array.data[1] = &t;
    EXPECT_FALSE(array.ClearElement(2));
    EXPECT_EQ(array.data[1], &t);
    // A plain cArray only sets the element to null; the object it pointed to is a local and must
    // survive.
    EXPECT_TRUE(array.ClearElement(1));
    EXPECT_EQ(array.data[1], nullptr);
}

TEST(cArray, LengthZeroDropsTheBlockAndNewEntriesAreNull)
{
    cArray<char*> array;
    char text[] = "x";
    array.SetLength(3);
    array.data[0] = text;
    array.SetLength(0);
    EXPECT_EQ(array.length, 0u);
    EXPECT_EQ(array.data, nullptr);
    array.SetLength(3);
    ASSERT_EQ(array.length, 3u);
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(array.data[i], nullptr);
    array.data[0] = text;
    array.SetLength(5);
    EXPECT_EQ(array.data[0], text);
    EXPECT_EQ(array.data[4], nullptr);
}

// Growths within a reserved block leave the block where it is, with every
// new element null; past the block the array grows as before.
TEST(cArray, GrowingWithinAReservedBlockMovesNothingAndGivesNulls)
{
    cArray<char*> array;
    char text[] = "x";
    ASSERT_TRUE(array.SetLength(4));
    for (uint64_t i = 0; i < 4; ++i)
        array.data[i] = text;
    ASSERT_TRUE(array.Reserve(64));
    EXPECT_EQ(array.length, 4u);
    // Noted after Reserve, which may itself move the elements.
    char** const block = array.data;
    uint64_t last = 4;
    for (const uint64_t length : {8u, 40u, 64u}) {
        ASSERT_TRUE(array.SetLength(length));
        EXPECT_EQ(array.data, block) << length;
        EXPECT_EQ(array.data[0], text);
        for (uint64_t i = last; i < length; ++i) {
            EXPECT_EQ(array.data[i], nullptr) << i;
            // Filling the new elements makes sure that a later growth cannot pass by finding old
            // nulls in this range.
            array.data[i] = text;
        }
        last = length;
    }
    ASSERT_TRUE(array.SetLength(65));
    EXPECT_EQ(array.data[63], text);
    EXPECT_EQ(array.data[64], nullptr);
    array.SetLength(0);
    EXPECT_EQ(array.data, nullptr);
    EXPECT_EQ(array.capacity, 0u);
}

TEST(cArray, ShrinkingAnOwningArrayDisposesOfTheDroppedElements)
{
    Tracked::s_destroyed = 0;
    cOwningArrayDelete<Tracked*> owning;
    owning.SetLength(4);
    for (int i = 0; i < 4; ++i)
        owning.data[i] = new Tracked(i);
    owning.SetLength(1);
    EXPECT_EQ(Tracked::s_destroyed, 3);
    EXPECT_EQ(owning.data[0]->id, 0);
    owning.SetLength(0);
    EXPECT_EQ(Tracked::s_destroyed, 4);

    // The calls go through the base type, yet the owning array's disposal must still happen.
    cArray<Tracked*>& base = owning;
    base.SetLength(1);
    base.data[0] = new Tracked(9);
    EXPECT_TRUE(base.ClearElement(0));
    EXPECT_EQ(Tracked::s_destroyed, 5);

    cOwningArrayFree<char*> names;
    names.SetLength(2);
    // This array frees its elements instead of deleting them, so the text has to come from the
    // memory manager.
    names.data[0] = static_cast<char*>(LX_ALLOC(12, true));
    names.SetLength(0);
    EXPECT_EQ(names.data, nullptr);
}

TEST(CountedArrays, StructureArrayResizesExactlyAndZeroesNewRecords)
{
    cARRAY_STRUCTURE<int32_t> times;
    EXPECT_FALSE(times.SetLength(-1));
    ASSERT_TRUE(times.SetLength(3));
    times.data[2] = 42;
    ASSERT_TRUE(times.SetLength(5));
    EXPECT_EQ(times.length, 5);
    EXPECT_EQ(times.data[2], 42);
    EXPECT_EQ(times.data[3], 0);
    EXPECT_EQ(times.data[4], 0);
    ASSERT_TRUE(times.SetLength(0));
    EXPECT_EQ(times.data, nullptr);
}

TEST(CountedArrays, MemoryArrayFreesOwnedNamesAndLeavesOthers)
{
    static const char kInGameData[] = "room_start";  // not a memory-manager block
    cARRAY_MEMORY<const char*> names;
    ASSERT_TRUE(names.SetLength(4));
    char* small = static_cast<char*>(LX_ALLOC(16, true));
    char* large = static_cast<char*>(LX_ALLOC(2000, true));
    names.data[0] = kInGameData;
    names.data[1] = small;
    names.data[3] = large;
    EXPECT_EQ(names.data[2], nullptr);
    // Drops the two allocated blocks and the null between them. The entry that goes last is
    // constant data, which the array must recognize and leave alone.
    ASSERT_TRUE(names.SetLength(1));
    EXPECT_EQ(names.data[0], kInGameData);
    ASSERT_TRUE(names.SetLength(0));
    EXPECT_EQ(names.data, nullptr);
    EXPECT_STREQ(kInGameData, "room_start");
}

TEST(List, StartsAtThirtyTwoAndDoubles)
{
    List<void*> list;
    EXPECT_EQ(list.capacity, 32);
    for (intptr_t i = 0; i < 33; ++i)
        ASSERT_TRUE(list.Append(Value(i)));
    EXPECT_EQ(list.capacity, 64);
    EXPECT_EQ(list.count, 33);
    EXPECT_EQ(list.data[0], Value(0));
    EXPECT_EQ(list.data[32], Value(32));
    // Setting the count to 0 empties the list without giving up its block, so the next element
    // goes to index 0 and the capacity stays 64.
    list.count = 0;
    list.Append(Value(7));
    EXPECT_EQ(list.data[0], Value(7));
    EXPECT_EQ(list.capacity, 64);

    List<int32_t> depths;
    depths.Append(-5);
    EXPECT_EQ(depths.data[0], -5);
}

TEST(SLinkedList, SingleNodeIsFirstAndLast)
{
    SLinkedList<Tracked> list;
    Tracked a(1);
    auto* node = list.AddFront(&a);
    EXPECT_EQ(list.first, node);
    EXPECT_EQ(list.last, node);
    EXPECT_EQ(node->prev, nullptr);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(list.count, 1);
}

TEST(SLinkedList, AddFrontRemoveAndClear)
{
    Tracked::s_destroyed = 0;
    SLinkedList<Tracked> list;
    Tracked* items[4];
    for (int i = 0; i < 4; ++i)
        list.AddFront(items[i] = new Tracked(i));
    EXPECT_EQ(list.first->item, items[3]);
    EXPECT_EQ(list.last->item, items[0]);

    // Walks the list from both ends and compares the results, so a broken prev link fails even
    // when the next links are right.
    auto order = [&list] {
        std::vector<int> ids;
        for (auto* node = list.first; node; node = node->next)
            ids.push_back(node->item->id);
        std::vector<int> backwards;
        for (auto* node = list.last; node; node = node->prev)
            backwards.insert(backwards.begin(), node->item->id);
        EXPECT_EQ(ids, backwards);
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(list.Remove(items[1]));  // middle
    EXPECT_TRUE(list.Remove(items[3]));  // first
    EXPECT_TRUE(list.Remove(items[0]));  // last
    EXPECT_FALSE(list.Remove(items[0]));
    EXPECT_EQ(order(), (std::vector<int>{2}));
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(Tracked::s_destroyed, 0);
    delete items[1];
    delete items[3];
    delete items[0];

    list.Clear();
    // Remove left its three items to the caller, who deleted them above; Clear deletes the one
    // still in the list, which makes four.
    EXPECT_EQ(Tracked::s_destroyed, 4);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST(PtrList, AddUniqueReturnsTheExistingIndexOrAppends)
{
    // Only the addresses of these variables are used, never their values.
    int a, b, c;
    PtrList<int> list{};
    EXPECT_EQ(PtrList_AddUnique(&list, &a), 0);
    EXPECT_EQ(list.capacity, 1u);
    EXPECT_EQ(PtrList_AddUnique(&list, &b), 1);
    EXPECT_EQ(PtrList_AddUnique(&list, &a), 0);
    EXPECT_EQ(PtrList_AddUnique(&list, &c), 2);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.capacity, 4u);
    EXPECT_EQ(list.elements[2], &c);
    PtrList_Free(&list);
    EXPECT_EQ(list.elements, nullptr);
    EXPECT_EQ(list.count, 0u);

    PtrFlagList<int> flagged{};
    // Append does not look for duplicates: the same pointer goes in five times, with flags 0 to 4.
    for (int i = 0; i < 5; ++i)
        PtrList_Append(&flagged, &a, uint8_t(i));
    EXPECT_EQ(flagged.capacity, 8u);
    EXPECT_EQ(PtrList_AddUnique(&flagged, &b, 1), 5);
    // Adding a pointer that is already there returns its index and leaves the stored flag at 1.
    EXPECT_EQ(PtrList_AddUnique(&flagged, &b, 0), 5);
    EXPECT_EQ(flagged.flags[5], 1);
    EXPECT_EQ(flagged.flags[4], 4);
    PtrList_Free(&flagged);
}

TEST(TextBuffer, GrowsByHalfAgainAndCutsLongPieces)
{
    TextBuffer buffer{};
    ASSERT_TRUE(TextBuffer_Append(&buffer, "[%08x] ", 0xABCu));
    EXPECT_STREQ(buffer.text, "[00000abc] ");
    // The piece has 11 characters; the 12 in the next sum includes the terminator.
    EXPECT_EQ(buffer.length, 11);
    EXPECT_EQ(buffer.capacity, 18);  // (0 + 12) * 3 / 2
    ASSERT_TRUE(TextBuffer_Append(&buffer, "%s", "push.i"));
    EXPECT_STREQ(buffer.text, "[00000abc] push.i");
    // 17 characters and a terminator would exactly fill the 18 bytes, and the buffer grows all the
    // same.
    EXPECT_EQ(buffer.capacity, 27);  // 18 * 3 / 2

    std::string longPiece(5000, 'z');
    ASSERT_TRUE(TextBuffer_Append(&buffer, "%s", longPiece.c_str()));
    // The piece is cut from 5000 to 4095 characters. Growing by half would give only 40 bytes, so
    // the size needed, 4113, is what gets multiplied, and 6169.5 is rounded down.
    EXPECT_EQ(buffer.length, 17 + 4095);
    EXPECT_EQ(buffer.capacity, 6169);  // (17 + 4096) * 3 / 2 beats 27 * 3 / 2
    EXPECT_EQ(strlen(buffer.text), size_t(buffer.length));
    TextBuffer_Free(&buffer);
    EXPECT_EQ(buffer.text, nullptr);
}

}  // namespace
