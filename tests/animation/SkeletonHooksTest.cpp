// Where the rest of the runner meets skeleton sprites: texture groups list
// their atlas pages, sprite_prefetch and sprite_flush take the pages,
// sprite_get_info describes the skeleton, and instances make, free and copy
// their skeletal state as their sprite changes.
#include "Files/Animation/Bone.h"
#include "Files/Animation/Skeleton.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Code/Code_Function.h"
#include "Files/Collision/CollisionTree.h"
#include "Files/Collision/Collision_Query.h"
#include "Files/Function/Graphics/Graphics_Entries.h"
#include "Files/Function/Math/Math_Register.h"
#include "Files/Function/Resource/Resource_Register.h"
#include "Files/Function/Resource/Resource_Rows.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_Collision.h"
#include "Files/Room/Room_Scroll.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using namespace skeletontest;

// Sprite 0 is the two-page sample, sprite 1 the sample whose second page
// image does not decode, sprite 2 a skeleton record of an unknown version.
// The group "Skel" holds texture 0 and sprite 0's pages.
class SkeletonHooks : public drawtest::DrawStageTest {
protected:
    // The sprites' pages read their images from the game data: they go first.
    void TearDown() override
    {
        Sprite_FreeAll();
        DrawStageTest::TearDown();
    }

    // Builds the game data in memory and loads it as the runner would, then makes sure the script
    // functions the tests call are registered. Tests call it themselves because the device, where
    // one is needed, has to be opened first.
    void Load()
    {
        lxdata::SkeletonPayloadDesc badPage = lxdata::SkeletonPayloadOf(TwoPageSample());
        badPage.pages[1].bytes = {1, 2, 3, 4, 5};
        lxdata::SkeletonPayloadDesc unknown = lxdata::SkeletonPayloadOf(TwoPageSample());
        // With an unknown version the sprite still loads and keeps its skeleton type, but gets no
        // skeleton.
        unknown.version = 9;
        lxdata::GameHeaderDesc header;
        header.majorVersion = 2;
        lxdata::GameDataFile file = GameWith(header);
        file.Add("SPRT",
                 lxdata::BuildSprites({SkeletonRecord("spr_hero", Payload(TwoPageSample())),
                                       SkeletonRecord("spr_bad_page", lxdata::BuildSkeletonPayload(badPage)),
                                       SkeletonRecord("spr_unknown", lxdata::BuildSkeletonPayload(unknown))}));
        file.Add("TGIN", lxdata::BuildTextureGroups({{"Skel", {0}, {}, {0}, {}, {}}}));
        file.Add("TXTR", lxdata::BuildTextures({{0, 0, lxdata::RawImage(8, 8, 0xFFFFFFFF)}}));
        image = std::make_unique<LoadedImage>(file.Build());
        ASSERT_TRUE(LoadImage(*image)) << consoles.error.Text();
        // The math family for string(), the resource family with its texture group rows.
        if (!g_pGlobalContainer)
            g_pGlobalContainer = new GCObjectContainer();
        int32_t id;
        // Function registrations can outlast a single test, so each family is added only if one of
        // its names is missing.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("sprite_prefetch", &id))
            InitResourceFunctions();
        if (!Function_Find("texturegroup_get_textures", &id))
            Function_AddRows(g_ResourceTextureGroupRows);
    }

    // Gives the texture id of atlas page n, or -1 for a page whose image did not decode. It is
    // meant for sprites 0 and 1, since sprite 2 has no skeleton.
    static int32_t Page(int32_t sprite, int32_t n)
    {
        return SkeletonSprite_GetAtlasTexture(Sprite_Get(sprite)->skeleton, n);
    }
};

// Returns a copy of the member. A value that is not an object, or an object without that member,
// gives an undefined value, which is how the tests see that a member is absent.
Val InfoMember(const Val& value, const char* name)
{
    Val copy;
    if (value.Kind() == VALUE_OBJECT && value.v.obj->HasMember(name))
        RValue_Copy(&copy.v, VXObjectBase_FindMemberByName(value.v.obj, name));
    return copy;
}

// Checks neither the kind nor the bounds, so the tests compare the array's length before they
// index it.
Val InfoItem(const Val& array, int32_t index)
{
    Val copy;
    RValue_Copy(&copy.v, Array_GetItemPtr(array.v.arr, index));
    return copy;
}

TEST_F(SkeletonHooks, AGroupListsItsSkeletonsPagesAfterItsTextures)
{
    Load();
    const Val pages = Call("texturegroup_get_textures", {Str("Skel")});
    ASSERT_EQ(pages.Kind(), VALUE_ARRAY);
    // One texture of the group's own at index 0, then the two pages of sprite 0 in page order.
    ASSERT_EQ(Array_GetLength(pages.v.arr), 3);
    EXPECT_EQ(Number(InfoItem(pages, 1)), Page(0, 0));
    EXPECT_EQ(Number(InfoItem(pages, 2)), Page(0, 1));
    EXPECT_NE(Page(0, 0), Page(0, 1));
}

TEST_F(SkeletonHooks, PrefetchAndFlushTakeTheAtlasPages)
{
    // Whether a texture is set up can be seen only with a device, so the test is skipped where
    // none can be opened.
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    Load();
    // Drops what loading printed, so that the comparisons below see the messages of the calls
    // alone.
    consoles.debug.Clear();
    EXPECT_EQ(Number(Call("sprite_prefetch", {Real(0)})), -1);
    for (int32_t n : {0, 1})
        EXPECT_TRUE(GR_Texture_Get(Page(0, n))->flags & TEXFLAG_SET_UP) << n;
    EXPECT_EQ(consoles.debug.Text(), "");

    // The call returns -1 for the broken sprite just as it did for the good one, so the debug text
    // is what tells them apart. The page that did decode is still set up.
    EXPECT_EQ(Number(Call("sprite_prefetch", {Real(1)})), -1);
    EXPECT_EQ(Page(1, 1), -1);
    EXPECT_TRUE(GR_Texture_Get(Page(1, 0))->flags & TEXFLAG_SET_UP);
    // A bad entry is reported and the rest are still taken: 7 is no sprite, 2 has no skeleton, and
    // 0 adds no message. The text has not been cleared since the prefetch, so its message comes
    // first.
    EXPECT_EQ(Number(Call("sprite_flush_multi", {ArrayOf({Real(7), Real(2), Real(0)})})), -1);
    EXPECT_EQ(consoles.debug.Text(),
              "sprite_prefetch: skeleton sprite atlas texture not valid (sprite id 1)\n"
              "sprite_flush_multi: Sprite id 7 not found\n"
              "sprite_flush_multi: skeleton sprite does not have skeleton (sprite id 2)\n");
}

TEST_F(SkeletonHooks, SpriteInfoDescribesTheSkeleton)
{
    Load();
    const Val info = Call("sprite_get_info", {Real(0)});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Number(InfoMember(info, "type")), 2);
    EXPECT_EQ(Number(InfoMember(info, "num_atlas")), 2);
    EXPECT_EQ(Show(InfoMember(info, "atlas_textures")),
              "[ " + std::to_string(Page(0, 0)) + "," + std::to_string(Page(0, 1)) + " ]");
    EXPECT_EQ(InfoMember(info, "premultiplied").Kind(), VALUE_BOOL);
    EXPECT_EQ(Show(InfoMember(info, "animation_names")), "[ \"walk\",\"idle\" ]");
    EXPECT_EQ(Show(InfoMember(info, "skin_names")), "[ \"default\",\"armoured\" ]");
    EXPECT_EQ(InfoMember(info, "frames").Kind(), VALUE_UNDEFINED);

    const Val bones = InfoMember(info, "bones");
    ASSERT_EQ(Array_GetLength(bones.v.arr), 3);
    // The root has no parent, so the member reads as undefined rather than as an empty name.
    EXPECT_EQ(InfoMember(InfoItem(bones, 0), "parent").Kind(), VALUE_UNDEFINED);
    const Val body = InfoItem(bones, 1);
    EXPECT_EQ(Text(InfoMember(body, "parent")), "root");
    EXPECT_EQ(Text(InfoMember(body, "name")), "body");
    const std::pair<const char*, double> bodyValues[] = {
        {"index", 1},   {"length", 30}, {"x", 10},      {"y", 20},      {"rotation", 90},
        {"scale_x", 1}, {"scale_y", 1}, {"shear_x", 0}, {"shear_y", 0}, {"transform_mode", 0}};
    for (const auto& [name, value] : bodyValues)
        EXPECT_EQ(Number(InfoMember(body, name)), value) << name;

    const Val slots = InfoMember(info, "slots");
    ASSERT_EQ(Array_GetLength(slots.v.arr), 4);
    const Val torso = InfoItem(slots, 1);
    EXPECT_EQ(Text(InfoMember(torso, "name")), "torso");
    EXPECT_EQ(Text(InfoMember(torso, "bone")), "body");
    EXPECT_EQ(Text(InfoMember(torso, "attachment")), "torso");
    EXPECT_EQ(Number(InfoMember(torso, "dark_red")), 0.25);
    EXPECT_EQ(Number(InfoMember(torso, "alpha")), 1);
    EXPECT_EQ(Number(InfoMember(InfoItem(slots, 2), "blend_mode")), 1);
    // The dark colour members are present only on a slot that has a dark colour: the torso has
    // them, the clip slot does not.
    EXPECT_EQ(InfoMember(InfoItem(slots, 0), "dark_red").Kind(), VALUE_UNDEFINED);

    const Val unknown = Call("sprite_get_info", {Real(2)});
    EXPECT_EQ(Number(InfoMember(unknown, "type")), 2);
    EXPECT_EQ(InfoMember(unknown, "num_atlas").Kind(), VALUE_UNDEFINED) << "no skeleton was made";
}

class SkeletonState : public InstancesTest {
protected:
    void TearDown() override
    {
        // Sprites go before the base tears down the loaded data. The game speed and the y
        // direction are global and are reset after it, so the next test starts from the defaults.
        Sprite_FreeAll();
        InstancesTest::TearDown();
        g_GameSpeed.fps = 0.0;
        Bone_SetYDown(false);
    }

    // Instances 100001 to 100003 of a precise skeleton sprite (sprite 0) at x
    // 100, 115 and 200, y 100, each drawn once; the game runs at `fps`.
    // Sprite 1 is another skeleton sprite.
    void StartDrawn(double fps, const lxdata::ObjectDesc& object = ObjectNamed("holder"))
    {
        lxdata::SpriteDesc hero = SkeletonRecord("spr_hero", Payload(lxdata::SkeletonSample()));
        // Marks the sprite as precise. The hitbox lies at x -10 to 10 and y -60 to 0 from the
        // origin, inside the box set below, so the box search does not drop an instance whose
        // polygons would meet.
        hero.collisionKind = 1;
        // The box place_meeting finds candidates by: x -20 to 20, y -70 to 10 around the origin.
        hero.xorigin = 20;
        hero.yorigin = 70;
        hero.bboxRight = 40;
        hero.bboxBottom = 80;
        // Start builds the game from startSprites, so the sprites have to be in place before it is
        // called.
        startSprites = {hero, SkeletonRecord("spr_other", Payload(lxdata::SkeletonSample()))};
        Start({object},
              {RoomWith({Placed(0, 100001, 100, 100), Placed(0, 100002, 115, 100), Placed(0, 100003, 200, 100)})});
        // Set before the first draw because frames are counted by it: walk's 1.2 s are 36 frames
        // at 30 a second and 30 frames at 25.
        g_GameSpeed.fps = fps;
        for (int32_t id : {100001, 100002, 100003}) {
            CInstance* instance = Instance_FindById(id);
            instance->SetSpriteIndex(0);
            // The draw poses the state, which gives it polygons; before a first pose the box query
            // has none to answer from.
            LXL_draw_self(instance);
        }
        // Leaves the batch empty, so a test reads the vertices of its own draws.
        VertexBuilder_Flush();
    }
};

TEST_F(SkeletonState, ASpriteChangeFreesAndRemakesTheState)
{
    lxdata::SpriteDesc plain;
    plain.name = "spr_plain";
    startSprites = {SkeletonRecord("spr_hero", Payload(TwoPageSample())), plain,
                    SkeletonRecord("spr_other", Payload(lxdata::SkeletonSample()))};
    Start({ObjectNamed("holder")}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    CInstance* instance = Instance_FindById(100001);
    EXPECT_EQ(instance->GetSkeleton(), nullptr);

    // Writes the field directly, going round SetSpriteIndex, so no state is made until GetSkeleton
    // asks for it.
    instance->spriteIndex = 0;
    SkeletonInstance* first = instance->GetSkeleton();
    ASSERT_NE(first, nullptr) << "made on first use";
    EXPECT_EQ(first->data, Sprite_Get(0)->skeleton->data);
    EXPECT_EQ(instance->GetSkeleton(), first);
    instance->SetSpriteIndex(9);
    // Read from the field, because GetSkeleton could make a state and hide that one was missing.
    EXPECT_EQ(instance->skeletonInstance, first) << "an unknown sprite keeps the state";
    instance->SetSpriteIndex(1);
    EXPECT_EQ(instance->skeletonInstance, nullptr);
    EXPECT_EQ(instance->GetSkeleton(), nullptr);
    instance->SetSpriteIndex(2);
    // SetSpriteIndex has already made the state for the new sprite, without waiting for
    // GetSkeleton.
    ASSERT_NE(instance->skeletonInstance, nullptr);
    EXPECT_EQ(instance->skeletonInstance->data, Sprite_Get(2)->skeleton->data);

    CInstance* other = Instance_FindById(100002);
    other->SetSpriteIndex(0);
    // The id is kept and put back so that the copy cannot leave two instances answering to 100001.
    const int32_t otherId = other->id;
    Instance_CopyFrom(other, instance, true);
    other->id = otherId;
    ASSERT_NE(other->skeletonInstance, nullptr);
    // The copy gets a state of its own for the source's sprite. Sharing one would let a sprite
    // change on either instance free the other's state.
    EXPECT_NE(other->skeletonInstance, instance->skeletonInstance);
    EXPECT_EQ(other->skeletonInstance->data, Sprite_Get(2)->skeleton->data);
}

// The object's sprite is sprite 0; the saved instance shows sprite 2.
TEST_F(SkeletonState, ALoadedInstanceMakesTheStateOfItsOwnSprite)
{
    startSprites = {SkeletonRecord("spr_hero", Payload(TwoPageSample())),
                    SkeletonRecord("spr_other", Payload(lxdata::SkeletonSample()))};
    lxdata::ObjectDesc holder = ObjectNamed("holder");
    holder.sprite = 0;
    Start({holder}, {RoomWith({Placed(0, 100001)})});
    CInstance* saved = Instance_FindById(100001);
    // The object has a sprite, so the placed instance starts with a state, and the saved sprite
    // differs from the object's.
    ASSERT_NE(saved->skeletonInstance, nullptr);
    saved->SetSpriteIndex(1);
    Buffer_Standard buffer(256, BUFFER_GROW, 1);
    saved->Serialise(&buffer);
    // Writing leaves the position at the end of the data, so it goes back to the start before
    // reading.
    buffer.Seek(0, 0);
    auto* loaded = new CInstance(0.0f, 0.0f, 0, -1, false);
    // This instance is in no room, so the root keeps the collector from taking it while the test
    // uses it.
    GC_AddRoot(loaded);
    ASSERT_TRUE(loaded->Deserialise(&buffer, false));
    // Loading restores the sprite index but makes no state. The first GetSkeleton does, from the
    // loaded index 1 and not from the object's sprite 0.
    EXPECT_EQ(loaded->skeletonInstance, nullptr);
    ASSERT_NE(loaded->GetSkeleton(), nullptr);
    EXPECT_EQ(loaded->GetSkeleton()->data, Sprite_Get(1)->skeleton->data);
    CInstance_Unlink(loaded);
    GC_RemoveRoot(loaded);
}

// Sprite 0 plays 5 frames a second, sprite 1 has no skeleton data.
TEST_F(SkeletonState, ASkeletonsFramesAreThoseOfItsAnimation)
{
    lxdata::SpriteDesc hero = SkeletonRecord("spr_hero", Payload(lxdata::SkeletonSample()));
    hero.speedType = 0;
    hero.speed = 5.0f;
    lxdata::SkeletonPayloadDesc unknown = lxdata::SkeletonPayloadOf(lxdata::SkeletonSample());
    unknown.version = 9;
    startSprites = {hero, SkeletonRecord("spr_unknown", lxdata::BuildSkeletonPayload(unknown))};
    Start({ObjectNamed("holder")}, {RoomWith({Placed(0, 100001)})});
    CInstance* instance = Instance_FindById(100001);
    instance->SetSpriteIndex(0);
    EXPECT_FLOAT_EQ(instance->GetImageNumber(), 6.0f) << "1.2 s of walk";
    SkeletonInstance_SetAnimation(instance->GetSkeleton(), "idle", true, nullptr);
    // The count follows the animation that is playing: idle lasts 2 s, so 5 frames a second give
    // 10.
    EXPECT_FLOAT_EQ(instance->GetImageNumber(), 10.0f);

    instance->imageIndex = 3.0f;
    // The image index and the state's frame are set apart on purpose, to show that each is scaled
    // from its own value.
    instance->skeletonInstance->frame = 7.0f;
    EXPECT_EQ(instance->GetImageIndex(), 3.0f);
    Sprite_Get(0)->speed = 10.0f;
    // The count went from 10 to 20, so both positions are multiplied by 20 / 10: 3 becomes 6 and 7
    // becomes 14. lastFrameCount then holds 20, which is why asking again changes nothing.
    EXPECT_EQ(instance->GetImageIndex(), 6.0f) << "20 frames where there were 10";
    EXPECT_EQ(instance->skeletonInstance->frame, 14.0f);
    EXPECT_EQ(instance->GetImageIndex(), 6.0f) << "once";
    EXPECT_EQ(instance->lastFrameCount, 20.0f);

    // Layer elements wrap by the frames of a state made for the question.
    EXPECT_FLOAT_EQ(Sprite_GetFrameCountForAnimation(0), 12.0f);
    EXPECT_EQ(Sprite_GetFrameCountForAnimation(1), 1.0f);
    EXPECT_EQ(Sprite_GetFrameCountForAnimation(2), 0.0f);
    instance->SetSpriteIndex(1);
    EXPECT_EQ(instance->GetImageNumber(), 0.0f);
}

TEST_F(SkeletonState, DrawingPosesTheDrawingInstancesState)
{
    // Declared before StartDrawn because the event handler keeps a reference to it and already
    // runs during the draws there.
    std::vector<CInstance*> owners;
    StartDrawn(30, ObjectNamed("holder", {On(EVENT_OTHER, 58, [&owners](CInstance*, VXObjectBase*) {
                                   owners.push_back(g_CurrentSkeletonOwner);
                               })}));
    CInstance* instance = Instance_FindById(100001);
    const SkeletonInstance* state = instance->skeletonInstance;
    // Forgets the owners recorded by StartDrawn's draws, so the list holds those of this test.
    owners.clear();
    instance->imageIndex = 40.0f;
    LXL_draw_self(instance);
    EXPECT_EQ(state->frame, 4.0f) << "40 wrapped by walk's 36 frames";
    // The event runs in the middle of the draw, where the owner is the drawing instance. Once the
    // draw is over the owner is null again.
    EXPECT_EQ(owners, std::vector<CInstance*>{instance});
    EXPECT_EQ(g_CurrentSkeletonOwner, nullptr);
    const std::vector<VertexTextured> own = gfxtest::BatchVertices<VertexTextured>();
    EXPECT_FALSE(own.empty());

    // Without a drawing instance a state made for the draw takes a default pose.
    VertexBuilder_Flush();
    const CSprite* sprite = Sprite_Get(0);
    sprite->DrawSimple(4.0f, 100, 100);
    const std::vector<VertexTextured> atFour = gfxtest::BatchVertices<VertexTextured>();
    VertexBuilder_Flush();
    sprite->DrawSimple(40.0f, 100, 100);
    const std::vector<VertexTextured> atForty = gfxtest::BatchVertices<VertexTextured>();
    ASSERT_EQ(atFour.size(), atForty.size());
    ASSERT_FALSE(atFour.empty());
    for (size_t i = 0; i < atFour.size(); ++i)
        EXPECT_NEAR(atFour[i].x, atForty[i].x, 1e-3) << "frame 40 wraps to frame 4";
    sprite->Draw(0.0f, 300, 300, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(state->skeleton->x, 100.0f) << "the instance's state stays";
    {
        // The scope makes the instance the owner while it lasts, but sprite 1 is not the sprite
        // the instance shows, so its state must not be posed at x 300.
        const SkeletonOwnerScope drawing(instance);
        Sprite_Get(1)->Draw(0.0f, 300, 300, 1, 1, 0, 0xFFFFFF, 1);
    }
    EXPECT_EQ(state->skeleton->x, 100.0f) << "another skeleton sprite poses a state of its own";
    // Still the one entry of the first draw: the draws that made their own states did not run the
    // event.
    EXPECT_TRUE(owners.size() == 1);
}

TEST_F(SkeletonState, SkeletonInstancesCollideByTheirPolygons)
{
    StartDrawn(30);
    CInstance* a = Instance_FindById(100001);
    CInstance* b = Instance_FindById(100002);
    CInstance* c = Instance_FindById(100003);
    EXPECT_TRUE(a->CollisionPoint(100, 70, true));
    // The collision question has brought the box up to date from the polygons: the instance is at
    // x 100 and the hitbox reaches 10 to each side.
    EXPECT_EQ(a->bboxLeft, 90.0f) << "the hitbox spans x 90 to 110, y 40 to 100";
    EXPECT_EQ(a->bboxTop, 40.0f);
    EXPECT_TRUE(a->instanceFlags & INSTANCE_FLAG_PRECISE);
    EXPECT_FALSE(a->CollisionPoint(100, 30, true));
    // The rectangle ends at x 80, short of the hitbox's left edge at 90.
    EXPECT_FALSE(a->CollisionRectangle(0, 0, 80, 300, true));
    EXPECT_TRUE(a->CollisionLine(80, 70, 95, 70, true));
    EXPECT_TRUE(a->CollisionEllipse(95, 60, 105, 80, true));
    EXPECT_EQ(Command_CollisionPoint(nullptr, 100, 70, TARGET_ALL, true, false, nullptr), a);
    // The second instance's hitbox spans x 105 to 125 and overlaps this one's; the third's starts
    // at 190.
    EXPECT_TRUE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(a, c, true));
    EXPECT_TRUE(Command_PlaceMeeting(a, 100, 100, TARGET_ALL));
    // At y 300 the hitbox would span y 240 to 300, clear of the other two, which lie at y 40 to
    // 100.
    EXPECT_FALSE(Command_PlaceMeeting(a, 100, 300, TARGET_ALL));

    // The tree's sweep takes the skeleton's box.
    a->SetPosition(150, 100);
    CollisionTree_UpdateDirty();
    EXPECT_EQ(a->bboxLeft, 140.0f);
    // The sweep both recomputes the box and clears the flag. At x 150 the hitbox spans 140 to 160,
    // where neither of the others reaches, so the query below can find only this instance.
    EXPECT_FALSE(a->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY);
    EXPECT_EQ(Command_CollisionPoint(nullptr, 150, 70, TARGET_ALL, true, false, nullptr), a);
}

TEST_F(SkeletonState, TheSlotQueryPosesTheInstancesWrappedFrame)
{
    StartDrawn(25);
    DsMutex_Create();
    const int32_t list = DsList_Create();
    CInstance* instance = Instance_FindById(100001);
    instance->imageIndex = -1.0f;
    ASSERT_TRUE(Sprite_Get(0)->FindSkeletonSlot(instance, 108, 65, list));
    // Index -1 wraps to 30 - 1 = 29. That is 29 / 25 = 1.16 s into walk, after the key at 0.5 s
    // that empties the torso slot, so the hitbox alone is found.
    EXPECT_NEAR(instance->skeletonInstance->frame, 29.0f, 1e-4) << "walk has 30 frames at 25 a second";
    ASSERT_EQ(DS_List(list)->count, 1) << "walk hides the torso from 0.5 s";
    EXPECT_STREQ(RValue_Text(DS_List(list)->Get(0)), "hitbox");

    CSprite bitmap;
    // A sprite without a skeleton and a null instance both answer false, and the list keeps its
    // one entry.
    EXPECT_FALSE(bitmap.FindSkeletonSlot(instance, 108, 65, list));
    EXPECT_FALSE(Sprite_Get(0)->FindSkeletonSlot(nullptr, 108, 65, list));
    EXPECT_EQ(DS_List(list)->count, 1);
    DS_FreeAll();
}

}  // namespace
