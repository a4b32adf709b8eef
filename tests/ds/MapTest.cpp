// ds_map: keys, add/set/replace, traversal, nested marks and the services.
#include "Files/Support/DS/Support_DSMap.h"

#include <map>

#include "tests/support/DsTestSupport.h"

namespace {

using namespace dstest;

// Runs the ds_map script functions by name through Call, and in places the C++ map services
// directly, then checks returned values, reported errors and map state. SetUp makes a new map for
// each test and keeps its index in the fixture, where Find reads single values back from it. Tests
// that need a given bucket count, a second map or a map built in C++ make their own. Expected
// orders and contents are worked out beside the map, from key hashes or a plain std::map, and
// compared with what the calls return.
class MapTest : public DsTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so the map is created in the state it prepares and not
        // before it.
        DsTest::SetUp();
        map = Real(NewMap());
    }

    Val Find(const Val& key) { return Call("ds_map_find_value", {map, key}); }

    // Holds the map's index as a real, the form the script calls take, not the map itself. After
    // ds_map_destroy the number stays here but no longer names that map.
    Val map;
};

TEST_F(MapTest, NumbersOfEveryKindAreOneKeyAndTheirTextIsAnother)
{
    // Stored before the table runs, so the true, int32 1 and int64 1 rows meet a key that is
    // already there and must add nothing.
    Call("ds_map_add", {map, Real(1), Str("real")});
    const struct {
        const char* what;
        Val key;
        double added;
    } cases[] = {
        {"true", Bool(true), 0},
        {"int32 1", Int32(1), 0},
        {"int64 1", Int64(1), 0},
        {"string 1", Str("1"), 1},
        {"0.1 + 0.2 beside 0.3", Real(0.1 + 0.2), 1},
        {"0.3", Real(0.3), 1},
        {"-0.0 beside 0.0", Real(-0.0), 1},
        {"0.0", Real(0.0), 1},
    };
    // The rows share one map, so their order matters. 0.1 + 0.2 and 0.3 differ by far less than
    // 1e-8, and -0.0 equals 0.0 as a number, yet each is added as a separate key: a lookup needs
    // the hash to match as well as the comparison.
    for (const auto& c : cases)
        EXPECT_EQ(Number(Call("ds_map_add", {map, c.key, Str(c.what)})), c.added) << c.what;
    // The three refused adds must also have left the first value alone.
    EXPECT_EQ(Text(Find(Int32(1))), "real");
    EXPECT_EQ(Text(Find(Str("1"))), "string 1");
    // Six keys: real 1, the text "1", 0.1 + 0.2, 0.3, -0.0 and 0.0.
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 6);
}

TEST_F(MapTest, AddKeepsSetOverwritesReplaceAddsANewKey)
{
    EXPECT_EQ(Number(Call("ds_map_add", {map, Str("k"), Real(1)})), 1);
    // A result of 0 means the key was present and its value was kept, so the next lookup still
    // gives 1.
    EXPECT_EQ(Number(Call("ds_map_add", {map, Str("k"), Real(2)})), 0);
    EXPECT_EQ(Number(Find(Str("k"))), 1);
    Call("ds_map_set", {map, Str("k"), Real(3)});
    EXPECT_EQ(Number(Find(Str("k"))), 3);
    // The result tells whether the key was there before, not whether the value was stored. The
    // first call answers 0 but adds the key with 4; the second answers 1 and overwrites it with 5.
    EXPECT_EQ(Number(Call("ds_map_replace", {map, Str("new"), Real(4)})), 0);
    EXPECT_EQ(Number(Call("ds_map_replace", {map, Str("new"), Real(5)})), 1);
    EXPECT_EQ(Number(Find(Str("new"))), 5);
    // The post form answers with the value held before the call, here the 3 set above, while
    // storing 6. A key that was absent has no earlier value, so the next call answers with the new
    // one, 7.
    EXPECT_EQ(Number(Call("ds_map_set_post", {map, Str("k"), Real(6)})), 3);
    EXPECT_EQ(Number(Call("ds_map_set_post", {map, Str("fresh"), Real(7)})), 7);
    // The pre form answers with the value just stored: 8, not the 6 it replaces.
    EXPECT_EQ(Number(Call("ds_map_set_pre", {map, Str("k"), Real(8)})), 8);
    EXPECT_EQ(Number(Find(Str("k"))), 8);
    Call("ds_map_delete", {map, Str("k")});
    EXPECT_EQ(Number(Call("ds_map_exists", {map, Str("k")})), 0);
    EXPECT_TRUE(Find(Str("k")).IsUndefined());
}

TEST_F(MapTest, TraversalEndsGiveUndefined)
{
    EXPECT_TRUE(Call("ds_map_find_first", {map}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_find_last", {map}).IsUndefined());
    Call("ds_map_add", {map, Str("a"), Real(1)});
    Call("ds_map_add", {map, Str("b"), Real(2)});
    Call("ds_map_add", {map, Str("c"), Real(3)});
    // The ends are asked for, not assumed to be "a" and "c", because traversal follows the buckets
    // and not the order of the adds.
    const Val first = Call("ds_map_find_first", {map});
    const Val last = Call("ds_map_find_last", {map});
    EXPECT_TRUE(Call("ds_map_find_previous", {map, first}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_find_next", {map, last}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_find_next", {map, Str("absent")}).IsUndefined());
    // Walking forward meets every key once and ends at the last.
    Val key = first;
    // Starts at one because the first key is already in hand; three keys take two steps.
    int seen = 1;
    while (Text(key) != Text(last)) {
        key = Call("ds_map_find_next", {map, key});
        ASSERT_FALSE(key.IsUndefined());
        ++seen;
    }
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(Text(Call("ds_map_find_previous", {map, Call("ds_map_find_next", {map, first})})), Text(first));
}

TEST_F(MapTest, AWalkFromAnAbsentKeyAgreesWithTheLookup)
{
    // One bucket keeps the keys in insertion order: the look-alike key sits
    // between two others, so a walk that took it for the probe would move.
    const struct {
        const char* what;
        // Added in this order, with the look-alike in the middle so that it has a neighbour on
        // both sides.
        Val stored[3];
        // Resembles stored[1] but must count as absent. In the last row it lies 1e-12 from the 1
        // of true, well within a precision of 1e-8, so closeness alone must not make it a match.
        Val probe;
    } cases[] = {
        {"real beside the string \"1\"", {Str("a"), Str("1"), Str("z")}, Real(1)},
        {"bool beside the string \"1\"", {Str("a"), Str("1"), Str("z")}, Bool(true)},
        {"int64 beside the string \"1\"", {Str("a"), Str("1"), Str("z")}, Int64(1)},
        {"int32 beside the string \"1\"", {Str("a"), Str("1"), Str("z")}, Int32(1)},
        {"string beside the real 1", {Real(0), Real(1), Real(2)}, Str("1")},
        {"real beside the bool true", {Real(0), Bool(true), Real(2)}, Real(1.0 + 1e-12)},
    };
    for (const auto& c : cases) {
        const Val one = Call("ds_map_create", {Real(1)});
        for (const Val& key : c.stored)
            Call("ds_map_add", {one, key, Real(0)});
        // The lookup says the key is absent, so both walks below must give undefined and not a
        // neighbour of the look-alike.
        EXPECT_EQ(Number(Call("ds_map_exists", {one, c.probe})), 0) << c.what;
        EXPECT_TRUE(Call("ds_map_find_next", {one, c.probe}).IsUndefined()) << c.what;
        EXPECT_TRUE(Call("ds_map_find_previous", {one, c.probe}).IsUndefined()) << c.what;
        // The stored key itself still walks to its neighbours.
        EXPECT_FALSE(Call("ds_map_find_next", {one, c.stored[1]}).IsUndefined()) << c.what;
        EXPECT_FALSE(Call("ds_map_find_previous", {one, c.stored[1]}).IsUndefined()) << c.what;
        Call("ds_map_destroy", {one});
    }
    EXPECT_TRUE(errors.Messages().empty());
}

TEST_F(MapTest, NullAndIteratorKeysAreReportedByTheirConversion)
{
    const struct {
        Val key;
        const char* message;
    } cases[] = {
        {Typed(VALUE_NULL, 0), "REAL argument incorrect type null"},
        {Typed(VALUE_ITERATOR, 0), "REAL argument incorrect type iterator"},
    };
    for (const auto& c : cases) {
        // Cleared before each call, because the comparisons below are with the whole list of
        // messages and would also see those of earlier calls.
        errors.Clear();
        Call("ds_map_set", {map, c.key, Real(1)});
        // A set reports two errors in this order: the key kind first, then the failed conversion
        // to a number. The lookup below reports the conversion alone.
        EXPECT_EQ(errors.Messages(), (std::vector<std::string>{"Illegal key type for ds_map", c.message}));
        errors.Clear();
        Find(c.key);
        EXPECT_EQ(errors.Messages(), std::vector<std::string>{c.message});
    }
}

// The order holds on both sides of the point where a small map makes its
// bucket table, and after a deletion.
TEST_F(MapTest, SixteenBucketsOrderKeysByHashAndFifteen)
{
    for (int count : {1, 6, 8, 9, 30}) {
        const Val m = Call("ds_map_create", {Real(16)});
        std::vector<std::pair<uint32_t, std::string>> expected;
        for (int i = 0; i < count; ++i) {
            const std::string name = "key" + std::to_string(i * 7);
            Call("ds_map_add", {m, Str(name.c_str()), Real(i)});
            const Val k = Str(name.c_str());
            // With 16 buckets the bucket is the low four bits of the hash: a hash of 37 gives 37 &
            // 15 = 5.
            expected.emplace_back(DsMap_KeyHash(&k.v) & 15, name);
        }
        // Skipped for a count of 1, which has no second entry. It runs before the sort, while
        // index 1 still names the second key added, "key7".
        if (count > 2) {
            Call("ds_map_delete", {m, Str(expected[1].second.c_str())});
            expected.erase(expected.begin() + 1);
        }
        // Sorts by bucket alone and must be stable: keys that share a bucket keep the order of
        // their adds, which is the order the map walks them in. Comparing whole pairs would order
        // them by name instead.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        Val key = Call("ds_map_find_first", {m});
        for (const auto& [bucket, name] : expected) {
            EXPECT_EQ(Text(key), name) << count;
            EXPECT_EQ(Number(Call("ds_map_exists", {m, key})), 1) << count;
            key = Call("ds_map_find_next", {m, key});
        }
        // The step past the last expected key gives undefined, so the map holds no further key in
        // its traversal.
        EXPECT_EQ(RValue_Kind(&key.v), uint32_t(VALUE_UNDEFINED)) << count;
        EXPECT_EQ(Text(Call("ds_map_find_last", {m})), expected.back().second) << count;
        EXPECT_EQ(Number(Call("ds_map_size", {m})), double(expected.size())) << count;
        // The mask is the bucket count less one, and it reads 15 for the smallest counts too.
        EXPECT_EQ(DS_Map(int32_t(Number(m)))->mask, 15);
    }
}

// Entries held in the map's own block and entries allocated past it are
// freed and reused in any mix, through deletes, clears and copies.
TEST_F(MapTest, EntriesAreReusedWhereverTheyLive)
{
    std::map<std::string, double> model;
    // The size and the lookups work together: each model key must be found with its value, and an
    // equal size leaves no room for a stray key.
    const auto check = [&](const Val& m, int step) {
        EXPECT_EQ(Number(Call("ds_map_size", {m})), double(model.size())) << step;
        for (const auto& [name, value] : model)
            EXPECT_EQ(Number(Call("ds_map_find_value", {m, Str(name.c_str())})), value) << step << name;
    };
    for (int i = 0; i < 20; ++i) {
        const std::string name = "k" + std::to_string(i);
        Call("ds_map_add", {map, Str(name.c_str()), Real(i)});
        model[name] = i;
    }
    check(map, 1);
    // Removes k0, k3 and so on to k18, seven of the twenty, which leaves gaps among the entries.
    // The ten sets that follow bring the map to 23.
    for (int i = 0; i < 20; i += 3) {
        const std::string name = "k" + std::to_string(i);
        Call("ds_map_delete", {map, Str(name.c_str())});
        model.erase(name);
    }
    for (int i = 0; i < 10; ++i) {
        const std::string name = "n" + std::to_string(i);
        Call("ds_map_set", {map, Str(name.c_str()), Real(100 + i)});
        model[name] = 100 + i;
    }
    check(map, 2);
    const Val copy = Real(NewMap());
    // The copy must replace what its target held; if this key survived, the size in the check
    // would be 24 and not 23.
    Call("ds_map_add", {copy, Str("gone"), Real(1)});
    Call("ds_map_copy", {copy, map});
    check(copy, 3);
    // The copy has been checked by now, so the model can be emptied along with the map and
    // refilled for the last check.
    Call("ds_map_clear", {map});
    model.clear();
    for (int i = 0; i < 5; ++i) {
        const std::string name = "again" + std::to_string(i);
        Call("ds_map_add", {map, Str(name.c_str()), Real(-i)});
        model[name] = -i;
    }
    check(map, 4);
}

// Fixed keys are shared, never copied: the maps that hold one give it back
// when they go, and scripts see it as any other string key.
TEST_F(MapTest, FixedKeysAreSharedAndGivenBack)
{
    static const DsMapKey key("type");
    // Read as a baseline, not assumed to be one; the later counts are compared with it.
    const int32_t held = key.value.str->refCount;
    auto* built = new CDS_Map();
    EXPECT_TRUE(built->AddPair(key, 3, nullptr));
    // A repeated key is refused and must take no further reference, so after both calls the count
    // is up by one only.
    EXPECT_FALSE(built->AddPair(key, 4, nullptr));
    // With a text given, the text is the value and the number is ignored; with a null text, as
    // above, the number is stored.
    EXPECT_TRUE(built->AddPair("ip", 0, "127.0.0.1"));
    EXPECT_EQ(key.value.str->refCount, held + 1);
    // From here the map is reached by its index and ended by ds_map_destroy, so the test does not
    // delete the pointer itself.
    const Val index = Real(DsMap_Register(built));
    EXPECT_EQ(Number(Call("ds_map_find_value", {index, Str("type")})), 3);
    EXPECT_EQ(Text(Call("ds_map_find_value", {index, Str("ip")})), "127.0.0.1");
    const Val text = Str("type");
    // The hash stored in the fixed key must equal that of an ordinary string with the same text,
    // or a script lookup of "type" would miss the entry.
    EXPECT_EQ(key.hash, DsMap_KeyHash(&text.v));
    Call("ds_map_destroy", {index});
    EXPECT_EQ(key.value.str->refCount, held);
    EXPECT_STREQ(key.value.str->text, "type");
}

TEST_F(MapTest, BucketCountsBelowOneUseTheDefaultAndHugeOnesAreCapped)
{
    // Both give 256 buckets, so a mask of 255.
    for (double n : {0.0, -5.0})
        EXPECT_EQ(DS_Map(int32_t(Number(Call("ds_map_create", {Real(n)}))))->mask, 255) << n;
    // 2e9 still fits an int32, so it is the cap that brings the count down and not the conversion.
    EXPECT_EQ(DS_Map(int32_t(Number(Call("ds_map_create", {Real(2e9)}))))->mask, DS_MAX_BUCKETS - 1);
}

TEST_F(MapTest, DestroyTakesAMarkedListWithItButDeleteDoesNot)
{
    const Val list = Real(NewList());
    const Val other = Real(NewList());
    EXPECT_EQ(Number(Call("ds_map_add_list", {map, Str("l"), list})), 1);
    EXPECT_EQ(Number(Call("ds_map_add_list", {map, Str("o"), other})), 1);
    EXPECT_EQ(Call("ds_map_is_list", {map, Str("l")}).Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(Call("ds_map_is_list", {map, Str("l")}).v.real, 1.0);
    EXPECT_EQ(Call("ds_map_is_map", {map, Str("l")}).v.real, 0.0);
    // An absent key gives undefined, not false, so a script can tell it from a value that is not a
    // map.
    EXPECT_TRUE(Call("ds_map_is_map", {map, Str("none")}).IsUndefined());
    // The value comes back as a plain number.
    EXPECT_EQ(Find(Str("l")).Kind(), uint32_t(VALUE_REAL));
    // Must come before the destroy: once its entry is gone, the second list is no longer reached
    // through the map and outlives it.
    Call("ds_map_delete", {map, Str("o")});
    Call("ds_map_destroy", {map});
    EXPECT_EQ(Number(Call("ds_exists", {list, Real(DS_KIND_LIST)})), 0);
    EXPECT_EQ(Number(Call("ds_exists", {other, Real(DS_KIND_LIST)})), 1);
}

TEST_F(MapTest, NestedValuesMustNameLiveStructures)
{
    const struct {
        const char* builtin;
        Val value;
        const char* message;
    } cases[] = {
        {"ds_map_add_list", Real(30), "Invalid list index for value"},
        {"ds_map_add_list", Str("0"), "Invalid list index for value"},
        {"ds_map_add_map", Real(30), "Invalid map index for value"},
        {"ds_map_replace_list", Real(30), "Invalid list index for value"},
        {"ds_map_replace_map", Real(30), "Invalid map index for value"},
        {"ds_map_replace_map", map, "Unable to use same map for replace"},
    };
    // One list exists while the rows run, so they are not refused merely for want of any list; the
    // text "0" is still not accepted as an index.
    NewList();
    for (const auto& c : cases) {
        errors.Clear();
        Call(c.builtin, {map, Str("k"), c.value});
        EXPECT_EQ(errors.Last(), c.message) << c.builtin;
        // The rows share the map, so a size of 0 each time shows that a refused value leaves no
        // entry behind.
        EXPECT_EQ(Number(Call("ds_map_size", {map})), 0) << c.builtin;
    }
}

TEST_F(MapTest, ReplaceListMarksTheValueAndClearDestroysIt)
{
    const Val list = Real(NewList());
    // The key is absent, so this also covers a replace that adds, and the new entry must carry the
    // list mark.
    Call("ds_map_replace_list", {map, Str("l"), list});
    EXPECT_EQ(Call("ds_map_is_list", {map, Str("l")}).v.real, 1.0);
    // Clearing destroys the marked list along with its entry, while the map itself stays alive and
    // empty.
    Call("ds_map_clear", {map});
    EXPECT_EQ(Number(Call("ds_exists", {list, Real(DS_KIND_LIST)})), 0);
    EXPECT_EQ(Number(Call("ds_exists", {map, Real(DS_KIND_MAP)})), 1);
}

TEST_F(MapTest, IllegalKeyKindsAreReportedAndStillStored)
{
    Call("ds_map_set", {map, Typed(VALUE_NULL, 0), Real(1)});
    // Only the first message is compared, because the failed conversion of the key is reported
    // after it.
    EXPECT_EQ(errors.Messages().front(), "Illegal key type for ds_map");
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 1);
}

TEST_F(MapTest, CopyTakesEveryEntryAndAMapCopiedOntoItselfKeepsThem)
{
    Call("ds_map_add", {map, Str("a"), Real(1)});
    Call("ds_map_add", {map, Real(2), Str("two")});
    const Val copy = Real(NewMap());
    Call("ds_map_add", {copy, Str("old"), Real(0)});
    Call("ds_map_copy", {copy, map});
    EXPECT_EQ(Number(Call("ds_map_size", {copy})), 2);
    EXPECT_EQ(Text(Call("ds_map_find_value", {copy, Real(2)})), "two");
    EXPECT_EQ(Number(Call("ds_map_exists", {copy, Str("old")})), 0);
    // Source and target are the same map here, so emptying the target before reading the source
    // would lose both entries.
    Call("ds_map_copy", {map, map});
    EXPECT_EQ(Number(Call("ds_map_size", {map})), 2);
    EXPECT_EQ(Number(Call("ds_map_find_value", {map, Str("a")})), 1);
    EXPECT_EQ(Text(Call("ds_map_find_value", {map, Real(2)})), "two");
}

TEST_F(MapTest, ToArrayAppendsToAGivenArrayOrMakesOne)
{
    Call("ds_map_add", {map, Str("k"), Real(9)});
    const Val given = ArrayOf({Real(0), Real(0), Real(0)});
    const Val keys = Call("ds_map_keys_to_array", {map, given});
    ASSERT_EQ(keys.Kind(), uint32_t(VALUE_ARRAY));
    // Three given items and one key make four, with the key after the items already there, at
    // index 3.
    ASSERT_EQ(keys.v.arr->length, 4);
    EXPECT_STREQ(RValue_Text(&keys.v.arr->items[3]), "k");
    const Val values = Call("ds_map_values_to_array", {map});
    ASSERT_EQ(values.Kind(), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(values.v.arr->items[0].real, 9);
    // An empty map with no array given yields undefined and not an empty array, so callers must
    // check before reading a length.
    EXPECT_TRUE(Call("ds_map_keys_to_array", {Real(NewMap())}).IsUndefined());
    Call("ds_map_keys_to_array", {map, Real(3)});
    EXPECT_EQ(errors.Last(), "expected array got number\n");
}

TEST_F(MapTest, ServicesBuildMapsForOtherSubsystems)
{
    // Each of the three entries is a key, a number and a text, and a null text selects the number.
    // The second "status" repeats a key, so the first value, 200, is the one kept.
    const int32_t built = DsMap_CreateFromPairs(3, "status", 200.0, static_cast<const char*>(nullptr), "url", 0.0,
                                                "http://x", "status", 404.0, static_cast<const char*>(nullptr));
    const Val index = Real(built);
    EXPECT_EQ(Number(Call("ds_map_find_value", {index, Str("status")})), 200);
    EXPECT_EQ(Text(Call("ds_map_find_value", {index, Str("url")})), "http://x");
    EXPECT_TRUE(DsMap_AddString(built, "s", "text"));
    EXPECT_FALSE(DsMap_AddString(built, "s", "again"));
    EXPECT_TRUE(DsMap_AddInt64(built, "big", int64_t(1) << 40));
    EXPECT_TRUE(DsMap_AddKeyBool(built, "flag", true));
    // An index that names no map makes the add answer false, the same answer a repeated key gets.
    EXPECT_FALSE(DsMap_AddKeyDouble(built + 30, "x", 1));
    EXPECT_FALSE(DsMap_AddString(built + 30, "x", "y"));
    EXPECT_EQ(Call("ds_map_find_value", {index, Str("flag")}).Kind(), uint32_t(VALUE_BOOL));
    // 1 << 40 does not fit an int32, so reading it back from the 64-bit field shows that the value
    // was not narrowed.
    EXPECT_EQ(Call("ds_map_find_value", {index, Str("big")}).v.v64, int64_t(1) << 40);
    DsMap_AddList(built, "list", int32_t(NewList()));
    EXPECT_EQ(Call("ds_map_is_list", {index, Str("list")}).v.real, 1.0);
    EXPECT_EQ(DsMap_Get(built), DS_Map(built));
    EXPECT_EQ(DsMap_Get(-1), nullptr);
    DsMap_Destroy(built);
    EXPECT_EQ(DsMap_Get(built), nullptr);
}

}  // namespace
