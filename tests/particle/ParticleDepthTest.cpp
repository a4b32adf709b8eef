// The depth queries through which a room without layers draws its particle
// systems between its instances, and the drawing at one depth.
#include "Files/Particle/ParticleSystem_Draw.h"
#include "tests/particle/ParticleTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"

namespace {

using gfxtest::BatchVertices;
using particletest::ParticleTest;

// Checks how depths are found and drawn in a room without layers: take the greatest depth, draw
// the systems there, then ask for the next depth below until the marker for no depth comes back.
// Each system holds one still particle whose x serves as its label, so the positions read from the
// vertex batch tell which systems were drawn and in what order.
class ParticleDepths : public ParticleTest {
protected:
    void TearDown() override
    {
        // Sends off the vertices the last draw left waiting, so that none stay in the batch for
        // the next test.
        VertexBuilder_Flush();
        ParticleTest::TearDown();
    }
    // A system at the depth with one particle at (x, 0).
    static int32_t SystemAt(float depth, float x, bool automaticDraw = true)
    {
        const int32_t system = ParticleSystem_Create(-1, true);
        ParticleSystem_Get(system)->depth = depth;
        ParticleSystem_SetAutomaticDraw(system, automaticDraw);
        ParticleSystem_CreateParticles(system, x, 0.0f, StillType(), 1);
        return system;
    }
    static std::vector<float> DrawnAt(float depth)
    {
        particletest::EmptyBatch();
        ParticleSystem_DrawAtDepth(depth);
        std::vector<float> xs;
        const std::vector<VertexTextured> vertices = BatchVertices<VertexTextured>();
        // A particle is six vertices, two triangles. Vertices 0 and 2 are opposite corners, so the
        // mean of their x is the particle's centre, the x it was made with.
        for (size_t i = 0; i + 5 < vertices.size(); i += 6)
            xs.push_back((vertices[i].x + vertices[i + 2].x) / 2);
        return xs;
    }
};

TEST_F(ParticleDepths, WithoutSystemsThereIsNoDepth)
{
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), PARTICLE_NO_DEPTH);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(0.0f), PARTICLE_NO_DEPTH);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(PARTICLE_NO_DEPTH), PARTICLE_NO_DEPTH);
}

TEST_F(ParticleDepths, TheQueriesWalkTheAutomaticallyDrawnDepthsDownwards)
{
    SystemAt(5.0f, 1.0f);
    SystemAt(100.0f, 2.0f, false);
    SystemAt(-20.0f, 3.0f);
    SystemAt(5.0f, 4.0f);
    SystemAt(-30.0f, 5.0f, false);
    // The system at 100 is not drawn automatically, so it does not count. Depth 5 is held by two
    // systems but is visited once, and -20 is the last because -30 is not automatic either.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 5.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(5.0f), -20.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(200.0f), 5.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(-20.0f), PARTICLE_NO_DEPTH);
    EXPECT_EQ(ParticleSystem_GetNextDepthBelow(PARTICLE_NO_DEPTH), PARTICLE_NO_DEPTH);
}

TEST_F(ParticleDepths, AllSystemsDeeperThanTheMarkerAreStillFound)
{
    SystemAt(-2e9f, 1.0f);
    // A search that started from the marker and kept the greater value would never reach a depth
    // this low.
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), -2e9f);
}

TEST_F(ParticleDepths, DrawAtDepthDrawsTheAutomaticSystemsWithinAHundredthInTableOrder)
{
    SystemAt(5.005f, 1.0f);
    SystemAt(5.0f, 2.0f, false);
    SystemAt(5.02f, 3.0f);
    SystemAt(4.995f, 4.0f);
    // 5.005 and 4.995 both lie within 0.01 of 5 and come in the order they were made, not by
    // depth; 5.02 is too far off.
    EXPECT_EQ(DrawnAt(5.0f), (std::vector<float>{1.0f, 4.0f}));
    EXPECT_EQ(DrawnAt(5.02f), (std::vector<float>{3.0f}));
    EXPECT_TRUE(DrawnAt(6.0f).empty());
}

}  // namespace
