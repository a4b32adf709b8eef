// Sprites made at run time from the device's pixels stay in the slot the
// table gave them: what changes their box reaches their own instances, and
// so does every builtin that changes what a shown sprite is.
#include <functional>

#include "Files/Code/Variable/Variable_Names.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Room/Room.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/DrawTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

using drawtest::DrawStageTest;
using drawtest::HeaderOfSize;

class RunTimeSpriteBox : public DrawStageTest {
protected:
    void TearDown() override
    {
        Sprite_FreeAll();
        DrawStageTest::TearDown();
    }
};

void SetMember(const Val& object, const char* name, double value)
{
    const RValue written = Real(value).v;
    RValue_StoreElement(object.v.obj->GetMemberForWrite(Variable_FindOrAllocSlot(nullptr, name)), &written,
                        object.v.obj, ARRAY_INDEX_NO_INDEX);
}

// Whether collision_point finds an instance of the object at the point with
// precise masks or boxes: its answer is a reference, or -4 for none.
bool PointHits(float x, float y, int32_t object, bool precise)
{
    return Call("collision_point", {Real(x), Real(y), Real(object), Bool(precise), Real(0)}).Kind() == VALUE_REF;
}

bool BoxOutOfDate(int32_t id)
{
    return (Instance_FindById(id)->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0;
}

// Enabled nine-slice settings attached to the second of two sprites made
// from a surface reshape the box of the instance showing it, not that of
// the first.
TEST_F(RunTimeSpriteBox, NineSliceSettingsOfASpriteFromASurfaceReachItsOwnInstances)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("shows")}, {RoomWith({Placed(0, 100001), Placed(0, 100002)})});
    const double surface = Number(Call("surface_create", {Real(48), Real(48)}));
    const auto fromSurface = [surface] {
        return int32_t(Number(
            Call("sprite_create_from_surface",
                 {Real(surface), Real(0), Real(0), Real(48), Real(48), Bool(false), Bool(false), Real(0), Real(0)})));
    };
    const int32_t first = fromSurface();
    const int32_t second = fromSurface();
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    Instance_FindById(100001)->SetSpriteIndex(first);
    Instance_FindById(100002)->SetSpriteIndex(second);
    for (const int32_t id : {100001, 100002})
        Compute_BoundingBox(Instance_FindById(id), true);
    const Val slices = Call("sprite_nineslice_create");
    SetMember(slices, "left", 16);
    SetMember(slices, "enabled", 1);
    Call("sprite_set_nineslice", {Real(second), slices});
    EXPECT_FALSE(BoxOutOfDate(100001));
    EXPECT_TRUE(BoxOutOfDate(100002));
    Call("surface_free", {Real(surface)});
}

// An instance shows the index the next sprite takes, its box taken while no
// sprite stands there; then sprite_create_from_surface, or the placeholder
// rollback_create_game makes each player's avatar sprite with, makes the
// sprite there. The instance has a fresh instance's box, and collision_point
// finds it where it finds the fresh one.
TEST_F(RunTimeSpriteBox, ASpriteMadeOnTheDeviceAtAShownIndexGivesItsInstancesAFreshInstancesBox)
{
    if (!OpenDevice(16, 16))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(16, 16), {ObjectNamed("shows"), ObjectNamed("fresh")},
              {RoomWith({Placed(0, 100001, 100, 100)})});
    const double surface = Number(Call("surface_create", {Real(24), Real(16)}));
    Call("surface_set_target", {Real(surface)});
    Call("draw_clear", {Real(0xFF)});
    Call("surface_reset_target");
    const struct {
        const char* maker;
        std::function<int32_t()> make;
    } cases[] = {
        {"sprite_create_from_surface",
         [surface] {
             return int32_t(Number(Call(
                 "sprite_create_from_surface",
                 {Real(surface), Real(0), Real(0), Real(24), Real(16), Bool(false), Bool(false), Real(0), Real(0)})));
         }},
        {"the avatar placeholder", [] { return Sprite_MakePlaceholder(Sprite_AddEmpty()); }},
    };
    const auto box = [](CInstance* instance) {
        if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
            Compute_BoundingBox(instance, true);
        return std::vector<float>{instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
    };
    CInstance* shows = Instance_FindById(100001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker);
        const int32_t next = Sprite_Count();
        shows->SetSpriteIndex(next);
        ASSERT_FALSE(PointHits(110, 110, 0, false));
        ASSERT_EQ(c.make(), next);
        CInstance* fresh = Room_Current->CreateInstance(100, 100, 0, 1);
        fresh->SetSpriteIndex(next);
        EXPECT_EQ(box(shows), box(fresh));
        for (const int32_t object : {0, 1})
            EXPECT_TRUE(PointHits(110, 110, object, false)) << object;
        Call("instance_destroy", {Real(fresh->id)});
    }
    Call("surface_free", {Real(surface)});
}

// A 48 x 48 sprite from RGBA words: opaque all over, or only over the
// columns 5..20 of the rows 6..30.
int32_t AddSprite(bool whole)
{
    std::vector<uint32_t> pixels(48 * 48, 0);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 48; ++x)
            if (whole || (x >= 5 && x <= 20 && y >= 6 && y <= 30))
                pixels[size_t(y) * 48 + size_t(x)] = 0xFF0000FFu;
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 48, 48, 1, false, true, false, 0,
                                      0, true);
    return index;
}

InstanceBox BoxOf(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

std::string Describe(const InstanceBox& box)
{
    return "{" + std::to_string(box.left) + ", " + std::to_string(box.top) + ", " + std::to_string(box.right) + ", " +
        std::to_string(box.bottom) + "}";
}

// An instance shows a sprite, its box taken and the collision tree filled;
// a builtin changes the sprite. The instance then has the box a new
// instance of the changed sprite has, and collision_point answers for it
// as for the new one, in the old area and in the new.
TEST_F(RunTimeSpriteBox, EveryBuiltinThatChangesAShownSpriteGivesItsInstancesANewInstancesBox)
{
    if (!OpenDevice(64, 64))
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    StartGame(HeaderOfSize(64, 64), {ObjectNamed("shows"), ObjectNamed("fresh")}, {RoomWith({Placed(0, 100001)})});
    const double surface = Number(Call("surface_create", {Real(48), Real(48)}));
    Call("surface_set_target", {Real(surface)});
    Call("draw_clear", {Real(0xFF)});
    Call("surface_reset_target");
    // A whole sprite whose box starts at column 20, cut in slices of 16: drawn
    // twice as wide, its box starts at 32 where plain scaling puts it at 40.
    const auto sliced = [] {
        const int32_t index = AddSprite(true);
        Call("sprite_set_bbox_mode", {Real(index), Real(2)});
        Call("sprite_set_bbox", {Real(index), Real(20), Real(0), Real(47), Real(47)});
        const Val slices = Call("sprite_nineslice_create");
        for (const char* margin : {"left", "top", "right", "bottom"})
            SetMember(slices, margin, 16);
        SetMember(slices, "enabled", 1);
        Call("sprite_set_nineslice", {Real(index), slices});
        return index;
    };
    const struct {
        const char* builtin;
        bool whole;  // the sprite shown before the change
        float xscale;
        std::function<void(int32_t)> change;
    } cases[] = {
        {"sprite_assign", true, 1,
         [](int32_t shown) {
             Call("sprite_assign", {Real(shown), Real(AddSprite(false))});
         }},
        {"sprite_assign of enabled nine-slice settings", true, 2,
         [&sliced](int32_t shown) {
             Call("sprite_assign", {Real(shown), Real(sliced())});
         }},
        {"sprite_merge", false, 1,
         [](int32_t shown) {
             Call("sprite_merge", {Real(shown), Real(AddSprite(true))});
         }},
        {"sprite_collision_mask", true, 1,
         [](int32_t shown) {
             Call("sprite_collision_mask",
                  {Real(shown), Bool(false), Real(2), Real(5), Real(6), Real(20), Real(30), Real(1), Real(0)});
         }},
        {"sprite_collision_mask, precise", false, 1,
         [](int32_t shown) {
             Call("sprite_collision_mask",
                  {Real(shown), Bool(true), Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
         }},
        {"sprite_add_from_surface", false, 1,
         [surface](int32_t shown) {
             Call("sprite_add_from_surface",
                  {Real(shown), Real(surface), Real(0), Real(0), Real(48), Real(48), Bool(false), Bool(false)});
         }},
        {"sprite_set_offset", true, 1,
         [](int32_t shown) {
             Call("sprite_set_offset", {Real(shown), Real(8), Real(4)});
         }},
        {"sprite_delete", true, 1, [](int32_t shown) { Call("sprite_delete", {Real(shown)}); }},
    };
    const float probes[][2] = {{2, 2}, {10, 10}, {30, 40}, {36, 20}, {45, 45}, {-6, -2}};
    CInstance* instance = Instance_FindById(100001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        const int32_t shown = AddSprite(c.whole);
        instance->SetSpriteIndex(shown);
        instance->SetImageXScale(c.xscale);
        BoxOf(instance);
        Call("collision_point", {Real(1), Real(1), Real(0), Real(1), Real(0)});
        c.change(shown);
        CInstance* fresh = Room_Current->CreateInstance(0, 0, 0, 1);
        fresh->SetSpriteIndex(shown);
        fresh->SetImageXScale(c.xscale);
        EXPECT_EQ(Describe(BoxOf(instance)), Describe(BoxOf(fresh)));
        for (const auto& p : probes) {
            EXPECT_EQ(PointHits(p[0], p[1], 0, true), PointHits(p[0], p[1], 1, true)) << "at " << p[0] << ", " << p[1];
        }
        Call("instance_destroy", {Real(fresh->id)});
    }
    Call("surface_free", {Real(surface)});
}

}  // namespace
