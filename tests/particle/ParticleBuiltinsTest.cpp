// The particle builtins through the builtin table of writer-made games: the
// names, their order and counts with and without layers, and the builtins
// whose answers are their own.
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Files/Layer/Layer.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Lumbrix/GameHeader.h"
#include "tests/support/FamilyOrder.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// Checks the particle builtins as a game meets them: first that the table registers the names in
// order with their argument counts, then that calls reach the particle types, systems and emitters
// behind them. Each test starts a one-room game, calls builtins by name, and compares their
// answers or the fields of the objects they changed. The game's major version decides whether the
// layer builtins exist, so tests about layers start version 2. The fixture empties the function
// table and the particle tables before each game, so indices and registrations do not carry over.
constexpr int32_t kEffectsLayerId = 10;

// Every name in table order with its count; the layer rows only with layers.
struct ParticleRow {
    FamilyRow row;
    bool layersOnly;
};

// The order is part of what is tested, so a new builtin goes where it is registered and not at the
// end. Both spellings of colour have rows of their own.
const ParticleRow kParticleNames[] = {
    {{"part_type_create", 0}, false},
    {{"part_type_destroy", 1}, false},
    {{"part_type_exists", 1}, false},
    {{"part_type_clear", 1}, false},
    {{"part_type_shape", 2}, false},
    {{"part_type_sprite", 5}, false},
    {{"part_type_size", 5}, false},
    {{"part_type_scale", 3}, false},
    {{"part_type_life", 3}, false},
    {{"part_type_step", 3}, false},
    {{"part_type_death", 3}, false},
    {{"part_type_speed", 5}, false},
    {{"part_type_direction", 5}, false},
    {{"part_type_orientation", 6}, false},
    {{"part_type_gravity", 3}, false},
    {{"part_type_color_mix", 3}, false},
    {{"part_type_colour_mix", 3}, false},
    {{"part_type_color_rgb", 7}, false},
    {{"part_type_colour_rgb", 7}, false},
    {{"part_type_color_hsv", 7}, false},
    {{"part_type_colour_hsv", 7}, false},
    {{"part_type_color1", 2}, false},
    {{"part_type_colour1", 2}, false},
    {{"part_type_color2", 3}, false},
    {{"part_type_colour2", 3}, false},
    {{"part_type_color3", 4}, false},
    {{"part_type_colour3", 4}, false},
    {{"part_type_alpha1", 2}, false},
    {{"part_type_alpha2", 3}, false},
    {{"part_type_alpha3", 4}, false},
    {{"part_type_blend", 2}, false},
    {{"part_system_create", 0}, false},
    {{"part_system_destroy", 1}, false},
    {{"part_system_exists", 1}, false},
    {{"part_system_clear", 1}, false},
    {{"part_system_draw_order", 2}, false},
    {{"part_system_depth", 2}, false},
    {{"part_system_position", 3}, false},
    {{"part_system_automatic_update", 2}, false},
    {{"part_system_automatic_draw", 2}, false},
    {{"part_system_update", 1}, false},
    {{"part_system_drawit", 1}, false},
    {{"part_system_create_layer", 2}, true},
    {{"part_system_get_layer", 1}, true},
    {{"part_system_layer", 2}, true},
    {{"part_particles_create", 5}, false},
    {{"part_particles_create_color", 6}, false},
    {{"part_particles_create_colour", 6}, false},
    {{"part_particles_clear", 1}, false},
    {{"part_particles_count", 1}, false},
    {{"part_emitter_create", 1}, false},
    {{"part_emitter_destroy", 2}, false},
    {{"part_emitter_destroy_all", 1}, false},
    {{"part_emitter_exists", 2}, false},
    {{"part_emitter_clear", 2}, false},
    {{"part_emitter_region", 8}, false},
    {{"part_emitter_burst", 4}, false},
    {{"part_emitter_stream", 4}, false},
    {{"effect_create_below", 5}, false},
    {{"effect_create_above", 5}, false},
    {{"effect_clear", 0}, false},
};
// Stops the build when a row is lost or added by accident. Three of the rows are for layers only,
// so a game without layers is checked against 58.
static_assert(std::size(kParticleNames) == 61);

// Unlike a test of single functions, this starts a whole game each time, since the builtins are
// registered as part of its load. Tests that load a second game call TearDown and SetUp between
// the two.
class ParticleBuiltins : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // Each load registers the builtins again: a fresh table makes a name's first row this load's.
        Function_FreeTable();
        Particle_DestroyAll();
    }
    void TearDown() override
    {
        Particle_DestroyAll();
        // The target room is global, so it is set back to none before another test can use it.
        Layer_TargetRoom = -1;
        InstancesTest::TearDown();
        g_GameVersion2 = false;
    }

    // One room holding the layer "Effects".
    void StartRoom(int32_t majorVersion)
    {
        lxdata::LayerDesc layer;
        layer.name = "Effects";
        layer.id = kEffectsLayerId;
        layer.depth = 100;
        lxdata::RoomDesc room = RoomWith({});
        room.layers = {layer};
        Start({ObjectNamed("none")}, {room}, majorVersion);
    }

    // Answers -1 for a name that is not registered, whatever the lookup left in its output.
    static int32_t Id(const char* name)
    {
        int32_t id = -1;
        return Function_Find(name, &id) ? id : -1;
    }
};

TEST_F(ParticleBuiltins, TheNamesFollowOneAnotherWithTheirCounts)
{
    for (int32_t majorVersion : {1, 2}) {
        SCOPED_TRACE(majorVersion);
        StartRoom(majorVersion);
        // Holds the rows this version should have. Without layers the three layer rows are left
        // out, so part_particles_create must then come straight after part_system_drawit.
        std::vector<FamilyRow> family;
        for (const ParticleRow& entry : kParticleNames) {
            if (entry.layersOnly && majorVersion == 1)
                EXPECT_EQ(Id(entry.row.name), -1) << entry.row.name;
            else
                family.push_back(entry.row);
        }
        EXPECT_TRUE(RegisteredInOrder(family));
        TearDown();
        // Frees the function table again, so that the second pass finds the rows of its own load
        // and not those of the first.
        SetUp();
    }
}

TEST_F(ParticleBuiltins, TheColourAndColorFormsAreOneFunction)
{
    StartRoom(1);
    const std::pair<const char*, const char*> pairs[] = {
        {"part_type_color_mix", "part_type_colour_mix"},
        {"part_type_color_rgb", "part_type_colour_rgb"},
        {"part_type_color_hsv", "part_type_colour_hsv"},
        {"part_type_color1", "part_type_colour1"},
        {"part_type_color2", "part_type_colour2"},
        {"part_type_color3", "part_type_colour3"},
        {"part_particles_create_color", "part_particles_create_colour"},
    };
    for (const auto& [color, colour] : pairs) {
        // The row is an output the call needs; only the function pointers are compared.
        RFunction* row = nullptr;
        BuiltinFunction first = nullptr;
        BuiltinFunction second = nullptr;
        int32_t argc = 0;
        // Both lookups must succeed before the comparison, since two pointers left null would also
        // be equal.
        ASSERT_TRUE(Function_GetInfo(Id(color), &row, &first, &argc));
        ASSERT_TRUE(Function_GetInfo(Id(colour), &row, &second, &argc));
        EXPECT_EQ(first, second) << colour;
    }
    const int32_t type = int32_t(Number(Call("part_type_create")));
    // Calls one of the spellings to show that the shared function does its work: two colours set
    // the two-colour mode, and the second lands at index 1.
    Call("part_type_colour2", {Real(type), Real(0x112233), Real(0x445566)});
    EXPECT_EQ(ParticleType_Get(type)->colourMode, PARTICLE_COLOUR_TWO);
    EXPECT_EQ(ParticleType_Get(type)->colours[1], 0x445566);
}

TEST_F(ParticleBuiltins, ADestroyedTypeIsGoneAndItsIndexComesBack)
{
    StartRoom(1);
    Call("part_type_create");
    // The type to destroy has a live one on each side, so its index is a gap in the table and not
    // its end.
    const double type = Number(Call("part_type_create"));
    Call("part_type_create");
    EXPECT_EQ(Number(Call("part_type_exists", {Real(type)})), 1.0);
    Call("part_type_destroy", {Real(type)});
    EXPECT_EQ(Number(Call("part_type_exists", {Real(type)})), 0.0);
    // The gap is filled before the table grows: with types 0, 1 and 2 made and 1 destroyed, the
    // next is 1 and not 3.
    EXPECT_EQ(Number(Call("part_type_create")), type);
}

TEST_F(ParticleBuiltins, SettingsReachTheTypeAndTheSystem)
{
    StartRoom(1);
    const double type = Number(Call("part_type_create"));
    // The arguments after the type are the least and greatest angle, the increment, the wiggle and
    // whether the angle follows the direction of movement.
    Call("part_type_orientation", {Real(type), Real(10), Real(20), Real(0.5), Real(1), Bool(true)});
    Call("part_type_life", {Real(type), Real(6), Real(9)});
    const ParticleType* t = ParticleType_Get(int32_t(type));
    EXPECT_EQ(t->orientationMax, 20.0f);
    EXPECT_TRUE(t->orientationRelative);
    EXPECT_EQ(t->lifeMin, 6);
    const double system = Number(Call("part_system_create"));
    Call("part_system_depth", {Real(system), Real(-40)});
    // The colour given here goes to the particles made, so even the last of the three, at index 2,
    // must carry it.
    Call("part_particles_create_colour", {Real(system), Real(3), Real(4), Real(type), Real(0xABCDEF), Real(3)});
    EXPECT_EQ(Number(Call("part_particles_count", {Real(system)})), 3.0);
    EXPECT_EQ(ParticleSystem_Get(int32_t(system))->particles[2].colour, 0xABCDEF);
    EXPECT_EQ(ParticleSystem_Get(int32_t(system))->depth, -40.0f);
    const double emitter = Number(Call("part_emitter_create", {Real(system)}));
    EXPECT_EQ(Number(Call("part_emitter_exists", {Real(system), Real(emitter)})), 1.0);
    // No system 99 exists, so no emitter is made and the answer is -1, which is not a valid index.
    EXPECT_EQ(Number(Call("part_emitter_create", {Real(99)})), -1.0);
    Call("part_particles_clear", {Real(system)});
    EXPECT_EQ(Number(Call("part_particles_count", {Real(system)})), 0.0);
}

// Counts past the 32-bit range stand for the nearest count in it: 2^31 is
// the most there is, not the least int, whose chance of one in 2^31 is
// drawn without negating it.
TEST_F(ParticleBuiltins, CountsPastTheIntegerRangeAreTheNearestCountInIt)
{
    StartRoom(1);
    const double system = Number(Call("part_system_create"));
    const double emitter = Number(Call("part_emitter_create", {Real(system)}));
    const double type = Number(Call("part_type_create"));
    // Pairs a number a game may pass with the count kept for it. Numbers past either end stop at
    // that end, so 2147483648 becomes 2147483647; fractions are cut towards zero, so -5.9 becomes
    // -5; and not-a-number becomes 0.
    const struct {
        double given;
        int32_t stored;
    } cases[] = {
        {2147483648.0, INT32_MAX}, {1e300, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-1e300, INT32_MIN},
        {std::nan(""), 0},         {-5.9, -5},         {2147483647.0, INT32_MAX},  {-2147483649.0, INT32_MIN},
    };
    // The pointer is kept through the loop, which is possible because no system is made or
    // destroyed in it.
    const ParticleSystem* owner = ParticleSystem_Get(int32_t(system));
    for (const auto& c : cases) {
        Call("part_emitter_stream", {Real(system), Real(emitter), Real(type), Real(c.given)});
        EXPECT_EQ(owner->emitters[int32_t(emitter)].streamCount, c.stored) << c.given;
    }
    // A negative count means a chance of one in that many, so the least int must be handled as it
    // is: its positive counterpart, 2^31, does not fit in 32 bits.
    Call("part_emitter_stream", {Real(system), Real(emitter), Real(type), Real(-2147483648.0)});
    // Gives the stream its one chance; the burst that follows is the second.
    ParticleSystem_UpdateAll();
    Call("part_emitter_burst", {Real(system), Real(emitter), Real(type), Real(-2147483648.0)});
    // Each of the two chances can make one particle at most, so 2 is the bound that holds whatever
    // is drawn.
    EXPECT_LE(Number(Call("part_particles_count", {Real(system)})), 2.0) << "one in 2^31, twice";

    // A missing type still draws every point of the burst, as many as may be made.
    Call("part_emitter_stream", {Real(system), Real(emitter), Real(type), Real(0)});
    // Either chance may have left a particle, which would spoil the count of zero expected below.
    Call("part_particles_clear", {Real(system)});
    // Only one type was made, so the index after it names none. The count is past the range and is
    // held to the greatest int before the burst begins.
    Call("part_emitter_burst", {Real(system), Real(emitter), Real(type + 1), Real(2147483648.0)});
    EXPECT_EQ(Number(Call("part_particles_count", {Real(system)})), 0.0);
}

TEST_F(ParticleBuiltins, BadIndicesAnswerTheirNeutralValues)
{
    StartRoom(1);
    // No system has been made, so even index 0 in the last check is missing. Bad indices give 0
    // here and raise no error.
    EXPECT_EQ(Number(Call("part_particles_count", {Real(5)})), 0.0);
    EXPECT_EQ(Number(Call("part_system_exists", {Real(-1)})), 0.0);
    EXPECT_EQ(Number(Call("part_emitter_exists", {Real(0), Real(0)})), 0.0);
}

TEST_F(ParticleBuiltins, ASystemOnALayerTheRoomLacksIsRefused)
{
    StartRoom(2);
    EXPECT_EQ(Number(Call("part_system_create_layer", {Str("Nowhere")})), -1.0);
    EXPECT_EQ(Number(Call("part_system_create_layer", {Real(77), Bool(true)})), -1.0);
    // The table has not grown, so both calls were refused before a system was made, by name and by
    // id alike.
    EXPECT_EQ(ParticleSystem_TableLength(), 0);
}

TEST_F(ParticleBuiltins, ASystemMadeOnALayerByNameOrId)
{
    StartRoom(2);
    // The layer is called "Effects", so finding it as "effects" shows that case does not matter.
    const double byName = Number(Call("part_system_create_layer", {Str("effects")}));
    ASSERT_GE(byName, 0.0);
    EXPECT_EQ(Number(Call("part_system_get_layer", {Real(byName)})), kEffectsLayerId);
    // With the second argument left out the system ends with its room; passing true below makes it
    // persist.
    EXPECT_TRUE(ParticleSystem_Get(int32_t(byName))->destroyAtRoomEnd);
    const double byId = Number(Call("part_system_create_layer", {Real(kEffectsLayerId), Bool(true)}));
    ASSERT_GE(byId, 0.0);
    EXPECT_FALSE(ParticleSystem_Get(int32_t(byId))->destroyAtRoomEnd);
    // A missing system answers -1 rather than 0, since 0 could be taken for a layer's id.
    EXPECT_EQ(Number(Call("part_system_get_layer", {Real(42)})), -1.0);
}

TEST_F(ParticleBuiltins, MovingASystemToALayerAnswersMinusOne)
{
    StartRoom(2);
    const double system = Number(Call("part_system_create"));
    // The system must start elsewhere, or the check after the move would pass even if nothing had
    // moved.
    ASSERT_NE(ParticleSystem_GetLayer(int32_t(system)), kEffectsLayerId);
    // The answer is -1 for a move that works as well as for one that fails, so only the system's
    // layer tells them apart.
    EXPECT_EQ(Number(Call("part_system_layer", {Real(system), Str("Effects")})), -1.0);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(system)), kEffectsLayerId);
    // A layer the room lacks leaves the system where it is.
    EXPECT_EQ(Number(Call("part_system_layer", {Real(system), Real(99)})), -1.0);
    EXPECT_EQ(ParticleSystem_GetLayer(int32_t(system)), kEffectsLayerId);
}

}  // namespace
