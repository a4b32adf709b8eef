// ds_map against a plain model of its buckets: entries kept per bucket in the
// order of their adds, a key found as the first entry of its bucket with its
// hash that compares equal at the ds precision, a set that replaces the key
// and value of that entry where it stands, and the traversal bucket by
// bucket. Random runs of every operation, with legacy texts that repeat keys,
// keys of every number kind and texts, near ties, NaN, -0 and undefined, in
// maps small enough to keep a list, large enough for the index, and crowded
// into few buckets, must answer every question as the model does.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/DS/Support_DSMap.h"
#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// A key as text that tells every kind and payload apart.
std::string KeyText(const RValue* key)
{
    char text[64];
    switch (RValue_Kind(key)) {
    case VALUE_STRING:
        return "s:" + std::string(RValue_Text(key) ? RValue_Text(key) : "");
    case VALUE_INT32:
        snprintf(text, sizeof text, "i:%d", key->v32);
        return text;
    case VALUE_INT64:
        snprintf(text, sizeof text, "l:%lld", static_cast<long long>(key->v64));
        return text;
    case VALUE_UNDEFINED:
        return "undefined";
    default: {
        uint64_t bits;
        memcpy(&bits, &key->real, sizeof bits);
        snprintf(text, sizeof text, "%u:%llx", RValue_Kind(key), static_cast<unsigned long long>(bits));
        return text;
    }
    }
}

struct BucketEntry {
    Val key;
    Val value;
    uint32_t hash;
};

// The map as the buckets hold it.
struct BucketModel {
    explicit BucketModel(int32_t bucketCount) : buckets(size_t(bucketCount)) { }

    std::vector<std::vector<BucketEntry>> buckets;

    std::vector<BucketEntry>& BucketOf(uint32_t hash) { return buckets[hash & uint32_t(buckets.size() - 1)]; }

    BucketEntry* Find(const Val& key)
    {
        const uint32_t hash = DsMap_KeyHash(&key.v);
        for (BucketEntry& e : BucketOf(hash)) {
            if (e.hash == hash && RValue_Compare(&e.key.v, &key.v, g_DsPrecision, false) == 0)
                return &e;
        }
        return nullptr;
    }

    void Append(const Val& key, const Val& value)
    {
        BucketOf(DsMap_KeyHash(&key.v)).push_back({key, value, DsMap_KeyHash(&key.v)});
    }

    void Delete(const Val& key)
    {
        BucketEntry* e = Find(key);
        if (!e)
            return;
        std::vector<BucketEntry>& bucket = BucketOf(e->hash);
        bucket.erase(bucket.begin() + (e - bucket.data()));
    }

    std::vector<const BucketEntry*> Order() const
    {
        std::vector<const BucketEntry*> order;
        for (const auto& bucket : buckets) {
            for (const BucketEntry& e : bucket)
                order.push_back(&e);
        }
        return order;
    }

    // The key after or before the first entry equal to the key in traversal order; null at the end or when absent.
    const BucketEntry* Neighbour(const Val& key, bool next)
    {
        const BucketEntry* found = Find(key);
        if (!found)
            return nullptr;
        const std::vector<const BucketEntry*> order = Order();
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == found) {
                if (next)
                    return i + 1 < order.size() ? order[i + 1] : nullptr;
                return i > 0 ? order[i - 1] : nullptr;
            }
        }
        return nullptr;
    }

    size_t Size() const { return Order().size(); }
};

class MapModelTest : public DsTest {
protected:
    // Keys that share hashes across kinds (5, int32 5, int64 5, true and 1),
    // that tie within the precision, that reals cannot tell apart (int64s
    // past 2^53), NaN, -0, the infinities, texts and undefined.
    static Val RandomKey(std::mt19937& random)
    {
        constexpr int64_t kTwoTo53 = int64_t(1) << 53;
        constexpr int64_t kTwoTo60 = int64_t(1) << 60;
        const int32_t small = int32_t(random() % 24);
        switch (random() % 16) {
        case 0:
            return Int32(small);
        case 1:
            return Int64(small);
        case 2:
            return Int64(kTwoTo53 + int64_t(random() % 4));
        case 3:
            return Int64(kTwoTo60 + int64_t(random() % 300));
        case 4:
            return Real(double(kTwoTo53));
        case 5:
            return Bool(random() % 2);
        case 6:
            return Real(small + 0.6e-8 * double(random() % 3));
        case 7: {
            const double odd[] = {NAN, -0.0, 0.0, INFINITY, -INFINITY};
            return Real(odd[random() % 5]);
        }
        case 8:
            return Str(std::to_string(small % 6).c_str());
        case 9:
            return Str(random() % 2 ? "a" : "");
        case 10:
            return Undefined();
        default:
            return Real(double(random() % 400));
        }
    }

    // A legacy map text of real and text keys, some repeated; the model holds
    // every entry in order.
    static std::string LegacyText(std::mt19937& random, BucketModel& model, double& nextValue)
    {
        std::string text;
        const int count = int(random() % 300);
        std::vector<Val> keys;
        for (int i = 0; i < count; ++i) {
            Val key;
            if (!keys.empty() && random() % 4 == 0)
                key = keys[random() % keys.size()];
            else if (random() % 5 == 0)
                key = Str(("k" + std::to_string(random() % 50)).c_str());
            else
                key = Real(random() % 8 == 0 ? double(random() % 24) + 0.6e-8 : double(random() % 400));
            keys.push_back(key);
            const Val value = Real(nextValue++);
            const bool isString = RValue_Kind(&key.v) == VALUE_STRING;
            char field[32];
            if (!text.empty())
                text += ',';
            text += isString ? "1:" : "0:";
            if (isString) {
                for (const char* p = RValue_Text(&key.v); *p; ++p) {
                    snprintf(field, sizeof field, "%02X", unsigned(static_cast<unsigned char>(*p)));
                    text += field;
                }
            } else {
                uint64_t bits;
                memcpy(&bits, &key.v.real, sizeof bits);
                snprintf(field, sizeof field, "%016llX", static_cast<unsigned long long>(bits));
                text += field;
            }
            uint64_t bits;
            memcpy(&bits, &value.v.real, sizeof bits);
            snprintf(field, sizeof field, ",%016llX", static_cast<unsigned long long>(bits));
            text += field;
            model.Append(key, value);
        }
        return text;
    }

    static std::vector<std::string> Keys(const Val& map)
    {
        std::vector<std::string> keys;
        const Val array = Call("ds_map_keys_to_array", {map});
        if (array.IsUndefined())
            return keys;
        for (int32_t i = 0; i < array.v.arr->length; ++i)
            keys.push_back(KeyText(&array.v.arr->items[i]));
        return keys;
    }

    static std::vector<std::string> ModelKeyTexts(const BucketModel& model)
    {
        std::vector<std::string> keys;
        for (const BucketEntry* e : model.Order())
            keys.push_back(KeyText(&e->key.v));
        return keys;
    }

    static std::string ValueOf(const Val& got) { return got.IsUndefined() ? "undefined" : KeyText(&got.v); }

    // The entry at each end, in the middle, at a random place and past the
    // ends is the traversal's at that position.
    static void ExpectPositions(const Val& map, const BucketModel& model, std::mt19937& random,
                                const std::string& where)
    {
        const std::vector<const BucketEntry*> order = model.Order();
        const auto size = int32_t(order.size());
        const CDS_Map* held = DsMap_Get(int32_t(Number(map)));
        ASSERT_NE(held, nullptr);
        for (const int32_t at : {-1, 0, size / 2, size - 1, int32_t(random() % uint32_t(size + 1)), size}) {
            const DsMapNode* node = held->NodeAt(at);
            const bool inside = at >= 0 && at < size;
            ASSERT_EQ(node ? KeyText(&node->key) : "none", inside ? KeyText(&order[size_t(at)]->key.v) : "none")
                << where << " at " << at;
        }
    }

    void Run(uint32_t seed, int32_t bucketCount, int steps)
    {
        std::mt19937 random(seed);
        BucketModel model(bucketCount);
        Val map = Real(Number(Call("ds_map_create", {Real(bucketCount)})));
        double nextValue = 0;
        const double precisions[] = {1e-8, 1e-8, 1e-8, 0.0, 0.5};
        for (int step = 0; step < steps; ++step) {
            const Val key = RandomKey(random);
            const uint32_t roll = random() % 100;
            const std::string where = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " key " +
                KeyText(&key.v);
            if (roll < 25) {
                const Val value = Real(nextValue++);
                const bool present = model.Find(key) != nullptr;
                ASSERT_EQ(Number(Call("ds_map_add", {map, key, value})), present ? 0 : 1) << where;
                if (!present)
                    model.Append(key, value);
            } else if (roll < 45) {
                const Val value = Real(nextValue++);
                BucketEntry* e = model.Find(key);
                const std::string expected = e ? KeyText(&e->value.v) : KeyText(&value.v);
                ASSERT_EQ(ValueOf(Call("ds_map_set_post", {map, key, value})), expected) << where;
                if (e) {
                    e->key = key;
                    e->value = value;
                } else {
                    model.Append(key, value);
                }
            } else if (roll < 52) {
                const Val value = Real(nextValue++);
                BucketEntry* e = model.Find(key);
                ASSERT_EQ(Number(Call("ds_map_replace", {map, key, value})), e ? 1 : 0) << where;
                if (e)
                    e->value = value;
                else
                    model.Append(key, value);
            } else if (roll < 60) {
                Call("ds_map_delete", {map, key});
                model.Delete(key);
            } else if (roll < 78) {
                const BucketEntry* e = model.Find(key);
                ASSERT_EQ(ValueOf(Call("ds_map_find_value", {map, key})), e ? KeyText(&e->value.v) : "undefined")
                    << where;
                ASSERT_EQ(Number(Call("ds_map_exists", {map, key})), e ? 1 : 0) << where;
            } else if (roll < 86) {
                const bool next = random() % 2;
                const BucketEntry* e = model.Neighbour(key, next);
                ASSERT_EQ(ValueOf(Call(next ? "ds_map_find_next" : "ds_map_find_previous", {map, key})),
                          e ? KeyText(&e->key.v) : "undefined")
                    << where;
            } else if (roll < 90) {
                ASSERT_EQ(Keys(map), ModelKeyTexts(model)) << where;
                ASSERT_EQ(Number(Call("ds_map_size", {map})), double(model.Size())) << where;
                ExpectPositions(map, model, random, where);
            } else if (roll < 93) {
                BucketModel read(bucketCount);
                const std::string text = LegacyText(random, read, nextValue);
                Call("ds_map_read", {map, Str(text.c_str())});
                model = read;
            } else if (roll < 95) {
                // The run goes on in a copy; the source is destroyed.
                const Val copy = Real(Number(Call("ds_map_create", {Real(bucketCount)})));
                Call("ds_map_copy", {copy, map});
                Call("ds_map_destroy", {map});
                map = copy;
            } else if (roll < 97) {
                Call("ds_set_precision", {Real(precisions[random() % 5])});
            } else if (roll < 98 && model.Size() > 400) {
                Call("ds_map_clear", {map});
                model = BucketModel(bucketCount);
            } else {
                const std::vector<const BucketEntry*> order = model.Order();
                const Val first = Call("ds_map_find_first", {map});
                const Val last = Call("ds_map_find_last", {map});
                ASSERT_EQ(ValueOf(first), order.empty() ? "undefined" : KeyText(&order.front()->key.v)) << where;
                ASSERT_EQ(ValueOf(last), order.empty() ? "undefined" : KeyText(&order.back()->key.v)) << where;
            }
        }
        ASSERT_EQ(Keys(map), ModelKeyTexts(model)) << seed;
        g_DsPrecision = 1e-8;
    }
};

TEST_F(MapModelTest, EveryOperationAnswersAsTheBuckets)
{
    uint32_t seed = 1;
    for (const int32_t buckets : {1, 4, 16, 256}) {
        for (int run = 0; run < 3; ++run)
            Run(seed++, buckets, 4000);
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// The rows that showed the set moving an entry behind a later equal one in
// the index: a key read twice from a legacy text then set as an int32, and
// two int64 keys one apart past 2^53 then set as the real they share.
TEST_F(MapModelTest, ASetKeepsTheEntryInPlaceWhateverTheMapsSize)
{
    constexpr int64_t kTwoTo53 = int64_t(1) << 53;
    for (const int fillers : {10, 200}) {
        SCOPED_TRACE(fillers);
        // 16 buckets: the index is made past 64 entries.
        const Val map = Real(Number(Call("ds_map_create", {Real(16)})));
        std::string text = "0:4014000000000000,3FF0000000000000,0:4014000000000000,4000000000000000";
        for (int i = 0; i < fillers; ++i) {
            char entry[64];
            uint64_t bits;
            const double key = 1000.0 + i;
            memcpy(&bits, &key, sizeof bits);
            snprintf(entry, sizeof entry, ",0:%016llX,0000000000000000", static_cast<unsigned long long>(bits));
            text += entry;
        }
        Call("ds_map_read", {map, Str(text.c_str())});
        EXPECT_EQ(DS_Map(int32_t(Number(map)))->IndexCapacity() > 0, fillers > 64);
        Call("ds_map_set", {map, Int32(5), Real(3)});
        EXPECT_EQ(Number(Call("ds_map_find_value", {map, Real(5)})), 3) << fillers;
        EXPECT_EQ(Number(Call("ds_map_find_value", {map, Int32(5)})), 3) << fillers;

        const Val wide = Real(Number(Call("ds_map_create", {Real(16)})));
        Call("ds_map_add", {wide, Int64(kTwoTo53), Str("A")});
        Call("ds_map_add", {wide, Int64(kTwoTo53 + 1), Str("B")});
        for (int i = 0; i < fillers; ++i)
            Call("ds_map_add", {wide, Real(i), Real(i)});
        Call("ds_map_set", {wide, Real(double(kTwoTo53)), Str("NEW")});
        EXPECT_EQ(Text(Call("ds_map_find_value", {wide, Real(double(kTwoTo53))})), "NEW") << fillers;
    }
}

}  // namespace
