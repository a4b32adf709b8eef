// Particle systems drawn on an offscreen device (Mesa's llvmpipe through
// EGL): the batches the blend switches make, and the pictures of built-in
// shapes, embedded shape images and sprite frames read back from the
// application surface of a writer-made room whose layer holds the system.
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Layer/Layer.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleSystem_Draw.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Particle/Particle_Startup.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"
#include "tests/support/DrawTestSupport.h"

namespace {

using namespace drawtest;

constexpr uint32_t kBlack = Rgba(0, 0, 0);
constexpr uint32_t kParticleRed = Rgba(255, 0, 0);
constexpr int32_t kRedColour = 0x0000FF;  // red in the low byte
constexpr int32_t kLayer = 10;
constexpr int32_t kSquare = 2;

class ParticleDevice : public DrawStageTest {
protected:
    void SetUp() override
    {
        DrawStageTest::SetUp();
        Particle_DestroyAll();
    }
    void TearDown() override
    {
        Particle_DestroyAll();
        if (deviceOpen)
            ParticleShapes_Free();
        DrawStageTest::TearDown();
        g_GameVersion2 = false;
    }

    // A black 32 x 32 room of a game with layers whose layer 10 holds a
    // system; the sprites are given to the game. False when there is no device.
    bool StartRoomWithSystem(const std::vector<SolidSprite>& sprites = {})
    {
        if (!OpenDevice(32, 32))
            return false;
        ParticleShapes_CreateTextures();
        lxdata::RoomDesc room;
        room.name = "room";
        room.width = room.height = 32;
        room.colour = 0;
        room.layers = {InstanceLayer(kLayer, 0, {})};
        StartGame(HeaderOfSize(32, 32), {ObjectNamed("none")}, {room}, sprites);
        system = ParticleSystem_Create(kLayer, true);
        return system >= 0;
    }

    // A particle of a new type of the shape (or sprite), size and colour at (x, y).
    Particle& Add(float x, float y, float size, int32_t colour, int32_t shape = kSquare, int32_t sprite = -1)
    {
        const int32_t type = ParticleType_Create();
        ParticleType_SetLife(type, 100, 100);
        ParticleType_SetShape(type, shape);
        if (sprite >= 0)
            ParticleType_SetSprite(type, sprite, false, false, false);
        ParticleType_SetSize(type, size, size, 0, 0);
        ParticleSystem_CreateParticlesColour(system, x, y, type, colour, 1);
        ParticleSystem* s = ParticleSystem_Get(system);
        return s->particles[s->particleCount - 1];
    }

    int32_t system = -1;
};

#define START_OR_SKIP(...)                                                                                             \
    if (!StartRoomWithSystem(__VA_ARGS__))                                                                             \
    GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)"

// Additive flags of the particles in drawing order; a dead particle ends the list.
struct BlendCase {
    const char* name;
    std::vector<bool> additive;
    bool deadAtEnd;
    int64_t batches;
};

TEST_F(ParticleDevice, TheBlendSwitchesOnlyWhereAdditiveAndNormalMeetAndEndsNormal)
{
    START_OR_SKIP();
    const BlendCase cases[] = {
        {"normal, additive, normal", {false, true, false}, false, 3},
        {"all normal", {false, false, false}, false, 1},
        {"additive twice", {true, true}, false, 1},
        {"additive, then a dead particle", {false, true}, true, 2},
        {"additive alone", {true}, false, 1},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem_ClearParticles(system);
        for (const bool additive : c.additive) {
            Add(8.0f, 8.0f, 0.125f, kRedColour);
            ParticleType_SetBlend(ParticleSystem_Get(system)->particles[ParticleSystem_CountParticles(system) - 1].type,
                                  additive);
        }
        if (c.deadAtEnd)
            Add(8.0f, 8.0f, 0.125f, kRedColour).life = 0;
        Graphics_SetBlendMode(BLEND_NORMAL);
        VertexBuilder_Flush();
        const int64_t before = g_VertexBatch.drawCalls;
        ParticleSystem_DrawIt(system);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_SRCBLEND), 5u);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLEND), 6u);
        EXPECT_EQ(g_RenderStateManager.GetRenderState(RS_DESTBLENDALPHA), 6u);
        VertexBuilder_Flush();
        EXPECT_EQ(g_VertexBatch.drawCalls - before, c.batches);
    }
}

TEST_F(ParticleDevice, TheLayerWalkDrawsBuiltInShapesAtTheirPlacesOffsetByTheSystem)
{
    START_OR_SKIP();
    Add(8.0f, 8.0f, 0.125f, kRedColour);  // an 8 x 8 square about (8, 8)
    Add(24.0f, 20.0f, 0.125f, 0x00FF00);
    DrawRoom();
    Pixels pixels = ApplicationSurface();
    ASSERT_FALSE(pixels.data.empty());
    EXPECT_EQ(pixels.At(6, 6), kParticleRed);
    EXPECT_EQ(pixels.At(9, 9), kParticleRed);
    EXPECT_EQ(pixels.At(24, 20), Rgba(0, 255, 0));
    EXPECT_EQ(pixels.At(16, 8), kBlack);
    EXPECT_EQ(pixels.At(2, 2), kBlack);

    ParticleSystem_SetPosition(system, 10.0f, 0.0f);
    DrawRoom();
    pixels = ApplicationSurface();
    EXPECT_EQ(pixels.At(7, 8), kBlack);
    EXPECT_EQ(pixels.At(18, 8), kParticleRed);

    ParticleSystem_SetAutomaticDraw(system, false);
    DrawRoom();
    EXPECT_EQ(ApplicationSurface().At(18, 8), kBlack);
}

TEST_F(ParticleDevice, AnEmbeddedShapeImageIsDrawnAboutItsPoint32By32)
{
    // A 64 x 64 green sprite stands for the game's image of the square shape.
    START_OR_SKIP({{{0xFF00FF00}, 64}});
    EmbeddedImage squareImage{"pt_shape_square", Sprite_Get(0)->frames[0]};
    g_ParticleShapeImages[kSquare] = &squareImage;
    Add(16.0f, 16.0f, 0.25f, 0xFFFFFF);  // 16 x 16 from (8, 8)
    DrawRoom();
    g_ParticleShapeImages[kSquare] = nullptr;
    const Expected expected{kBlack, {{8, 8, 23, 23, Rgba(0, 255, 0)}}};
    EXPECT_EQ(Differences(ApplicationSurface(), expected), "");
}

// A sprite of four 4 x 4 frames, red, green, blue and white, drawn at (10, 10).
struct FrameCase {
    const char* name;
    bool animate;
    bool stretch;
    int32_t frameOffset;
    int32_t age;
    uint32_t colour;
};

TEST_F(ParticleDevice, ASpriteParticlesFrameFollowsItsAnimateAndStretchFlags)
{
    START_OR_SKIP({{{0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}}});
    const FrameCase cases[] = {
        {"still: the frame offset", false, false, 1, 6, Rgba(0, 255, 0)},
        {"animated and stretched over the life of 8: 4 x 4 / 8", true, true, 0, 4, Rgba(0, 0, 255)},
        {"stretched, from the offset: 1 + 4 x 5 / 8", true, true, 1, 5, Rgba(255, 255, 255)},
        {"stretched past the last frame wraps: 1 + 4 x 7 / 8", true, true, 1, 7, Rgba(255, 0, 0)},
        {"animated: a frame a step", true, false, 0, 2, Rgba(0, 0, 255)},
        {"animated past the last frame wraps: 1 + 6", true, false, 1, 6, Rgba(255, 255, 255)},
        {"wrapping further: 0 + 5", true, false, 0, 5, Rgba(0, 255, 0)},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleSystem_ClearParticles(system);
        Particle& p = Add(10.0f, 10.0f, 1.0f, 0xFFFFFF, kSquare, 0);
        ParticleType_SetSprite(p.type, 0, c.animate, c.stretch, false);
        p.life = 8;
        p.age = c.age;
        p.frameOffset = c.frameOffset;
        DrawRoom();
        EXPECT_EQ(ApplicationSurface().At(11, 11), c.colour);
    }
}

}  // namespace
