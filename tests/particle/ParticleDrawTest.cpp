// Drawing particle systems into the vertex batch (no device): which
// particles a call draws and in what order, and the six vertices of a
// built-in shape with its angle, size, colour and oscillations.
#include <functional>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/particle/ParticleTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using gfxtest::BatchVertices;
using particletest::ParticleTest;

// Draws systems into the global vertex batch and judges the result by the vertices found there,
// with no device. A test makes types, a system and particles, then calls Drawn, which empties the
// batch, draws the system and hands back the vertices. Centres reduces each six of these to the
// middle of a quad, for tests that ask only which particles were drawn and where. Types, systems,
// sprites and the batch are global, so the fixture clears them around each test, and tests with
// several cases destroy the particle data again before each case.
class ParticleBatch : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        VertexBuilder_Flush();
    }
    void TearDown() override
    {
        VertexBuilder_Flush();
        Sprite_FreeAll();
        ParticleTest::TearDown();
    }

    // The vertices one drawing of the system writes.
    static std::vector<VertexTextured> Drawn(int32_t system)
    {
        // Without this the result would also hold the vertices of earlier drawings, and the counts
        // of six would be wrong.
        particletest::EmptyBatch();
        ParticleSystem_DrawIt(system);
        return BatchVertices<VertexTextured>();
    }
    // The centres of the drawn quads, in drawing order.
    static std::vector<std::pair<float, float>> Centres(int32_t system)
    {
        const std::vector<VertexTextured> vertices = Drawn(system);
        std::vector<std::pair<float, float>> centres;
        // Adding 5 to i, not subtracting it from the size, keeps an empty batch from wrapping the
        // unsigned size. Vertices 0 and 2 are opposite corners, so their mean is the centre at any
        // angle.
        for (size_t i = 0; i + 5 < vertices.size(); i += 6)
            centres.emplace_back((vertices[i].x + vertices[i + 2].x) / 2, (vertices[i].y + vertices[i + 2].y) / 2);
        return centres;
    }
    // The reference points into the system's own array, so take it after the particles are made.
    static Particle& Mutable(int32_t system, int32_t i) { return ParticleSystem_Get(system)->particles[i]; }
};

// Particles of a still, long-lived type at x = 1, 2 and 3 (y = 0), the
// middle one changed by the case.
struct WhichCase {
    const char* name;
    // The second argument is the type of the middle particle, not its index; cases that change the
    // particle itself use particles[1].
    std::function<void(int32_t system, int32_t middle)> arrange;
    // The order counts too: {3, 2, 1} and {1, 2, 3} are different results.
    std::vector<float> drawnX;
};

TEST_F(ParticleBatch, WhichParticlesACallDrawsAndInWhatOrder)
{
    // The results tell skipping from stopping: a skipped middle particle gives {1, 3}, while one
    // that ends the drawing gives {1}, or {3} when the newest is drawn first.
    const std::vector<WhichCase> cases = {
        {"all, oldest first", [](int32_t, int32_t) {}, {1, 2, 3}},
        {"newest first when old to new is cleared",
         [](int32_t s, int32_t) { ParticleSystem_SetDrawOrder(s, false); },
         {3, 2, 1}},
        {"a life of 0 ends the drawing at itself",
         [](int32_t s, int32_t) { ParticleSystem_Get(s)->particles[1].life = 0; },
         {1}},
        {"newest first, a life of 0 ends it there too",
         [](int32_t s, int32_t) {
             ParticleSystem_SetDrawOrder(s, false);
             ParticleSystem_Get(s)->particles[1].life = 0;
         },
         {3}},
        {"a particle of a destroyed type is skipped",
         [](int32_t, int32_t middle) { ParticleType_Destroy(middle); },
         {1, 3}},
        {"and still when a new type takes its type's slot",
         [](int32_t, int32_t middle) {
             // The slot's index is valid again once the new type is made, so a valid index is not
             // enough for the old particle to be drawn. The assertion checks that the slot really
             // was taken again.
             ParticleType_Destroy(middle);
             ASSERT_EQ(StillType(), middle);
         },
         {1, 3}},
        {"a shape outside the table ends the drawing",
         [](int32_t, int32_t middle) { ParticleType_SetShape(middle, PARTICLE_SHAPE_COUNT); },
         {1}},
        {"a sprite without frames ends the drawing",
         [](int32_t, int32_t middle) { ParticleType_SetSprite(middle, Sprite_AddEmpty(), false, false, false); },
         {1}},
        {"automatic draw off is drawn all the same",
         [](int32_t s, int32_t) { ParticleSystem_SetAutomaticDraw(s, false); },
         {1, 2, 3}},
    };
    for (const WhichCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particle_DestroyAll();
        Sprite_FreeAll();
        // The outer particles share one type and the middle one has its own, so a case can change
        // or destroy that type without touching its neighbours.
        const int32_t still = StillType();
        const int32_t middle = StillType();
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, 1.0f, 0.0f, still, 1);
        ParticleSystem_CreateParticles(system, 2.0f, 0.0f, middle, 1);
        ParticleSystem_CreateParticles(system, 3.0f, 0.0f, still, 1);
        c.arrange(system, middle);
        std::vector<float> xs;
        for (const auto& [x, y] : Centres(system))
            xs.push_back(x);
        EXPECT_EQ(xs, c.drawnX);
    }
}

TEST_F(ParticleBatch, AParticleBornWithLifeZeroStopsItsSystemUntilTheNextUpdate)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 1.0f, 0.0f, StillType(), 1);
    // Its life of 0 ends the drawing at the second particle, which hides the third as well: one
    // centre is drawn, not two.
    ParticleSystem_CreateParticles(system, 2.0f, 0.0f, StillType(0), 1);
    ParticleSystem_CreateParticles(system, 3.0f, 0.0f, StillType(), 1);
    EXPECT_EQ(Centres(system).size(), 1u);
    // The update removes the dead particle, so the drawing reaches the one at x = 3, which is now
    // second.
    ParticleSystem_Update(system);
    const std::vector<std::pair<float, float>> after = Centres(system);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].first, 3.0f);
}

TEST_F(ParticleBatch, TheSystemsPositionIsAddedAndTheCentreTruncated)
{
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 20.7f, -5.6f, StillType(), 1);
    // Truncation goes towards zero: 20.7 becomes 20 and -5.6 becomes -5, where rounding down would
    // give -6.
    EXPECT_EQ(Centres(system), (std::vector<std::pair<float, float>>{{20.0f, -5.0f}}));
    ParticleSystem_SetPosition(system, 10.0f, 0.0f);
    EXPECT_EQ(Centres(system), (std::vector<std::pair<float, float>>{{30.0f, -5.0f}}));
}

// One particle at (100, 50) of a type of size 1; the corners TL, TR, BR, BL
// about the centre.
struct ShapeCase {
    const char* name;
    float orientation;
    bool relative;
    float direction;
    // Both wiggles swing over 16 steps: a phase of 0 takes the whole amount away, 8 adds it, and
    // 12 leaves the value as it is.
    float orientationWiggle;
    float sizeWiggle;
    int32_t age;
    int32_t seed;
    float corners[4][2];
};

TEST_F(ParticleBatch, ABuiltInShapeIsTwoTrianglesTurnedAndScaledAboutItsCentre)
{
    // A shape of size 1 is 64 wide, so its corners lie 32 from the centre. At 90 the top left
    // corner goes to the bottom left, a counterclockwise turn on a screen whose y runs down. A
    // size wiggle of 0.5 at its top gives 1.5 x 32 = 48.
    const ShapeCase cases[] = {
        {"angle 0", 0, false, 0, 0, 0, 0, 0, {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}},
        {"angle 90", 90, false, 0, 0, 0, 0, 0, {{-32, 32}, {-32, -32}, {32, -32}, {32, 32}}},
        {"a relative orientation adds the direction",
         0,
         true,
         90,
         0,
         0,
         0,
         0,
         {{-32, 32}, {-32, -32}, {32, -32}, {32, 32}}},
        {"the orientation wiggle at its top: (8 + 2 x 0) mod 16",
         0,
         false,
         0,
         90,
         0,
         8,
         0,
         {{-32, 32}, {-32, -32}, {32, -32}, {32, 32}}},
        {"the orientation wiggle at its bottom: (8 + 2 x 4) mod 16",
         0,
         false,
         0,
         90,
         0,
         8,
         4,
         {{32, -32}, {32, 32}, {-32, 32}, {-32, -32}}},
        {"the size wiggle at its top: (8 + 1 x 0) mod 16",
         0,
         false,
         0,
         0,
         0.5f,
         8,
         0,
         {{-48, -48}, {48, -48}, {48, 48}, {-48, 48}}},
        {"the size wiggle at its middle: (8 + 1 x 4) mod 16",
         0,
         false,
         0,
         0,
         0.5f,
         8,
         4,
         {{-32, -32}, {32, -32}, {32, 32}, {-32, 32}}},
    };
    // A depth other than 0 shows that z is taken from this global; it is put back after the loop.
    g_DrawDepth = 0.25f;
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Particle_DestroyAll();
        const int32_t type = StillType();
        // Equal lower and upper bounds leave nothing to chance, here and in the size below.
        ParticleType_SetOrientation(type, c.orientation, c.orientation, 0, c.orientationWiggle, c.relative);
        ParticleType_SetSize(type, 1, 1, 0, c.sizeWiggle);
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_CreateParticles(system, 100.0f, 50.0f, type, 1);
        Particle& p = Mutable(system, 0);
        // Direction, age and seed are written after the particle is made, so that the case alone
        // fixes the turn and the phase of the wiggles.
        p.direction = c.direction;
        p.age = c.age;
        p.seed = c.seed;
        const std::vector<VertexTextured> v = Drawn(system);
        ASSERT_EQ(v.size(), 6u);
        // The triangles are TL, TR, BR and BR, BL, TL, sharing the diagonal. Texture coordinates
        // belong to the corner, so they stay the same however the shape is turned.
        const int corner[6] = {0, 1, 2, 2, 3, 0};
        const float u[4] = {0, 1, 1, 0}, tv[4] = {0, 0, 1, 1};
        for (int i = 0; i < 6; ++i) {
            const int k = corner[i];
            // Turning by an angle brings rounding, so positions get a tolerance, while texture
            // coordinates and depth must match exactly.
            EXPECT_NEAR(v[size_t(i)].x, 100.0f + c.corners[k][0], 1e-3) << i;
            EXPECT_NEAR(v[size_t(i)].y, 50.0f + c.corners[k][1], 1e-3) << i;
            EXPECT_EQ(v[size_t(i)].u, u[k]);
            EXPECT_EQ(v[size_t(i)].v, tv[k]);
            EXPECT_EQ(v[size_t(i)].z, 0.25f);
        }
        EXPECT_EQ(g_VertexBatch.kind, PRIM_TRIANGLELIST);
        EXPECT_EQ(g_VertexBatch.format, VFORMAT_TEXTURED);
    }
    g_DrawDepth = 0.0f;
}

TEST_F(ParticleBatch, TheScalesOfTheTypeStretchTheShapeAcrossAndDown)
{
    const int32_t type = StillType();
    // Across 64 x 2 x 0.5 = 64, so 32 to each side; down 64 x 0.5 x 0.5 = 16, so 8 each way.
    ParticleType_SetScale(type, 2.0f, 0.5f);
    ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
    const int32_t system = ParticleSystem_Create(-1, true);
    ParticleSystem_CreateParticles(system, 0.0f, 0.0f, type, 1);
    const std::vector<VertexTextured> v = Drawn(system);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].x, -32.0f);
    EXPECT_EQ(v[0].y, -8.0f);
    EXPECT_EQ(v[2].x, 32.0f);
    EXPECT_EQ(v[2].y, 8.0f);
}

TEST_F(ParticleBatch, TheColourCarriesTheAlphaTruncatedAndClampedInItsTopByte)
{
    const struct {
        float alpha;
        // 0.5 x 255 = 127.5 is cut to 127, which is 0x7F; 2 is held at 255 and -1 at 0.
        uint32_t colour;
    } cases[] = {{0.5f, 0x7F123456}, {1.0f, 0xFF123456}, {2.0f, 0xFF123456}, {-1.0f, 0x00123456}, {0.0f, 0x00123456}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        Particle_DestroyAll();
        const int32_t system = ParticleSystem_Create(-1, true);
        // The top byte 0xAB is in none of the expected colours: the particle's alpha replaces it
        // and is not mixed with it.
        ParticleSystem_CreateParticlesColour(system, 0.0f, 0.0f, StillType(), int32_t(0xAB123456), 1);
        Mutable(system, 0).alpha = c.alpha;
        const std::vector<VertexTextured> v = Drawn(system);
        ASSERT_EQ(v.size(), 6u);
        for (const VertexTextured& vertex : v)
            EXPECT_EQ(vertex.colour, c.colour);
    }
}

}  // namespace
