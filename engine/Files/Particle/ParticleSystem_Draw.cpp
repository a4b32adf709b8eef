// Drawing the particles of a system: an embedded shape image, a built-in
// shape written straight into the vertex batch, or a sprite frame. The
// blend state changes only where additive and normal particles meet.
// Consecutive built-in shapes of one texture share one reservation of the
// batch, so that a quad costs no call into it.
#include "Files/Particle/ParticleSystem_Draw.h"

#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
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
constexpr int32_t kShapeVertices = 6;

// What one particle is drawn with.
struct ParticleDraw_Image {
    const CSprite* sprite = nullptr;
    TexturePageEntry* entry = nullptr;
    D3DTexture* texture = nullptr;
};

// Quads reserved in the batch for built-in shapes and not written yet.
struct ParticleDraw_ShapeRun {
    D3DTexture* texture = nullptr;
    VertexTextured* out = nullptr;
    int32_t reserved = 0;
    int32_t particlesLeft = 0;  // at most this many quads are still to come
};

// Gives back what is reserved and not written, before anything else draws or changes state.
void ParticleDraw_CloseRun(ParticleDraw_ShapeRun* run)
{
    if (run->reserved > 0)
        VertexBuilder_Unreserve(run->reserved * kShapeVertices);
    run->reserved = 0;
}

// Room for one quad of the texture.
VertexTextured* ParticleDraw_NextQuad(ParticleDraw_ShapeRun* run, D3DTexture* texture)
{
    if (run->reserved == 0 || texture != run->texture) {
        ParticleDraw_CloseRun(run);
        const int32_t quads = std::max(1,
                                       std::min(run->particlesLeft, VertexBuilder_GetMaxVertices() / kShapeVertices));
        run->out = static_cast<VertexTextured*>(
            VertexBuilder_Allocate(PRIM_TRIANGLELIST, texture, VFORMAT_TEXTURED, quads * kShapeVertices));
        run->texture = texture;
        run->reserved = quads;
    }
    VertexTextured* quad = run->out;
    run->out += kShapeVertices;
    --run->reserved;
    return quad;
}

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

void ParticleDraw_SetAdditive(bool additive, bool* switched, ParticleDraw_ShapeRun* run)
{
    if (additive == *switched)
        return;
    ParticleDraw_CloseRun(run);
    Graphics_SetBlendMode(additive ? BLEND_ADD : BLEND_NORMAL);
    *switched = additive;
}

uint32_t ParticleDraw_Colour(const Particle& particle)
{
    const uint32_t alpha = Colour_AlphaToByte(particle.alpha);
    return alpha << 24 | (uint32_t(particle.colour) & 0xFFFFFF);
}

// The two triangles of a built-in shape: 64 x 64 about the truncated centre,
// scaled and turned by the angle in degrees.
void ParticleDraw_Shape(ParticleDraw_ShapeRun* run, D3DTexture* texture, const Particle& particle, float px, float py,
                        float xscale, float yscale, float angle)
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
    VertexTextured* out = ParticleDraw_NextQuad(run, texture);
    for (int i = 0; i < kShapeVertices; ++i) {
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
bool ParticleDraw_One(const ParticleSystem& system, const Particle& particle, bool* additive,
                      ParticleDraw_ShapeRun* run)
{
    if (particle.life < 1)
        return false;
    const ParticleType* type = Particle_Type(particle);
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
    ParticleDraw_SetAdditive(type->additive, additive, run);
    const float px = particle.x + system.x;
    const float py = particle.y + system.y;
    const float xscale = size * type->xScale;
    const float yscale = size * type->yScale;
    if (!image.sprite && !image.entry) {
        ParticleDraw_Shape(run, image.texture, particle, px, py, xscale, yscale, angle);
        return true;
    }
    ParticleDraw_CloseRun(run);
    if (image.sprite)
        image.sprite->Draw(ParticleDraw_SpriteFrame(*type, particle, *image.sprite), px, py, xscale, yscale, angle,
                           uint32_t(particle.colour), particle.alpha);
    else
        GR_TPE_DrawExt(image.entry, kParticleShapeHalf, kParticleShapeHalf, px, py, xscale, yscale,
                       angle * kParticleDrawRadians, uint32_t(particle.colour), particle.alpha);
    return true;
}

}  // namespace

void ParticleSystem_Draw(int32_t index, int32_t first, int32_t end, int32_t step)
{
    const ParticleSystem* system = ParticleSystem_Get(index);
    if (!system)
        return;
    bool additive = false;
    ParticleDraw_ShapeRun run;
    for (int32_t i = first; i != end && i >= 0 && i < system->particleCount; i += step) {
        run.particlesLeft = std::clamp((end - i) / step, 1, system->particleCount);
        if (!ParticleDraw_One(*system, system->particles[i], &additive, &run))
            break;
    }
    ParticleDraw_CloseRun(&run);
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
