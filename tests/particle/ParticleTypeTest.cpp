// Particle types: the table's slots, defaults and setters, the random draws
// every particle value comes from, and the colour modes.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "tests/particle/ParticleTestSupport.h"

namespace {

using particletest::CountDraws;
using particletest::ParticleTest;

using ParticleTypes = ParticleTest;

// A create fills the lowest free slot before the table gets longer: with slot 0 freed the next
// index is 0, and only then comes 2.
TEST_F(ParticleTypes, SlotsAreReusedLowestFirstAndTheTableGrowsByOne)
{
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    ParticleType_Destroy(0);
    EXPECT_FALSE(ParticleType_Exists(0));
    int32_t last = 0;
    int32_t length = 0;
    // The return value is the number in use, and the out values are the highest index in use and
    // the table's length. With slot 0 free and slot 1 in use, the count and the highest index are
    // both 1.
    EXPECT_EQ(ParticleType_GetCounts(&last, &length), 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_GetCounts(&last, &length), 2);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_DestroyAll();
    EXPECT_EQ(ParticleType_GetCounts(&last, &length), 0);
    EXPECT_EQ(last, -1);
    EXPECT_EQ(length, 0);
}

TEST_F(ParticleTypes, ANewTypeHasTheDefaults)
{
    const ParticleType& t = *ParticleType_Get(ParticleType_Create());
    EXPECT_EQ(t.sprite, -1);
    EXPECT_TRUE(t.animate);
    EXPECT_FALSE(t.stretch || t.randomFrame || t.orientationRelative || t.additive);
    EXPECT_EQ(t.shape, 0);
    EXPECT_EQ(t.sizeMin, 1.0f);
    EXPECT_EQ(t.sizeMax, 1.0f);
    EXPECT_EQ(t.xScale, 1.0f);
    EXPECT_EQ(t.yScale, 1.0f);
    EXPECT_EQ(t.lifeMin, 100);
    EXPECT_EQ(t.lifeMax, 100);
    EXPECT_EQ(t.gravityDirection, 270.0f);
    EXPECT_EQ(t.speedMax + t.directionMax + t.orientationMax + t.gravityAmount + t.sizeIncrement, 0.0f);
    EXPECT_EQ(t.deathCount + t.deathType + t.stepCount + t.stepType, 0);
    EXPECT_EQ(t.colourMode, PARTICLE_COLOUR_ONE);
    // The first three colour words start white and the last three at zero.
    const int32_t words[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.colours[i], words[i]) << "word " << i + 1;
    EXPECT_EQ(t.alpha1, 1.0f);
    EXPECT_EQ(t.alpha2, 1.0f);
    EXPECT_EQ(t.alpha3, 1.0f);
}

// Clearing is not the same as making a new type: the blend and the last three colour words survive
// it. The six words are given different values, so a word kept or reset by mistake would show.
TEST_F(ParticleTypes, ClearKeepsTheBlendAndColourWordsFourToSix)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetBlend(t, true);
    ParticleType_SetColourRGB(t, 1, 2, 3, 4, 5, 6);
    ParticleType_SetLife(t, 7, 9);
    ParticleType_Clear(t);
    const ParticleType& type = *ParticleType_Get(t);
    EXPECT_TRUE(type.additive);
    EXPECT_EQ(type.colourMode, PARTICLE_COLOUR_ONE);
    EXPECT_EQ(type.colours[0], 0xFFFFFF);
    EXPECT_EQ(type.colours[2], 0xFFFFFF);
    EXPECT_EQ(type.colours[3], 4);
    EXPECT_EQ(type.colours[4], 5);
    EXPECT_EQ(type.colours[5], 6);
    EXPECT_EQ(type.lifeMin, 100);
}

// The setters store values without judging them: negative lives, a minimum above its maximum and
// types that do not exist all go in unchanged.
TEST_F(ParticleTypes, SettersStoreWhatTheyAreGiven)
{
    const int32_t t = ParticleType_Create();
    // The reference is read throughout the test, which holds because no type is made or destroyed
    // after this.
    const ParticleType& type = *ParticleType_Get(t);
    // With two alphas given, the middle one is their average: (1 + 0) / 2 = 0.5.
    ParticleType_SetAlpha2(t, 1.0f, 0.0f);
    EXPECT_EQ(type.alpha1, 1.0f);
    EXPECT_EQ(type.alpha2, 0.5f);
    EXPECT_EQ(type.alpha3, 0.0f);
    ParticleType_SetAlpha1(t, 0.25f);
    EXPECT_EQ(type.alpha3, 0.25f);

    ParticleType_SetSprite(t, 12345, false, true, true);
    // The order counts here: setting a shape resets the sprite to -1, but setting a sprite
    // afterwards leaves the shape at 5.
    ParticleType_SetShape(t, 5);
    EXPECT_EQ(type.sprite, -1) << "a shape drops the sprite";
    ParticleType_SetSprite(t, 3, false, true, true);
    EXPECT_EQ(type.shape, 5) << "a sprite keeps the shape";
    EXPECT_FALSE(type.animate);
    EXPECT_TRUE(type.stretch && type.randomFrame);

    ParticleType_SetLife(t, -5, -10);
    ParticleType_SetSize(t, -1.0f, 3.0f, -0.5f, 2.0f);
    ParticleType_SetStep(t, -4, 99);
    ParticleType_SetDeath(t, 3, 77);
    ParticleType_SetOrientation(t, 1.0f, 2.0f, 3.0f, 4.0f, true);
    EXPECT_EQ(type.lifeMin, -5) << "no clamping";
    EXPECT_EQ(type.lifeMax, -10);
    EXPECT_EQ(type.sizeMin, -1.0f);
    EXPECT_EQ(type.sizeIncrement, -0.5f);
    EXPECT_EQ(type.stepCount, -4);
    EXPECT_EQ(type.stepType, 99) << "a type that does not exist";
    EXPECT_EQ(type.deathType, 77);
    EXPECT_EQ(type.orientationWiggle, 4.0f);
    EXPECT_TRUE(type.orientationRelative);

    // Words left out of a row are zero, as the rest of an aggregate is zeroed.
    const struct {
        void (*set)(int32_t);
        int32_t mode;
        int32_t words[6];
    } colours[] = {
        {[](int32_t i) { ParticleType_SetColour1(i, 10); }, PARTICLE_COLOUR_ONE, {10}},
        {[](int32_t i) { ParticleType_SetColour2(i, 10, 20); }, PARTICLE_COLOUR_TWO, {10, 20}},
        {[](int32_t i) { ParticleType_SetColour3(i, 10, 20, 30); }, PARTICLE_COLOUR_THREE, {10, 20, 30}},
        {[](int32_t i) { ParticleType_SetColourRGB(i, 1, 2, 3, 4, 5, 6); }, PARTICLE_COLOUR_RGB, {1, 2, 3, 4, 5, 6}},
        {[](int32_t i) { ParticleType_SetColourHSV(i, 6, 5, 4, 3, 2, 1); }, PARTICLE_COLOUR_HSV, {6, 5, 4, 3, 2, 1}},
        {[](int32_t i) { ParticleType_SetColourMix(i, 40, 50); }, PARTICLE_COLOUR_MIX, {40, 50}},
    };
    for (const auto& c : colours) {
        SCOPED_TRACE(c.mode);
        // Zeroing the six words first means that those a setter does not touch read 0, as the
        // table expects, and not what the previous row left.
        ParticleType_SetColourRGB(t, 0, 0, 0, 0, 0, 0);
        c.set(t);
        EXPECT_EQ(type.colourMode, c.mode);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(type.colours[i], c.words[i]) << "word " << i + 1;
    }
}

TEST_F(ParticleTypes, ABadIndexDoesNothing)
{
    const int32_t t = ParticleType_Create();
    // This leaves slot 1 in the table but not in use, so index 1 is a destroyed type while 2 is
    // just past the end.
    ParticleType_Destroy(ParticleType_Create());
    for (int32_t bad : {-1, 1, 2, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ParticleType_Exists(bad));
        EXPECT_EQ(ParticleType_Get(bad), nullptr);
        ParticleType_SetShape(bad, 3);
        ParticleType_SetColour3(bad, 1, 2, 3);
        ParticleType_SetAlpha2(bad, 0.0f, 0.0f);
        ParticleType_Clear(bad);
        // Destroying a slot that is already free must not lower the count, which has to be 1 after
        // the loop.
        ParticleType_Destroy(bad);
    }
    int32_t last = 0;
    int32_t length = 0;
    EXPECT_EQ(ParticleType_GetCounts(&last, &length), 1);
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(ParticleType_Exists(t));
}

TEST_F(ParticleTypes, DestroyingAllForgetsTheEffectTypes)
{
    // The flag is raised by hand, without making the types. It has to fall along with the table,
    // or it would claim types that are gone.
    g_EffectTypesMade = true;
    ParticleType_DestroyAll();
    EXPECT_FALSE(g_EffectTypesMade);
}

// --- the draws ---

TEST_F(ParticleTypes, AnEmptyRangeGivesItsMinimumAndDrawsNothing)
{
    // The rule holds whatever the distribution, including 7, which is none of the three used
    // elsewhere. A maximum below the minimum counts as empty too and gives the minimum, 5.
    for (int32_t distribution : {0, 1, 2, 7}) {
        SCOPED_TRACE(distribution);
        float value = 0.0f;
        EXPECT_EQ(CountDraws([&] { value = Particle_RandomInRange(5.0f, 5.0f, distribution); }), 0);
        EXPECT_EQ(value, 5.0f);
        EXPECT_EQ(CountDraws([&] { value = Particle_RandomInRange(5.0f, 3.0f, distribution); }), 0);
        EXPECT_EQ(value, 5.0f);
    }
    float value = 0.0f;
    EXPECT_EQ(CountDraws([&] { value = Particle_RandomInRange(2.0f, 4.0f, 0); }), 1);
    EXPECT_GE(value, 2.0f);
    EXPECT_LT(value, 4.0f);
}

// The range of 60 makes a deviation 10 around the centre 30, so [20, 40) is one deviation to each
// side and the ends lie beyond two, about 5% of a bell. The inverse swaps the two shares, and an
// even spread gives a third to each.
TEST_F(ParticleTypes, TheBellClustersInTheMiddleAndItsInverseAtTheEnds)
{
    constexpr int kDraws = 20000;
    struct Case {
        int32_t distribution;
        double middle;  // share in [20, 40)
        double ends;  // share in [0, 10) and [50, 60)
    };
    // A bell over six deviations puts 68% within one of the centre.
    const Case cases[] = {{0, 1.0 / 3, 1.0 / 3}, {1, 0.68, 0.05}, {2, 0.05, 0.68}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distribution);
        int middle = 0;
        int ends = 0;
        double sum = 0.0;
        for (int i = 0; i < kDraws; ++i) {
            const float value = Particle_RandomInRange(0.0f, 60.0f, c.distribution);
            ASSERT_GE(value, 0.0f);
            ASSERT_LT(value, 60.0f);
            // The comparisons count as 0 or 1, so these add up the hits.
            middle += value >= 20.0f && value < 40.0f;
            ends += value < 10.0f || value >= 50.0f;
            sum += value;
        }
        EXPECT_NEAR(double(middle) / kDraws, c.middle, 0.03);
        EXPECT_NEAR(double(ends) / kDraws, c.ends, 0.03);
        // The three distributions are symmetric, so the mean stays at the centre.
        EXPECT_NEAR(sum / kDraws, 30.0, 0.5);
    }
}

// The exact number of draws is part of the behaviour, because one draw more or less would shift
// the later random values of a seeded game.
TEST_F(ParticleTypes, AFixedTypeDrawsOnlyTheSeedAndTheRandomFrame)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetSpeed(t, 2.0f, 2.0f, 0.0f, 0.0f);
    ParticleType_SetColourRGB(t, 9, 9, 8, 8, 7, 7);
    Particle particle{};
    // The fixed values are empty ranges and cost nothing, so the one draw is for the particle's
    // seed. The colour puts red in the lowest byte: 9, 8 and 7 give 0x070809.
    EXPECT_EQ(CountDraws([&] { Particle_Init(1.0f, 2.0f, t, &particle); }), 1);
    EXPECT_EQ(particle.colour, 0x070809);
    EXPECT_EQ(particle.speed, 2.0f);
    EXPECT_EQ(particle.life, 100);
    EXPECT_EQ(particle.frameOffset, 0);
    EXPECT_GE(particle.seed, 0);
    EXPECT_LT(particle.seed, 100000);
    // The random frame is drawn even though the sprite is -1, so the count goes from 1 to 2.
    ParticleType_SetSprite(t, -1, true, false, true);
    EXPECT_EQ(CountDraws([&] { Particle_Init(1.0f, 2.0f, t, &particle); }), 2);
    EXPECT_LT(particle.frameOffset, 10000);
    ParticleType_SetLife(t, 10, 20);
    ParticleType_SetColourMix(t, 0, 0xFFFFFF);
    EXPECT_EQ(CountDraws([&] { Particle_Init(1.0f, 2.0f, t, &particle); }), 4) << "life, mix, frame, seed";
    Particle untouched{};
    // A missing type leaves the generator alone and does not bring the particle to life.
    EXPECT_EQ(CountDraws([&] { Particle_Init(1.0f, 2.0f, 55, &untouched); }), 0);
    EXPECT_FALSE(untouched.alive);
}

// --- the colours ---

TEST_F(ParticleTypes, TwoAndThreeColoursBlendAlongTheLife)
{
    const int32_t t = ParticleType_Create();
    const int32_t red = 0x0000FF;
    const int32_t green = 0x00FF00;
    const int32_t blue = 0xFF0000;
    struct Case {
        int32_t mode;
        int32_t age;
        int32_t life;
        int32_t expected;
    };
    // Three colours change over at half the life, so age 25 of 100 is halfway from red to green.
    // Ages past the end keep the last colour, and a life of 0 gives the first one. With a single
    // colour the particle keeps what it already has, 1234.
    const Case cases[] = {
        {PARTICLE_COLOUR_THREE, 0, 100, red},
        {PARTICLE_COLOUR_THREE, 50, 100, green},
        {PARTICLE_COLOUR_THREE, 100, 100, blue},
        {PARTICLE_COLOUR_THREE, 25, 100, int32_t(Colour_Merge(red, green, 0.5))},
        {PARTICLE_COLOUR_THREE, 500, 100, blue},
        {PARTICLE_COLOUR_TWO, 0, 10, red},
        {PARTICLE_COLOUR_TWO, 5, 10, int32_t(Colour_Merge(red, green, 0.5))},
        {PARTICLE_COLOUR_TWO, 90, 10, green},
        {PARTICLE_COLOUR_ONE, 5, 10, 1234},
        {PARTICLE_COLOUR_TWO, 5, 0, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.age << " of " << c.life);
        ParticleType_SetColour3(t, red, green, blue);
        // The mode is overwritten after the three words are stored, so the two-colour rows blend
        // the first two words, red and green.
        ParticleType_Get(t)->colourMode = c.mode;
        Particle particle{};
        particle.type = t;
        particle.age = c.age;
        particle.life = c.life;
        particle.colour = 1234;
        Particle_ComputeColour(&particle);
        EXPECT_EQ(particle.colour, c.expected);
    }
}

// The seed whose first draw, scaled to the range, truncates to value.
uint32_t SeedDrawing(int32_t value, float min, float max)
{
    // The search has no end of its own, so value must lie in the range. The generator has already
    // moved when a seed is returned, and the caller has to set that seed again to get the draw.
    for (uint32_t seed = 1;; ++seed) {
        Random_SetSeed(seed);
        if (int32_t(Particle_RandomInRange(min, max, 0)) == value)
            return seed;
    }
}

TEST_F(ParticleTypes, RGBChannelsKeepTheirLowByteAndHSVIsClamped)
{
    const int32_t t = ParticleType_Create();
    Particle particle{};
    particle.type = t;
    // Only red has a real range; green and blue are empty and draw nothing, so the first draw
    // after the seed is the red one. 280 - 256 = 24 is what stays in the byte.
    ParticleType_SetColourRGB(t, 250, 300, 0, 0, 7, 7);
    Random_SetSeed(SeedDrawing(280, 250.0f, 300.0f));
    Particle_ComputeColour(&particle);
    EXPECT_EQ(particle.colour, 0x070000 | 24) << "a draw of 280 wraps to 24";

    ParticleType_SetColourHSV(t, 300, 300, 255, 255, 255, 255);
    Particle_ComputeColour(&particle);
    EXPECT_EQ(particle.colour, 0x0000FF) << "hue 300 clamps to 255, all the way round to red";

    ParticleType_SetColourHSV(t, 0, 0, 0, 0, 0, 300);
    // The hue and saturation are fixed at 0, so the brightness is the only draw. Each seed is used
    // twice, first to see the draw and then to let the colour be made from it. The draw is cut to
    // a whole number and then held at 255, where RGB would wrap.
    for (uint32_t seed = 1; seed < 200; ++seed) {
        Random_SetSeed(seed);
        const float drawn = float(int32_t(Particle_RandomInRange(0.0f, 300.0f, 0)));
        Random_SetSeed(seed);
        Particle_ComputeColour(&particle);
        ASSERT_EQ(particle.colour, int32_t(Colour_HSVToRGB(0.0f, 0.0f, std::min(drawn, 255.0f)))) << seed;
    }
}

TEST_F(ParticleTypes, MixPicksOnePointBetweenTheTwoColours)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetColourMix(t, 0x000000, 0x0000C8);
    Particle particle{};
    particle.type = t;
    RandomState state;
    // The generator is wound back after looking at its next value, so that the colour is made from
    // the very same draw.
    Random_SaveState(&state);
    const double amount = Random_Real(1.0);
    Random_RestoreState(&state);
    Particle_ComputeColour(&particle);
    EXPECT_EQ(particle.colour, int32_t(Colour_Merge(0, 0xC8, float(amount))));
    // Past age 0 the mix is neither drawn nor computed again; a new draw at each step would make
    // the particle flicker between the two colours.
    particle.age = 3;
    particle.life = 10;
    particle.colour = 42;
    EXPECT_EQ(CountDraws([&] { Particle_ComputeColour(&particle); }), 0);
    EXPECT_EQ(particle.colour, 42) << "chosen at birth, kept with age";
}

}  // namespace
