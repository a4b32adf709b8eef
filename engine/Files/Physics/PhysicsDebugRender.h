// Draws what the library's debug drawing reports with the engine's
// primitives, in room pixels (every coordinate and radius times 1 / scale).
// Each shape member sets the draw colour from the library colour and leaves
// it set; the draw alpha stays.
#pragma once

#include <cstdint>

#include "Files/Physics/Box2D/Physics_Library.h"

class CPhysicsWorld;

// A particle's colour bytes.
struct PhysicsParticleColour {
    uint8_t r, g, b, a;
};

// A library colour as the draw colour: each channel int(c x 256) & 0xFF, so
// that a channel of 1.0 gives 0; red in the low byte.
uint32_t PhysicsDebugRender_Colour(const b2Color& colour);

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* owner) : world(owner) { }

    void DrawPolygon(const b2Vec2* vertices, int32_t count, const b2Color& colour) override;
    // A fan of filled triangles; nothing with fewer than 3 vertices.
    void DrawSolidPolygon(const b2Vec2* vertices, int32_t count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    // Filled; the axis is not drawn.
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis, const b2Color& colour) override;
    // An outline circle per particle, each in its colour; without colours
    // all in the current draw colour.
    void DrawParticles(const b2Vec2* centres, float radius, const PhysicsParticleColour* colours, int32_t count);
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    // The x axis in red and the y axis in blue, 0.4 metres long.
    void DrawTransform(const b2Transform& transform) override;
    // The library marks joint rest lengths and edge ends with points; the
    // world's debug drawing shows shapes and joints without them.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override { }

    CPhysicsWorld* world;

private:
    float PixelsPerMetre() const;
    void Ellipse(const b2Vec2& centre, float radius, bool outline) const;
};
