// A particle system filled as games fill it, through the builtins: a few
// particles a call or bursts. The array that holds the particles grows in
// proportion to what is made, so that each particle is moved a few times in
// all, however few a call makes.
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/Particle_Startup.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace particlegrowth {

constexpr int32_t kFilled = 20000;

class ParticleGrowth : public InstancesTest {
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
        Particle_DestroyAll();
        InstancesTest::TearDown();
    }

    static int32_t Made(const char* name, std::initializer_list<Val> args = {})
    {
        return int32_t(Number(Call(name, args)));
    }

    // Calls the builtin until the system holds count particles; the records
    // its array moved to grow, as the capacity each call left tells them.
    static int64_t FillMoving(int32_t system, int32_t count, const std::function<void()>& call)
    {
        const ParticleSystem* filled = ParticleSystem_Get(system);
        int64_t moved = 0;
        while (Number(Call("part_particles_count", {Real(system)})) < count) {
            const int32_t capacity = filled->particleCapacity;
            const int32_t before = filled->particleCount;
            call();
            if (filled->particleCapacity != capacity)
                moved += before;
        }
        return moved;
    }
};

TEST_F(ParticleGrowth, FillingASystemAFewParticlesACallMovesEachOfThemAFewTimesAtMost)
{
    for (const bool bursts : {false, true}) {
        SCOPED_TRACE(bursts ? "bursts of 100" : "10 at a time");
        Particle_DestroyAll();
        const int32_t type = Made("part_type_create");
        Call("part_type_life", {Real(type), Real(1000), Real(1000)});
        const int32_t system = Made("part_system_create");
        const int32_t emitter = Made("part_emitter_create", {Real(system)});
        Call("part_emitter_region",
             {Real(system), Real(emitter), Real(0), Real(10), Real(0), Real(10), Real(0), Real(0)});
        const int64_t moved = FillMoving(system, kFilled, [&] {
            if (bursts)
                Call("part_emitter_burst", {Real(system), Real(emitter), Real(type), Real(100)});
            else
                Call("part_particles_create", {Real(system), Real(5), Real(5), Real(type), Real(10)});
        });
        EXPECT_EQ(Number(Call("part_particles_count", {Real(system)})), kFilled);
        EXPECT_LE(moved, 2 * kFilled);
    }
}

}  // namespace particlegrowth
