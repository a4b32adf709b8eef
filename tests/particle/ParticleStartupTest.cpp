// The particle subsystem in start-up and shutdown: the built-in shape
// textures, the shape images of the game data, and freeing everything.
#include <memory>

#include "Files/Graphics/Graphics_Startup.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Particle/ParticleShapes.h"
#include "tests/particle/ParticleTestSupport.h"
#include "tests/support/DataFileTestSupport.h"

namespace {

using particletest::ParticleTest;

// Follows the particle subsystem from start-up to shutdown through its two tables of shapes.
// ParticleShapes_CreateTextures fills g_ParticleShapeTextures from the built-in images, loading a
// game image fills g_ParticleShapeImages, and Particle_Shutdown empties both along with the
// systems, types and emitters. The fixture resets the loader and registers the built-in images
// before each test.
class ParticleStartup : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        ResetLoaderState();
        Graphics_RegisterBuiltinImages();
    }
    void TearDown() override
    {
        // The shutdown test has already called this itself, so a second call with nothing left
        // must do no harm.
        Particle_Shutdown();
        TextureGroup_FreeAll();
        ResetLoaderState();
        ParticleTest::TearDown();
    }
};

TEST_F(ParticleStartup, TheShapeTexturesAreBuiltInImagesOneToFourteen)
{
    ParticleShapes_CreateTextures();
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
        SCOPED_TRACE(i);
        const D3DTexture* texture = g_ParticleShapeTextures[i];
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 64);
        EXPECT_EQ(texture->height, 64);
        // Shapes count from 0 and images from 1, so shape 13 is image 14. The texture returned is
        // the caller's to free, after the comparison.
        D3DTexture* image = GR_GetBuiltinImageTexture(i + 1);
        // The same pointer, not merely equal bytes: both textures share the image's data.
        EXPECT_EQ(texture->blob, image->blob);
        GR_D3D_FreeTexture(image);
    }
}

TEST_F(ParticleStartup, EmbeddedImagesReplaceShapesWhoseNameTheyContain)
{
    lxdata::GameDataFile file = GameWith();
    file.Add("TPAG",
             lxdata::BuildTexturePages(
                 {{"disk", 0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0}, {"snow", 0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0}}));
    // Two names contain \"pt_shape_disk\", and the earlier entry wins although the later one
    // matches exactly. \"shape_star\" lacks the \"pt_\", so shape 4 gets no image.
    file.Add("EMBI",
             lxdata::BuildEmbeddedImages({{"my_pt_shape_disk_big", "disk"},
                                          {"pt_shape_snow", "snow"},
                                          {"pt_shape_disk", "snow"},
                                          {"shape_star", "snow"}}));
    ConsoleCapture consoles;
    LoadedImage image(file.Build());
    ASSERT_TRUE(LoadImage(image));
    ASSERT_NE(g_ParticleShapeImages[1], nullptr);
    EXPECT_STREQ(g_ParticleShapeImages[1]->name, "my_pt_shape_disk_big") << "the first that contains the name";
    ASSERT_NE(g_ParticleShapeImages[13], nullptr);
    EXPECT_STREQ(g_ParticleShapeImages[13]->name, "pt_shape_snow");
    EXPECT_EQ(g_ParticleShapeImages[4], nullptr);
    EXPECT_EQ(g_ParticleShapeImages[0], nullptr);
}

TEST_F(ParticleStartup, ShutdownFreesEverything)
{
    ParticleShapes_CreateTextures();
    const int32_t t = ParticleType_Create();
    for (int i = 0; i < 3; ++i) {
        const int32_t ps = ParticleSystem_Create(-1, true);
        // Particles and a streaming emitter give each system something of its own to free.
        ParticleSystem_CreateParticles(ps, 0.0f, 0.0f, t, 150);
        ParticleEmitter_SetStream(ps, ParticleEmitter_Create(ps), t, 2);
    }
    // Destroying the middle system leaves a gap in the table, which shutdown has to pass to reach
    // the last one.
    ParticleSystem_Destroy(1);
    Particle_Shutdown();
    int32_t last = 0;
    int32_t length = 0;
    EXPECT_EQ(ParticleSystem_GetCounts(&last, &length), 0);
    // A length of 0 shows that the table itself is gone, not just that its slots are empty.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ParticleType_GetCounts(&last, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(ParticleEmitter_GetCount(), 0);
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i) {
        EXPECT_EQ(g_ParticleShapeTextures[i], nullptr);
        EXPECT_EQ(g_ParticleShapeImages[i], nullptr);
    }
}

}  // namespace
