// The skeleton_* and draw_skeleton* builtins through the builtin table, on
// a writer-made game with the sample skeleton sprite and a bitmap sprite:
// the calling instance's state, the sprite data in ds structures, the draws
// and the graphics family's order around them.
#include <cmath>

#include "Files/Animation/AnimationStateData.h"
#include "Files/Animation/Attachment.h"
#include "Files/Animation/Bone.h"
#include "Files/Animation/SkeletonData.h"
#include "Files/Animation/SkeletonInstance.h"
#include "Files/Animation/SkeletonSkin.h"
#include "Files/Function/Graphics/Graphics_Register.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Support/DS/Support_DS.h"
#include "Files/Support/DS/Support_DSList.h"
#include "Files/Support/DS/Support_DSMap.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/animation/SkeletonSpriteTestSupport.h"
#include "tests/support/BuiltinsTestSupport.h"
#include "tests/support/ConvertingStruct.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace skeletontest;

// Calls the skeleton builtins by name, as a script would, on a small game with one skeletal and
// one bitmap instance, and checks results, error texts and the state left behind. The fixture
// fills the start data, starts the game and finds the hero; most tests then call with the hero as
// self and look into its SkeletonInstance or the ds structures it filled. Changing the hero's
// sprite drops or remakes that state, which some tests do from inside an argument's conversion.
// Draw tests read the vertex batch instead, and the last test checks the order of registration.
constexpr int32_t kHeroSprite = 100001;
// The bitmap instance: it exists and can be called on, but has no skeletal state.
constexpr int32_t kBoxed = 100002;

class SkeletonBuiltins : public InstancesTest {
protected:
    // Sprite 0 is the sample skeleton playing 30 frames a second (its walk
    // also fires "step" at 1 s), sprite 1 a 4 x 4 bitmap; the game runs at
    // 60. Instance 100001 shows sprite 0 at (100, 100), 100002 sprite 1.
    void SetUp() override
    {
        InstancesTest::SetUp();
        DsMutex_Create();
        int32_t id;
        // The function table outlives a single test, so a family is registered only when one of
        // its names is not yet found.
        if (!Function_Find("string", &id))
            InitMathFunctions();
        if (!Function_Find("skeleton_animation_set", &id))
            InitGraphicFunctions();
        lxdata::SkeletonDesc skeleton = lxdata::SkeletonSample();
        // Added behind the sample's own events, and still inside the walk's 1.2 s, so the walk has
        // two "step" keys to report.
        skeleton.animations[0].events.push_back({1.0f, {}, {{"name", "step"}}, {}});
        lxdata::SpriteDesc hero = SkeletonRecord("spr_hero", Payload(skeleton));
        // Together with the speed below this means 30 frames a second, half the game's rate, so a
        // frame counted at the wrong rate comes out off by a factor of two. The walk's 1.2 s are
        // 36 sprite frames.
        hero.speedType = 0;
        hero.speed = 30.0f;
        lxdata::SpriteDesc box;
        box.name = "spr_box";
        box.width = box.height = 4;
        box.frames = {"box0"};
        // Sprites, page entries and textures must be in place before Start, which builds the game
        // from them. The name "box0" ties the bitmap's only frame to its page entry.
        startSprites = {hero, box};
        startPageEntries = {{"box0", 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}};
        startTextures = {{0, 0, lxdata::RawImage(4, 4, 0xFFFFFFFF)}};
        lxdata::ObjectDesc heroObject = ObjectNamed("hero");
        heroObject.sprite = 0;
        lxdata::ObjectDesc boxObject = ObjectNamed("boxed");
        boxObject.sprite = 1;
        Start({heroObject, boxObject}, {RoomWith({Placed(0, kHeroSprite, 100, 100), Placed(1, kBoxed, 50, 50)})});
        g_GameSpeed.fps = 60.0;
        // The instances exist only once Start has made the room.
        hero_ = Instance_FindById(kHeroSprite);
        ASSERT_NE(State(), nullptr);
        // Drops whatever starting up printed, so tests can compare the whole console text.
        consoles.output.Clear();
    }

    // The ds structures and sprites a test leaves behind are freed before the base class takes the
    // game down. The game speed and the y-down switch are global, so they are put back for tests
    // outside this fixture.
    void TearDown() override
    {
        DS_FreeAll();
        Sprite_FreeAll();
        InstancesTest::TearDown();
        g_GameSpeed.fps = 0.0;
        Bone_SetYDown(false);
    }

    // Asks the instance anew on each call. Don't keep the pointer across a sprite change:
    // SetSpriteIndex(1) makes this null, and going back to sprite 0 makes a state again.
    SkeletonInstance* State() const { return hero_->GetSkeleton(); }

    Val OnHero(const char* name, std::initializer_list<Val> args = {}) { return CallOn(hero_, nullptr, name, args); }

    // The value is copied out of the node, so the result doesn't depend on the map staying as it
    // is. A missing key returns the Val as constructed, not a failure.
    static Val MapValue(int32_t map, const char* key)
    {
        const Val name = Str(key);
        const DsMapNode* node = DsMap_Get(map)->Find(&name.v);
        Val value;
        if (node)
            RValue_Copy(&value.v, &node->value);
        return value;
    }

    // The list's items, string() of each, comma-separated.
    static std::string ListText(int32_t list)
    {
        std::string text;
        for (int32_t i = 0; i < DS_List(list)->count; ++i) {
            RValue item;
            RValue_SetUndefined(&item);
            RValue_Copy(&item, DS_List(list)->Get(i));
            // The comma goes before every item but the first, so an empty list gives an empty
            // string.
            text += (i ? "," : "") + Show(Val(item));
        }
        return text;
    }

    // A boolean result.
    static bool Truth(const Val& value)
    {
        // Checks the kind as well, since a plain number 1 would otherwise pass for true.
        EXPECT_EQ(value.Kind(), VALUE_BOOL);
        return value.v.real != 0.0;
    }

    CInstance* hero_ = nullptr;
};

// Every builtin is called on the bitmap instance and must answer with its own default, raise no
// error and print nothing. The defaults are not uniform: skeleton_animation_set gives 0 where its
// _ext form gives -1, and getters of names give an empty string.
TEST_F(SkeletonBuiltins, AnInstanceWithoutSkeletalStateGetsEveryDefault)
{
    CInstance* boxed = Instance_FindById(kBoxed);
    // A value other than 0, so that a builtin restarting the frames would be noticed below.
    boxed->imageIndex = 2.0f;
    const double list = DsList_Create();
    const double map = DsMap_CreateFromPairs(0);
    struct Case {
        const char* name;
        std::vector<Val> args;
        const char* shown;
    };
    const Val white = Real(0xFFFFFF);
    // Zeros are written 0.0 because a bare 0 is also a null pointer constant in C++, and Val takes
    // text as well as numbers. Results are compared as string() shows them, so "[  ]" is an empty
    // array and "[ -1 ]" an array holding -1.
    const Case cases[] = {
        {"skeleton_animation_set", {"idle"}, "0"},
        {"skeleton_animation_set_ext", {"idle", 1}, "-1"},
        {"skeleton_animation_get", {}, ""},
        {"skeleton_animation_get_ext", {1}, ""},
        {"skeleton_animation_clear", {0.0}, "0"},
        {"skeleton_animation_mix", {"walk", "idle", 0.5}, "-1"},
        {"skeleton_animation_get_duration", {"walk"}, "0"},
        {"skeleton_animation_get_frames", {"walk"}, "0"},
        {"skeleton_animation_get_frame", {0.0}, "-1"},
        {"skeleton_animation_set_frame", {0.0, 5}, "0"},
        {"skeleton_animation_get_position", {0.0}, "-1"},
        {"skeleton_animation_set_position", {0.0, 0.5}, "0"},
        {"skeleton_animation_is_looping", {0.0}, "0"},
        {"skeleton_animation_is_finished", {0.0}, "0"},
        {"skeleton_animation_get_event_frames", {"walk", "step"}, "[ -1 ]"},
        {"skeleton_skin_set", {"armoured"}, "-1"},
        {"skeleton_skin_get", {}, ""},
        {"skeleton_skin_create", {"custom", ArrayOf({Str("armoured")})}, "undefined"},
        {"skeleton_attachment_get", {"torso"}, ""},
        {"skeleton_attachment_set", {"torso", 1}, "-1"},
        {"skeleton_attachment_create", {"badge", 1, 0.0, 0.0, 0.0, 1, 1, 0.0}, "-1"},
        {"skeleton_attachment_create_colour", {"badge", 1, 0.0, 0.0, 0.0, 1, 1, 0.0, white, 1}, "-1"},
        {"skeleton_attachment_create_color", {"badge", 1, 0.0, 0.0, 0.0, 1, 1, 0.0, white, 1}, "-1"},
        {"skeleton_collision_draw_set", {1}, "-1"},
        {"skeleton_bone_data_get", {"body", map}, "-1"},
        {"skeleton_bone_data_set", {"body", map}, "-1"},
        {"skeleton_bone_state_get", {"body", map}, "-1"},
        {"skeleton_bone_state_set", {"body", map}, "-1"},
        {"skeleton_slot_colour_get", {"torso"}, "-1"},
        {"skeleton_slot_color_get", {"torso"}, "-1"},
        {"skeleton_slot_colour_set", {"torso", 0.0, 0.0}, "-1"},
        {"skeleton_slot_color_set", {"torso", 0.0, 0.0}, "-1"},
        {"skeleton_slot_alpha_get", {"torso"}, "-1"},
        {"skeleton_slot_data_instance", {list}, "-1"},
        {"skeleton_get_minmax", {}, "[ 0,0,0,0 ]"},
        {"skeleton_get_num_bounds", {}, "0"},
        {"skeleton_get_bounds", {0.0}, "[ 0,\"\" ]"},
        {"skeleton_find_slot", {100, 70, list}, "[  ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(CallOn(boxed, nullptr, c.name, c.args)), c.shown) << c.name;
    // Asking for a skeleton must not create one.
    EXPECT_EQ(boxed->skeletonInstance, nullptr);
    EXPECT_EQ(boxed->imageIndex, 2.0f);
    // The list and map were handed to the getters above, which must leave them untouched when
    // there is nothing to report.
    EXPECT_EQ(DS_List(int32_t(list))->count, 0);
    EXPECT_EQ(DsMap_Get(int32_t(map))->Size(), 0);
    EXPECT_TRUE(errors.Messages().empty());
    EXPECT_EQ(consoles.output.Text(), "");
}

TEST_F(SkeletonBuiltins, AnimationsStartOnTracksAndRestartTheFramesWithoutAMix)
{
    // Marks the frame position, so the restart by the next call is visible.
    hero_->imageIndex = 5.0f;
    EXPECT_EQ(Number(OnHero("skeleton_animation_set", {"idle"})), 1);
    EXPECT_EQ(Text(OnHero("skeleton_animation_get")), "idle");
    EXPECT_EQ(hero_->imageIndex, 0.0f) << "no mix from walk to idle";
    EXPECT_TRUE(Truth(OnHero("skeleton_animation_is_looping", {0.0})));

    // The arguments are name, track and loop. Track 1 runs beside track 0, which is why it can be
    // cleared on its own.
    EXPECT_EQ(Number(OnHero("skeleton_animation_set_ext", {"walk", 1, Bool(false)})), 1);
    EXPECT_EQ(Text(OnHero("skeleton_animation_get_ext", {1})), "walk");
    EXPECT_FALSE(Truth(OnHero("skeleton_animation_is_looping", {1})));
    EXPECT_EQ(Number(OnHero("skeleton_animation_clear", {1})), 0);
    EXPECT_EQ(Text(OnHero("skeleton_animation_get_ext", {1})), "");

    // A mix has a direction: this one is for going from idle to walk, and idle is what track 0 is
    // playing now.
    EXPECT_EQ(Number(OnHero("skeleton_animation_mix", {"idle", "walk", 0.25})), 1);
    const SkeletonData* data = State()->data;
    EXPECT_EQ(AnimationStateData_GetMix(State()->stateData, SkeletonData_FindAnimation(data, "idle"),
                                        SkeletonData_FindAnimation(data, "walk")),
              0.25f);
    // The counterpart of the check above: with a mix set, the same call leaves the frame position
    // alone.
    hero_->imageIndex = 5.0f;
    EXPECT_EQ(Number(OnHero("skeleton_animation_set", {"walk"})), 1);
    EXPECT_EQ(hero_->imageIndex, 5.0f) << "the walk mixes in";

    EXPECT_FLOAT_EQ(Number(OnHero("skeleton_animation_get_duration", {"walk"})), 1.2f);
    // Counted at the game's rate, not the sprite's 30, which would give 60.
    EXPECT_EQ(Number(OnHero("skeleton_animation_get_frames", {"idle"})), 120) << "2 s at 60";
}

TEST_F(SkeletonBuiltins, PositionsAreFractionsOfTheSpritesFrames)
{
    // walk: 36 frames of the sprite, frames of the game at 60 a second.
    struct Case {
        double position;
        double frame;
    };
    // Only the fraction counts when a position is set: 1.25 becomes 0.25 * 36 = 9, -0.25 becomes
    // 0.75 * 36 = 27, and 1 wraps to frame 0.
    for (const Case c : {Case{1.25, 9}, Case{-0.25, 27}, Case{1, 0}, Case{0.5, 18}}) {
        EXPECT_EQ(Number(OnHero("skeleton_animation_set_position", {0.0, c.position})), 0);
        EXPECT_NEAR(Number(OnHero("skeleton_animation_get_frame", {0.0})), c.frame, 1e-3) << c.position;
    }
    // Left over from the loop's last case, so that case has to stay last.
    EXPECT_DOUBLE_EQ(Number(OnHero("skeleton_animation_get_position", {0.0})), 0.5);
    // Setting a frame doesn't wrap as setting a position does: 36 is the end of the walk and reads
    // as 1, and 48 reads as 1 too, not as 48 / 36.
    for (const double frame : {36.0, 48.0}) {
        OnHero("skeleton_animation_set_frame", {0.0, frame});
        EXPECT_EQ(Number(OnHero("skeleton_animation_get_position", {0.0})), 1) << frame;
    }
    EXPECT_EQ(Number(OnHero("skeleton_animation_get_position", {3})), -1) << "an empty track";

    // Event frames go by the game's 60 a second, so the key added at 1 s in SetUp is frame 60.
    EXPECT_EQ(Show(OnHero("skeleton_animation_get_event_frames", {"walk", "step"})), "[ 30,60 ]");
    // An event the walk never fires gives an array holding -1, not an empty one.
    EXPECT_EQ(Show(OnHero("skeleton_animation_get_event_frames", {"walk", "whisper"})), "[ -1 ]");
}

TEST_F(SkeletonBuiltins, SkinStructsStayAliveWhileSet)
{
    const Val skin = OnHero("skeleton_skin_create", {"custom", ArrayOf({Str("armoured")})});
    // An ASSERT, as the lines below follow the object pointer.
    ASSERT_EQ(skin.Kind(), VALUE_OBJECT);
    ASSERT_EQ(skin.v.obj->objectKind, OBJECT_KIND_SKELETONSKIN);
    EXPECT_EQ(Number(OnHero("skeleton_skin_set", {skin})), -1) << "a struct leaves the result at -1";
    EXPECT_EQ(Text(OnHero("skeleton_skin_get")), "custom");
    // While the skin is set, the global container holds its struct, so it stays alive even if no
    // script variable refers to it. Setting another skin must let go of it again, as checked
    // below.
    EXPECT_NE(g_pGlobalContainer->set->Find(skin.v.obj), nullptr);
    EXPECT_EQ(Number(OnHero("skeleton_skin_set", {"default"})), 1);
    EXPECT_EQ(Text(OnHero("skeleton_skin_get")), "default");
    EXPECT_EQ(g_pGlobalContainer->set->Find(skin.v.obj), nullptr);

    // A second argument that is no array makes no skin at all.
    EXPECT_TRUE(OnHero("skeleton_skin_create", {"bad", 4}).IsUndefined());
    EXPECT_EQ(errors.Last(), "skeleton_skin_create argument 2 incorrect type (number) expecting an Array");
    // A wrong element is reported by its index and skipped; the skin is still made from the names
    // that are strings.
    const Val skipped = OnHero("skeleton_skin_create", {"mixed", ArrayOf({Real(3), Str("armoured")})});
    EXPECT_EQ(errors.Last(),
              "skeleton_skin_create argument 2 [array element 0] incorrect type (number) expecting a String");
    ASSERT_EQ(skipped.Kind(), VALUE_OBJECT);
    OnHero("skeleton_skin_set", {skipped});
    EXPECT_EQ(Text(OnHero("skeleton_attachment_get", {"torso"})), "torso") << "armoured's torso";
    // Takes the struct out of the state again before the test ends.
    OnHero("skeleton_skin_set", {"default"});
}

// The names are read before the skeleton is looked up: a toString that
// takes the skeleton away leaves no skin made for it and no frames read.
TEST_F(SkeletonBuiltins, ASkinNameWhoseToStringDropsTheSkeletonMakesNoSkin)
{
    // Reading the name as text switches the hero to the bitmap sprite, which drops its skeletal
    // state in the middle of the builtin's argument reading.
    const ConvertingStruct dropping("toString", [this] {
        hero_->SetSpriteIndex(1);
        return Val("custom");
    });
    EXPECT_TRUE(OnHero("skeleton_skin_create", {dropping, ArrayOf({Str("armoured")})}).IsUndefined());
    // Shows that the conversion really ran; otherwise the undefined result above could have
    // another cause.
    EXPECT_EQ(State(), nullptr);
    // Gives the hero a new state, so the second builtin also begins with a skeleton to lose.
    hero_->SetSpriteIndex(0);
    ASSERT_NE(State(), nullptr);
    EXPECT_EQ(Show(OnHero("skeleton_animation_get_event_frames", {"walk", dropping})), "[ -1 ]");
    EXPECT_EQ(State(), nullptr);
}

TEST_F(SkeletonBuiltins, AttachmentsComeFromBitmapSprites)
{
    // The arguments are name, sprite, image, x, y, the two scales and the rotation. An image of -1
    // is refused, and so is sprite 7, which doesn't exist; neither prints anything or leaves an
    // attachment behind.
    EXPECT_EQ(Number(OnHero("skeleton_attachment_create", {"badge", 1, -1, 0.0, 0.0, 1, 1, 0.0})), -1);
    EXPECT_EQ(Number(OnHero("skeleton_attachment_create", {"badge", 7, 0.0, 0.0, 0.0, 1, 1, 0.0})), -1);
    EXPECT_EQ(State()->created.count, 0);
    EXPECT_EQ(Number(OnHero("skeleton_attachment_create", {"badge", 0.0, 0.0, 0.0, 0.0, 1, 1, 0.0})), -1);
    EXPECT_EQ(consoles.output.Text(),
              "ERROR: Sprite 'spr_hero' is not valid for use as an attachment (must be a bitmap)\n");
    EXPECT_EQ(State()->created.count, 0);
    // The colour sets only its lowest byte, so green must come out as 0, while alpha comes from
    // its own argument.
    EXPECT_EQ(Number(OnHero("skeleton_attachment_create_colour", {"badge", 1, 0.0, 2, 3, 1, 1, 0.0, 0x0000FF, 0.5})),
              1);
    // The attachment is read from items[0] below, so the count has to be right first.
    ASSERT_EQ(State()->created.count, 1);
    const RegionAttachment* badge = State()->created.items[0].attachment;
    EXPECT_EQ(badge->colour.g, 0.0f);
    EXPECT_EQ(badge->colour.a, 0.5f);
    EXPECT_EQ(Number(OnHero("skeleton_attachment_set", {"hitbox", "badge"})), 1);
    EXPECT_EQ(Text(OnHero("skeleton_attachment_get", {"hitbox"})), "badge");

    // Setting by sprite index makes an attachment named after the sprite the first time and uses
    // it again the second. With the badge that makes two, not three.
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Number(OnHero("skeleton_attachment_set", {"torso", 1})), 1);
    EXPECT_EQ(State()->created.count, 2) << "one attachment named after the sprite";
    EXPECT_EQ(Text(OnHero("skeleton_attachment_get", {"torso"})), "spr_box");
    OnHero("skeleton_attachment_set", {"torso", -1});
    EXPECT_EQ(Text(OnHero("skeleton_attachment_get", {"torso"})), "") << "no sprite clears the slot";
    EXPECT_EQ(Number(OnHero("skeleton_collision_draw_set", {1})), 1);
    EXPECT_TRUE(State()->drawCollision);
}

// A bone map's value whose valueOf destroys the map or takes the skeleton
// away: the setters read every value before they look up the bone, so the
// map's other values still count and no freed bone is written.
TEST_F(SkeletonBuiltins, ABoneMapsValueOfThatDestroysTheMapOrTheSkeleton)
{
    // Both setters run with both side effects, four rounds in all, each of which needs the hero to
    // start with a skeleton.
    for (const char* setter : {"skeleton_bone_data_set", "skeleton_bone_state_set"}) {
        for (const bool dropSkeleton : {false, true}) {
            SCOPED_TRACE(std::string(setter) + (dropSkeleton ? " dropping the skeleton" : " destroying the map"));
            ASSERT_NE(State(), nullptr);
            const int32_t map = DsMap_CreateFromPairs(0);
            // Captures by reference; the map and the flag belong to this round, and the conversion
            // runs only inside the setter call below.
            const ConvertingStruct angle("valueOf", [&] {
                if (dropSkeleton) {
                    hero_->SetSpriteIndex(1);
                } else {
                    DsMap_Destroy(map);
                }
                return Real(45);
            });
            const Val angleKey = Str("angle");
            const Val scaleKey = Str("xscale");
            const Val three = Real(3);
            DsMap_Get(map)->Add(&angleKey.v, &static_cast<const Val&>(angle).v);
            // An ordinary value beside the converting one, to show that the rest of the map is
            // still applied after the map is destroyed.
            DsMap_Get(map)->Add(&scaleKey.v, &three.v);
            // Without a skeleton the result is the same -1 as for an instance that never had one.
            // With only the map gone the write goes through and gives 1.
            EXPECT_EQ(Number(OnHero(setter, {"arm", Real(map)})), dropSkeleton ? -1 : 1);
            if (dropSkeleton) {
                EXPECT_EQ(State(), nullptr);
                // Makes a new state for the next round. The map was not destroyed on this path and
                // is left to DS_FreeAll in TearDown.
                hero_->SetSpriteIndex(0);
                continue;
            }
            // The first map is gone by now, so the result is read into a new one.
            const int32_t read = DsMap_CreateFromPairs(0);
            // Picks the getter that belongs to the setter; the data and the state of a bone are
            // separate values.
            const bool data = std::string(setter) == "skeleton_bone_data_set";
            EXPECT_EQ(Number(OnHero(data ? "skeleton_bone_data_get" : "skeleton_bone_state_get", {"arm", Real(read)})),
                      1);
            EXPECT_EQ(Number(MapValue(read, "angle")), 45);
            EXPECT_EQ(Number(MapValue(read, "xscale")), 3);
        }
    }
}

TEST_F(SkeletonBuiltins, BonesSlotsAndBoundsThroughDsStructures)
{
    const int32_t body = DsMap_CreateFromPairs(0);
    const int32_t arm = DsMap_CreateFromPairs(0);
    EXPECT_EQ(Number(OnHero("skeleton_bone_data_get", {"body", Real(body)})), 1);
    EXPECT_EQ(Number(MapValue(body, "length")), 30);
    // Writes the body's values over the arm's data, so the arm reads back the body's length 30 and
    // angle 90 below.
    EXPECT_EQ(Number(OnHero("skeleton_bone_data_set", {"arm", Real(body)})), 1);
    EXPECT_EQ(Number(OnHero("skeleton_bone_data_get", {"arm", Real(arm)})), 1);
    EXPECT_EQ(Number(MapValue(arm, "length")), 30);
    EXPECT_EQ(Number(MapValue(arm, "angle")), 90);
    // The map is used a second time and its keys are replaced. The state still has the arm's x
    // scale of 2, as only the bone's data was written above.
    EXPECT_EQ(Number(OnHero("skeleton_bone_state_get", {"arm", Real(arm)})), 1);
    EXPECT_EQ(Number(MapValue(arm, "xscale")), 2);
    // An unknown bone gives 0, unlike the -1 for an instance without a skeleton.
    EXPECT_EQ(Number(OnHero("skeleton_bone_state_get", {"nothing", Real(arm)})), 0);

    EXPECT_EQ(Number(OnHero("skeleton_slot_colour_get", {"torso"})), 4294967295.0);
    // An unknown slot reads as 0xFFFFFFFF, the same as an untinted slot, so the result can't tell
    // the two apart.
    EXPECT_EQ(Number(OnHero("skeleton_slot_color_get", {"nothing"})), 4294967295.0);
    EXPECT_EQ(Number(OnHero("skeleton_slot_colour_set", {"torso", 0x0000FF, 0.5})), 1);
    // The top byte stays 0xFF although the alpha was just set to 0.5; the alpha is read through
    // its own builtin.
    EXPECT_EQ(Number(OnHero("skeleton_slot_colour_get", {"torso"})), double(0xFF0000FFu));
    EXPECT_EQ(Number(OnHero("skeleton_slot_alpha_get", {"torso"})), 0.5);

    const int32_t list = DsList_Create();
    // The list builtins take a sprite, so no instance is needed as self. The result is -1 even on
    // success; the list's contents show whether it worked.
    EXPECT_EQ(Number(Call("skeleton_animation_list", {0.0, Real(list)})), -1);
    EXPECT_EQ(ListText(list), "walk,idle");
    EXPECT_EQ(Number(Call("skeleton_bone_list", {1, Real(list)})), -1);
    EXPECT_EQ(errors.Last(), "skeleton_skin_list: Sprite is not a Skeleton");
    EXPECT_EQ(Number(Call("skeleton_slot_data", {1, Real(list)})), -1);
    EXPECT_EQ(errors.Last(), "skeleton_slot_map: Sprite is not a Skeleton");
    // Empties the messages, so the count of 3 below covers only the calls with a list that doesn't
    // exist: two in the loop and one after it.
    errors.Clear();
    for (const char* name : {"skeleton_skin_list", "skeleton_slot_data"}) {
        EXPECT_EQ(Number(Call(name, {0.0, 99})), -1);
        EXPECT_EQ(errors.Last(), "Data structure with index does not exist.") << name;
    }
    EXPECT_EQ(Number(OnHero("skeleton_slot_data_instance", {99})), -1);
    EXPECT_EQ(errors.Messages().size(), 3u);
    EXPECT_EQ(Number(Call("skeleton_slot_data", {0.0, Real(list)})), 1);
    // skeleton_slot_data appends and doesn't clear: the list still holds "walk" and "idle" from
    // above.
    EXPECT_EQ(DS_List(list)->count, 6) << "two names and four slot maps";

    EXPECT_EQ(Number(OnHero("skeleton_get_num_bounds")), 1);
    const Val bounds = OnHero("skeleton_get_bounds", {0.0});
    ASSERT_EQ(bounds.Kind(), VALUE_ARRAY);
    // The point count, the slot's name and four x, y pairs: 2 + 4 * 2 = 10.
    EXPECT_EQ(Array_GetLength(bounds.v.arr), 10);
    EXPECT_EQ(Show(bounds).substr(0, 16), "[ 4,\"hitbox\",-10") << Show(bounds);
    // An index past the last box gives the same answer as an instance without a skeleton.
    EXPECT_EQ(Show(OnHero("skeleton_get_bounds", {1})), "[ 0,\"\" ]");
    EXPECT_EQ(Show(OnHero("skeleton_get_minmax")), "[ -10,0,10,60 ]");

    // Unlike the slot data, this clears the list first: its six items are gone and only the slot
    // hit is left. The slots come back through the list, so the returned array stays empty.
    const Val found = OnHero("skeleton_find_slot", {100, 70, Real(list)});
    ASSERT_EQ(found.Kind(), VALUE_ARRAY);
    EXPECT_EQ(Array_GetLength(found.v.arr), 0);
    EXPECT_EQ(ListText(list), "hitbox");
}

TEST_F(SkeletonBuiltins, DrawsPutTheirPosesIntoTheBatch)
{
    // Flushes first, so the batch read afterwards holds this call's vertices alone. The builtins
    // return -1 whether or not they drew, so success has to be judged by the vertices.
    const auto drawn = [](const char* name, std::initializer_list<Val> args, VXObjectBase* self = nullptr) {
        VertexBuilder_Flush();
        EXPECT_EQ(Number(CallOn(self, nullptr, name, args)), -1) << name;
        return gfxtest::BatchVertices<VertexTextured>();
    };
    // 0.6 s of the 1.2 s walk is frame 36 at 60 frames a second.
    const auto byTime = drawn("draw_skeleton_time", {0.0, "walk", "default", 0.6, 50, 50, 1, 1, 0.0, 0xFFFFFF, 1});
    const auto byFrame = drawn("draw_skeleton", {0.0, "walk", "default", 36, 50, 50, 1, 1, 0.0, 0xFFFFFF, 1});
    // Same pose 30 further right, with colour and alpha both 0.
    const auto moved = drawn("draw_skeleton", {0.0, "walk", "default", 36, 80, 50, 1, 1, 0.0, 0.0, 0.0});
    // The sizes are asserted before the loop, which indexes all three by the same i.
    ASSERT_FALSE(byTime.empty());
    ASSERT_EQ(byTime.size(), byFrame.size());
    ASSERT_EQ(moved.size(), byFrame.size());
    for (size_t i = 0; i < byFrame.size(); ++i) {
        EXPECT_NEAR(byTime[i].x, byFrame[i].x, 1e-3) << i;
        EXPECT_NEAR(moved[i].x - byFrame[i].x, 30, 1e-3) << i;
        EXPECT_EQ(moved[i].colour, 0u) << "black, alpha 0";
    }
    // Sprite 1 is the bitmap, so nothing reaches the batch.
    EXPECT_TRUE(drawn("draw_skeleton", {1, "walk", "default", 36, 50, 50, 1, 1, 0.0, 0xFFFFFF, 1}).empty());

    // The caller showing the sprite poses its own state.
    drawn("draw_skeleton", {0.0, "idle", "armoured", 0.0, 200, 120, 1, 1, 0.0, 0xFFFFFF, 1}, hero_);
    // The draw's position, animation and skin stay behind in the caller's own state, not just in
    // the vertices.
    EXPECT_EQ(State()->skeleton->x, 200.0f);
    EXPECT_EQ(Text(OnHero("skeleton_animation_get")), "idle");
    EXPECT_EQ(Text(OnHero("skeleton_skin_get")), "armoured");

    // Draws the hero at x 50 by its id, without a self, and must leave the 200 from the draw
    // before.
    EXPECT_FALSE(
        drawn("draw_skeleton_instance", {kHeroSprite, "walk", "default", 36, 50, 50, 1, 1, 0.0, 0xFFFFFF, 1}).empty());
    EXPECT_EQ(State()->skeleton->x, 200.0f) << "a copy of the state is drawn";
    consoles.debug.Clear();
    // Two ways to draw nothing: an id no instance has, and an instance without skeletal state.
    // Each prints its own message.
    drawn("draw_skeleton_instance", {123456, "walk", "default", 0.0, 0.0, 0.0, 1, 1, 0.0, 0xFFFFFF, 1});
    drawn("draw_skeleton_instance", {kBoxed, "walk", "default", 0.0, 0.0, 0.0, 1, 1, 0.0, 0xFFFFFF, 1});
    EXPECT_EQ(consoles.debug.Text(),
              "skeleton_draw_instance: could not find specified instance 123456\n"
              "skeleton_draw_instance: specified instance 100002 does not have skeleton data\n");

    // Ends the batch of the earlier draws, so the kind read below is the one the collision draw
    // started; it draws its shapes as lines.
    VertexBuilder_Flush();
    EXPECT_EQ(Number(Call("draw_skeleton_collision", {0.0, "walk", 0.0, 50, 50, 1, 1, 0.0, 0xFFFFFF})), -1);
    EXPECT_EQ(g_VertexBatch.kind, PRIM_LINELIST);
}

// Compares names, their argument counts and their order with the registered table. Builtins are
// looked up by index, so a row added or moved in the middle shifts those behind it. The rows
// before and after the skeleton ones pin the block's place in the family.
TEST_F(SkeletonBuiltins, TheGraphicsFamilyHoldsTheSkeletonRowsAroundTheBlendModeSwitches)
{
    const FamilyRow family[] = {
        {"surface_copy_part", 8},
        {"skeleton_animation_set", 1},
        {"skeleton_animation_get", 0},
        {"skeleton_animation_mix", 3},
        {"skeleton_animation_set_ext", 2},
        {"skeleton_animation_get_ext", 1},
        {"skeleton_animation_get_duration", 1},
        {"skeleton_animation_get_frames", 1},
        {"skeleton_animation_clear", 1},
        {"skeleton_skin_set", 2},
        {"skeleton_skin_get", 2},
        {"skeleton_skin_create", 2},
        {"skeleton_attachment_set", 2},
        {"skeleton_attachment_get", 2},
        {"skeleton_attachment_create", 8},
        {"skeleton_attachment_create_colour", 10},
        {"skeleton_attachment_create_color", 10},
        {"skeleton_collision_draw_set", 1},
        {"skeleton_bone_data_get", 2},
        {"skeleton_bone_data_set", 2},
        {"skeleton_bone_state_get", 2},
        {"skeleton_bone_state_set", 2},
        {"draw_skeleton", 11},
        {"draw_skeleton_time", 11},
        {"draw_skeleton_instance", 11},
        {"draw_skeleton_collision", 9},
        {"draw_enable_skeleton_blendmodes", 1},
        {"draw_get_enable_skeleton_blendmodes", 0},
        {"skeleton_animation_list", 2},
        {"skeleton_skin_list", 2},
        {"skeleton_bone_list", 2},
        {"skeleton_slot_list", 2},
        {"skeleton_slot_data", 2},
        {"skeleton_slot_data_instance", 1},
        {"skeleton_slot_colour_set", 3},
        {"skeleton_slot_color_set", 3},
        {"skeleton_slot_colour_get", 1},
        {"skeleton_slot_color_get", 1},
        {"skeleton_slot_alpha_get", 1},
        {"skeleton_animation_get_frame", 1},
        {"skeleton_animation_set_frame", 2},
        {"skeleton_animation_is_looping", 1},
        {"skeleton_animation_is_finished", 1},
        {"skeleton_animation_get_position", 1},
        {"skeleton_animation_set_position", 2},
        {"skeleton_animation_get_event_frames", 2},
        {"skeleton_get_minmax", 0},
        {"skeleton_get_num_bounds", 0},
        {"skeleton_get_bounds", 1},
        {"skeleton_find_slot", 3},
        {"draw_enable_swf_aa", 1},
        {"draw_set_swf_aa_level", 1},
        {"draw_get_swf_aa_level", 0},
    };
    EXPECT_TRUE(RegisteredInOrder(family));
    int32_t get = -1, getExt = -1;
    // Both must be found before they are used as indexes, since a failed lookup would leave the
    // -1.
    ASSERT_TRUE(Function_Find("skeleton_animation_get", &get) && Function_Find("skeleton_animation_get_ext", &getExt));
    // One function serves both names, so it has to work out the track from the arguments it is
    // given: none means track 0.
    EXPECT_EQ(g_Functions[get].function, g_Functions[getExt].function);
}

}  // namespace
