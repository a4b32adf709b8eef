// Particle systems and emitters: the table, making particles, one step
// (spawns, removal of the dead, motion, appearance, streams) and bursts.
#include <cmath>
#include <stdexcept>

#include "Files/Graphics/Graphics_Draw.h"
#include "Lumbrix/FrameState.h"
#include "tests/particle/ParticleTestSupport.h"

namespace {

using particletest::CountDraws;
using particletest::g_Errors;
using particletest::ParticleTest;

using ParticleSystems = ParticleTest;

// Destroying slot 0 while slot 1 is in use leaves a hole that the next create fills, so the
// indexes go 0, 1, then 0 again and the table stays two long.
TEST_F(ParticleSystems, SlotsAreReusedAndANewSystemHasTheDefaults)
{
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    EXPECT_EQ(ParticleSystem_Create(-1, true), 1);
    ParticleSystem_Destroy(0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_EQ(ParticleSystem_Create(-1, true), 0);
    // This looks at a slot that has been used before, so the defaults have to be written at each
    // create and not only when the table grows.
    const ParticleSystem& s = System(0);
    EXPECT_TRUE(s.oldToNew && s.automaticUpdate && s.automaticDraw);
    EXPECT_FALSE(s.destroyAtRoomEnd);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.layerElement, -1);
    EXPECT_EQ(s.particleCapacity, 0);
    int32_t last = 0;
    int32_t length = 0;
    // The return value is the number of systems in use; the two out values are the highest index
    // in use and the length of the table. After ParticleSystem_DestroyAll they read 0, -1 and 0,
    // so the table itself is given up and not just emptied.
    EXPECT_EQ(ParticleSystem_GetCounts(&last, &length), 2);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(length, 2);
    ParticleSystem_DestroyAll();
    EXPECT_EQ(ParticleSystem_GetCounts(&last, &length), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(length, 0);
}

// Each setting is moved off its default before the clear, since a clear that left a field alone
// would otherwise pass. The system keeps its index and can be read afterwards.
TEST_F(ParticleSystems, ClearFreesParticlesAndEmittersAndRestoresEveryDefault)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(ps, 1.0f, 2.0f, StillType(), 3);
    ParticleEmitter_Create(ps);
    ParticleEmitter_Create(ps);
    ParticleSystem_SetDrawOrder(ps, false);
    ParticleSystem_SetPosition(ps, 4.0f, 5.0f);
    ParticleSystem_SetAutomaticUpdate(ps, false);
    ParticleSystem_SetAutomaticDraw(ps, false);
    // The depth is written straight into the system, through the mutable reference that the
    // fixture's System returns.
    System(ps).depth = 7.0f;
    // ParticleEmitter_GetCount is a total apart from the system's own emitterCount. Clearing has
    // to bring down both, or the total would go on counting emitters whose system has none.
    ASSERT_EQ(ParticleEmitter_GetCount(), 2);
    ParticleSystem_Clear(ps, true);
    const ParticleSystem& s = System(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    EXPECT_EQ(s.particleCapacity, 0);
    EXPECT_EQ(s.emitterCount, 0);
    EXPECT_EQ(ParticleEmitter_GetCount(), 0);
    EXPECT_TRUE(s.oldToNew && s.automaticUpdate && s.automaticDraw);
    EXPECT_EQ(s.depth, 0.0f);
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
}

// The capacity is followed through 1, 101, 103 and 201 particles: 100, 200, 200 and 400. A new
// array is made only when the wanted count no longer fits.
TEST_F(ParticleSystems, ParticlesGrowTheArrayByAHundredOrByDoublingAndCarryTheirColour)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    ParticleSystem_CreateParticles(ps, 3.0f, 4.0f, t, 1);
    EXPECT_EQ(System(ps).particleCapacity, 100);
    // 1 + 100 = 101 is one too many for the first array. Adding a hundred and doubling both give
    // 200 here; only the later step to 400 tells them apart.
    ParticleSystem_CreateParticles(ps, 3.0f, 4.0f, t, 100);
    EXPECT_EQ(System(ps).particleCapacity, 200);
    ParticleSystem_CreateParticlesColour(ps, 5.0f, 6.0f, t, 0x123456, 2);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 103);
    EXPECT_EQ(System(ps).particleCapacity, 200);
    // Indexes 0 to 100 hold the 101 particles made without a colour, so the two coloured ones are
    // at 101 and 102. Index 100 still being white shows that the given colour goes only to the new
    // particles.
    EXPECT_EQ(At(ps, 101).colour, 0x123456);
    EXPECT_EQ(At(ps, 100).colour, 0xFFFFFF);
    EXPECT_EQ(At(ps, 102).x, 5.0f);
    // A new particle's previous position is its birthplace, not zero, so it has no movement behind
    // it before its first step.
    EXPECT_EQ(At(ps, 102).yPrevious, 6.0f);
    // Counts of zero and below make nothing and leave the count at 103.
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 0);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, -3);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 103);
    // 103 + 98 = 201, one more than the 200 there is room for.
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 98);
    EXPECT_EQ(System(ps).particleCapacity, 400) << "the 201st doubles the array";
    // Clearing the particles gives up the array too: the capacity drops to 0, not just the count.
    ParticleSystem_ClearParticles(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    EXPECT_EQ(System(ps).particleCapacity, 0);
    EXPECT_EQ(ParticleSystem_CountParticles(-1), 0);
}

// The console collects its lines in one string, so the comparison also fixes their order and that
// each refused call prints exactly one line.
TEST_F(ParticleSystems, BadSystemsTypesAndEmittersPrintTheirConsoleLines)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleEmitter_Create(ps);
    ParticleSystem_CreateParticles(5, 0.0f, 0.0f, StillType(), 1);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, 9, 1);
    // The type is checked before the count matters: asking for 0 particles of type -1 still
    // prints. The variant with a colour reports under the same name as the plain one.
    ParticleSystem_CreateParticlesColour(ps, 0.0f, 0.0f, -1, 0, 0);
    ParticleEmitter_SetStream(3, emitter, 0, 1);
    // The system has one emitter, at index 0, so emitter + 1 is the first index past its array.
    ParticleEmitter_SetStream(ps, emitter + 1, 0, 1);
    EXPECT_EQ(console.Text(),
              "part_particles_create :: particle system does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_particles_create :: particle type does not exist!\n"
              "part_emitter_stream :: particle system does not exist!\n"
              "part_emitter_stream :: specified emitter does not exist\n");
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
    // Destroying an emitter leaves its slot in the array. The check in ParticleEmitter_SetStream
    // is on the index alone, so the slot is still accepted where index 1 was refused above.
    ParticleEmitter_Destroy(ps, emitter);
    // The text gathered so far has to go, or the empty comparison below would see the five lines
    // from above.
    console.Clear();
    ParticleEmitter_SetStream(ps, emitter, 0, 5);
    EXPECT_EQ(console.Text(), "") << "an emitter not in use still takes the stream";
    EXPECT_EQ(System(ps).emitters[emitter].streamCount, 5);
}

// Emitter indexes are counted per system, so the first emitter of b is 0 although a already has
// two. ParticleEmitter_GetCount is the total over the systems.
TEST_F(ParticleSystems, EmitterSlotsAreReusedAndCounted)
{
    const int32_t a = ParticleSystem_Create(-1, true);
    const int32_t b = ParticleSystem_Create(-1, true);
    EXPECT_EQ(ParticleEmitter_Create(a), 0);
    EXPECT_EQ(ParticleEmitter_Create(a), 1);
    EXPECT_EQ(ParticleEmitter_Create(b), 0);
    // A system that does not exist gives -1 and adds nothing to the total.
    EXPECT_EQ(ParticleEmitter_Create(7), -1);
    ParticleEmitter_Destroy(a, 0);
    // The second destroy of the same emitter must not count down again: three were made, one is
    // gone, and the total has to be 2, not 1.
    ParticleEmitter_Destroy(a, 0);
    EXPECT_FALSE(ParticleEmitter_Exists(a, 0));
    EXPECT_EQ(ParticleEmitter_GetCount(), 2);
    // The region is given as xMin, xMax, yMin, yMax, so xMax is 2 and yMin is 3 before the clear
    // below. Emitter 1 is set up here to show that refilling slot 0 leaves its neighbour's
    // settings alone.
    ParticleEmitter_SetRegion(a, 1, 1.0f, 2.0f, 3.0f, 4.0f, PARTICLE_REGION_DIAMOND, 2);
    ParticleEmitter_SetStream(a, 1, 0, 3);
    EXPECT_EQ(ParticleEmitter_Create(a), 0);
    EXPECT_EQ(System(a).emitterCount, 2);
    EXPECT_EQ(System(a).emitters[1].shape, PARTICLE_REGION_DIAMOND);
    // Clearing an emitter resets its region and stream but does not free it: it stays in use and
    // goes on being counted, unlike after a destroy.
    ParticleEmitter_Clear(a, 1);
    const ParticleEmitter& cleared = System(a).emitters[1];
    EXPECT_TRUE(cleared.inUse);
    EXPECT_EQ(cleared.xMax + cleared.yMin, 0.0f);
    EXPECT_EQ(cleared.shape + cleared.distribution + cleared.streamCount + cleared.streamType, 0);
    // Destroying a system takes its emitters out of the total: both of a's go, from 3 to 1, and
    // b's single emitter remains.
    ParticleSystem_Destroy(a);
    EXPECT_EQ(ParticleEmitter_GetCount(), 1);
    ParticleEmitter_DestroyAll(b);
    EXPECT_EQ(ParticleEmitter_GetCount(), 0);
    EXPECT_EQ(System(b).emitterCount, 0);
}

// --- one step ---

TEST_F(ParticleSystems, ADyingParticleLeavesItsDeathSpawnsAgedInTheSamePass)
{
    // A spark has a life of 1, so its first update is its last. It is removed in that same update,
    // which is why 3 particles are left and not 4.
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t debris = StillType();
    const int32_t spark = StillType(1);
    ParticleType_SetDeath(spark, 3, debris);
    ParticleSystem_CreateParticles(ps, 10.0f, 20.0f, spark, 1);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(At(ps, i).type, debris);
        // The spawns are added to the array while the pass is still running and the pass reaches
        // them, so they are already 1 old when the update returns. They appear where the spark
        // died.
        EXPECT_EQ(At(ps, i).age, 1);
        EXPECT_EQ(At(ps, i).x, 10.0f);
        EXPECT_EQ(At(ps, i).y, 20.0f);
    }
    // The spark now leaves a spark behind. The three debris live on and one particle remains of
    // the new spark's line, which makes 4. No error is reported, whereas a step spawn of the same
    // type is refused.
    ParticleType_SetDeath(spark, -1, spark);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, spark, 1);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 4) << "a death spawn of its own type is allowed";
    EXPECT_TRUE(g_Errors.empty());
}

// Two particles each try to spawn their own type in two updates. That makes four refusals but one
// report, because the frame number does not change in between.
TEST_F(ParticleSystems, AStepSpawnOfTheOwnTypeIsRefusedWithOneReportAFrame)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    ParticleType_SetStep(t, 2, t);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 2);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 2);
    ASSERT_EQ(g_Errors.size(), 1u);
    EXPECT_EQ(g_Errors[0], "Error: a particle cannot spawn another of the same type");
    // An update does not move the frame number itself, so the test does it by hand. Only then is
    // the next refusal reported again.
    Run_SetFrameNumber(Run_GetFrameNumber() + 1);
    ParticleSystem_Update(ps);
    EXPECT_EQ(g_Errors.size(), 2u) << "again in the next frame";
    // With a life of 2, a trail is aged to 1 in the pass it is born in and reaches its end in the
    // next. The count therefore settles: 2 + 2 = 4, then 4 - 2 + 2 = 4.
    const int32_t trail = StillType(2);
    ParticleType_SetStep(t, 1, trail);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 4);
    EXPECT_EQ(At(ps, 2).age, 1) << "spawned this step and aged in the same pass";
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 4) << "the first trail died as two more were born";
    // Removing the dead closes the gaps without changing the order, so the two spawners stay at 0
    // and 1 and the new trails move down to 2 and 3.
    EXPECT_EQ(At(ps, 0).type, t);
    EXPECT_EQ(At(ps, 2).type, trail);
    EXPECT_EQ(At(ps, 2).age, 1);
}

// The rule against spawning the own type does not catch two types that spawn each other. What ends
// the pass is a limit on depth: a particle spawns, its spawn spawns, and the third in line is only
// aged.
TEST_F(ParticleSystems, TypesSpawningEachOtherInARingEndThePass)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t a = StillType();
    const int32_t b = StillType();
    ParticleType_SetStep(a, 1, b);
    ParticleType_SetStep(b, 1, a);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, a, 1);
    ParticleSystem_Update(ps);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 3);
    EXPECT_EQ(At(ps, 1).type, b);
    EXPECT_EQ(At(ps, 1).age, 1) << "a spawn is aged and spawns in the pass it is born in";
    EXPECT_EQ(At(ps, 2).type, a);
    EXPECT_EQ(At(ps, 2).age, 1) << "its own spawn is aged, and spawns in the next pass";
    // Each of the three particles present at the start brings two more, its spawn and that one's
    // spawn, so 3 * 3 = 9.
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 9) << "three particles, their spawns and the spawns of those";
}

// An error print that throws, so that a report made in the middle of an update leaves it by an
// exception.
void ThrowingReport(const char*)
{
    throw std::runtime_error("raised");
}

// The dead must be removed even when an update is cut short. Otherwise the brief particle would
// still be in the array, and counted, after the exception.
TEST_F(ParticleSystems, AnErrorPrintThatRaisesStillRemovesTheDead)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t brief = StillType(1);
    const int32_t selfish = StillType();
    ParticleType_SetStep(selfish, 1, selfish);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, brief, 1);
    // This one is made second on purpose: the pass comes to the brief particle at index 0 first
    // and finds it dead, and the refused spawn at index 1 raises after that.
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, selfish, 1);
    // The fixture's TearDown takes the report function away and its SetUp installs the collecting
    // one, so the throwing one does not reach the next test.
    Error_SetReportFunction(ThrowingReport);
    EXPECT_THROW(ParticleSystem_Update(ps), std::runtime_error);
    // An assert, because the next line reads index 0 and needs a particle to be there.
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 1);
    EXPECT_EQ(At(ps, 0).type, selfish);
}

// Direction 270 points down and y grows downwards, so a pull of 0.5 on a resting particle gives it
// speed 0.5 and takes y from 10 to 10.5 within the same step.
TEST_F(ParticleSystems, GravityFromRestPullsStraightDown)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    ParticleType_SetGravity(t, 0.5f, 270.0f);
    ParticleSystem_CreateParticles(ps, 10.0f, 10.0f, t, 1);
    ParticleSystem_Update(ps);
    const Particle& p = At(ps, 0);
    // The direction has to be exactly 270, while x is compared with a small tolerance, since the
    // horizontal part of a pull at 270 degrees need not come out as exactly zero in floating
    // point.
    EXPECT_EQ(p.direction, 270.0f);
    EXPECT_FLOAT_EQ(p.speed, 0.5f);
    EXPECT_FLOAT_EQ(p.y, 10.5f);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_EQ(p.yPrevious, 10.0f);
}

// Speed 1 and a gravity of -1 lie along the same direction, 0, so the sum is exactly zero. A
// motion of zero length has no direction of its own, and the particle's stays at 0.
TEST_F(ParticleSystems, MotionThatCancelsExactlyKeepsItsDirection)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    ParticleType_SetSpeed(t, 1.0f, 1.0f, 0.0f, 0.0f);
    ParticleType_SetDirection(t, 0.0f, 0.0f, 0.0f, 0.0f);
    ParticleType_SetGravity(t, -1.0f, 0.0f);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1);
    ParticleSystem_Update(ps);
    const Particle& p = At(ps, 0);
    EXPECT_EQ(p.speed, 0.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.direction, 0.0f);
}

// The speed starts at 2, grows by 0.5 a step and wiggles by 1. The stored speed must be 2.5 after
// one step: the wiggle goes into the distance moved and would pile up from step to step if it were
// stored.
TEST_F(ParticleSystems, TheWigglesMoveTheParticleButNotItsSpeed)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    ParticleType_SetSpeed(t, 2.0f, 2.0f, 0.5f, 1.0f);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1);
    ParticleSystem_Update(ps);
    const Particle& p = At(ps, 0);
    EXPECT_EQ(p.speed, 2.5f);
    EXPECT_EQ(p.direction, 0.0f);
    // The speed wave of period 20, phase 4.
    const int32_t position = (1 + 4 * p.seed) % 20;
    // This folds the position into a triangle wave from 0 up to 2 and back, and taking 1 off gives
    // -1 to 1. With seed 3 the position is 13, w is 2.6 and folds to 1.4, so the particle moves
    // 2.5 + 0.4 = 2.9.
    float w = float(position) / 5.0f;
    if (w > 2.0f)
        w = 4.0f - w;
    EXPECT_FLOAT_EQ(p.x, 2.5f + (w - 1.0f));
    // Negative zero compares equal to zero, so either sign passes.
    EXPECT_EQ(p.y, -0.0f);
}

// With a life of 4, ages 1, 2 and 3 are a quarter, a half and three quarters of the way. The
// middle alpha and colour are reached exactly at age 2, and the values between are halfway blends.
TEST_F(ParticleSystems, AppearanceGrowsFadesAndRecoloursWithAge)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType(4);
    ParticleType_SetSize(t, 1.0f, 1.0f, -0.4f, 0.0f);
    ParticleType_SetAlpha3(t, 1.0f, 0.5f, 0.0f);
    ParticleType_SetColour3(t, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1);
    // One row for each age from 1 to 3. The size loses 0.4 a step: 0.6, 0.2, and then 0 where
    // plain subtraction would give -0.2, because a size does not go below zero.
    const struct {
        float size;
        float alpha;
        uint32_t colour;
    } steps[] = {{0.6f, 0.75f, Colour_Merge(0x0000FF, 0x00FF00, 0.5)},
                 {0.2f, 0.5f, 0x00FF00},
                 {0.0f, 0.25f, Colour_Merge(0x00FF00, 0xFF0000, 0.5)}};
    for (const auto& step : steps) {
        ParticleSystem_Update(ps);
        SCOPED_TRACE(At(ps, 0).age);
        EXPECT_NEAR(At(ps, 0).size, step.size, 1e-6f);
        EXPECT_FLOAT_EQ(At(ps, 0).alpha, step.alpha);
        EXPECT_EQ(uint32_t(At(ps, 0).colour), step.colour);
    }
    // The fourth update brings the age to the life of 4 and the particle is removed, so there is
    // no row for the last colour.
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

// The life is held by the particle, so it still ends after three steps without its type. Motion
// and spawning need the type: x stays at 1 in spite of the speed of 5, and the death leaves none
// of the four debris.
TEST_F(ParticleSystems, ADestroyedTypesParticlesAgeAndDieWithoutMovingOrSpawning)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    // The debris type is not destroyed, so the missing spawns can only come from the missing
    // parent type.
    const int32_t debris = StillType();
    const int32_t t = StillType(3);
    ParticleType_SetSpeed(t, 5.0f, 5.0f, 0.0f, 0.0f);
    ParticleType_SetDeath(t, 4, debris);
    ParticleSystem_CreateParticles(ps, 1.0f, 1.0f, t, 1);
    ParticleType_Destroy(t);
    ParticleSystem_Update(ps);
    ParticleSystem_Update(ps);
    EXPECT_EQ(At(ps, 0).age, 2);
    EXPECT_EQ(At(ps, 0).x, 1.0f);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 0);
}

// A slot destroyed as many times as its generations count comes back to
// the generation a long-lived particle was made with: the particles of the
// slot go then, and the others keep their order.
TEST_F(ParticleSystems, ParticlesOfASlotWhoseGenerationsComeRoundAreRemoved)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t kept = StillType();
    const int32_t reused = StillType();
    // The x values 1, 2 and 3 serve as name tags. The particle of the reused slot lies between the
    // two others, so its removal has to close a gap in the middle.
    ParticleSystem_CreateParticles(ps, 1.0f, 0.0f, kept, 1);
    ParticleSystem_CreateParticles(ps, 2.0f, 0.0f, reused, 1);
    ParticleSystem_CreateParticles(ps, 3.0f, 0.0f, kept, 1);
    // These 65535 rounds leave the slot one destroy short of its full circle of 65536. The old
    // particle's generation has not come up again, so all three particles are still there after
    // the loop.
    for (int32_t round = 0; round < 65535; ++round) {
        ParticleType_Destroy(reused);
        ASSERT_EQ(ParticleType_Create(), reused);
    }
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 3);
    // The 65536th destroy closes the circle. The old particle has to go now, because the next type
    // made in this slot would carry the same generation and take it for its own.
    ParticleType_Destroy(reused);
    ASSERT_EQ(ParticleSystem_CountParticles(ps), 2);
    EXPECT_EQ(At(ps, 0).x, 1.0f);
    EXPECT_EQ(At(ps, 1).x, 3.0f);
    ASSERT_EQ(ParticleType_Create(), reused);
    ParticleType_SetSpeed(reused, 5.0f, 5.0f, 0.0f, 0.0f);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, reused, 1);
    ParticleSystem_Update(ps);
    // Index 2 is the particle just made, after the two kept ones; a single step at speed 5 takes
    // it from 0 to 5.
    EXPECT_EQ(At(ps, 2).x, 5.0f) << "the slot's new type moves its own";
}

// The automatic flag matters only to ParticleSystem_UpdateAll. A direct ParticleSystem_Update
// steps the manual system all the same, as the end of the test shows.
TEST_F(ParticleSystems, UpdateAllStepsOnlyTheAutomaticSystems)
{
    const int32_t t = StillType();
    const int32_t manual = ParticleSystem_Create(-1, true);
    const int32_t automatic = ParticleSystem_Create(-1, true);
    ParticleSystem_SetAutomaticUpdate(manual, false);
    ParticleSystem_CreateParticles(manual, 0.0f, 0.0f, t, 1);
    ParticleSystem_CreateParticles(automatic, 0.0f, 0.0f, t, 1);
    // A third system is made and destroyed at once, so that the table holds an empty slot which
    // the update of all has to pass over.
    ParticleSystem_Destroy(ParticleSystem_Create(-1, true));
    ParticleSystem_UpdateAll();
    EXPECT_EQ(At(manual, 0).age, 0);
    EXPECT_EQ(At(automatic, 0).age, 1);
    ParticleSystem_Update(manual);
    EXPECT_EQ(At(manual, 0).age, 1);
}

// Speed, direction and colour are given as ranges and the wiggles depend on each particle's seed,
// so a difference in the number or the order of random draws would show in the result.
TEST_F(ParticleSystems, ASeededGameRepeatsItsParticles)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetSpeed(t, 1.0f, 3.0f, 0.0f, 0.5f);
    ParticleType_SetDirection(t, 0.0f, 360.0f, 1.0f, 10.0f);
    ParticleType_SetColourHSV(t, 0, 255, 100, 200, 50, 250);
    const int32_t ps = ParticleSystem_Create(-1, true);
    std::vector<Particle> runs[2];
    for (auto& run : runs) {
        // The old particles go before the seed is set, so both runs start from an empty system and
        // the same generator state.
        ParticleSystem_ClearParticles(ps);
        Random_SetSeed(99);
        ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 20);
        for (int i = 0; i < 5; ++i)
            ParticleSystem_Update(ps);
        // The particles are copied out because clearing at the start of the next run gives up the
        // array they are in.
        run.assign(System(ps).particles, System(ps).particles + ParticleSystem_CountParticles(ps));
    }
    ASSERT_EQ(runs[0].size(), 20u);
    // Whole particles are compared byte by byte, so a field added later is covered without a
    // change here.
    EXPECT_EQ(memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(Particle)), 0);
}

// --- emitters ---

TEST_F(ParticleSystems, StreamsEmitEveryStepAndNegativeCountsByChance)
{
    // The life of a million steps outlasts the 4000 updates, so no particle dies and the count is
    // the number born.
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType(1000000);
    const int32_t emitter = ParticleEmitter_Create(ps);
    ParticleEmitter_SetStream(ps, emitter, t, -4);
    // A count of -4 makes one particle with a chance of one in four each step. Over 4000 steps
    // that is 1000 on average, with a deviation of sqrt(4000 * 0.25 * 0.75), about 27.4.
    constexpr int kSteps = 4000;
    for (int i = 0; i < kSteps; ++i)
        ParticleSystem_Update(ps);
    // A quarter, within four deviations.
    EXPECT_NEAR(ParticleSystem_CountParticles(ps), kSteps / 4, 4 * 27.4);

    ParticleSystem_ClearParticles(ps);
    ParticleEmitter_SetStream(ps, emitter, t, 3);
    ParticleSystem_Update(ps);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 3);
    // Streams emit after the ageing pass, so their particles are still 0 old when the update
    // returns. Step and death spawns are born during the pass and are already 1.
    EXPECT_EQ(At(ps, 0).age, 0);
    // One in one is a certainty, so fifty bursts add exactly fifty to the three from the stream.
    for (int i = 0; i < 50; ++i)
        ParticleEmitter_Burst(ps, emitter, t, -1);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 53) << "a burst of -1 always makes one";
}

// One particle has made room for 100, and the burst brings the total to 251, which is more than
// twice that. The array goes straight to 251 instead of growing in steps.
TEST_F(ParticleSystems, ABurstGrowsTheArrayOnceToWhatItNeeds)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    const int32_t emitter = ParticleEmitter_Create(ps);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1);
    ParticleEmitter_Burst(ps, emitter, t, 250);
    EXPECT_EQ(System(ps).particleCapacity, 251);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 251);
    // A missing emitter and then a missing system: neither burst may add a particle.
    ParticleEmitter_Burst(ps, emitter + 1, t, 5);
    ParticleEmitter_Burst(ps + 1, emitter, t, 5);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 251);
    // This keeps anything printed by the calls above out of the comparison, which is about the
    // missing type only.
    console.Clear();
    // Two particles are asked for, yet the type is reported once for the burst and not once for
    // each particle.
    ParticleEmitter_Burst(ps, emitter, 42, 2);
    EXPECT_EQ(console.Text(), "part_particles_create :: particle type does not exist!\n");
}

// The points of a missing type are drawn as for any other, so that a seeded
// game's later random values are the same; the type is reported once.
TEST_F(ParticleSystems, AStreamOfAMissingTypeDrawsItsPointsAndReportsOnce)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t emitter = ParticleEmitter_Create(ps);
    // The stream is accepted with a type that does not exist; the type is looked up when the
    // stream emits.
    ParticleEmitter_SetStream(ps, emitter, 42, 1000);
    console.Clear();
    // 1000 points at two draws each, well below the 10000 draws at which CountDraws gives up. The
    // emitter's region was never set, and its points are drawn all the same.
    EXPECT_EQ(CountDraws([&] { ParticleSystem_Update(ps); }), 2000) << "two draws a point";
    EXPECT_EQ(console.Text(), "part_particles_create :: particle type does not exist!\n");
    EXPECT_EQ(System(ps).particleCapacity, 0) << "no room made";
    EXPECT_EQ(System(ps).emitters[emitter].streamCount, 1000) << "the stream stays";

    // The next value of a seeded game, after a burst of three particles of
    // the missing type: six draws on.
    RandomState kept;
    // The fixed seeds below would replace the generator's state, so it is kept here and put back
    // at the end.
    Random_SaveState(&kept);
    Random_SetSeed(1234);
    ParticleEmitter_Burst(ps, emitter, 42, 3);
    const int32_t next = Random_Int(1000000);
    Random_SetSeed(1234);
    // Starting again from the same seed, three points at two draws each are skipped by hand. Only
    // if the burst drew exactly six does the next value agree.
    for (int i = 0; i < 6; ++i)
        Random_Next();
    EXPECT_EQ(Random_Int(1000000), next);
    Random_RestoreState(&kept);
}

// Direct creation, bursts and death spawns all stop at the same cap. A request that goes past it
// is cut to the room left, not refused as a whole.
TEST_F(ParticleSystems, ASystemHoldsAtMostAMillionParticles)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    const int32_t emitter = ParticleEmitter_Create(ps);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 999990);
    // The count plus INT32_MAX does not fit in 32 bits, so the request has to be limited without
    // forming that sum in an int32_t. Only the last few free places are filled.
    ParticleEmitter_Burst(ps, emitter, t, INT32_MAX);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), PARTICLE_SYSTEM_MAX_PARTICLES);
    ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 1000000000);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), PARTICLE_SYSTEM_MAX_PARTICLES);

    // Death spawns that would multiply stop at the cap within one update.
    const int32_t other = ParticleSystem_Create(-1, true);
    const int32_t brief = StillType(1);
    ParticleType_SetDeath(brief, 100003, t);
    // A hundred deaths ask for 100003 spawns each, about ten million together. The dying particles
    // still hold their places during the pass and are removed afterwards, so the result is the cap
    // less 100.
    ParticleSystem_CreateParticles(other, 0.0f, 0.0f, brief, 100);
    ParticleSystem_Update(other);
    EXPECT_EQ(ParticleSystem_CountParticles(other), PARTICLE_SYSTEM_MAX_PARTICLES - 100) << "less the dead";
}

// Each shape is tried with each distribution over a region 100 wide and 50 high. Every point must
// lie inside the shape, and the points together must not be bunched in one place.
TEST_F(ParticleSystems, BurstsFillTheirRegionsShape)
{
    const int32_t ps = ParticleSystem_Create(-1, true);
    const int32_t t = StillType();
    const int32_t emitter = ParticleEmitter_Create(ps);
    struct Case {
        int32_t shape;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        bool (*inside)(float x, float y);
    };
    const Case cases[] = {
        {PARTICLE_REGION_RECTANGLE, [](float x, float y) { return x >= 0 && x <= 100 && y >= 0 && y <= 50; }},
        {PARTICLE_REGION_ELLIPSE,
         [](float x, float y) {
             // Offsets from the centre (50, 25) are divided by the half sizes, which turns the
             // ellipse into a unit circle. The limit of 1.0001 leaves room for rounding on the
             // edge.
             const float dx = (x - 50.0f) / 50.0f;
             const float dy = (y - 25.0f) / 25.0f;
             return dx * dx + dy * dy <= 1.0001f;
         }},
        {PARTICLE_REGION_DIAMOND,
         [](float x, float y) { return std::fabs(x - 50.0f) / 50.0f + std::fabs(y - 25.0f) / 25.0f <= 1.0001f; }},
        {PARTICLE_REGION_LINE, [](float x, float y) { return x == 2.0f * y && x >= 0 && x <= 100; }},
    };
    for (const Case& c : cases) {
        for (int32_t distribution : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << "shape " << c.shape << ", distribution " << distribution);
            // Emptied for each case, so that indexes 0 to 499 belong to this shape and
            // distribution alone.
            ParticleSystem_ClearParticles(ps);
            ParticleEmitter_SetRegion(ps, emitter, 0.0f, 100.0f, 0.0f, 50.0f, c.shape, distribution);
            ParticleEmitter_Burst(ps, emitter, t, 500);
            ASSERT_EQ(ParticleSystem_CountParticles(ps), 500);
            // The extremes start at the opposite ends of the region, so the first point replaces
            // them.
            float yMin = 50.0f;
            float yMax = 0.0f;
            for (int i = 0; i < 500; ++i) {
                ASSERT_TRUE(c.inside(At(ps, i).x, At(ps, i).y)) << At(ps, i).x << ", " << At(ps, i).y;
                yMin = std::min(yMin, At(ps, i).y);
                yMax = std::max(yMax, At(ps, i).y);
            }
            // Points that all fell on the centre would pass the inside test for every shape;
            // asking for a spread of 20 out of 50 rules that out.
            EXPECT_GT(yMax - yMin, 20.0f) << "the points spread over the region";
        }
    }
}

}  // namespace
