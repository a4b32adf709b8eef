// A sprite made at an index that an instance already shows gives that
// instance the box a fresh instance of the new sprite gets: the collision
// builtins find both alike.
#include <functional>

#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/CollisionTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

class ShownSpriteIndex : public InstancesTest {
protected:
    void TearDown() override
    {
        InstancesTest::TearDown();
        Sprite_FreeAll();
    }
};

// A 24 x 16 sprite of run-time pixels, opaque all over.
int32_t AddOpaqueSprite()
{
    const std::vector<uint32_t> pixels(24 * 16, kSolid);
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 24, 16, 1, false, true, false, 0,
                                      0, true);
    return index;
}

int32_t HitId(const Val& value)
{
    return value.Kind() == VALUE_REF ? int32_t(value.v.v64 & 0xFFFFFFFF) : -4;
}

std::string BoxText(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    return std::to_string(instance->bboxLeft) + "," + std::to_string(instance->bboxTop) + "," +
        std::to_string(instance->bboxRight) + "," + std::to_string(instance->bboxBottom);
}

// The instance shows the index the next sprite takes, and collision_point
// takes its box while no sprite stands there; then a builtin makes the
// sprite. The instance's box is then a fresh instance's, and
// collision_point and instance_place find it where they find the fresh one.
TEST_F(ShownSpriteIndex, ASpriteMadeAtAShownIndexGivesItsInstancesAFreshInstancesBox)
{
    TempGameFolder folder;
    Start({ObjectNamed("shows"), ObjectNamed("fresh"), ObjectNamed("probe")},
          {RoomWith({Placed(0, 100001, 100, 100), Placed(2, 100002, 0, 0)})});
    folder.NameGame("ShownSprite");
    const int32_t source = AddOpaqueSprite();
    Call("sprite_save", {Real(source), Real(0), Str("opaque.png")});
    ASSERT_TRUE(std::filesystem::exists(folder.save / "opaque.png"));
    const struct {
        const char* builtin;
        std::function<Val()> make;
    } cases[] = {
        {"sprite_duplicate", [source] { return Call("sprite_duplicate", {Real(source)}); }},
        {"sprite_add",
         [] {
             return Call("sprite_add", {Str("opaque.png"), Real(1), Bool(false), Bool(false), Real(0), Real(0)});
         }},
    };
    CInstance* shows = Instance_FindById(100001);
    CInstance* probe = Instance_FindById(100002);
    probe->SetSpriteIndex(source);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        const int32_t next = Sprite_Count();
        shows->SetSpriteIndex(next);
        ASSERT_EQ(HitId(Call("collision_point", {Real(110), Real(110), Real(0), Real(0), Real(0)})), -4);
        ASSERT_EQ(Number(c.make()), next);
        CInstance* fresh = Room_Current->CreateInstance(100, 100, 0, 1);
        fresh->SetSpriteIndex(next);
        EXPECT_EQ(BoxText(shows), BoxText(fresh));
        for (const int32_t object : {0, 1}) {
            SCOPED_TRACE(object == 0 ? "shown" : "fresh");
            EXPECT_GE(HitId(Call("collision_point", {Real(110), Real(110), Real(object), Real(0), Real(0)})), 100001);
            EXPECT_GE(HitId(CallOn(probe, nullptr, "instance_place", {Real(90), Real(90), Real(object)})), 100001);
        }
        Call("instance_destroy", {Real(fresh->id)});
    }
}

}  // namespace
