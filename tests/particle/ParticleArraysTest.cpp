// Particle systems filled and changed as games do it, through the builtins.
// The array that holds the particles grows in proportion to what is made, so
// that each particle is moved a few times in all, however few a call makes;
// and when the next type takes a destroyed type's index, the destroyed one's
// particles stay out of it, and the new type moves and spawns only the
// particles made with it.
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/Particle_Startup.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace particlearrays {

constexpr int32_t kFilled = 20000;

class ParticleArrays : public InstancesTest {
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
    static double Count(int32_t system) { return Number(Call("part_particles_count", {Real(system)})); }
    static std::vector<float> Heights(int32_t system)
    {
        const ParticleSystem* held = ParticleSystem_Get(system);
        std::vector<float> ys;
        for (int32_t i = 0; i < held->particleCount; ++i)
            ys.push_back(held->particles[i].y);
        return ys;
    }

    // Calls the builtin until the system holds count particles; the records
    // its array moved to grow, as the capacity each call left tells them.
    static int64_t FillMoving(int32_t system, int32_t count, const std::function<void()>& call)
    {
        const ParticleSystem* filled = ParticleSystem_Get(system);
        int64_t moved = 0;
        while (Count(system) < count) {
            const int32_t capacity = filled->particleCapacity;
            const int32_t before = filled->particleCount;
            call();
            if (filled->particleCapacity != capacity)
                moved += before;
        }
        return moved;
    }
};

TEST_F(ParticleArrays, FillingASystemAFewParticlesACallMovesEachOfThemAFewTimesAtMost)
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
        EXPECT_EQ(Count(system), kFilled);
        EXPECT_LE(moved, 2 * kFilled);
    }
}

TEST_F(ParticleArrays, ANewTypeInADestroyedTypesIndexLeavesItsParticlesAlone)
{
    const int32_t system = Made("part_system_create");
    const int32_t old = Made("part_type_create");
    Call("part_type_life", {Real(old), Real(1000), Real(1000)});
    Call("part_particles_create", {Real(system), Real(0), Real(10), Real(old), Real(100)});
    Call("part_type_destroy", {Real(old)});

    const int32_t falling = Made("part_type_create");
    const int32_t spark = Made("part_type_create");
    ASSERT_EQ(falling, old);
    Call("part_type_life", {Real(spark), Real(1000), Real(1000)});
    Call("part_type_life", {Real(falling), Real(1000), Real(1000)});
    Call("part_type_gravity", {Real(falling), Real(1), Real(270)});
    Call("part_type_step", {Real(falling), Real(1), Real(spark)});
    for (int32_t update = 0; update < 7; ++update)
        Call("part_system_update", {Real(system)});
    EXPECT_EQ(Count(system), 100);
    EXPECT_EQ(Heights(system), std::vector<float>(100, 10.0f));

    Call("part_particles_create", {Real(system), Real(0), Real(10), Real(falling), Real(10)});
    Call("part_system_update", {Real(system)});
    Call("part_system_update", {Real(system)});
    EXPECT_EQ(Count(system), 130) << "the 10 new ones spawn a spark each update";
    const std::vector<float> ys = Heights(system);
    EXPECT_EQ(std::vector<float>(ys.begin(), ys.begin() + 100), std::vector<float>(100, 10.0f));
    EXPECT_GT(ys[100], 10.0f) << "the new ones fall";
}

}  // namespace particlearrays
