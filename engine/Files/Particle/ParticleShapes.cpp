/*
 * Fills two tables read by shape index, one with the game's embedded images and one with built-in
 * textures. Drawing takes the embedded image when it has a texture entry, and the texture
 * otherwise. The tables are filled by separate calls, and freeing empties both.
 */
#include "Files/Particle/ParticleShapes.h"

#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"

EmbeddedImage* g_ParticleShapeImages[PARTICLE_SHAPE_COUNT] = {};
D3DTexture* g_ParticleShapeTextures[PARTICLE_SHAPE_COUNT] = {};

namespace {

// The order is the shape index: 3 is the line that rain uses, 13 the snow.
const char* const kParticleShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow",
};

}  // namespace

void ParticleShapes_CreateTextures()
{
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i)
        g_ParticleShapeTextures[i] = GR_GetBuiltinImageTexture(i + 1);
}

void ParticleShapes_FindImages()
{
    for (int32_t i = 0; i < PARTICLE_SHAPE_COUNT; ++i)
        g_ParticleShapeImages[i] = EmbeddedImage_FindByName(kParticleShapeNames[i], true);
}

void ParticleShapes_Free()
{
    // Iterating by reference lets the loop null the table's own entries, leaving no pointer to a
    // freed texture.
    for (D3DTexture*& texture : g_ParticleShapeTextures) {
        GR_D3D_FreeTexture(texture);
        texture = nullptr;
    }
    // The images belong to the game data, which goes with the game.
    for (EmbeddedImage*& image : g_ParticleShapeImages)
        image = nullptr;
}
