// Drawing the particles of a system: an embedded shape image, a built-in
// shape written straight into the vertex batch, or a sprite frame. The
// blend state changes only where additive and normal particles meet.
#include "Files/Particle/ParticleSystem_Draw.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_RenderState.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Particle/ParticleShapes.h"
#include "Files/Particle/ParticleSystem.h"
#include "Files/Particle/ParticleType.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

constexpr float kParticleDrawRadians = 0.017453292f;
constexpr float kParticleDrawNoRotation = 0.0001f;
constexpr float kParticleShapeHalf = 32.0f;
constexpr int32_t kParticleDrawPeriod = 16;
constexpr int32_t kParticleOrientationPhase = 2;
constexpr int32_t kParticleSizePhase = 1;

// What one particle is drawn with.
struct ParticleDraw_Image {
    const CSprite* sprite = nullptr;
    TexturePageEntry* entry = nullptr;
    D3DTexture* texture = nullptr;
};

// The image of a type; false when the drawing of the system ends here.
bool ParticleDraw_FindImage(const ParticleType& type, ParticleDraw_Image* image)
{
    if (Sprite_Exists(type.sprite)) {
        image->sprite = Sprite_Get(type.sprite);
        return image->sprite->num_subimages >= 1;
    }
    if (type.shape < 0 || type.shape >= PARTICLE_SHAPE_COUNT)
        return false;
    const EmbeddedImage* embedded = g_ParticleShapeImages[type.shape];
    if (embedded && embedded->entry)
        image->entry = embedded->entry;
    else
        image->texture = g_ParticleShapeTextures[type.shape];
    return true;
}

void ParticleDraw_SetAdditive(bool additive, bool* switched)
{
    if (additive == *switched)
        return;
    Graphics_SetBlendMode(additive ? BLEND_ADD : BLEND_NORMAL);
    *switched = additive;
}

uint32_t ParticleDraw_Colour(const Particle& particle)
{
    const auto alpha = uint32_t(std::clamp(particle.alpha * 255.0f, 0.0f, 255.0f));
    return alpha << 24 | (uint32_t(particle.colour) & 0xFFFFFF);
}

// The two triangles of a built-in shape: 64 x 64 about the truncated centre,
// scaled and turned by the angle in degrees.
void ParticleDraw_Shape(D3DTexture* texture, const Particle& particle, float px, float py, float xscale, float yscale,
                        float angle)
{
    const float cx = std::trunc(px);
    const float cy = std::trunc(py);
    const float left = -kParticleShapeHalf * xscale, right = kParticleShapeHalf * xscale;
    const float top = -kParticleShapeHalf * yscale, bottom = kParticleShapeHalf * yscale;
    // Top-left, top-right, bottom-right, bottom-left.
    float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (std::fabs(angle) >= kParticleDrawNoRotation) {
        const float a = angle * kParticleDrawRadians;
        const float c = std::cos(a), s = std::sin(a);
        for (float* corner : corners) {
            const float dx = corner[0], dy = corner[1];
            corner[0] = c * dx + s * dy;
            corner[1] = -s * dx + c * dy;
        }
    }
    static constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};
    static constexpr float kU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    static constexpr float kV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const uint32_t colour = ParticleDraw_Colour(particle);
    auto* out = static_cast<VertexTextured*>(VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, 6));
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        out[i] = {kU[k], kV[k], colour, cx + corners[k][0], cy + corners[k][1], g_DrawDepth};
    }
}

float ParticleDraw_SpriteFrame(const ParticleType& type, const Particle& particle, const CSprite& sprite)
{
    if (!type.animate)
        return float(particle.frameOffset);
    if (type.stretch)
        return float(int64_t(particle.frameOffset) + int64_t(sprite.num_subimages) * particle.age / particle.life);
    return float(int64_t(particle.frameOffset) + particle.age);
}

// Draws one particle; false when the drawing of the system ends at it.
bool ParticleDraw_One(const ParticleSystem& system, const Particle& particle, bool* additive)
{
    if (particle.life < 1)
        return false;
    const ParticleType* type = ParticleType_Get(particle.type);
    if (!type)
        return true;
    ParticleDraw_Image image;
    if (!ParticleDraw_FindImage(*type, &image))
        return false;
    const float fo = Particle_Oscillation(particle, kParticleDrawPeriod, kParticleOrientationPhase);
    const float fz = Particle_Oscillation(particle, kParticleDrawPeriod, kParticleSizePhase);
    const float angle = particle.angle + (type->orientationRelative ? particle.direction : 0.0f) +
        fo * type->orientationWiggle;
    const float size = particle.size + fz * type->sizeWiggle;
    ParticleDraw_SetAdditive(type->additive, additive);
    const float px = particle.x + system.x;
    const float py = particle.y + system.y;
    const float xscale = size * type->xScale;
    const float yscale = size * type->yScale;
    if (image.sprite)
        image.sprite->Draw(ParticleDraw_SpriteFrame(*type, particle, *image.sprite), px, py, xscale, yscale, angle,
                           uint32_t(particle.colour), particle.alpha);
    else if (image.entry)
        GR_TPE_DrawExt(image.entry, kParticleShapeHalf, kParticleShapeHalf, px, py, xscale, yscale,
                       angle * kParticleDrawRadians, uint32_t(particle.colour), particle.alpha);
    else
        ParticleDraw_Shape(image.texture, particle, px, py, xscale, yscale, angle);
    return true;
}

}  // namespace

void ParticleSystem_Draw(int32_t index, int32_t first, int32_t end, int32_t step)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    bool additive = false;
    for (int32_t i = first; i != end && i >= 0 && i < system->particleCount; i += step) {
        if (!ParticleDraw_One(*system, system->particles[i], &additive))
            break;
    }
    // Also after an early end, so that an additive particle cannot leave the rest of the frame additive.
    Graphics_SetBlendMode(BLEND_NORMAL);
}

void ParticleSystem_DrawIt(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    if (system->oldToNew)
        ParticleSystem_Draw(index, 0, system->particleCount, 1);
    else
        ParticleSystem_Draw(index, system->particleCount - 1, -1, -1);
}

void ParticleSystem_DrawIfAutomatic(int32_t index)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    if (system && system->automaticDraw)
        ParticleSystem_DrawIt(index);
}
