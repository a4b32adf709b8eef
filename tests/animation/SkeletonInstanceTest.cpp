// The skeletal state of instances on the writer's sample skeleton: skin
// objects held by instances, skins by name, attachments made from sprite
// frames and found by name, animation events reaching the owner's event, and
// copies of the whole state.
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/AnimationState.h"
#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Animation/Skin.h"
#include "Files/Animation/Slot.h"
#include "Files/Code/Value/ScriptRef.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Files/Support/Support_EventData.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace skeletontest;

// Looks for the object's pointer among the global container's set. It dereferences the container
// without a check, so one must exist first; SetUp below sees to that.
bool IsRoot(VXObjectBase* object)
{
    return g_pGlobalContainer->set->Find(object) != nullptr;
}

// Gives the attachment pointer itself, so tests can tell two attachments apart even when they
// share a name; null means the slot is empty. The slot has to exist in the skeleton, since the
// result of the lookup is dereferenced unchecked.
const Attachment* SlotShows(const SkeletonInstance* record, const char* slot)
{
    return Skeleton_FindSlot(record->skeleton, slot)->attachment;
}

class SkeletonInstances : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The container is global and TearDown leaves it in place, so a later test reuses the one
        // it finds.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the skeleton still exists while its
        // instances go. A test that deletes an instance itself must also take it out of the list,
        // or it would be deleted twice here.
        for (SkeletonInstance* record : records)
            SkeletonInstance_Delete(record);
    }

    // Falls back to the sample's sprite when given null and hands the instance to the list, which
    // deletes it at the end of the test.
    SkeletonInstance* New(const SkeletonSprite* sprite = nullptr)
    {
        records.push_back(SkeletonInstance_New(sprite ? sprite : skeleton.sprite));
        return records.back();
    }

    // Builds a skin object named "custom" out of one named skin of the skeleton. No instance holds
    // the result until a test sets it.
    CSkeletonSkin* SkinOf(SkeletonInstance* record, const char* part)
    {
        const char* parts[] = {part};
        return SkeletonSkin_Create(record, "custom", parts, 1);
    }

    LoadedSkeleton skeleton;
    TestConsole debug{g_pDebugConsole};
    // The instances the fixture owns, in the order they were made.
    std::vector<SkeletonInstance*> records;
};

TEST_F(SkeletonInstances, TheStateStartsWithTheDefaultSkinAndItsOwnParts)
{
    SkeletonInstance* record = New();
    ASSERT_NE(record->skeleton, nullptr);
    EXPECT_NE(record->state, nullptr);
    // The animation state points back at its instance.
    EXPECT_EQ(record->state->rendererObject, record);
    EXPECT_NE(record->bounds, nullptr);
    EXPECT_EQ(record->data, skeleton.sprite->data);
    EXPECT_STREQ(SkeletonInstance_GetSkinName(record), "default");
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(record, "torso"), "torso");
    // A slot that doesn't exist gives an empty string, not null, so callers can compare the result
    // directly.
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(record, "nothing"), "");

    SkeletonInstance* empty = New(nullptr);
    SkeletonInstance_Delete(empty);
    // The instance is already deleted, so its pointer must leave the list before TearDown walks
    // it.
    records.pop_back();
    // Set up from a null sprite, this one has no skeleton, and asking for its skin name must still
    // give an empty string. It lives on the stack and stays out of the list.
    SkeletonInstance blank;
    SkeletonInstance_Init(&blank, nullptr);
    EXPECT_EQ(blank.skeleton, nullptr);
    EXPECT_STREQ(SkeletonInstance_GetSkinName(&blank), "");
}

// The count of holders decides whether the skin object is a root: it goes 0, 2, 1, 0 here, and the
// object is in the container's set at 2 and 1 but not at either 0.
TEST_F(SkeletonInstances, ASkinObjectIsARootWhileAnyInstanceHoldsIt)
{
    SkeletonInstance* first = New();
    SkeletonInstance* second = New();
    CSkeletonSkin* skin = SkinOf(first, "armoured");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->objectKind, OBJECT_KIND_SKELETONSKIN);
    EXPECT_FALSE(IsRoot(skin));
    SkeletonInstance_SetSkin(first, skin);
    SkeletonInstance_SetSkin(second, skin);
    EXPECT_EQ(skin->references, 2);
    EXPECT_TRUE(IsRoot(skin));
    // The name comes from the skin object, not from the "armoured" skin it was built from.
    EXPECT_STREQ(SkeletonInstance_GetSkinName(first), "custom");
    // Both skins call their attachment "torso", so the name alone can't show that the skin
    // changed. The region's name, "armour", does; the cast relies on the slot showing a region
    // attachment.
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(first, "torso"), "torso") << "armoured's torso";
    EXPECT_EQ(static_cast<const RegionAttachment*>(SlotShows(first, "torso"))->region->name, std::string("armour"));

    SkeletonInstance_Delete(first);
    // The deleted instance was made first, so it is the first entry of the list.
    records.erase(records.begin());
    EXPECT_EQ(skin->references, 1);
    EXPECT_TRUE(IsRoot(skin));
    // A null name takes the instance back to the default skin and gives up its hold on the skin
    // object, the last one left.
    SkeletonInstance_SetSkinByName(second, nullptr);
    EXPECT_EQ(skin->references, 0);
    EXPECT_FALSE(IsRoot(skin));
    EXPECT_STREQ(SkeletonInstance_GetSkinName(second), "default");
}

// Empties the slot by hand and then sets the same skin again, once by object and once by name. If
// setting a skin refilled the slots regardless, the torso would come back.
TEST_F(SkeletonInstances, SettingTheSkinItHasLeavesTheSlotsAlone)
{
    SkeletonInstance* record = New();
    CSkeletonSkin* skin = SkinOf(record, "armoured");
    SkeletonInstance_SetSkin(record, skin);
    SkeletonInstance_SetAttachment(record, "torso", nullptr, false);
    SkeletonInstance_SetSkin(record, skin);
    EXPECT_EQ(SlotShows(record, "torso"), nullptr);
    // Setting the same object twice counts as one hold, so a single release is enough to bring it
    // to zero.
    EXPECT_EQ(skin->references, 1);

    SkeletonInstance_SetSkinByName(record, "default");
    SkeletonInstance_SetAttachment(record, "torso", nullptr, false);
    SkeletonInstance_SetSkinByName(record, "default");
    EXPECT_EQ(SlotShows(record, "torso"), nullptr) << "the current name keeps the slots";
    // A different name does change the skin, and the torso slot emptied above is filled again.
    SkeletonInstance_SetSkinByName(record, "armoured");
    EXPECT_STREQ(SkeletonInstance_GetAttachmentName(record, "torso"), "torso");

    debug.Clear();
    const char* parts[] = {"armoured", "nothing"};
    // An unknown part is reported and skipped while the rest are still used, so the result has as
    // many entries as the skin built from "armoured" alone.
    CSkeletonSkin* partly = SkeletonSkin_Create(record, "partly", parts, 2);
    EXPECT_EQ(debug.Text(), "Skin nothing not found in skeleton\n");
    EXPECT_EQ(partly->skin->entryCount, skin->skin->entryCount);
}

// A sprite of three 4 x 4 frames side by side on a 16 x 4 page.
class SpriteAttachments : public SkeletonInstances {
protected:
    // Adds the page and the sprite to the base fixture. The frames start at x 0, 4 and 8 on a page
    // 16 wide, which makes their left edges 0, 0.25 and 0.5 in texture coordinates.
    void SetUp() override
    {
        SkeletonInstances::SetUp();
        page = GR_Texture_CreateFromData(16, 4, std::vector<uint8_t>(16 * 4 * 4).data(), 16 * 4 * 4);
        for (int16_t i = 0; i < 3; ++i) {
            entries[i] = {int16_t(4 * i), 0, 4, 4, 0, 0, 4, 4, 4, 4, int16_t(page)};
            // The sprite points into the fixture's array, so a test that changes an entry changes
            // the sprite's frame too.
            sprite.frames.push_back(&entries[i]);
        }
        // Only the last frame is shifted, so a test can see whether the offset of the chosen frame
        // is applied.
        entries[2].x_offset = 1;
        sprite.num_subimages = 3;
        sprite.name = "spr_frames";
    }
    // The instances go first because their attachments refer to the page. The frame pointers lead
    // to members of this fixture, so the list is emptied before the sprite is destroyed.
    void TearDown() override
    {
        SkeletonInstances::TearDown();
        sprite.frames.clear();
        GR_Texture_Free(page);
    }

    int32_t page = -1;
    TexturePageEntry entries[3];
    CSprite sprite;
};

// With three frames, 5 and -1 both land on frame 2 (8 / 16 = 0.5), 1 stays (4 / 16 = 0.25) and 3
// wraps to frame 0. Each frame is 4 wide, hence the 0.25 between u and u2.
TEST_F(SpriteAttachments, FramesWrapIntoTheSpritesFrames)
{
    SkeletonInstance* record = New();
    struct Case {
        int32_t frame;
        float u;
    };
    for (const Case& c : {Case{5, 0.5f}, Case{-1, 0.5f}, Case{1, 0.25f}, Case{3, 0.0f}}) {
        SkeletonInstance_CreateSpriteAttachment(record, "badge", &sprite, c.frame, 10, 20, 1, 1, 0, 0x0000FF, 0.5f);
        // The newest attachment is at the end. Reusing the name "badge" adds another entry instead
        // of replacing the earlier one, which is why the count is 4 after the loop.
        const RegionAttachment* made = record->created.items[record->created.count - 1].attachment;
        EXPECT_FLOAT_EQ(made->region->u, c.u) << c.frame;
        EXPECT_FLOAT_EQ(made->region->u2, c.u + 0.25f) << c.frame;
    }
    // The first entry, made from frame 5 and so from frame 2: its x of 10 becomes 9 through the
    // offset of 1. The colour 0x0000FF has red in its low byte, and alpha is passed separately.
    const RegionAttachment* last = record->created.items[0].attachment;
    EXPECT_EQ(last->x, 9.0f) << "frame 2's x offset";
    EXPECT_EQ(last->colour.r, 1.0f);
    EXPECT_EQ(last->colour.a, 0.5f);
    EXPECT_EQ(last->region->page->rendererObject, page);
    EXPECT_STREQ(last->region->page->name, "spr_frames");
    EXPECT_EQ(debug.Text(), "");

    // A sprite without frames is refused with an error and adds nothing, so the count stays at 4.
    CSprite none;
    none.name = "spr_none";
    SkeletonInstance_CreateSpriteAttachment(record, "badge", &none, 0, 0, 0, 1, 1, 0, 0, 1);
    EXPECT_EQ(debug.Text(), "ERROR: Sprite 'spr_none' is not valid for use as an attachment\n");
    EXPECT_EQ(record->created.count, 4);
    // The frame is now narrower than the sprite's full width of 4. That only earns a warning, and
    // the attachment is still made.
    entries[0].w = 3;
    SkeletonInstance_CreateSpriteAttachment(record, "badge", &sprite, 0, 0, 0, 1, 1, 0, 0, 1);
    EXPECT_TRUE(debug.Has("WARNING: Sprite 'spr_frames' is cropped")) << debug.Text();
    EXPECT_EQ(record->created.count, 5);
}

// The created attachment shares its name with one in the skin, so the last argument of the setter
// decides which is found: true takes the created one, false asks the skin first and falls back to
// the created ones.
TEST_F(SpriteAttachments, CreatedOnlyLooksPastTheSkins)
{
    SkeletonInstance* record = New();
    SkeletonInstance_CreateSpriteAttachment(record, "torso", &sprite, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const Attachment* created = record->created.items[0].attachment;
    const Attachment* skinned = SlotShows(record, "torso");
    SkeletonInstance_SetAttachment(record, "torso", "torso", true);
    EXPECT_EQ(SlotShows(record, "torso"), created);
    SkeletonInstance_SetAttachment(record, "torso", "torso", false);
    EXPECT_EQ(SlotShows(record, "torso"), skinned);
    SkeletonInstance_SetAttachment(record, "hitbox", "torso", false);
    EXPECT_EQ(SlotShows(record, "hitbox"), created) << "no skin has it for that slot";
    // An unknown name leaves the slot as it was and prints nothing.
    SkeletonInstance_SetAttachment(record, "torso", "nothing", false);
    EXPECT_EQ(SlotShows(record, "torso"), skinned);
    EXPECT_STREQ(SkeletonInstance_FindAttachment(record, "hitbox", "marker"), "marker") << "another skin's";
    // A created attachment isn't tied to a slot, so it is found for "arm" as well; an unknown
    // attachment or slot gives null.
    EXPECT_STREQ(SkeletonInstance_FindAttachment(record, "arm", "torso"), "torso");
    EXPECT_EQ(SkeletonInstance_FindAttachment(record, "arm", "nothing"), nullptr);
    EXPECT_EQ(SkeletonInstance_FindAttachment(record, "nothing", "torso"), nullptr);
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(SkeletonInstances, WithoutSkinNoAttachmentIsSet)
{
    lxdata::SkeletonDesc unskinned = TwoPageSample();
    // Without a skin called "default" the new instance starts with no skin, which the checks below
    // depend on.
    unskinned.skins[0].name = "base";
    LoadedSkeleton loaded(unskinned);
    SkeletonInstance* record = New(loaded.sprite);
    EXPECT_STREQ(SkeletonInstance_GetSkinName(record), "");
    SkeletonInstance_SetAttachment(record, "torso", "torso", false);
    EXPECT_EQ(debug.Text(), "Skeleton instance has no skin set so cannot set attachment \"torso\" on slot \"torso\"\n");
    debug.Clear();
    // No skeleton at all gives a different message from no skin, and the null attachment name is
    // printed as an empty string.
    SkeletonInstance blank;
    SkeletonInstance_Init(&blank, nullptr);
    SkeletonInstance_SetAttachment(&blank, "torso", nullptr, false);
    EXPECT_EQ(debug.Text(), "Skeleton instance invalid - attempting to set attachment \"\" on slot \"torso\"\n");
    // Its sprite belongs to the local skeleton, which is destroyed when the test ends and before
    // TearDown runs, so the instance must be deleted here.
    SkeletonInstance_Delete(record);
    records.pop_back();
}

// Gives the source a value of each kind, then checks which are shared, which are rebuilt and which
// start afresh in the copy.
TEST_F(SpriteAttachments, ACopyKeepsSkinAttachmentsMixesAndTheCollisionFlag)
{
    SkeletonInstance* source = New();
    CSkeletonSkin* skin = SkinOf(source, "armoured");
    SkeletonInstance_SetSkin(source, skin);
    SkeletonInstance_CreateSpriteAttachment(source, "badge", &sprite, 1, 3, 4, 2, 2, 45, 0x00FF00, 0.5f);
    SkeletonInstance_SetAttachment(source, "hitbox", "badge", true);
    ASSERT_TRUE(AnimationStateData_SetMixByName(source->stateData, "walk", "idle", 0.3f));
    source->drawCollision = true;
    source->frame = 7;
    source->direction = 1;

    records.push_back(SkeletonInstance_NewCopy(source));
    const SkeletonInstance* copy = records.back();
    EXPECT_EQ(copy->customSkin, skin);
    // The copy counts as a holder of its own, so the skin object outlives whichever instance goes
    // first.
    EXPECT_EQ(skin->references, 2);
    EXPECT_EQ(copy->skeleton->skin, skin->skin);
    ASSERT_EQ(copy->created.count, 1);
    const RegionAttachment* made = copy->created.items[0].attachment;
    const RegionAttachment* original = source->created.items[0].attachment;
    // Created attachments are made anew for the copy, from the same region of the same page. The
    // copy's slot must therefore show its own attachment, not the source's.
    EXPECT_NE(made, original);
    EXPECT_STREQ(made->name, "badge");
    EXPECT_EQ(made->region->u, original->region->u);
    EXPECT_EQ(made->region->page->rendererObject, page);
    EXPECT_EQ(made->rotation, 45.0f);
    EXPECT_EQ(made->colour.g, 1.0f);
    EXPECT_EQ(SlotShows(copy, "hitbox"), made);
    EXPECT_EQ(SlotShows(copy, "torso")->name, std::string("torso"));
    const Animation* walk = SkeletonData_FindAnimation(copy->data, "walk");
    const Animation* idle = SkeletonData_FindAnimation(copy->data, "idle");
    EXPECT_FLOAT_EQ(AnimationStateData_GetMix(copy->stateData, walk, idle), 0.3f);
    EXPECT_TRUE(copy->drawCollision);
    // The direction of 1 set on the source isn't carried over.
    EXPECT_EQ(copy->direction, 0);
    EXPECT_FALSE(copy->dirty);
}

// An object whose other event 59 reads the event's map.
class SkeletonEvents : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        DsMutex_Create();
        // The handler reads the map while the event runs, because the map no longer exists
        // afterwards. It also keeps the map's index so the test can check that.
        const lxdata::ObjectDesc listener = ObjectNamed("listener",
                                                        {On(EVENT_OTHER, 59, [this](CInstance* self, VXObjectBase*) {
                                                            seen.push_back(std::to_string(self->id) + " " + MapText());
                                                            map = g_EventData;
                                                        })});
        Start({listener}, {RoomWith({Placed(0, 100001)})});
        // Held by pointer so that it can be created after the base fixture is up and destroyed
        // before the base is torn down.
        skeleton = std::make_unique<LoadedSkeleton>();
        record = SkeletonInstance_New(skeleton->sprite);
    }
    void TearDown() override
    {
        // The owner is a global, so it is cleared before its instance goes away; the record then
        // goes before the skeleton it was made from.
        g_CurrentSkeletonOwner = nullptr;
        SkeletonInstance_Delete(record);
        skeleton.reset();
        InstancesTest::TearDown();
    }

    // Writes the five keys in a fixed order as "key=value ", with a trailing space after the last
    // one too. A missing key reads "-", and "%g" prints 1 as "1" and 0.5 as "0.5".
    static std::string MapText()
    {
        CDS_Map* found = DsMap_Get(g_EventData);
        if (!found)
            return "no map";
        std::string text;
        for (const char* key : {"name", "track", "integer", "float", "string"}) {
            RValue name;
            // The value is given a defined kind before a string is stored in it, and is freed once
            // the lookup is done.
            RValue_SetUndefined(&name);
            RValue_SetString(&name, key);
            const DsMapNode* node = found->Find(&name);
            RValue_Free(&name);
            char value[64];
            if (!node)
                snprintf(value, sizeof(value), "-");
            else if (RValue_Kind(&node->value) == VALUE_STRING)
                snprintf(value, sizeof(value), "%s", RValue_Text(&node->value));
            else
                snprintf(value, sizeof(value), "%g", node->value.real);
            text += std::string(key) + "=" + value + " ";
        }
        return text;
    }

    // Plays "walk" from its start over the seconds.
    void Play(float seconds)
    {
        // Setting the animation again restarts it, so each call passes the same event keys; with
        // looping off they can't come round twice.
        AnimationState_SetAnimation(record->state, 0, SkeletonData_FindAnimation(record->data, "walk"), false);
        AnimationState_Update(record->state, seconds);
    }

    std::unique_ptr<LoadedSkeleton> skeleton;
    SkeletonInstance* record = nullptr;
    std::vector<std::string> seen;
    int32_t map = -1;
};

// Plays the same 0.6 seconds twice, and only the owner differs between the runs, so the single
// recorded event must come from the second one.
TEST_F(SkeletonEvents, AnEventKeyRunsTheOwnersEventWithItsMap)
{
    Play(0.6f);
    EXPECT_TRUE(seen.empty()) << "without an owner the event is dropped";

    g_CurrentSkeletonOwner = Instance_FindById(100001);
    Play(0.6f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "100001 name=step track=0 integer=1 float=0.5 string=left ");
    // The event's map is put away again once the handler returns: the global is back to -1, and
    // the index the handler saved is valid but leads to no map.
    EXPECT_EQ(g_EventData, -1);
    EXPECT_GE(map, 0);
    EXPECT_EQ(DsMap_Get(map), nullptr) << "the map is gone after the event";
}

}  // namespace
