// A change of a sprite reaches the instances that show it or take it as their
// mask, by whatever way they came to: each such instance's box goes out of
// date, also while its persistent room is away.
#include <functional>

#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Collision/Collision_PointQuery.h"
#include "Files/Object/InstanceTarget.h"
#include "Files/Object/Instance_BoundingBox.h"
#include "Files/Object/Instance_Commands.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Settings.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

// An 8 x 8 sprite, opaque all over.
int32_t SpriteListsSprite()
{
    // One 32-bit value for each of the 8 * 8 = 64 pixels, handed to the loader as plain bytes.
    const std::vector<uint32_t> pixels(64, 0xFF0000FFu);
    const int32_t index = Sprite_AddEmpty();
    Sprite_Get(index)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 8, 8, 1, false, false, false, 0,
                                      0, false);
    return index;
}

bool BoxOutOfDate(const CInstance* instance)
{
    // Reads the flag only and computes nothing, so asking does not bring the box up to date.
    return (instance->instanceFlags & INSTANCE_FLAG_BBOX_DIRTY) != 0;
}

class SpriteLists : public InstancesTest {
protected:
    // The sprites made by a test are freed before the rest of the game is taken down, so none are
    // left for the next test.
    void TearDown() override
    {
        Sprite_FreeAll();
        InstancesTest::TearDown();
    }
};

TEST_F(SpriteLists, EveryWayAnInstanceTakesASpriteOrMaskLetsThatSpritesChangesReachIt)
{
    // Object 1 is lent a sprite or mask below for the moment an instance is made or changed; plain
    // instances come from object 0.
    Start({ObjectNamed("plain"), ObjectNamed("shows")}, {RoomWith({})});
    const int32_t sprite = SpriteListsSprite();
    const int32_t other = SpriteListsSprite();
    const auto plain = [] { return Command_CreateInstanceDepth(0, 8, 8, 0, nullptr, nullptr); };
    const auto showing = [&](int32_t shown) {
        CInstance* instance = plain();
        instance->SetSpriteIndex(shown);
        return instance;
    };
    // Each entry returns an instance that depends on sprite in one way, and several start out
    // showing other, so that they must move to sprite or take it in addition.
    const struct {
        const char* way;
        std::function<CInstance*()> take;
    } ways[] = {
        {"sprite_index", [&] { return showing(sprite); }},
        {"mask_index",
         [&] {
             CInstance* instance = showing(other);
             // The instance goes on showing other; only the mask ties it to sprite.
             instance->SetMaskIndex(sprite);
             return instance;
         }},
        {"its object's sprite",
         [&] {
             // The object's field is set just for the creation and then put back, so the instance
             // must have taken the sprite for itself. Leaving it set would also tie the later
             // instances of object 1 to sprite.
             Object_Find(1)->spriteIndex = sprite;
             CInstance* instance = Command_CreateInstanceDepth(1, 8, 8, 0, nullptr, nullptr);
             Object_Find(1)->spriteIndex = -1;
             return instance;
         }},
        {"its object's mask",
         [&] {
             Object_Find(1)->maskIndex = sprite;
             CInstance* instance = Command_CreateInstanceDepth(1, 8, 8, 0, nullptr, nullptr);
             Object_Find(1)->maskIndex = -1;
             return instance;
         }},
        {"instance_change to an object whose mask it is",
         [&] {
             CInstance* instance = showing(other);
             Object_Find(1)->maskIndex = sprite;
             // The instance exists already when it takes the mask, so the tie has to be made by
             // the change of object and not by creation.
             instance->ChangeObject(1);
             Object_Find(1)->maskIndex = -1;
             return instance;
         }},
        {"instance_copy",
         [&] {
             CInstance* instance = showing(other);
             Instance_CopyFrom(instance, showing(sprite), true);
             return instance;
         }},
        {"a saved record read back",
         [&] {
             Buffer_Standard buffer(0, BUFFER_GROW, 4);
             showing(sprite)->Serialise(&buffer);
             // Writing leaves the position behind the record, so it goes back to the start before
             // the read.
             buffer.Seek(BUFFER_SEEK_START, 0);
             CInstance* instance = showing(other);
             EXPECT_TRUE(instance->Deserialise(&buffer, false));
             return instance;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        CInstance* instance = way.take();
        // Computing the box clears the flag, so that a later set flag can only come from an
        // invalidation.
        Compute_BoundingBox(instance, true);
        ASSERT_FALSE(BoxOutOfDate(instance));
        // Some ways leave the instance showing other, some do not, so nothing is expected of this
        // call. The box is then computed again, so that the check below answers for sprite alone.
        Sprite_InvalidateInstanceBBoxes(other);
        Compute_BoundingBox(instance, true);
        Sprite_InvalidateInstanceBBoxes(sprite);
        EXPECT_TRUE(BoxOutOfDate(instance));
    }
    // Instances that are gone are on no list: the address checker sees any read of them.
    Room_Current->DeleteAllActive();
    // The collection comes before the two calls below, so that the lists are walked once the
    // deleted instances can have been freed.
    GC_Collect(-1);
    Sprite_InvalidateInstanceBBoxes(sprite);
    Sprite_InvalidateInstanceBBoxes(other);
}

// A sprite change while a persistent room is away reaches its instances:
// back in their room they have the new box.
TEST_F(SpriteLists, ASpriteChangeWhileAPersistentRoomIsAwayReachesItsInstances)
{
    Start({ObjectNamed("kept")}, {RoomWith({Placed(0, 100001, 4, 4)}, true), RoomWith({})});
    const int32_t sprite = SpriteListsSprite();
    CInstance* kept = Instance_FindById(100001);
    kept->SetSpriteIndex(sprite);
    // The box is up to date before the room goes away: at (4, 4) with no offset it reaches from 4
    // to about 12.
    Compute_BoundingBox(kept, true);
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    // Changed while room 1 runs and the instance is not active. With the offset at (4, 4) the box
    // begins at 4 - 4 = 0 and ends at about 8.
    Sprite_SetOffset(sprite, 4, 4);
    Run_EndRoom(false);
    Run_StartRoom(0, false);
    // The persistent room brings back the same instance, not a newly made one.
    ASSERT_EQ(Instance_FindById(100001), kept);
    // The point (1, 1) lies only in the new box and (10, 10) only in the old one, so an outdated
    // box would fail both checks.
    EXPECT_EQ(Collision_PointFirst(nullptr, 1.0f, 1.0f, TARGET_ALL, false, false), kept);
    EXPECT_EQ(Collision_PointFirst(nullptr, 10.0f, 10.0f, TARGET_ALL, false, false), nullptr);
}

}  // namespace
