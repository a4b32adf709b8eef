#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/IdTable.h"

namespace {

int g_Values[4];

struct IdKinds {
    const char* name;
    // The n-th id of the family: consecutive, colliding in the low bits, or spread over the whole range.
    int32_t (*id)(uint32_t n);
};

const IdKinds kIdKinds[] = {
    {"consecutive", [](uint32_t n) { return int32_t(n) - 50; }},
    {"multiples of 65536", [](uint32_t n) { return int32_t(n << 16); }},
    {"scattered", [](uint32_t n) { return int32_t(n * 2654435761u); }},
};

// Insertions, replacements and removals checked against a standard map
// after every step, while the table grows from two slots and empties
// again: runs broken by removals must still lead to every id they hold.
TEST(CIdTable, AgreesWithUnorderedMapThroughGrowthAndRemovals)
{
    for (const IdKinds& kind : kIdKinds) {
        SCOPED_TRACE(kind.name);
        CIdTable<int> table(2);
        std::unordered_map<int32_t, std::pair<int32_t, int*>> model;
        std::mt19937 random(31);
        for (int step = 0; step < 40000; ++step) {
            const uint32_t span = step < 20000 ? 1500 : 40;
            const int32_t id = kind.id(random() % span);
            if (random() % 2 == 0) {
                int* value = &g_Values[random() % 4];
                const int32_t tag = int32_t(random() % 9);
                ASSERT_TRUE(table.Insert(id, tag, value));
                model[id] = {tag, value};
            } else {
                ASSERT_EQ(table.Remove(id), model.erase(id) == 1);
            }
            ASSERT_EQ(table.Count(), int32_t(model.size()));
            if (step % 501 != 0)
                continue;
            for (uint32_t n = 0; n < 1500; ++n) {
                const auto* slot = table.Find(kind.id(n));
                const auto expected = model.find(kind.id(n));
                ASSERT_EQ(slot != nullptr, expected != model.end()) << n;
                if (slot) {
                    EXPECT_EQ(slot->tag, expected->second.first);
                    EXPECT_EQ(slot->value, expected->second.second);
                }
            }
        }
    }
}

TEST(CIdTable, ReplacingAnIdKeepsTheCountAndTakesTheNewTag)
{
    CIdTable<int> table(8);
    ASSERT_TRUE(table.Insert(7, 1, &g_Values[0]));
    ASSERT_TRUE(table.Insert(7, 4, &g_Values[1]));
    EXPECT_EQ(table.Count(), 1);
    ASSERT_NE(table.Find(7), nullptr);
    EXPECT_EQ(table.Find(7)->tag, 4);
    EXPECT_EQ(table.Find(7)->value, &g_Values[1]);
    EXPECT_TRUE(table.Remove(7));
    EXPECT_FALSE(table.Remove(7));
    EXPECT_EQ(table.Find(7), nullptr);
}

// A table with no storage, made so, released or cleared by Reset, finds
// nothing and grows on the next insert; Reset drops every id it held.
TEST(CIdTable, EmptyReleasedAndResetTablesFindNothingAndGrowOnInsert)
{
    CIdTable<int> unmade;
    CIdTable<int> released(8);
    CIdTable<int> reset(8);
    for (CIdTable<int>* table : {&released, &reset}) {
        for (int32_t id = 0; id < 20; ++id)
            ASSERT_TRUE(table->Insert(id, 1, &g_Values[0]));
    }
    released.Release();
    reset.Reset(4);
    for (CIdTable<int>* table : {&unmade, &released, &reset}) {
        EXPECT_EQ(table->Count(), 0);
        EXPECT_EQ(table->Find(3), nullptr);
        EXPECT_FALSE(table->Remove(3));
        ASSERT_TRUE(table->Insert(3, 2, &g_Values[1]));
        ASSERT_TRUE(table->Insert(40, 2, &g_Values[2]));
        ASSERT_TRUE(table->Insert(41, 2, &g_Values[3]));
        EXPECT_EQ(table->Find(7), nullptr);
        ASSERT_NE(table->Find(40), nullptr);
        EXPECT_EQ(table->Find(40)->value, &g_Values[2]);
        EXPECT_EQ(table->Count(), 3);
    }
}

}  // namespace
