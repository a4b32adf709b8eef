// The runner's rules for managed instances while a rollback game exists:
// writes refused while they are read-only or when they would keep an
// unmanaged instance, creation, destruction and change reported before the
// start, unmanaged instances left alone, and collisions of managed instances
// found without the collision tree.
#include <algorithm>

#include "Files/Collision/Collision_Events.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Files/Variable/Variable_Target.h"
#include "tests/multiplayer/RollbackSessionTestSupport.h"

namespace {

using namespace rollbacksession;

// Object indices follow the order in which StartPair lists the objects, so the two must change
// together.
constexpr int32_t kManagedObject = 0;
constexpr int32_t kPlainObject = 1;
constexpr int32_t kManagedId = 100001;
constexpr int32_t kPlainId = 100002;

// The id goes through an unsigned 32-bit number, so that a negative one is not sign-extended over
// the tag in the upper bits.
Val InstanceRef(int32_t id)
{
    return Typed(VALUE_REF, int64_t(kInstanceRefTag | uint32_t(id)));
}

// Undoes InstanceRef: the low 32 bits are the id, and the tag is cut off.
int32_t IdOf(const Val& ref)
{
    return int32_t(uint32_t(ref.v.v64));
}

class ManagedRulesTest : public RollbackSessionTest {
protected:
    // A managed and a plain object with these events, one instance of each.
    void StartPair(std::vector<lxdata::ObjectEventDesc> managed, std::vector<lxdata::ObjectEventDesc> plain = {})
    {
        StartRooms({Managed("managed", std::move(managed)), ObjectNamed("plain", std::move(plain))},
                   {{Placed(kManagedObject, kManagedId), Placed(kPlainObject, kPlainId)}});
    }

    // As compiled code writes through an instance id.
    static void Set(int32_t id, const char* name, const Val& value)
    {
        Variable_SetOnTarget(id, Slot(name), ARRAY_INDEX_NO_INDEX, &value.v);
    }

    static double Get(int32_t id, const char* name)
    {
        return Number(Call("variable_instance_get", {Real(id), Str(name)}));
    }

    // The messages of the rules, without those of the draw stage's missing device.
    std::vector<std::string> Rules() const
    {
        // Keeps the order of reporting and any repeats, so tests can compare both. The search also
        // matches messages that say "unmanaged".
        std::vector<std::string> rules;
        for (const std::string& message : errors.Messages()) {
            if (message.find("managed") != std::string::npos)
                rules.push_back(message);
        }
        return rules;
    }

    // Counts messages equal to the whole text, not those that merely contain it.
    int32_t Count(const std::string& message) const
    {
        const std::vector<std::string>& messages = errors.Messages();
        return int32_t(std::count(messages.begin(), messages.end(), message));
    }
};

TEST_F(ManagedRulesTest, InTheDrawEventManagedInstancesAreReadOnlyAndPlainOnesAreNot)
{
    const auto draw = [](CInstance*, VXObjectBase*) {
        Set(kManagedId, "score", Real(5));
        Set(kPlainId, "score", Real(5));
    };
    StartPair({On(EVENT_DRAW, 0, draw)});
    // Written before the rollback game exists, so both writes succeed and give the draw event's
    // writes a known value to change or leave.
    Set(kManagedId, "score", Real(1));
    Set(kPlainId, "score", Real(1));
    Call("rollback_create_game", {Real(1)});
    Frame();
    // At least one, because the draw event may run more than once in a frame; the next check wants
    // the rule messages to be the same text throughout.
    EXPECT_GE(Count("Writing to variable 'score' in managed object 'managed' which is read-only. Managed object "
                    "can't be changed during the draw event"),
              1);
    EXPECT_EQ(Rules().size(), size_t(Count(Rules().front())));
    // The refused write leaves the earlier 1 in place, while the plain instance takes the 5
    // written by the same event.
    EXPECT_EQ(Get(kManagedId, "score"), 1);
    EXPECT_EQ(Get(kPlainId, "score"), 5);
}

TEST_F(ManagedRulesTest, AManagedInstanceMayKeepReferencesOnlyToManagedOnes)
{
    // Only the first write is refused. The third comes from the managed instance's event too, but
    // it goes to the plain instance: what counts is the instance that would keep the reference,
    // not the one whose event is running.
    const auto step = [](CInstance* self, VXObjectBase*) {
        Set(self->id, "target", InstanceRef(kPlainId));
        Set(self->id, "self_ref", InstanceRef(self->id));
        Set(kPlainId, "target", InstanceRef(kPlainId));
    };
    StartPair({On(EVENT_STEP, 0, step)});
    Call("rollback_create_game", {Real(1), Bool(false)});
    Frame();
    EXPECT_EQ(Count("Writing reference to unmanaged object 'plain' to variable 'target' in managed object 'managed'."),
              1);
    EXPECT_EQ(Rules().size(), 1u);
    // The refused write leaves the variable without a value, while the two allowed ones hold
    // references.
    EXPECT_EQ(Call("variable_instance_get", {Real(kManagedId), Str("target")}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("variable_instance_get", {Real(kManagedId), Str("self_ref")}).Kind(), VALUE_REF);
    EXPECT_EQ(Call("variable_instance_get", {Real(kPlainId), Str("target")}).Kind(), VALUE_REF);
}

TEST_F(ManagedRulesTest, BeforeTheStartCreatingDestroyingAndChangingManagedInstancesIsReported)
{
    // The step event captures these by reference, so they have to outlive the frame that runs it.
    int32_t made = -1;
    int32_t plainMade = -1;
    const auto step = [&](CInstance*, VXObjectBase*) {
        // Does the work once. The instance made below has the same step event and would otherwise
        // make further ones, adding messages to the exact list compared later.
        if (made != -1)
            return;
        made = IdOf(Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kManagedObject)}));
        Call("instance_destroy", {Real(made)});
        // Runs with the placed managed instance as self, since instance_change acts on the calling
        // instance.
        CallOn(Find(kManagedId), nullptr, "instance_change", {Real(kPlainObject), Bool(false)});
        plainMade = IdOf(Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kPlainObject)}));
        Call("instance_destroy", {Real(plainMade)});
    };
    StartPair({On(EVENT_STEP, 0, step)});
    // Comes before the game is created, so that the game exists but has not started when the step
    // event runs.
    Call("rollback_use_manual_start");
    Call("rollback_create_game", {Real(1)});
    Frame();
    ASSERT_FALSE(g_Rollback.running);
    const std::string reason = "Managed object can't be changed before the game has started";
    // One message for each of the three managed calls, in the order they were made; creating and
    // destroying the plain instance adds none.
    EXPECT_EQ(Rules(),
              (std::vector<std::string>{
                  "Unable to create managed object during draw or destroy event and before the rollback start event. " +
                      reason,
                  "Unable to destroy managed object during draw or destroy event and before the rollback start event.",
                  "Unable to change managed object: " + reason}));
    // Creation is reported but still happens, and the destruction that follows is refused, so the
    // instance can be found.
    EXPECT_NE(Find(made), nullptr) << "made all the same";
    // A destroyed instance may be removed already or still be listed as no longer live; both are
    // accepted.
    EXPECT_TRUE(Find(plainMade) == nullptr || !Find(plainMade)->IsLive()) << "plain instances obey no rule";
}

TEST_F(ManagedRulesTest, ManagedInstancesOutOfTheTreeStillCollide)
{
    // With squares of 16 pixels, the instances placed at 8,8 and 4,4 overlap each other and the
    // first one, while the one at 200,200 touches nothing and must not appear in the log.
    StartRooms({Managed("managed", {Log(EVENT_COLLISION, kManagedObject, "hit")}),
                ObjectNamed("plain", {Log(EVENT_COLLISION, kManagedObject, "plainhit")})},
               {{Placed(kManagedObject, 100001), Placed(kManagedObject, 100002, 8, 8),
                 Placed(kPlainObject, 100003, 4, 4), Placed(kManagedObject, 100004, 200, 200)}});
    const int32_t block = Sprite_AddEmpty();
    // One opaque colour throughout, so the whole square is solid.
    const std::vector<uint32_t> pixels(16 * 16, 0xFF0000FFu);
    Sprite_Get(block)->LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 16, 16, 1, false, true, false, 0,
                                      0, true);
    for (int32_t id : {100001, 100002, 100003, 100004})
        Find(id)->SetSpriteIndex(block);
    // Joining makes a rollback game exist, which is what takes the managed instances out of the
    // collision tree.
    Call("rollback_join_game");
    // Called directly, so the log holds the collisions of a single pass.
    HandleCollision();
    EXPECT_FALSE(Find(100001)->instanceFlags & INSTANCE_FLAG_IN_COLLISION_TREE);
    std::vector<std::string> log = g_TestEvents.log;
    // Sorted because the order in which pairs are found is not part of the rule.
    std::sort(log.begin(), log.end());
    // The managed pair logs one hit for each side. The plain instance overlaps both of them and
    // logs twice; the managed object has no event for the plain one, so nothing is logged from
    // that side.
    EXPECT_EQ(log, (std::vector<std::string>{"hit:100001", "hit:100002", "plainhit:100003", "plainhit:100003"}));
}

}  // namespace
