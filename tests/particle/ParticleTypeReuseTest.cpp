// Particles of a destroyed type, through the builtins, when the next type
// takes the destroyed one's index: they stay out of it, and the new type
// moves and spawns only the particles made with it.
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/Particle_Startup.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace particletypereuse {

// Calls the particle functions by their builtin names with script values, in a game started with
// one object and one empty room. The results the builtins do not hand back, such as the heights,
// are read directly from the system's array.
class ParticleTypeReuse : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        Function_FreeTable();
        Particle_DestroyAll();
        Start({ObjectNamed("none")}, {RoomWith({})}, 1);
    }
    void TearDown() override
    {
        // The particles go before the base class takes the game down, the reverse of the order in
        // SetUp.
        Particle_DestroyAll();
        InstancesTest::TearDown();
    }

    static int32_t Made(const char* name, std::initializer_list<Val> args = {})
    {
        // Numbers come back from a builtin as doubles, so an index has to be cast before it can be
        // used on the tables.
        return int32_t(Number(Call(name, args)));
    }
    static double Count(int32_t system) { return Number(Call("part_particles_count", {Real(system)})); }
    static std::vector<float> Heights(int32_t system)
    {
        // The system must exist, since the pointer is used unchecked. The heights come in array
        // order, which lets the test tell older particles from newer ones by position.
        const ParticleSystem* held = ParticleSystem_Get(system);
        std::vector<float> ys;
        for (int32_t i = 0; i < held->particleCount; ++i)
            ys.push_back(held->particles[i].y);
        return ys;
    }
};

TEST_F(ParticleTypeReuse, ANewTypeInADestroyedTypesIndexLeavesItsParticlesAlone)
{
    const int32_t system = Made("part_system_create");
    const int32_t old = Made("part_type_create");
    Call("part_type_life", {Real(old), Real(1000), Real(1000)});
    Call("part_particles_create", {Real(system), Real(0), Real(10), Real(old), Real(100)});
    Call("part_type_destroy", {Real(old)});

    // The first create takes the freed index, so this type and the particles of the destroyed one
    // share a number. The spark has to be made second, or it would get that index instead.
    const int32_t falling = Made("part_type_create");
    const int32_t spark = Made("part_type_create");
    ASSERT_EQ(falling, old);
    Call("part_type_life", {Real(spark), Real(1000), Real(1000)});
    Call("part_type_life", {Real(falling), Real(1000), Real(1000)});
    // Gravity and a step spawn make a mix-up visible: if the old particles were taken for this
    // type, they would leave height 10 and their number would grow past 100.
    Call("part_type_gravity", {Real(falling), Real(1), Real(270)});
    Call("part_type_step", {Real(falling), Real(1), Real(spark)});
    for (int32_t update = 0; update < 7; ++update)
        Call("part_system_update", {Real(system)});
    EXPECT_EQ(Count(system), 100);
    EXPECT_EQ(Heights(system), std::vector<float>(100, 10.0f));

    Call("part_particles_create", {Real(system), Real(0), Real(10), Real(falling), Real(10)});
    Call("part_system_update", {Real(system)});
    Call("part_system_update", {Real(system)});
    // 100 old particles, 10 new ones and 2 updates with 10 sparks each make 130. The sparks have a
    // life of 1000, so none is gone yet.
    EXPECT_EQ(Count(system), 130) << "the 10 new ones spawn a spark each update";
    const std::vector<float> ys = Heights(system);
    // The old particles were made first and keep the front of the array, so index 100 is the first
    // of the falling type.
    EXPECT_EQ(std::vector<float>(ys.begin(), ys.begin() + 100), std::vector<float>(100, 10.0f));
    EXPECT_GT(ys[100], 10.0f) << "the new ones fall";
}

}  // namespace particletypereuse
