// Skins: the default skin, skins set by name, a skin made of two skins, and
// attachment lookups by slot and name.
#include <string>
#include <vector>

#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "tests/animation/AnimationTestSupport.h"

namespace animationtest {
namespace {

// The type is checked before the cast because just region attachments are read for a path here.
// Null is returned for an empty slot or another type, and EXPECT_STREQ reports that as a mismatch.
const char* PathOf(const Attachment* attachment)
{
    return attachment && attachment->type == ATTACHMENT_REGION ? static_cast<const RegionAttachment*>(attachment)->path
                                                               : nullptr;
}

using Skins = SampleSkeleton;

TEST_F(Skins, WithoutASkinTheSlotsShowTheDefaultSkin)
{
    EXPECT_EQ(skeleton->skin, nullptr);
    const Slot* torso = Skeleton_FindSlot(skeleton, "torso");
    // Index 1 is the torso's slot. Comparing pointers shows that the slot uses the skin's
    // attachment itself and not a copy.
    EXPECT_EQ(torso->attachment, Skin_GetAttachment(data->defaultSkin, 1, "torso"));
    EXPECT_STREQ(PathOf(torso->attachment), "torso");
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "hitbox")->attachment->type, ATTACHMENT_BOUNDING_BOX);
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "clip")->attachment->type, ATTACHMENT_CLIPPING);
}

// Setting a skin on a skeleton that had none does not touch the slots; the setup pose then looks
// each attachment up again, first in the set skin and then in the default one.
TEST_F(Skins, ASkinSetByNameComesFirstAndTheDefaultSkinFillsIn)
{
    ASSERT_TRUE(Skeleton_SetSkinByName(skeleton, "armoured"));
    EXPECT_STREQ(PathOf(Skeleton_FindSlot(skeleton, "torso")->attachment), "torso") << "until the setup pose";
    Skeleton_SetSlotsToSetupPose(skeleton);
    EXPECT_STREQ(PathOf(Skeleton_FindSlot(skeleton, "torso")->attachment), "armour");
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "arm")->attachment->type, ATTACHMENT_MESH) << "from the default skin";
    EXPECT_FALSE(Skeleton_SetSkinByName(skeleton, "robes"));
    EXPECT_STREQ(skeleton->skin->name, "armoured") << "an unknown name changes nothing";

    ASSERT_TRUE(Skeleton_SetAttachment(skeleton, "hitbox", "marker"));
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "hitbox")->attachment->type, ATTACHMENT_POINT);
    // An unknown attachment and an unknown slot both give false, whereas a null name is a valid
    // request that empties the slot and gives true.
    EXPECT_FALSE(Skeleton_SetAttachment(skeleton, "hitbox", "nothing"));
    EXPECT_FALSE(Skeleton_SetAttachment(skeleton, "tail", "marker"));
    ASSERT_TRUE(Skeleton_SetAttachment(skeleton, "hitbox", nullptr));
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "hitbox")->attachment, nullptr);
}

// The key is the slot index together with the name, so the same name under another slot finds
// nothing.
TEST_F(Skins, AttachmentsAreLookedUpUnderTheirOwnSlotOnly)
{
    const Skin* defaults = data->defaultSkin;
    const int32_t torso = SkeletonData_FindSlotIndex(data, "torso");
    const int32_t arm = SkeletonData_FindSlotIndex(data, "arm");
    EXPECT_NE(Skin_GetAttachment(defaults, torso, "torso"), nullptr);
    EXPECT_EQ(Skin_GetAttachment(defaults, arm, "torso"), nullptr);
    EXPECT_EQ(Skin_GetAttachment(defaults, torso, "Torso"), nullptr) << "names are compared exactly";
    EXPECT_STREQ(Skin_GetAttachment(defaults, arm, "arm")->name, "arm");
}

// Merging happens in call order, so where both skins have an entry for the same slot and name, the
// second skin's attachment replaces the first's.
TEST_F(Skins, ASkinMadeOfTwoSkinsTakesTheLaterOnesAttachmentsAndOutlivesNeither)
{
    Skin* mix = Skin_Create("mix");
    ASSERT_TRUE(Skin_AddSkin(mix, data->defaultSkin));
    ASSERT_TRUE(Skin_AddSkin(mix, SkeletonData_FindSkin(data, "armoured")));
    std::vector<std::string> entries;
    for (int32_t i = 0; i < mix->entryCount; ++i)
        entries.push_back(std::string(data->slots[mix->entries[i].slotIndex]->name) + "/" + mix->entries[i].name);
    // "torso/torso" appears once and keeps the place it got from the default skin, although its
    // attachment now comes from the armoured skin.
    EXPECT_EQ(entries,
              (std::vector<std::string>{"clip/clip", "torso/torso", "arm/arm", "hitbox/hitbox", "hitbox/marker",
                                        "clip/route"}));
    Attachment* armour = Skin_GetAttachment(mix, 1, "torso");
    EXPECT_STREQ(PathOf(armour), "armour");
    // Attachments are shared and counted by their holders, not copied into the mix.
    EXPECT_EQ(armour->holders, 2) << "the armoured skin and the mix";

    Skeleton_SetSkin(skeleton, mix);
    Skeleton_SetSlotsToSetupPose(skeleton);
    EXPECT_EQ(Skeleton_FindSlot(skeleton, "torso")->attachment, armour);
    // The skeleton lets go of the mix before it is disposed, or it would keep a pointer to a freed
    // skin. Its torso slot may go on showing the armour, which the armoured skin still holds.
    Skeleton_SetSkin(skeleton, nullptr);
    Skin_Dispose(mix);
    EXPECT_EQ(armour->holders, 1);
    EXPECT_STREQ(PathOf(Skin_GetAttachment(SkeletonData_FindSkin(data, "armoured"), 1, "torso")), "armour");
}

}  // namespace
}  // namespace animationtest
