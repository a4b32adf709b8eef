// The world's particles drawn as quads of a sprite frame into the vertex batch.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Physics/PhysicsParticles.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Sprite/Sprite.h"
#include "Files/Sprite/Sprite_Table.h"

namespace {

// In radians; a smaller turn than this is drawn as none, which saves the sine and cosine.
constexpr float kParticleNoRotation = 0.001f;

// The frame's page, texture coordinates and box about the particle
// (frame offset less sprite origin, crop size with 0 taken as 1).
struct PhysicsParticleFrame {
    const TexturePage* page;
    float u0, v0, u1, v1;
    float left, top, width, height;
};

// Each lookup depends on the one before, so a missing sprite, frame or page ends in a null page.
// The frame is then left unfilled, and the callers draw nothing.
bool PhysicsParticleDraw_Frame(int32_t spriteIndex, int32_t subimage, PhysicsParticleFrame* frame)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    const TexturePageEntry* entry = sprite ? sprite->GetFrameEntry(subimage) : nullptr;
    const TexturePage* page = entry ? GR_Texture_GetPage(GR_TPE_Page(entry)) : nullptr;
    if (!page)
        return false;
    frame->page = page;
    // An entry at x 64 and 32 wide on a page of 256 runs from u 0.25 to 0.375.
    frame->u0 = float(entry->x) * page->inverseWidth;
    frame->u1 = float(entry->x + entry->w) * page->inverseWidth;
    frame->v0 = float(entry->y) * page->inverseHeight;
    frame->v1 = float(entry->y + entry->h) * page->inverseHeight;
    // The sprite can be read here because a page is found only through a sprite.
    frame->left = float(entry->x_offset - sprite->xoffset);
    frame->top = float(entry->y_offset - sprite->yoffset);
    frame->width = float(entry->crop_width == 0 ? 1 : entry->crop_width);
    frame->height = float(entry->crop_height == 0 ? 1 : entry->crop_height);
    return true;
}

bool PhysicsParticleDraw_Selected(const PhysicsParticleSystem& system, size_t i, uint32_t typeMask, int32_t category)
{
    const uint32_t flags = system.flags[i];
    // A particle with no flags passes any mask. Otherwise one shared bit is enough: flags 4 pass
    // mask 6 but not mask 3. Category 0 selects every category.
    return (flags == 0 || (flags & typeMask)) && (category == 0 || system.categories[i] == category);
}

// The vertex space is reserved from this count, so the drawing loops must use the same test; a
// mismatch would write past the space or leave part of it unset.
int32_t PhysicsParticleDraw_CountSelected(const PhysicsParticleSystem& system, uint32_t typeMask, int32_t category)
{
    int32_t selected = 0;
    for (size_t i = 0; i < system.flags.size(); ++i)
        selected += PhysicsParticleDraw_Selected(system, i, typeMask, category) ? 1 : 0;
    return selected;
}

// Corners top left, top right, bottom right, bottom left as two triangles.
void PhysicsParticleDraw_Quad(VertexTextured* out, const PhysicsParticleFrame& frame, const b2Vec2 corners[4],
                              uint32_t colour)
{
    // The first triangle is top left, top right, bottom right; the second is bottom right, bottom
    // left, top left.
    constexpr int kCorners[6] = {0, 1, 2, 2, 3, 0};
    const float u[4] = {frame.u0, frame.u1, frame.u1, frame.u0};
    const float v[4] = {frame.v0, frame.v0, frame.v1, frame.v1};
    for (int i = 0; i < 6; ++i) {
        const int c = kCorners[i];
        out[i] = {u[c], v[c], colour, corners[c].x, corners[c].y, g_DrawDepth};
    }
}

// Red is the lowest byte and alpha the top one: a 255, r 1, g 2, b 3 gives 0xFF030201.
uint32_t PhysicsParticleDraw_Colour(const PhysicsParticleColour& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

}  // namespace

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage)
{
    PhysicsParticleFrame frame;
    const PhysicsParticleSystem& system = particles->system;
    if (!PhysicsParticleDraw_Frame(sprite, subimage, &frame))
        return;
    // Vertices still to be reserved, six for each selected particle.
    int32_t left = PhysicsParticleDraw_CountSelected(system, typeMask, category) * 6;
    // Rounded down to whole quads so that none is split between two batches: a maximum of 1000
    // gives 996, or 166 quads.
    const int32_t batch = VertexBuilder_GetMaxVertices() - VertexBuilder_GetMaxVertices() % 6;
    const float k = 1.0f / scale;
    VertexTextured* out = nullptr;
    int32_t room = 0;
    // left + room reaches 0 once the last selected particle is drawn, so the rest of the array is
    // not scanned.
    for (size_t i = 0; i < system.flags.size() && left + room > 0; ++i) {
        if (!PhysicsParticleDraw_Selected(system, i, typeMask, category))
            continue;
        if (room == 0) {
            // The final batch takes only what remains: 400 particles need 2400 vertices, which
            // with a batch of 996 go out as 996, 996 and 408.
            room = std::min(left, batch);
            left -= room;
            out = static_cast<VertexTextured*>(
                VertexBuilder_Allocate(PRIM_TRIANGLELIST, frame.page->texture, VFORMAT_TEXTURED, room));
        }
        // The frame's offset is in room units, so it is added after the position has left metres.
        const float x0 = system.positions[i].x * k + frame.left;
        const float y0 = system.positions[i].y * k + frame.top;
        const b2Vec2 corners[4] = {
            {x0, y0}, {x0 + frame.width, y0}, {x0 + frame.width, y0 + frame.height}, {x0, y0 + frame.height}};
        PhysicsParticleDraw_Quad(out, frame, corners, PhysicsParticleDraw_Colour(system.colours[i]));
        out += 6;
        room -= 6;
    }
}

void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subimage,
                                     float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    PhysicsParticleFrame frame;
    const PhysicsParticleSystem& system = particles->system;
    if (!PhysicsParticleDraw_Frame(sprite, subimage, &frame))
        return;
    const int32_t selected = PhysicsParticleDraw_CountSelected(system, typeMask, category);
    // Leaves before asking the vertex builder for an empty block.
    if (selected == 0)
        return;
    // The offsets are measured from the particle, so scaling and turning pivot on the sprite's
    // origin. A negative scale mirrors the quad.
    const float ox0 = frame.left * xScale;
    const float oy0 = frame.top * yScale;
    const float ox1 = ox0 + frame.width * xScale;
    const float oy1 = oy0 + frame.height * yScale;
    b2Vec2 offsets[4] = {{ox0, oy0}, {ox1, oy0}, {ox1, oy1}, {ox0, oy1}};
    if (std::fabs(angle) >= kParticleNoRotation) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        // Both arguments are worked out before Set stores either, so the second still uses the old
        // o.x. At a quarter turn, (10, 0) becomes (0, -10).
        for (b2Vec2& o : offsets)
            o.Set(o.x * c + o.y * s, -o.x * s + o.y * c);
    }
    // One colour serves the whole call and the particles' own colours are not used. Only the low
    // 24 bits of the argument count; the top byte comes from alpha, converted as it is for a new
    // particle.
    const uint32_t vertexColour = (colour & 0xFFFFFF) | uint32_t(PhysicsParticles_Colour(0, alpha).a) << 24;
    // Reserves all the quads in one block, where DrawParticles splits them into batches. If no
    // block is given, nothing is drawn.
    auto* out = static_cast<VertexTextured*>(
        VertexBuilder_Allocate(PRIM_TRIANGLELIST, frame.page->texture, VFORMAT_TEXTURED, selected * 6));
    if (!out)
        return;
    const float k = 1.0f / scale;
    for (size_t i = 0; i < system.flags.size(); ++i) {
        if (!PhysicsParticleDraw_Selected(system, i, typeMask, category))
            continue;
        const b2Vec2 p = k * system.positions[i];
        // The turned and scaled offsets are the same for every particle, so each one costs only
        // these additions.
        const b2Vec2 corners[4] = {p + offsets[0], p + offsets[1], p + offsets[2], p + offsets[3]};
        PhysicsParticleDraw_Quad(out, frame, corners, vertexColour);
        out += 6;
    }
}
