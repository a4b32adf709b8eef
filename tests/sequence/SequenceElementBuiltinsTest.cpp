// The layer_sequence_* builtins in a running writer-made room: elements made
// from a sequence named, numbered or given as a struct, the head and its
// direction, playing again after the end, placement flags and notices, the
// events of a destroyed element, and elements of a room that is not running.
#include "Files/Layer/Layer.h"
#include "Files/Room/Room_Run.h"
#include "Files/Sequence/Sequence.h"
#include "Files/Sequence/SequenceInstance.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/InstancesTestSupport.h"

namespace {

using namespace lxdata;

// Global because the script functions below are plain functions with no way to reach the fixture.
// It outlives each test, so StartRooms empties it.
std::vector<std::string> g_Events;

// Each instance is a separate function, so the two event names can be bound to different pointers
// while sharing one body. The order of entries in g_Events is the order of the calls.
template <int Event>
RValue& RecordEvent(VXObjectBase*, VXObjectBase*, RValue& result, int, RValue**)
{
    g_Events.push_back(Event == 1 ? "destroy" : "clean_up");
    return result;
}

class SequenceElementBuiltins : public InstancesTest {
protected:
    // Sequence 0 "seq_walk" of 60 frames answers its destroy and clean-up
    // events; sequence 1 "seq_other". Layer "Things" of the running room.
    void StartRooms()
    {
        g_Events.clear();
        SequenceDesc walk;
        walk.name = "seq_walk";
        walk.events = {{1, std::string("seq_destroy")}, {2, std::string("seq_clean_up")}};
        SequenceDesc other;
        other.name = "seq_other";
        // Sequences and scripts have to be in place before Start, which builds and runs the game
        // from them.
        startSequences = {walk, other};
        startScripts = {{"seq_destroy", RecordEvent<1>}, {"seq_clean_up", RecordEvent<2>}};
        // Two rooms: the first one runs, and the second is there for the test of elements in a
        // room that is not running.
        Start({ObjectNamed("none")}, {RoomWith({}), RoomWith({})});
        // -1 makes the layer builtins work on the running room.
        Layer_TargetRoom = -1;
        layer = Number(Call("layer_create", {Real(0), Str("Things")}));
        // Drops whatever the start itself printed, so that tests can compare the text exactly.
        errors.Clear();
        consoles.debug.Clear();
    }
    void TearDown() override
    {
        // The target room is a global, and one test points it at room 1; without the reset a
        // failure there would carry over into later tests.
        Layer_TargetRoom = -1;
        InstancesTest::TearDown();
    }

    Val Create(const Val& sequence) const
    {
        return Call("layer_sequence_create", {Real(layer), Real(5), Real(6), sequence});
    }
    // The builtin answers -1 instead of an object when nothing is playing; that becomes null here,
    // so tests can assert on it before using the instance.
    static CSequenceInstance* Playing(const Val& element)
    {
        const Val instance = Call("layer_sequence_get_instance", {element});
        return instance.Kind() == VALUE_OBJECT ? static_cast<CSequenceInstance*>(instance.v.obj) : nullptr;
    }

    double layer = -1;
};

// The sequence may be given as a name, an index or the struct itself. All three must end up as
// index 1 with an instance already there, without waiting for a step.
TEST_F(SequenceElementBuiltins, ASequenceNamedNumberedOrGivenPlaysAtOnce)
{
    StartRooms();
    for (const Val& sequence : {Str("seq_other"), Real(1), Call("sequence_get", {Real(1)})}) {
        const Val element = Create(sequence);
        const auto* placed = static_cast<const CLayerSequenceElement*>(
            Layer_FindTargetElement(int32_t(Number(element)), LAYER_ELEMENT_SEQUENCE));
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(placed->sequenceIndex, 1);
        EXPECT_EQ(Number(Call("layer_sequence_get_x", {element})), 5);
        EXPECT_EQ(Number(Call("layer_sequence_exists", {Real(layer), element})), 1);
        ASSERT_NE(Playing(element), nullptr);
        EXPECT_EQ(Call("layer_sequence_get_sequence", {element}).v.obj, SequenceManager_GetSequence(1));
    }
    EXPECT_TRUE(errors.Messages().empty());

    // Names are compared with regard to case, so this one is not found and the call answers -1
    // with an error.
    EXPECT_EQ(Number(Create(Str("SEQ_OTHER"))), -1);
    EXPECT_EQ(errors.Last(), "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(Number(Call("layer_sequence_create", {Str("Nowhere"), Real(0), Real(0), Real(1)})), -1);
    EXPECT_EQ(errors.Last(), "layer_sequence_create() - could not find specified layer in current room");
    Call("layer_sequence_get_instance", {});
    EXPECT_EQ(errors.Last(), "layer_sequence_get_instance() - wrong number of arguments");
}

// Positions are held between 0 and the length of 60, and a direction is reduced to -1 or 1.
TEST_F(SequenceElementBuiltins, TheHeadStaysOnTheTimelineAndItsDirectionNeedsASign)
{
    StartRooms();
    const Val element = Create(Real(0));
    CSequenceInstance* instance = Playing(element);
    ASSERT_NE(instance, nullptr);
    for (const auto& [position, stored] : {std::pair{-5.0, 0.0}, {70.0, 60.0}, {12.5, 12.5}}) {
        // Set to a value that none of the cases expects, so the check below proves that the
        // previous position was moved along with the head.
        instance->lastHeadPosition = 30;
        EXPECT_EQ(Number(Call("layer_sequence_headpos", {element, Real(position)})), -1);
        EXPECT_EQ(Number(Call("layer_sequence_get_headpos", {element})), stored) << position;
        EXPECT_EQ(instance->lastHeadPosition, stored) << "no events for what is skipped";
    }
    // -2 becomes -1 and 0.5 becomes 1. The 0 arrives while the direction is -1 and leaves it
    // there.
    for (const auto& [direction, stored] : {std::pair{-2.0, -1.0}, {0.0, -1.0}, {0.5, 1.0}}) {
        Call("layer_sequence_headdir", {element, Real(direction)});
        EXPECT_EQ(Number(Call("layer_sequence_get_headdir", {element})), stored) << direction;
    }
    // The speed scale, unlike the direction, is stored as given, sign and size included.
    Call("layer_sequence_speedscale", {element, Real(-3)});
    EXPECT_EQ(Number(Call("layer_sequence_get_speedscale", {element})), -3);
    EXPECT_EQ(Number(Call("layer_sequence_get_length", {element})), 60);
}

// Play on a finished instance first puts the head back to where its direction starts: 0 going
// forward, 59 going backward, one frame before the length of 60. An unfinished one goes on from
// where it was paused.
TEST_F(SequenceElementBuiltins, PlayRestartsAFinishedInstanceFromTheEndItMovesFrom)
{
    StartRooms();
    const Val element = Create(Real(0));
    CSequenceInstance* instance = Playing(element);
    ASSERT_NE(instance, nullptr);
    struct Case {
        float direction;
        bool finished;
        float head;
    } cases[] = {{-1, true, 59}, {1, true, 0}, {-1, false, 30}, {1, false, 30}};
    for (const Case& c : cases) {
        Call("layer_sequence_pause", {element});
        EXPECT_EQ(Number(Call("layer_sequence_is_paused", {element})), 1);
        instance->headDirection = c.direction;
        instance->finished = c.finished;
        // 30 is neither starting point, so a head that was moved can be told from one left alone.
        instance->headPosition = instance->lastHeadPosition = 30;
        Call("layer_sequence_play", {element});
        EXPECT_EQ(Number(Call("layer_sequence_is_paused", {element})), 0);
        EXPECT_EQ(Number(Call("layer_sequence_is_finished", {element})), 0);
        EXPECT_EQ(instance->headPosition, c.head) << c.direction << " " << c.finished;
        // Both positions must agree after a restart, or the jump would look like frames that were
        // played through.
        EXPECT_EQ(instance->lastHeadPosition, c.head);
    }
}

// Setters mark what they changed in the element's flags. x and y share one flag, the two scales
// share another, and the angle has its own.
TEST_F(SequenceElementBuiltins, PlacementSetsItsFlagsAndMissesPrintANotice)
{
    StartRooms();
    const Val element = Create(Real(0));
    auto* placed = static_cast<CLayerSequenceElement*>(
        Layer_FindTargetElement(int32_t(Number(element)), LAYER_ELEMENT_SEQUENCE));
    struct Case {
        const char* setter;
        const char* getter;
        int32_t flag;
    } cases[] = {
        {"layer_sequence_x", "layer_sequence_get_x", 0x4000},
        {"layer_sequence_y", "layer_sequence_get_y", 0x4000},
        {"layer_sequence_angle", "layer_sequence_get_angle", 0x100},
        {"layer_sequence_xscale", "layer_sequence_get_xscale", 0x8000},
        {"layer_sequence_yscale", "layer_sequence_get_yscale", 0x8000},
    };
    for (const Case& c : cases) {
        // Cleared for each setter, so that the comparison shows this call's flag and nothing left
        // from the one before.
        placed->changed = 0;
        // 400 is kept for the angle too; it is not wrapped round to 40.
        EXPECT_EQ(Number(Call(c.setter, {element, Real(400)})), -1);
        EXPECT_EQ(Number(Call(c.getter, {element})), 400) << c.setter;
        EXPECT_EQ(placed->changed, c.flag) << c.setter;
    }
    EXPECT_EQ(consoles.debug.Text(), "");

    // A sprite element has a valid id but the wrong kind. The sequence setter must leave its x of
    // 7 alone and print a notice, not raise an error.
    const Val sprite = Call("layer_sprite_create", {Real(layer), Real(7), Real(8), Real(0)});
    Call("layer_sequence_x", {sprite, Real(1)});
    EXPECT_EQ(consoles.debug.Text(), "layer_sequence_x() - invalid sequence element specified");
    EXPECT_EQ(Number(Call("layer_sprite_get_x", {sprite})), 7);
    // What the getters answer for an element that is no sequence: 1 for the direction and -1 for
    // the other three.
    struct Start {
        const char* getter;
        double value;
    } starts[] = {{"layer_sequence_get_headdir", 1},
                  {"layer_sequence_get_length", -1},
                  {"layer_sequence_get_x", -1},
                  {"layer_sequence_get_instance", -1}};
    for (const Start& s : starts)
        EXPECT_EQ(Number(Call(s.getter, {sprite})), s.value) << s.getter;
    EXPECT_TRUE(errors.Messages().empty());
}

// Destroying must run both events, in this order, before the call returns.
TEST_F(SequenceElementBuiltins, DestroyRunsTheDestroyEventThenTheCleanUpAndTakesAnyKind)
{
    StartRooms();
    const Val element = Create(Str("seq_walk"));
    EXPECT_EQ(Number(Call("layer_sequence_destroy", {element})), -1);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"destroy", "clean_up"}));
    EXPECT_EQ(Layer_FindTargetElement(int32_t(Number(element)), LAYER_ELEMENT_SEQUENCE), nullptr);

    // The destroy builtin does not check the kind of element, so a tile's id removes the tile.
    const Val tile = Call("layer_tile_create",
                          {Real(layer), Real(0), Real(0), Real(0), Real(0), Real(0), Real(4), Real(4)});
    Call("layer_sequence_destroy", {tile});
    EXPECT_EQ(Number(Call("layer_tile_exists", {tile})), 0);
}

// In a room that is not running an element is stored with its placement but has no instance until
// the room starts. Getters that need the instance answer -1 until then.
TEST_F(SequenceElementBuiltins, AnElementOfARoomNotRunningPlaysOnceItsRoomStarts)
{
    StartRooms();
    Call("layer_set_target_room", {Real(1)});
    const double stored = Number(Call("layer_create", {Real(0), Str("Later")}));
    const Val element = Call("layer_sequence_create", {Real(stored), Real(1), Real(2), Real(0)});
    EXPECT_EQ(Number(Call("layer_sequence_get_instance", {element})), -1);
    // With no instance to move, this position is not remembered: after the room starts the head is
    // at 0, not at 10.
    Call("layer_sequence_headpos", {element, Real(10)});
    EXPECT_EQ(Number(Call("layer_sequence_get_headpos", {element})), -1);
    EXPECT_EQ(Number(Call("layer_sequence_get_y", {element})), 2) << "placement needs no instance";
    EXPECT_TRUE(g_Events.empty());

    // Back to the running room before switching, so that the lookups below search the room just
    // started.
    Layer_TargetRoom = -1;
    Run_EndRoom(false);
    Run_StartRoom(1, false);
    ASSERT_NE(Playing(element), nullptr);
    EXPECT_EQ(Number(Call("layer_sequence_get_headpos", {element})), 0);
    EXPECT_TRUE(errors.Messages().empty());
}

}  // namespace
