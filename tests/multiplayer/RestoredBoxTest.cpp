// Sprites are no part of a snapshot: a managed instance restored after its
// sprite changed has the box the sprite gives it now, as an instance the
// load did not touch has, so peers that roll back and peers that do not
// find the same instances.
#include <functional>

#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "multiplayer/Rollback_State.h"
#include "multiplayer/lib/SessionListener.h"
#include "tests/multiplayer/RollbackStateTestSupport.h"

namespace {

using namespace rollbackstate;

class RestoredBoxTest : public RollbackStateTest {
protected:
    void TearDown() override
    {
        RollbackStateTest::TearDown();
        Sprite_FreeAll();
    }
};

// A sprite of run-time pixels of the side, opaque all over; the instances
// already showing its index take it, as they do from the builtins that make
// sprites.
int32_t AddSquare(int32_t side)
{
    const std::vector<uint32_t> pixels(size_t(side) * size_t(side), 0xFF0000FFu);
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), side, side, 1, false, true,
                                      false, 0, 0, true);
    Sprite_InvalidateInstanceBBoxes(index);
    return index;
}

std::vector<float> BoxOf(CInstance* instance)
{
    if (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY)
        Compute_BoundingBox(instance, true);
    return {instance->bboxLeft, instance->bboxTop, instance->bboxRight, instance->bboxBottom};
}

// Whether collision_point finds an instance of the object there: its answer
// is a reference, or -4 for none.
bool Hits(float x, float y, int32_t object)
{
    return Call("collision_point", {Real(x), Real(y), Real(object), Real(0), Real(0)}).Kind() == VALUE_REF;
}

// A state as the session keeps it, saved and loaded through its listener.
struct HeldState {
    uint8_t* state = nullptr;
    int32_t size = 0;
    uint8_t* list = nullptr;
    int32_t listSize = 0;
};

HeldState SaveThroughListener()
{
    HeldState held;
    EXPECT_TRUE(Rollback_GetListener()->SaveGameState(&held.state, &held.size, &held.list, &held.listSize));
    return held;
}

bool LoadAndFree(const HeldState& held)
{
    SessionListener* listener = Rollback_GetListener();
    const bool loaded = listener->LoadGameState(held.state, held.size, held.list, held.listSize);
    listener->FreeBuffer(held.state);
    listener->FreeBuffer(held.list);
    return loaded;
}

// A managed instance at (100, 100) shows an 8 x 8 sprite, its box taken;
// the session saves the state; a builtin changes the sprite (once the
// instance shows another, which the load gives back the sprite); the
// session loads the state. The restored instance's box is that of an
// unmanaged instance showing the sprite at the same place, and
// collision_point finds both alike; so it does without a change.
TEST_F(RestoredBoxTest, ARestoreAfterASpriteChangeGivesTheBoxOfTheSpriteAsItIsNow)
{
    const struct {
        const char* builtin;
        bool showsAnother;
        std::function<void(int32_t)> change;
    } cases[] = {
        {"sprite_assign", false,
         [](int32_t shown) {
             Call("sprite_assign", {Real(shown), Real(AddSquare(64))});
         }},
        {"sprite_set_offset", false,
         [](int32_t shown) {
             Call("sprite_set_offset", {Real(shown), Real(-40), Real(-40)});
         }},
        {"sprite_collision_mask", false,
         [](int32_t shown) {
             Call("sprite_collision_mask",
                  {Real(shown), Bool(false), Real(2), Real(0), Real(0), Real(63), Real(63), Real(1), Real(0)});
         }},
        {"sprite_assign, shown again by the load", true,
         [](int32_t shown) {
             Call("sprite_assign", {Real(shown), Real(AddSquare(64))});
         }},
        {"none", false, [](int32_t) {}},
    };
    const float probes[][2] = {{104, 104}, {150, 150}, {145, 145}, {99, 99}, {163, 163}};
    StartWith({Placed(kManaged, 100001, 100, 100), Placed(kPlain, 100002, 100, 100)});
    Rollback_DefineDefaultInputs();
    Rollback_SetUpInputBuffers(2);
    Run_SetRollbackActive(true);
    CInstance* managed = Find(100001);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        const int32_t shown = AddSquare(8);
        for (const int32_t id : {100001, 100002})
            Find(id)->SetSpriteIndex(shown);
        ASSERT_TRUE(Hits(104, 104, kManaged));
        ASSERT_FALSE(Hits(150, 150, kManaged));
        const HeldState held = SaveThroughListener();
        if (c.showsAnother)
            managed->SetSpriteIndex(AddSquare(2));
        c.change(shown);
        ASSERT_TRUE(LoadAndFree(held));
        ASSERT_EQ(managed->spriteIndex, shown);
        EXPECT_EQ(BoxOf(managed), BoxOf(Find(100002)));
        for (const auto& p : probes)
            EXPECT_EQ(Hits(p[0], p[1], kManaged), Hits(p[0], p[1], kPlain)) << "at " << p[0] << ", " << p[1];
    }
}

}  // namespace
