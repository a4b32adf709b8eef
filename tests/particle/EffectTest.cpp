// The built-in effects through the builtin table, in writer-made games with
// and without layers: the time factor, what each effect makes, the effect
// systems and types made and remade, and the room start emptying them.
#include "Files/Particle/Effect.h"
#include "Files/Base/Random.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Lumbrix/FrameState.h"
#include "Lumbrix/GameHeader.h"
#include "Lumbrix/GameSpeed.h"
#include "tests/support/InstancesTestSupport.h"
#include "tests/support/TestValues.h"

namespace {

// Runs the effect builtins by name against small made-up games and reads the results straight from
// the particle systems, the effect types and the globals that hold their indices. The fixture
// empties the function and particle tables, fixes the random seed and sets the measured rate to
// 30, so that with rooms of speed 30 effects come out unscaled. A test starts its rooms, makes
// effects, then checks counts and fields. Tests that need several games call TearDown and SetUp
// inside their loop, in that order, because SetUp saves the frame rate and game speed that
// TearDown puts back.
class Effects : public InstancesTest {
protected:
    void SetUp() override
    {
        InstancesTest::SetUp();
        // Each load registers the builtins again: a fresh table makes a name's first row this load's.
        Function_FreeTable();
        Particle_DestroyAll();
        // A fixed seed makes the lives and positions that effects draw the same on each run.
        Random_SetSeed(64);
        savedFps_ = g_Frame.fps;
        savedSpeed_ = g_GameSpeed.fps.load();
        // Together with the default room speed of 30 this gives a time factor of 1, so tests that
        // leave both alone see lives and speeds unscaled.
        g_Frame.fps = 30;
    }
    void TearDown() override
    {
        Particle_DestroyAll();
        g_Frame.fps = savedFps_;
        GameSpeed_SetFPS(savedSpeed_);
        InstancesTest::TearDown();
        // The flag is global, so a game with layers would otherwise leave it set for the tests
        // that follow.
        g_GameVersion2 = false;
    }

    // Two rooms of the given speed, 640 pixels wide.
    void StartRooms(int32_t majorVersion = 1, int32_t speed = 30, int32_t height = 480)
    {
        lxdata::RoomDesc room = RoomWith({});
        room.speed = speed;
        room.height = height;
        // The same room is given twice so that a test can leave the first and start the second,
        // room 1.
        Start({ObjectNamed("none")}, {room, room}, majorVersion);
    }

    // Goes through the builtin table as a game's call would, with each argument passed as a real.
    static void Effect(bool below, int32_t kind, double x, double y, int32_t size, int32_t colour)
    {
        Call(below ? "effect_create_below" : "effect_create_above",
             {Real(kind), Real(x), Real(y), Real(size), Real(colour)});
    }
    static int32_t Count(int32_t system) { return ParticleSystem_CountParticles(system); }
    // Checks neither the system nor the index, so callers assert the count first. The reference
    // points into the system's particle array, which can move when more particles are made.
    static const Particle& At(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }
    static int32_t TypeCount()
    {
        int32_t last = 0;
        int32_t length = 0;
        // Only the returned count is wanted; the two outputs are filled because the call takes
        // them.
        return ParticleType_GetCounts(&last, &length);
    }

private:
    int32_t savedFps_ = 0;
    double savedSpeed_ = 0.0;
};

// One game and measured rate with the factor expected. A measured rate near the set speed gives 30
// / speed, so 55 against 60 is still 0.5; one further off gives 30 / measured, so 40 against 60 is
// 0.75. The factor stops at 1: speed 20 would give 1.5 but answers 1.
struct TimeFactorCase {
    int32_t majorVersion;
    int32_t speed;  // the room's, or the game speed in games with layers
    int32_t measured;
    float factor;
};

TEST_F(Effects, TheTimeFactorSetsTheGameSpeedAgainstTheMeasuredRate)
{
    const TimeFactorCase cases[] = {
        {1, 30, 30, 1.0f}, {1, 20, 60, 1.0f}, {1, 60, 60, 0.5f},  {1, 60, 40, 0.75f}, {1, 60, 30, 1.0f},
        {1, 60, 55, 0.5f}, {2, 60, 60, 0.5f}, {2, 60, 40, 0.75f}, {2, 30, 60, 1.0f},  {2, 90, 80, 1.0f / 3.0f},
    };
    for (const TimeFactorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.majorVersion << " " << c.speed << " " << c.measured);
        StartRooms(c.majorVersion, c.speed);
        // Games with layers run at the game speed, whatever their rooms say.
        if (c.majorVersion == 2) {
            // A room speed of 1 would give the capped factor 1, so the rows that expect 0.5 or
            // 0.75 fail if the room is read instead of the game speed.
            Room_Current->speed = 1;
            // The added 0.7 shows that the fraction is dropped: 60.7 must still give 30 / 60,
            // exactly 0.5.
            GameSpeed_SetFPS(c.speed + 0.7);
        }
        g_Frame.fps = c.measured;
        EXPECT_FLOAT_EQ(Effect_TimeFactor(), c.factor);
        // Ends this case's game before the next starts. The last SetUp is matched by the TearDown
        // that the test framework runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(Effects, WithoutACurrentRoomTheFactorIsOneInGamesWithoutLayers)
{
    StartRooms(1, 60);
    // With the room in place these rates would give 0.5, so the answer 1 can only come from the
    // missing room.
    g_Frame.fps = 60;
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    EXPECT_EQ(Effect_TimeFactor(), 1.0f);
    Room_Current = room;
}

TEST_F(Effects, AMediumExplosionMakesTwentyParticlesAndABlackCore)
{
    StartRooms();
    Effect(false, 0, 100, 200, 1, 0x3366FF);
    const int32_t system = g_EffectAboveSystem;
    // Twenty coloured particles come first and the core last, at index 20.
    ASSERT_EQ(Count(system), 21);
    for (int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(At(system, i).colour, 0x3366FF);
        EXPECT_GE(At(system, i).life, 12);
        EXPECT_LE(At(system, i).life, 17);
        EXPECT_EQ(At(system, i).speed, 4.0f);
        EXPECT_EQ(At(system, i).x, 100.0f);
    }
    EXPECT_EQ(At(system, 20).colour, 0);
    EXPECT_EQ(At(system, 20).life, 17);
    // The first six entries hold two types for each size of kind 0, so medium uses 2 for the
    // coloured particles and 3 for the core.
    const ParticleType* main = ParticleType_Get(g_EffectTypes[2]);
    EXPECT_EQ(main->lifeMin, 12);
    EXPECT_EQ(main->lifeMax, 17);
    EXPECT_FLOAT_EQ(main->speedIncrement, -0.18f);
    EXPECT_EQ(ParticleType_Get(g_EffectTypes[3])->sizeIncrement, 0.2f);
    EXPECT_EQ(Count(g_EffectBelowSystem), 0);
}

TEST_F(Effects, AtHalfTheFactorASmallStarLivesTwiceAsLong)
{
    StartRooms(1, 60);
    g_Frame.fps = 60;
    Effect(true, 6, 10, 10, 0, 0xFFFFFF);
    ASSERT_EQ(Count(g_EffectBelowSystem), 1);
    // The factor is 30 / 60, so a life of 20 steps becomes 40 and lasts the same time at twice the
    // rate. Losing 0.01 a step, the size of 0.4 reaches zero just as the life ends.
    EXPECT_EQ(At(g_EffectBelowSystem, 0).life, 40);
    EXPECT_EQ(At(g_EffectBelowSystem, 0).size, 0.4f);
    // After the six types of kind 0, each kind has three, one for each size: kind 6 starts at 6 +
    // 5 * 3 = 21, its small type.
    const ParticleType* star = ParticleType_Get(g_EffectTypes[6 + 5 * 3]);
    EXPECT_EQ(star->shape, 4);
    EXPECT_FLOAT_EQ(star->sizeIncrement, -0.01f);
    // Half the speed of the puffs that rise.
    Effect(true, 5, 10, 10, 1, 0);
    EXPECT_FLOAT_EQ(ParticleType_Get(g_EffectTypes[6 + 4 * 3 + 1])->speedMin, 2.5f);
    EXPECT_EQ(ParticleType_Get(g_EffectTypes[6 + 4 * 3 + 1])->lifeMin, 60);
}

TEST_F(Effects, LivesRoundHalvesToEven)
{
    // Snow lives half the room's height: 240.5 and 241.5 steps.
    for (int32_t height : {481, 483}) {
        StartRooms(1, 30, height);
        Effect(true, 11, 0, 0, 0, 0);
        const ParticleType* snow = ParticleType_Get(g_EffectTypes[34]);
        // Both heights are needed. Rounding halves up would give 241 for 240.5, and cutting the
        // fraction off would give 241 for 241.5; only halves to even gives 240 and 242.
        const int32_t even = height == 481 ? 240 : 242;
        EXPECT_EQ(snow->lifeMin, even);
        EXPECT_EQ(snow->lifeMax, even);
        TearDown();
        SetUp();
    }
}

TEST_F(Effects, SizesOutsideZeroAndTwoAreMediumAndUnknownKindsDoNothing)
{
    StartRooms();
    // Size 7 has no type of its own, so the star gets the medium life of 25 and size of 0.75.
    Effect(false, 6, 0, 0, 7, 0);
    ASSERT_EQ(Count(g_EffectAboveSystem), 1);
    EXPECT_EQ(At(g_EffectAboveSystem, 0).life, 25);
    EXPECT_EQ(At(g_EffectAboveSystem, 0).size, 0.75f);
    // Kinds run from 0 to 11, so these two fall just outside each end and must leave the counts as
    // they were.
    Effect(false, 12, 0, 0, 1, 0);
    Effect(true, -1, 0, 0, 1, 0);
    EXPECT_EQ(Count(g_EffectAboveSystem), 1);
    EXPECT_EQ(Count(g_EffectBelowSystem), 0);
}

TEST_F(Effects, KindThreeUsesItsMiddleTypeForEverySize)
{
    StartRooms();
    const int32_t counts[3] = {75, 150, 250};
    for (int32_t size = 0; size < 3; ++size) {
        // Counts add up within a system: without the clear the second size would show 75 + 150
        // particles.
        Call("effect_clear");
        Effect(true, 3, 0, 0, size, 0);
        ASSERT_EQ(Count(g_EffectBelowSystem), counts[size]);
        EXPECT_EQ(At(g_EffectBelowSystem, 0).type, g_EffectTypes[13]);
    }
    // The types for the small and large sizes exist but are never given a shape.
    EXPECT_EQ(ParticleType_Get(g_EffectTypes[12])->shape, 0);
    EXPECT_EQ(ParticleType_Get(g_EffectTypes[14])->shape, 0);
}

TEST_F(Effects, PuffsSpreadAroundThePointDrawingYBeforeX)
{
    StartRooms();
    Random_SetSeed(9);
    const auto dy = float(Random_Int(10));
    const auto dx = float(Random_Int(10));
    // Seeding again makes the effect draw the two numbers just taken, so its first particle can be
    // worked out: the point less 5, plus the draw, with y using the first draw and x the second.
    Random_SetSeed(9);
    Effect(true, 4, 100, 200, 0, 0);
    ASSERT_EQ(Count(g_EffectBelowSystem), 6);
    EXPECT_EQ(At(g_EffectBelowSystem, 0).x, 95.0f + dx);
    EXPECT_EQ(At(g_EffectBelowSystem, 0).y, 195.0f + dy);
}

TEST_F(Effects, RainStartsAboveTheRoomAndLivesToFallThroughIt)
{
    StartRooms();
    // The point given is far outside the room and must be ignored: drops start across 1.2 times
    // the room's width, up to 768, and 10 to 30 pixels above it. The life of 96 is a fifth of the
    // height of 480.
    Effect(false, 10, 5000, 5000, 1, 0xFF);
    ASSERT_EQ(Count(g_EffectAboveSystem), 5);
    for (int32_t i = 0; i < 5; ++i) {
        const Particle& drop = At(g_EffectAboveSystem, i);
        EXPECT_EQ(drop.life, 96);
        EXPECT_GE(drop.y, -30.0f);
        EXPECT_LT(drop.y, -10.0f);
        EXPECT_GE(drop.x, 0.0f);
        EXPECT_LT(drop.x, 640.0f * 1.2f);
        EXPECT_EQ(drop.colour, 0xFF);
    }
    Effect(false, 11, 0, 0, 2, 0);
    EXPECT_EQ(Count(g_EffectAboveSystem), 5 + 7);
    EXPECT_EQ(ParticleType_Get(g_EffectTypes[34])->lifeMin, 240);
}

TEST_F(Effects, RainAndSnowNeedACurrentRoom)
{
    StartRooms();
    CRoom* room = Room_Current;
    Room_Current = nullptr;
    Effect(false, 10, 0, 0, 2, 0);
    Effect(true, 11, 0, 0, 2, 0);
    // Put back before the checks, so that the teardown finds the room it started with.
    Room_Current = room;
    EXPECT_EQ(Count(g_EffectAboveSystem), 0);
    EXPECT_EQ(Count(g_EffectBelowSystem), 0);
}

TEST_F(Effects, ClearEmptiesTheSystemsAndKeepsThemAndTheTypes)
{
    StartRooms();
    // With no system to name, clearing must do nothing, and the empty table afterwards shows that
    // it makes none.
    g_EffectBelowSystem = -1;
    g_EffectAboveSystem = -1;
    Call("effect_clear");
    EXPECT_EQ(ParticleSystem_TableLength(), 0);
    Effect(false, 0, 0, 0, 1, 0);
    Effect(true, 0, 0, 0, 1, 0);
    const int32_t below = g_EffectBelowSystem;
    const int32_t above = g_EffectAboveSystem;
    Call("effect_clear");
    EXPECT_EQ(Count(below), 0);
    EXPECT_EQ(Count(above), 0);
    EXPECT_TRUE(ParticleSystem_Exists(below));
    EXPECT_TRUE(ParticleSystem_Exists(above));
    EXPECT_EQ(TypeCount(), EFFECT_TYPE_COUNT);
    // An effect after the clear must reuse what is there, so neither the system's index nor the
    // number of types changes.
    Effect(true, 0, 0, 0, 1, 0);
    EXPECT_EQ(g_EffectBelowSystem, below);
    EXPECT_EQ(TypeCount(), EFFECT_TYPE_COUNT);
}

TEST_F(Effects, DestroyedSystemsAndTypesAreRemade)
{
    StartRooms();
    Effect(false, 0, 0, 0, 1, 0);
    Call("part_system_destroy", {Real(g_EffectAboveSystem)});
    Effect(false, 0, 0, 0, 1, 0);
    EXPECT_TRUE(ParticleSystem_Exists(g_EffectAboveSystem));
    // A count of 21 rather than 42 shows that the second explosion went into a new system and not
    // the destroyed one.
    EXPECT_EQ(Count(g_EffectAboveSystem), 21);
    ParticleType_DestroyAll();
    Effect(false, 0, 0, 0, 1, 0);
    EXPECT_EQ(TypeCount(), EFFECT_TYPE_COUNT);
    // The type table was emptied, so the remade types take its indices from 0 in order and each
    // entry equals its own position.
    EXPECT_EQ(g_EffectTypes[0], 0);
    EXPECT_EQ(g_EffectTypes[34], 34);
}

TEST_F(Effects, TheSystemsSitBehindAndInFrontByLayerMode)
{
    struct DepthCase {
        int32_t majorVersion;
        float below;
        float above;
    };
    for (const DepthCase& c : {DepthCase{1, 100000.0f, -100000.0f}, DepthCase{2, 50.0f, -15000.0f}}) {
        StartRooms(c.majorVersion);
        Call("effect_clear");
        // Only a below effect is made, yet both systems can be read afterwards. Greater depths are
        // drawn first, so the below system lies behind.
        Effect(true, 1, 0, 0, 1, 0);
        EXPECT_EQ(ParticleSystem_Get(g_EffectBelowSystem)->depth, c.below);
        EXPECT_EQ(ParticleSystem_Get(g_EffectAboveSystem)->depth, c.above);
        // The system outlives its room, which is why the room start has to empty it.
        EXPECT_FALSE(ParticleSystem_Get(g_EffectBelowSystem)->destroyAtRoomEnd);
        TearDown();
        SetUp();
    }
}

TEST_F(Effects, TheRoomStartEmptiesTheEffectSystems)
{
    for (int32_t majorVersion : {1, 2}) {
        StartRooms(majorVersion);
        Effect(true, 0, 0, 0, 1, 0);
        Effect(false, 3, 0, 0, 1, 0);
        Run_EndRoom(false);
        // Starting the second room must take the particles and leave the systems, in games with
        // and without layers alike.
        Run_StartRoom(1, false);
        EXPECT_TRUE(ParticleSystem_Exists(g_EffectBelowSystem));
        EXPECT_EQ(Count(g_EffectBelowSystem), 0);
        EXPECT_EQ(Count(g_EffectAboveSystem), 0);
        TearDown();
        SetUp();
    }
}

}  // namespace
