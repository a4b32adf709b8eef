// What the skeleton builtins read and write through ds structures, on the
// writer's sample skeleton: names in data order, a map per slot, bone values
// both ways and slot colours.
#include <string>

#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonQueries.h"
#include "Files/Animation/Slot.h"
#include "Files/Code/Value/RValueConvert.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"

namespace {

using namespace skeletontest;

// Keeps one instance of the sample skeleton per test. The maps and lists a test makes are left for
// TearDown to free together.
class SkeletonQueries : public ::testing::Test {
protected:
    void SetUp() override
    {
        DsMutex_Create();
        record = SkeletonInstance_New(skeleton.sprite);
        // World positions are computed up front, since a test reads them straight from a bone
        // before any other call could update them.
        Skeleton_UpdateWorldTransform(record->skeleton);
    }
    void TearDown() override
    {
        SkeletonInstance_Delete(record);
        DS_FreeAll();
    }

    static int32_t NewMap() { return DsMap_CreateFromPairs(0); }
    // The bone keys a map holds, read as the setters take them.
    static SkeletonBoneValues Values(int32_t map)
    {
        // Starts zeroed, so a key the map lacks leaves no stray value behind.
        SkeletonBoneValues values{};
        EXPECT_TRUE(SkeletonBoneValues_Read(map, &values));
        return values;
    }

    // The list's items as text, maps as "{name bone attachment}".
    static std::string ListText(int32_t index)
    {
        const CDS_List* list = DS_List(index);
        std::string text;
        for (int32_t i = 0; i < list->count; ++i) {
            const RValue* item = list->Get(i);
            // A map inside a list is marked by a bit in the item's kind, and its index is stored
            // as the item's number.
            if (item->kind & DS_MARK_MAP) {
                const int32_t map = int32_t(item->real);
                text += "{" + MapText(map, "name") + " " + MapText(map, "bone") + " " + MapText(map, "attachment") +
                    "}";
            } else {
                text += RValue_Text(item);
            }
            text += i + 1 < list->count ? "," : "";
        }
        return text;
    }

    // Gives null for a missing key, but the map itself must exist. The pointer leads into the map,
    // so read it before the map is filled again.
    static const RValue* MapValue(int32_t map, const char* key)
    {
        RValue name;
        RValue_SetUndefined(&name);
        RValue_SetString(&name, key);
        const DsMapNode* node = DsMap_Get(map)->Find(&name);
        RValue_Free(&name);
        return node ? &node->value : nullptr;
    }
    // A missing key reads "-", which keeps it apart from a key that holds an empty string.
    static std::string MapText(int32_t map, const char* key)
    {
        const RValue* value = MapValue(map, key);
        return value ? RValue_Text(value) : "-";
    }
    static double MapReal(int32_t map, const char* key)
    {
        const RValue* value = MapValue(map, key);
        // An unlikely number stands for a missing key, so that it can't pass for a real 0.
        return value ? RValue_GetReal(value) : -12345.0;
    }

    LoadedSkeleton skeleton;
    SkeletonInstance* record = nullptr;
};

TEST_F(SkeletonQueries, ListsHoldTheNamesInDataOrder)
{
    // The listing functions share one signature, so a table of function pointers runs the same
    // checks on each.
    struct Case {
        void (*list)(const SkeletonSprite*, int32_t);
        const char* names;
    };
    const Case cases[] = {
        {SkeletonSprite_ListAnimations, "walk,idle"},
        {SkeletonSprite_ListBones, "root,body,arm"},
        {SkeletonSprite_ListSkins, "default,armoured"},
        {SkeletonSprite_ListSlots, "clip,torso,arm,hitbox"},
        {SkeletonSprite_ListSlotData, "{clip root clip},{torso body torso},{arm arm arm},{hitbox root hitbox}"},
    };
    for (const Case& c : cases) {
        const int32_t list = DsList_Create();
        c.list(skeleton.sprite, list);
        EXPECT_EQ(ListText(list), c.names);
        // Neither a null sprite nor an index without a list may change what the list already
        // holds.
        c.list(nullptr, list);
        c.list(skeleton.sprite, 999);
        EXPECT_EQ(ListText(list), c.names) << "nothing without data or list";
    }

    // The instance's listing reports what the slots show now, so the emptied torso reads "(none)",
    // while the sprite's listing above came from the data.
    SkeletonInstance_SetAttachment(record, "torso", nullptr, false);
    const int32_t shown = DsList_Create();
    SkeletonInstance_ListSlotData(record, shown);
    EXPECT_EQ(ListText(shown), "{clip root clip},{torso body (none)},{arm arm arm},{hitbox root hitbox}");
}

TEST_F(SkeletonQueries, BoneDataAndStateGoBothWays)
{
    const int32_t map = NewMap();
    ASSERT_TRUE(SkeletonInstance_GetBoneData(record, "body", map));
    const std::pair<const char*, double> data[] = {{"length", 30}, {"x", 10},     {"y", 20},
                                                   {"angle", 90},  {"xscale", 1}, {"yscale", 1}};
    for (const auto& [key, value] : data)
        EXPECT_EQ(MapReal(map, key), value) << key;
    EXPECT_EQ(MapText(map, "parent"), "root");
    ASSERT_TRUE(SkeletonInstance_GetBoneData(record, "root", map));
    // The root's data has a parent key with empty text, whereas its state further down has no
    // parent key at all. That is why the sizes are 7 here (six numbers and the parent) and 12
    // there, against 13 for the arm.
    EXPECT_EQ(MapText(map, "parent"), "");
    EXPECT_EQ(DsMap_Get(map)->Size(), 7) << "cleared first";

    // Each entry is a key, a number and a string, with null for the string when the number is
    // meant.
    const int32_t changes = DsMap_CreateFromPairs(2, "length", 44.0, nullptr, "yscale", 3.0, nullptr);
    ASSERT_TRUE(SkeletonInstance_SetBoneData(record, "body", Values(changes)));
    ASSERT_TRUE(SkeletonInstance_GetBoneData(record, "body", map));
    EXPECT_EQ(MapReal(map, "length"), 44);
    EXPECT_EQ(MapReal(map, "yscale"), 3);
    EXPECT_EQ(MapReal(map, "x"), 10) << "keys the map lacks stay";

    // The arm sits 30 along the body, which is at (10, 20) and turned 90 degrees, so its world
    // position is (10, 20 + 30) = (10, 50). Its world scale is 1 * 2 = 2.
    ASSERT_TRUE(SkeletonInstance_GetBoneState(record, "arm", map));
    EXPECT_EQ(MapReal(map, "x"), 30);
    EXPECT_EQ(MapReal(map, "xscale"), 2);
    EXPECT_NEAR(MapReal(map, "worldX"), 10, 1e-4);
    EXPECT_NEAR(MapReal(map, "worldY"), 50, 1e-4);
    EXPECT_NEAR(MapReal(map, "worldScaleX"), 2, 1e-4);
    EXPECT_EQ(MapText(map, "parent"), "body");
    EXPECT_EQ(DsMap_Get(map)->Size(), 13);
    ASSERT_TRUE(SkeletonInstance_GetBoneState(record, "root", map));
    EXPECT_EQ(MapValue(map, "parent"), nullptr);

    // An unknown bone or an unknown map gives false, and the root's 12 keys from the last
    // successful call are still there.
    EXPECT_FALSE(SkeletonInstance_GetBoneData(record, "nothing", map));
    EXPECT_FALSE(SkeletonInstance_GetBoneState(record, "arm", 999));
    EXPECT_FALSE(SkeletonInstance_SetBoneState(record, "nothing", Values(map)));
    EXPECT_EQ(DsMap_Get(map)->Size(), 12) << "a missing bone leaves the map";
}

// The world keys win only when they really move the bone. A map filled from the bone's own state
// always carries them, so otherwise an edit to x or y alone would be lost.
TEST_F(SkeletonQueries, AWorldPositionNearTheBonesOwnLetsTheLocalKeysCount)
{
    Bone* arm = Skeleton_FindBone(record->skeleton, "arm");
    // The 0.005 is close enough to count as not moved, so x and y are taken from the local keys.
    const int32_t near = DsMap_CreateFromPairs(5, "worldX", double(arm->worldX) + 0.005, nullptr, "worldY",
                                               double(arm->worldY), nullptr, "x", 7.0, nullptr, "y", 8.0, nullptr,
                                               "angle", 15.0, nullptr);
    ASSERT_TRUE(SkeletonInstance_SetBoneState(record, "arm", Values(near)));
    EXPECT_EQ(arm->x, 7.0f);
    EXPECT_EQ(arm->y, 8.0f);
    EXPECT_EQ(arm->rotation, 15.0f);

    // The body is turned 90 degrees at (10, 20): world (15, 26) is (6, -5) along it.
    const int32_t far = DsMap_CreateFromPairs(3, "worldX", 15.0, nullptr, "worldY", 26.0, nullptr, "x", 1.0, nullptr);
    ASSERT_TRUE(SkeletonInstance_SetBoneState(record, "arm", Values(far)));
    EXPECT_NEAR(arm->x, 6.0f, 1e-4);
    EXPECT_NEAR(arm->y, -5.0f, 1e-4);
}

// The packed value has red in the low byte, then green, then blue, with 0xFF on top. Opaque white
// therefore has all bits set, which is -1 as a signed number.
TEST_F(SkeletonQueries, SlotColoursPackRedLowAndMissingSlotsAnswerMinusOne)
{
    EXPECT_EQ(SkeletonInstance_GetSlotColour(record, "torso"), int32_t(0xFFFFFFFFu));
    EXPECT_EQ(SkeletonInstance_GetSlotColour(record, "torso"), -1) << "white reads as a missing slot does";
    EXPECT_EQ(SkeletonInstance_GetSlotColour(record, "nothing"), -1);
    EXPECT_EQ(SkeletonInstance_GetSlotAlpha(record, "nothing"), 1.0f);

    // Alpha is kept apart from the colour: setting the colour leaves it at 0.5, and the packed
    // value has 0xFF on top all the same.
    SkeletonInstance_SetSlotAlpha(record, "torso", 0.5f);
    SkeletonInstance_SetSlotColour(record, "torso", 0x3366CC);
    EXPECT_EQ(SkeletonInstance_GetSlotAlpha(record, "torso"), 0.5f);
    EXPECT_EQ(uint32_t(SkeletonInstance_GetSlotColour(record, "torso")), 0xFF3366CCu);
    Slot* torso = Skeleton_FindSlot(record->skeleton, "torso");
    EXPECT_FLOAT_EQ(torso->colour.r, 0xCC / 255.0f);
    // Values outside 0 to 1 are limited before packing: green 1.5 becomes FF and blue -1 becomes
    // 00, while red stays CC.
    torso->colour.g = 1.5f;
    torso->colour.b = -1.0f;
    EXPECT_EQ(uint32_t(SkeletonInstance_GetSlotColour(record, "torso")), 0xFF00FFCCu) << "clamped";
}

}  // namespace
