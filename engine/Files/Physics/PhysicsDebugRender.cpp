/*
 * Turns shapes given in metres into line, triangle and ellipse calls in pixels, holding no state
 * beyond the world pointer. A shape call first packs its library colour into one integer and sets
 * it, then multiplies each coordinate by the factor read from the world. Both circle calls and the
 * particle loop share one ellipse helper, which leaves the colour to its caller, so the colour has
 * to be set before it runs.
 */
#include "Files/Physics/PhysicsDebugRender.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsWorld.h"

namespace {

constexpr float kAxisLength = 0.4f;  // metres
constexpr uint32_t kAxisXColour = 0x0000FF;
constexpr uint32_t kAxisYColour = 0xFF0000;

uint32_t PhysicsDebugRender_Channel(float channel)
{
    // The cast truncates and the mask keeps one byte: 0.5 becomes 128, or 0x80.
    return uint32_t(int32_t(channel * 256.0f)) & 0xFF;
}

}  // namespace

uint32_t PhysicsDebugRender_Colour(const b2Color& colour)
{
    return PhysicsDebugRender_Channel(colour.r) | (PhysicsDebugRender_Channel(colour.g) << 8) |
        (PhysicsDebugRender_Channel(colour.b) << 16);
}

float CPhysicsDebugRender::PixelsPerMetre() const
{
    // The scale is metres per pixel, so 0.1 gives 10 pixels a metre. It is read on each call and
    // follows the world's present scale.
    return 1.0f / world->scale;
}

void CPhysicsDebugRender::Ellipse(const b2Vec2& centre, float radius, bool outline) const
{
    const float k = PixelsPerMetre();
    GR_Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k, (centre.y + radius) * k,
                    outline);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32_t count, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebugRender_Colour(colour));
    const float k = PixelsPerMetre();
    for (int32_t i = 0; i < count; ++i) {
        const b2Vec2& from = vertices[i];
        // The modulo closes the outline: with 4 vertices the last line runs from 3 back to 0.
        const b2Vec2& to = vertices[(i + 1) % count];
        GR_Draw_Line(from.x * k, from.y * k, to.x * k, to.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32_t count, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebugRender_Colour(colour));
    if (count < 3)
        return;
    const float k = PixelsPerMetre();
    // Each triangle shares vertex 0, so 5 vertices give 0-1-2, 0-2-3 and 0-3-4. The fan covers the
    // outline exactly only when it is convex.
    for (int32_t i = 1; i + 1 < count; ++i) {
        GR_Draw_Triangle(vertices[0].x * k, vertices[0].y * k, vertices[i].x * k, vertices[i].y * k,
                         vertices[i + 1].x * k, vertices[i + 1].y * k, false);
    }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebugRender_Colour(colour));
    Ellipse(centre, radius, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebugRender_Colour(colour));
    Ellipse(centre, radius, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const PhysicsParticleColour* colours,
                                        int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        if (colours) {
            const PhysicsParticleColour& c = colours[i];
            // Red goes in the low byte, as in the packed library colours; the alpha byte is not
            // used.
            GR_Draw_SetColour(uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16));
        }
        Ellipse(centres[i], radius, true);
    }
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour)
{
    GR_Draw_SetColour(PhysicsDebugRender_Colour(colour));
    const float k = PixelsPerMetre();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& transform)
{
    const float k = PixelsPerMetre();
    const b2Vec2 p = transform.p;
    // The length is added in metres before the scaling, so the axes grow with the shapes: at a
    // scale of 0.1 they are 4 pixels long.
    const b2Vec2 xAxis = p + kAxisLength * transform.q.GetXAxis();
    const b2Vec2 yAxis = p + kAxisLength * transform.q.GetYAxis();
    GR_Draw_SetColour(kAxisXColour);
    GR_Draw_Line(p.x * k, p.y * k, xAxis.x * k, xAxis.y * k);
    GR_Draw_SetColour(kAxisYColour);
    GR_Draw_Line(p.x * k, p.y * k, yAxis.x * k, yAxis.y * k);
}
