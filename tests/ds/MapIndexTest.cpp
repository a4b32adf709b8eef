// ds_map of many entries: the index beside the buckets grows with the map,
// while lookups, the traversal order, deletes during a walk, clears, copies
// and the text form stay those of the buckets.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Base/Checksum.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/BufferTestSupport.h"
#include "tests/support/CrcCollisions.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;
using buffertest::BufferTest;

class MapIndexTest : public DsTest {
protected:
    static CDS_Map* Core(const Val& map) { return DS_Map(int32_t(Number(map))); }

    // A key as text that tells strings from numbers.
    static std::string Describe(const RValue* key)
    {
        return RValue_Kind(key) == VALUE_STRING ? "s:" + std::string(RValue_Text(key))
                                                : "r:" + std::to_string(key->real);
    }

    // The keys in traversal order: by bucket, each bucket in the order of adds.
    struct Entry {
        uint32_t bucket;
        std::string text;
    };
    static std::vector<std::string> Order(std::vector<Entry> entries)
    {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.bucket < b.bucket; });
        std::vector<std::string> order;
        for (const Entry& e : entries)
            order.push_back(e.text);
        return order;
    }

    static std::vector<std::string> Walk(const Val& map)
    {
        std::vector<std::string> keys;
        for (Val key = Call("ds_map_find_first", {map}); !key.IsUndefined(); key = Call("ds_map_find_next", {map, key}))
            keys.push_back(Describe(&key.v));
        return keys;
    }

    static std::vector<std::string> WalkBack(const Val& map)
    {
        std::vector<std::string> keys;
        for (Val key = Call("ds_map_find_last", {map}); !key.IsUndefined();
             key = Call("ds_map_find_previous", {map, key}))
            keys.push_back(Describe(&key.v));
        std::reverse(keys.begin(), keys.end());
        return keys;
    }

    static std::string Written(const Val& map) { return Text(Call("ds_map_write", {map})); }
};

// 10^5 keys: the index is made once the keys outnumber the buckets twice and
// its slots grow in step with the keys; every key is found and the walk is the
// buckets' order.
TEST_F(MapIndexTest, TenToTheFiveKeysGrowTheIndexWithTheMap)
{
    CDS_Map map;
    std::vector<Entry> entries;
    int32_t grown = 0;
    int32_t last = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        const Val key = Real(i * 3 + 0.5);
        ASSERT_TRUE(map.Add(&key.v, &key.v));
        entries.push_back({DsMap_KeyHash(&key.v) & 255u, Describe(&key.v)});
        const int32_t slots = map.IndexCapacity();
        if (i < 512)
            ASSERT_EQ(slots, 0) << i;
        else
            ASSERT_TRUE(slots >= 2 * map.Size() && slots <= 8 * map.Size()) << i << " " << slots;
        grown += slots != last ? 1 : 0;
        last = slots;
    }
    EXPECT_GE(grown, 4);
    EXPECT_EQ(map.Size(), 100000);
    for (int32_t i = 0; i < 100000; ++i) {
        const Val key = Real(i * 3 + 0.5);
        const Val absent = Real(i * 3 + 1.5);
        ASSERT_NE(map.Find(&key.v), nullptr) << i;
        ASSERT_EQ(map.Find(&absent.v), nullptr) << i;
    }
    const std::vector<std::string> expected = Order(entries);
    size_t at = 0;
    for (const RValue* key = map.FindFirst(); key; key = map.FindNext(key), ++at) {
        ASSERT_LT(at, expected.size());
        ASSERT_EQ(Describe(key), expected[at]) << at;
    }
    EXPECT_EQ(at, expected.size());
}

// A script's walk that deletes the key it stands on, with number and string
// keys that look alike, in a map of few buckets: the survivors keep their
// order, both ways, and clears and adds after them start afresh.
TEST_F(MapIndexTest, DeletesDuringAWalkClearsAndAddsKeepTheOrder)
{
    const Val map = Call("ds_map_create", {Real(16)});
    std::vector<Entry> entries;
    for (int32_t i = 0; i < 3000; ++i) {
        const Val key = i % 2 ? Str(std::to_string(i / 2).c_str()) : Real(i / 2);
        ASSERT_EQ(Number(Call("ds_map_add", {map, key, Real(i)})), 1) << i;
        entries.push_back({DsMap_KeyHash(&key.v) & 15u, Describe(&key.v)});
    }
    EXPECT_GT(Core(map)->IndexCapacity(), 0);
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 3000);
    // The string "7" and the real 7 are two keys; the int32 7 is the real's.
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Str("7")})), 15);
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Real(7)})), 14);
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Int32(7)})), 14);
    EXPECT_EQ(Number(Call("ds_map_add", {map, Int64(7), Real(0)})), 0);
    EXPECT_TRUE(Call("ds_map_find_value", {map, Real(7 + 1e-12)}).IsUndefined());

    // Every third key of the walk is deleted while the walk stands on it.
    const std::vector<std::string> order = Order(entries);
    std::vector<std::string> kept;
    int32_t step = 0;
    for (Val key = Call("ds_map_find_first", {map}); !key.IsUndefined(); ++step) {
        const Val next = Call("ds_map_find_next", {map, key});
        if (step % 3 == 0)
            Call("ds_map_delete", {map, key});
        else
            kept.push_back(order[size_t(step)]);
        key = next;
    }
    EXPECT_EQ(step, 3000);
    const std::vector<std::string> walked = Walk(map);
    EXPECT_EQ(walked, kept);
    EXPECT_EQ(WalkBack(map), walked);
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 2000);

    Call("ds_map_clear", {map});
    EXPECT_EQ(Core(map)->IndexCapacity(), 0);
    EXPECT_TRUE(Call("ds_map_find_first", {map}).IsUndefined());
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(Number(Call("ds_map_add", {map, Real(i), Real(-i)})), 1) << i;
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(Number(Call("ds_map_find_value", {map, Real(i)})), -i) << i;
    EXPECT_GT(Core(map)->IndexCapacity(), 0);
    EXPECT_EQ(Walk(map).size(), 1000u);
    EXPECT_TRUE(errors.Messages().empty());
}

// The text form, a copy and a read of a large map with deletes: each is the
// same text, byte for byte, and the read and copied maps find every key.
TEST_F(MapIndexTest, WriteReadAndCopyOfALargeMapGiveTheSameText)
{
    const Val map = Real(NewMap());
    for (int32_t i = 0; i < 4000; ++i)
        Call("ds_map_add", {map, i % 3 ? Real(i) : Str(("k" + std::to_string(i)).c_str()), Real(i * 0.5)});
    for (int32_t i = 0; i < 4000; i += 7)
        Call("ds_map_delete", {map, i % 3 ? Real(i) : Str(("k" + std::to_string(i)).c_str())});
    const std::string text = Written(map);

    const Val read = Real(NewMap());
    Call("ds_map_add", {read, Str("before"), Real(1)});
    Call("ds_map_read", {read, Str(text.c_str())});
    EXPECT_EQ(Written(read), text);
    const Val copy = Real(NewMap());
    Call("ds_map_copy", {copy, map});
    EXPECT_EQ(Written(copy), text);
    EXPECT_EQ(Walk(copy), Walk(map));
    for (const Val* m : {&read, &copy}) {
        EXPECT_EQ(Number(Call("ds_map_exists", {*m, Str("before")})), 0);
        for (int32_t i = 0; i < 4000; ++i) {
            const Val key = i % 3 ? Real(i) : Str(("k" + std::to_string(i)).c_str());
            ASSERT_EQ(Number(Call("ds_map_exists", {*m, key})), i % 7 ? 1 : 0) << i;
        }
    }
    // A map copied onto itself keeps its entries, index and all.
    const int32_t capacity = Core(copy)->IndexCapacity();
    Call("ds_map_copy", {copy, copy});
    EXPECT_EQ(Written(copy), text);
    EXPECT_EQ(Core(copy)->IndexCapacity(), capacity);
}

// A secure save of a large map loads back every key and value.
TEST_F(BufferTest, ALargeMapSecurelySavedLoadsBackWhole)
{
    const double map = Number(Call("ds_map_create"));
    for (int32_t i = 0; i < 3000; ++i)
        Call("ds_map_add", {Real(map), Str(("k" + std::to_string(i)).c_str()), Real(i)});
    for (int32_t i = 0; i < 3000; i += 5)
        Call("ds_map_delete", {Real(map), Str(("k" + std::to_string(i)).c_str())});
    const double buffer = Number(Call("buffer_create", {Real(64), Real(BUFFER_GROW), Real(1)}));
    EXPECT_EQ(Number(Call("ds_map_secure_save_buffer", {Real(map), Real(buffer)})), 0);
    Call("buffer_seek", {Real(buffer), Real(BUFFER_SEEK_START), Real(0)});
    const double loaded = Number(Call("ds_map_secure_load_buffer", {Real(buffer)}));
    ASSERT_GE(loaded, 0);
    EXPECT_GT(DS_Map(int32_t(loaded))->IndexCapacity(), 0);
    EXPECT_EQ(Number(Call("ds_map_size", {Real(loaded)})), 2400);
    for (int32_t i = 0; i < 3000; ++i) {
        const Val found = Call("ds_map_find_value", {Real(loaded), Str(("k" + std::to_string(i)).c_str())});
        if (i % 5)
            ASSERT_EQ(Number(found), i) << i;
        else
            ASSERT_TRUE(found.IsUndefined()) << i;
    }
}

// A reference of the entries in the order of adds; a key's entry is the
// earliest of equal hash that compares equal, as the buckets find it.
struct MapModel {
    struct Item {
        Val key;
        Val value;
        uint32_t hash;
    };
    std::vector<Item> items;

    // A key as text that tells every kind apart.
    static std::string Name(const RValue* key)
    {
        const uint32_t kind = RValue_Kind(key);
        if (kind == VALUE_STRING)
            return "s:" + std::string(RValue_Text(key));
        return std::to_string(kind) + ":" + std::to_string(key->v64);
    }

    int32_t Find(const Val& key) const
    {
        const uint32_t hash = DsMap_KeyHash(&key.v);
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].hash == hash && RValue_Compare(&items[i].key.v, &key.v, g_DsPrecision, false) == 0)
                return int32_t(i);
        }
        return -1;
    }
};

// Keys of every kind that compare alike (the int32, int64, bool and real 1,
// 0 and -0, NaN, undefined, strings, pointers) through 10^5 random adds, sets,
// replaces and deletes that take the map back and forth over the size at
// which the index is made: size, exists, find_value and the walk agree with
// the reference throughout.
TEST_F(MapIndexTest, RandomChangesAroundTheIndexSizeAgreeWithAReference)
{
    std::vector<Val> pool;
    for (int32_t i = 0; i < 300; ++i) {
        pool.push_back(Real(i));
        pool.push_back(Int32(i));
        pool.push_back(Int64(i));
        pool.push_back(Str(std::to_string(i).c_str()));
        pool.push_back(Real(i + 0.25));
        pool.push_back(Typed(VALUE_PTR, 0x1000 + i * 16));
    }
    for (const Val& odd : {Bool(true), Bool(false), Real(-0.0), Real(NAN), Undefined(), Str(""), Int64(INT64_MAX),
                           Int64(INT64_MAX - 1), Real(INFINITY), Real(-INFINITY)})
        pool.push_back(odd);
    const Val map = Real(NewMap());
    MapModel model;
    std::mt19937 random(139);
    // Sizes the run heads for in turn: just below, at and past the index size,
    // back under it by deletes and up again.
    const int32_t targets[] = {511, 512, 513, 530, 400, 1200, 100, 600, 0, 700};
    int32_t step = 0;
    for (const int32_t target : targets) {
        for (int32_t n = 0; n < 10000; ++n, ++step) {
            const Val& key = pool[random() % pool.size()];
            const Val value = Real(step);
            const int32_t at = model.Find(key);
            const int32_t size = int32_t(model.items.size());
            const uint32_t roll = random() % 100;
            if (size < target ? roll < 70 : size > target ? roll < 30 : roll < 50) {
                switch (random() % 3) {
                case 0:
                    ASSERT_EQ(Number(Call("ds_map_add", {map, key, value})), at < 0 ? 1 : 0) << step;
                    if (at < 0)
                        model.items.push_back({key, value, DsMap_KeyHash(&key.v)});
                    break;
                case 1:
                    Call("ds_map_set", {map, key, value});
                    if (at < 0)
                        model.items.push_back({key, value, DsMap_KeyHash(&key.v)});
                    else
                        model.items[size_t(at)] = {key, value, model.items[size_t(at)].hash};
                    break;
                default:
                    ASSERT_EQ(Number(Call("ds_map_replace", {map, key, value})), at < 0 ? 0 : 1) << step;
                    if (at < 0)
                        model.items.push_back({key, value, DsMap_KeyHash(&key.v)});
                    else
                        model.items[size_t(at)].value = value;
                    break;
                }
            } else {
                Call("ds_map_delete", {map, key});
                if (at >= 0)
                    model.items.erase(model.items.begin() + at);
            }
            ASSERT_EQ(Number(Call("ds_map_size", {map})), double(model.items.size())) << step;
            const Val& probe = pool[random() % pool.size()];
            const int32_t found = model.Find(probe);
            ASSERT_EQ(Number(Call("ds_map_exists", {map, probe})), found >= 0 ? 1 : 0) << step;
            const Val got = Call("ds_map_find_value", {map, probe});
            if (found < 0)
                ASSERT_TRUE(got.IsUndefined()) << step;
            else
                ASSERT_EQ(Number(got), Number(model.items[size_t(found)].value)) << step;
        }
        std::vector<Entry> entries;
        for (const MapModel::Item& item : model.items)
            entries.push_back({item.hash & 255u, MapModel::Name(&item.key.v)});
        std::vector<std::string> walked;
        Core(map)->ForEach([&](DsMapNode* node) { walked.push_back(MapModel::Name(&node->key)); });
        ASSERT_EQ(walked, Order(entries)) << target;
        if (model.items.size() > 512) {
            EXPECT_GT(Core(map)->IndexCapacity(), 0) << target;
        }
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// A map destroyed in the middle of a walk, and a map holding nested maps and
// lists past the index size destroyed: the walk's next step reports the
// missing map, and the nested structures go with their holder.
TEST_F(MapIndexTest, DestroyInTheMiddleOfAWalkEndsIt)
{
    const Val map = Real(NewMap());
    for (int32_t i = 0; i < 1500; ++i) {
        if (i % 100 == 0) {
            const Val inner = Real(NewMap());
            Call("ds_map_add", {inner, Real(i), Real(i)});
            Call("ds_map_add_map", {map, Real(i), inner});
        } else if (i % 100 == 1) {
            const Val list = Real(NewList());
            Call("ds_map_add_list", {map, Real(i), list});
        } else {
            Call("ds_map_add", {map, Real(i), Str("v")});
        }
    }
    Val key = Call("ds_map_find_first", {map});
    for (int32_t i = 0; i < 700; ++i)
        key = Call("ds_map_find_next", {map, key});
    ASSERT_FALSE(key.IsUndefined());
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Number(Call("ds_exists", {map, Real(DS_KIND_MAP)})), 0);
    EXPECT_TRUE(Call("ds_map_find_next", {map, key}).IsUndefined());
    EXPECT_FALSE(errors.Messages().empty());
    // Only the fresh map of the next create is left.
    const Val fresh = Real(NewMap());
    EXPECT_EQ(Number(Call("ds_map_size", {fresh})), 0);
}

// Keys made to share one CRC-32 spread over the index: each is found in a
// slot or two, as are the other keys beside them; NaN keys, which equal no
// key, are each their own entry and are added without a search. The walk
// keeps the order of the buckets.
TEST_F(MapIndexTest, KeysOfOneHashCostTheOtherKeysNothing)
{
    const std::vector<std::string> colliding = CrcCollidingTexts(2000);
    for (const std::string& text : colliding)
        ASSERT_EQ(CRC32_String(text.c_str()), CRC32_String(colliding[0].c_str())) << text;
    const Val map = Real(NewMap());
    std::vector<Entry> entries;
    for (int32_t i = 0; i < 2000; ++i) {
        Call("ds_map_add", {map, Str(colliding[size_t(i)].c_str()), Real(i)});
        Call("ds_map_add", {map, Real(i), Real(-i)});
        Call("ds_map_add", {map, Real(NAN), Real(i)});
        const Val text = Str(colliding[size_t(i)].c_str());
        const Val number = Real(i);
        const Val nan = Real(NAN);
        entries.push_back({DsMap_KeyHash(&text.v) & 255, Describe(&text.v)});
        entries.push_back({DsMap_KeyHash(&number.v) & 255, Describe(&number.v)});
        entries.push_back({DsMap_KeyHash(&nan.v) & 255, Describe(&nan.v)});
    }
    ASSERT_EQ(Number(Call("ds_map_size", {map})), 6000);
    // A walk by find_next stops at a NaN key, which it cannot find again.
    CDS_Map* core = Core(map);
    std::vector<std::string> walked;
    core->ForEach([&walked](const DsMapNode* node) { walked.push_back(Describe(&node->key)); });
    EXPECT_EQ(walked, Order(entries));
    int64_t visits = 0;
    for (int32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(Number(Call("ds_map_find_value", {map, Real(i)})), -i);
        ASSERT_EQ(Number(Call("ds_map_find_value", {map, Str(colliding[size_t(i)].c_str())})), i);
        ASSERT_TRUE(Call("ds_map_find_value", {map, Real(2000 + i)}).IsUndefined());
        for (const Val& key : {Real(i), Str(colliding[size_t(i)].c_str()), Real(2000 + i)})
            visits += core->FindVisits(&key.v);
    }
    EXPECT_LT(visits, 6000 * 3) << "slots looked at for 6000 finds";
    for (int32_t i = 0; i < 2000; i += 2)
        Call("ds_map_delete", {map, Str(colliding[size_t(i)].c_str())});
    for (int32_t i = 0; i < 2000; ++i)
        ASSERT_EQ(Number(Call("ds_map_exists", {map, Str(colliding[size_t(i)].c_str())})), i % 2) << i;
    // At a precision of 0 a NaN compares equal to a NaN: the first is found.
    Call("ds_set_precision", {Real(0)});
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Real(NAN)})), 0);
    Call("ds_set_precision", {Real(1e-8)});
    EXPECT_TRUE(Call("ds_map_find_value", {map, Real(NAN)}).IsUndefined());
}

// The legacy text in hex: a real's bits most significant first, a string's bytes.
std::string LegacyField(const Val& v)
{
    char digits[17];
    std::string out;
    if (RValue_Kind(&v.v) == VALUE_STRING) {
        for (const char* c = RValue_Text(&v.v); *c; ++c) {
            snprintf(digits, sizeof digits, "%02X", unsigned(uint8_t(*c)));
            out += digits;
        }
        return out;
    }
    uint64_t bits;
    memcpy(&bits, &v.v.real, sizeof bits);
    snprintf(digits, sizeof digits, "%016llX", static_cast<unsigned long long>(bits));
    return digits;
}

std::string LegacyEntry(const Val& key, const Val& value)
{
    return std::to_string(RValue_Kind(&key.v) == VALUE_STRING ? 1 : 0) + ":" + LegacyField(key) + "," +
        LegacyField(value);
}

// The legacy text appends every entry, a key met before included: 20,000
// entries of one key among others, and keys of one bucket each given twice
// in turn. Only the first entry of a key takes a slot of the index, so other
// keys are found in a slot or two; the entries of a key come up one after
// another as each is deleted, in the text's order, in the map read and in a
// copy of it.
TEST_F(MapIndexTest, RepeatedKeysOfATextTakeOneSlotAndComeUpInTurn)
{
    constexpr int32_t kRepeats = 20000;
    constexpr int32_t kTwice = 500;
    std::vector<std::string> sameBucket;
    for (int32_t i = 0; int32_t(sameBucket.size()) < kTwice; ++i) {
        const std::string text = "b" + std::to_string(i);
        if ((CRC32_String(text.c_str()) & 255u) == 0)
            sameBucket.push_back(text);
    }
    std::string text;
    const auto add = [&text](const Val& key, const Val& value) {
        text += (text.empty() ? "" : ",") + LegacyEntry(key, value);
    };
    for (int32_t i = 0; i < kRepeats; ++i) {
        add(Real(1), Real(i));
        add(Real(i + 2), Real(-i));
    }
    for (int32_t round = 0; round < 2; ++round)
        for (int32_t i = 0; i < kTwice; ++i)
            add(Str(sameBucket[size_t(i)].c_str()), Real(round * kTwice + i));
    const Val read = Real(NewMap());
    Call("ds_map_read", {read, Str(text.c_str())});
    const Val copy = Real(NewMap());
    Call("ds_map_copy", {copy, read});
    for (const Val* map : {&read, &copy}) {
        ASSERT_EQ(Number(Call("ds_map_size", {*map})), 2 * kRepeats + 2 * kTwice);
        int64_t visits = 0;
        for (int32_t i = 0; i < 2000; ++i) {
            const Val absent = Real(-1 - i);
            const Val present = Real(i + 2);
            visits += Core(*map)->FindVisits(&absent.v) + Core(*map)->FindVisits(&present.v);
        }
        EXPECT_LT(visits, 4000 * 3) << "slots looked at for 4000 finds";
        for (int32_t i = 0; i < kRepeats; ++i) {
            ASSERT_EQ(Number(Call("ds_map_find_value", {*map, Real(1)})), i);
            Call("ds_map_delete", {*map, Real(1)});
        }
        EXPECT_TRUE(Call("ds_map_find_value", {*map, Real(1)}).IsUndefined());
        for (int32_t round = 0; round < 2; ++round) {
            for (int32_t i = 0; i < kTwice; ++i) {
                const Val key = Str(sameBucket[size_t(i)].c_str());
                ASSERT_EQ(Number(Call("ds_map_find_value", {*map, key})), round * kTwice + i);
                Call("ds_map_delete", {*map, key});
            }
        }
        EXPECT_EQ(Number(Call("ds_map_size", {*map})), kRepeats);
        EXPECT_EQ(Number(Call("ds_map_find_value", {*map, Real(kRepeats + 1)})), 1 - kRepeats);
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// Texts of the given CRC-32 registers, each from its own prefix.
std::vector<std::string> TextsOfHashes(const std::vector<uint32_t>& hashes, const char* prefix)
{
    const CrcForge forge;
    std::vector<std::string> texts;
    for (size_t i = 0, n = 0; texts.size() < hashes.size(); ++n) {
        const std::string start = prefix + std::to_string(n) + "_";
        const std::array<uint8_t, 4> tail = forge.Tail(forge.Run(0xFFFFFFFFu, start.data(), start.size()), hashes[i]);
        if (std::find(tail.begin(), tail.end(), 0) != tail.end())
            continue;
        texts.push_back(start + std::string(tail.begin(), tail.end()));
        ++i;
    }
    return texts;
}

// Entries of one key that a text, and then a copy, append to maps of many
// buckets before they have an index: the index that a find in their crowded
// bucket makes gives the key one slot, so that finds of other keys stay a slot
// or two and the entries still come up in turn.
TEST_F(MapIndexTest, RepeatsAppendedBeforeTheIndexTakeOneSlotWhenItIsMade)
{
    constexpr int32_t kRepeats = 20000;
    std::string text;
    for (int32_t i = 0; i < kRepeats; ++i)
        text += (text.empty() ? "" : ",") + LegacyEntry(Real(1), Real(i));
    const Val one = Real(1);
    const Val sameBucket = Str(TextsOfHashes({DsMap_KeyHash(&one.v)}, "one")[0].c_str());
    const Val read = Call("ds_map_create", {Real(1 << 20)});
    Call("ds_map_read", {read, Str(text.c_str())});
    const Val copy = Call("ds_map_create", {Real(1 << 20)});
    Call("ds_map_copy", {copy, read});
    for (const Val* map : {&read, &copy}) {
        EXPECT_TRUE(Call("ds_map_find_value", {*map, sameBucket}).IsUndefined());
        ASSERT_GT(Core(*map)->IndexCapacity(), 0);
        int64_t visits = 0;
        for (int32_t i = 0; i < 4000; ++i) {
            const Val absent = Real(-1 - i);
            visits += Core(*map)->FindVisits(&absent.v);
        }
        EXPECT_LT(visits, 4000 * 3) << "slots looked at for 4000 finds";
        for (int32_t i = 0; i < 100; ++i) {
            ASSERT_EQ(Number(Call("ds_map_find_value", {*map, one})), i);
            Call("ds_map_delete", {*map, one});
        }
        EXPECT_EQ(Number(Call("ds_map_size", {*map})), kRepeats - 100);
    }
    EXPECT_TRUE(errors.Messages().empty());
}

// Keys a peer aims at the index from the buckets' hash, which places it until
// keys crowd it: each at the next slot of one stretch, so that every add
// looks at a slot or two while a find that starts at the stretch walks it
// all. The first such find places the index by the seeded hash, and those
// after it look at a few slots. Ordinary keys leave it placed as it was.
TEST_F(MapIndexTest, KeysAimedAtOneStretchOfTheIndexSeedIt)
{
    const Val map = Real(NewMap());
    for (int32_t i = 0; i < 9000; ++i)
        Call("ds_map_add", {map, Real(i), Real(i)});
    for (int32_t i = 0; i < 9000; ++i)
        Call("ds_map_add", {map, Str(("k" + std::to_string(i)).c_str()), Real(i)});
    CDS_Map* core = Core(map);
    EXPECT_FALSE(core->IndexSeeded());
    for (int32_t i = 0; i < 9000; ++i) {
        Call("ds_map_delete", {map, Real(i)});
        Call("ds_map_delete", {map, Str(("k" + std::to_string(i)).c_str())});
    }
    const uint32_t slots = uint32_t(core->IndexCapacity());
    ASSERT_GE(slots, 16384u);
    const int shift = 32 - std::countr_zero(slots);
    // The inverse of the multiplier that spreads the buckets' hash.
    uint32_t inverse = 0x9E3779B1u;
    for (int k = 0; k < 5; ++k)
        inverse *= 2 - 0x9E3779B1u * inverse;
    constexpr int32_t kStretch = 4000;
    std::vector<uint32_t> aimed;
    for (uint32_t home = 100; home < 100 + kStretch; ++home)
        aimed.push_back((home << shift) * inverse);
    const std::vector<std::string> stretch = TextsOfHashes(aimed, "s");
    for (const std::string& key : stretch)
        ASSERT_EQ(Number(Call("ds_map_add", {map, Str(key.c_str()), Real(1)})), 1);
    ASSERT_EQ(uint32_t(core->IndexCapacity()), slots);
    const std::vector<std::string> probes = TextsOfHashes(std::vector<uint32_t>(1000, aimed[0]), "p");
    int64_t visits = 0;
    for (const std::string& key : probes) {
        const Val probe = Str(key.c_str());
        visits += core->FindVisits(&probe.v);
        ASSERT_TRUE(Call("ds_map_find_value", {map, probe}).IsUndefined());
    }
    EXPECT_LT(visits, kStretch + 1000 * 4) << "slots looked at for 1000 finds";
    EXPECT_TRUE(core->IndexSeeded());
    for (const std::string& key : stretch)
        ASSERT_EQ(Number(Call("ds_map_find_value", {map, Str(key.c_str())})), 1);
}

// In a map of many buckets, whose index waits for twice as many entries, keys
// of one CRC-32 share one bucket, added one by one or read from a text: a long
// walk of it makes the index, and the keys are then found in a slot or two.
TEST_F(MapIndexTest, KeysOfOneHashInAMapOfManyBucketsMakeTheIndex)
{
    const std::vector<std::string> colliding = CrcCollidingTexts(5000);
    const Val added = Call("ds_map_create", {Real(1 << 16)});
    std::string text;
    for (const std::string& key : colliding) {
        ASSERT_EQ(Number(Call("ds_map_add", {added, Str(key.c_str()), Real(1)})), 1);
        text += (text.empty() ? "" : ",") + LegacyEntry(Str(key.c_str()), Real(1));
    }
    const Val read = Call("ds_map_create", {Real(1 << 16)});
    Call("ds_map_read", {read, Str(text.c_str())});
    for (const Val* map : {&added, &read}) {
        int64_t visits = 0;
        for (const std::string& key : colliding) {
            const Val probe = Str(key.c_str());
            visits += Core(*map)->FindVisits(&probe.v);
        }
        EXPECT_LT(visits, 5000 * 3) << "slots looked at for 5000 finds";
        EXPECT_TRUE(Core(*map)->IndexSeeded());
    }
}

// At a precision of 0 a NaN equals a real of its CRC-32: setting the NaN
// takes over that entry, which leaves the index for the NaN's own place, so
// that deleting it leaves nothing behind, and the map goes on to be searched,
// changed and freed whole.
TEST_F(MapIndexTest, AnEntryTakenOverByAnEqualNaNLeavesTheIndex)
{
    const CrcForge forge;
    const double nan = NAN;
    const uint32_t nanHash = forge.Run(0xFFFFFFFFu, &nan, sizeof nan);
    double twin = 0;
    for (uint32_t prefix = 1; twin == 0 || std::isnan(twin); ++prefix) {
        const std::array<uint8_t, 4> tail = forge.Tail(forge.Run(0xFFFFFFFFu, &prefix, 4), nanHash);
        uint8_t bytes[8];
        memcpy(bytes, &prefix, 4);
        memcpy(bytes + 4, tail.data(), 4);
        memcpy(&twin, bytes, 8);
    }
    const Val twinKey = Real(twin);
    const Val nanKey = Real(NAN);
    ASSERT_EQ(DsMap_KeyHash(&twinKey.v), DsMap_KeyHash(&nanKey.v));
    const Val map = Real(NewMap());
    for (int32_t i = 0; i < 1000; ++i)
        Call("ds_map_add", {map, Real(i), Real(i)});
    Call("ds_map_add", {map, twinKey, Str("twin")});
    ASSERT_GT(Core(map)->IndexCapacity(), 0);
    Call("ds_set_precision", {Real(0)});
    Call("ds_map_set", {map, nanKey, Str("nan")});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1001);
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, nanKey})), "nan");
    Call("ds_map_delete", {map, nanKey});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1000);
    Call("ds_set_precision", {Real(1e-8)});
    EXPECT_TRUE(Call("ds_map_find_value", {map, twinKey}).IsUndefined());
    for (int32_t i = 0; i < 1000; i += 2)
        Call("ds_map_delete", {map, Real(i)});
    for (int32_t i = 0; i < 3000; ++i)
        Call("ds_map_add", {map, Real(5000 + i), Real(i)});
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Real(999)})), 999);
    Call("ds_map_destroy", {map});
}

}  // namespace
