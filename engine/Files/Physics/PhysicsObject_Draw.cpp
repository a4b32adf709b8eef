/*
 * Draws a physics object's body for debugging: its circle and polygon fixtures, then its joints.
 * CPhysicsObject_DrawDebug walks the fixtures and ends in CPhysicsObject_DrawJoints, which can
 * also be called alone, so both test for a missing body. Positions stay in the library's units
 * until the factor scales them for the drawing call.
 */
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/Box2D/Physics_Library.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"

namespace {

constexpr float kCrossHalf = 2.0f;  // pixels

void PhysicsObjectDraw_Line(const b2Vec2& from, const b2Vec2& to, float k)
{
    GR_Draw_Line(from.x * k, from.y * k, to.x * k, to.y * k);
}

void PhysicsObjectDraw_Polygon(b2Body* body, const b2PolygonShape* polygon, float k)
{
    const b2Transform& transform = body->GetTransform();
    // Vertices are in the body's frame, so each is transformed before drawing. The modulo closes
    // the outline: with 4 vertices, i = 3 joins vertex 3 to vertex 0.
    for (int32_t i = 0; i < polygon->m_count; ++i) {
        const b2Vec2 from = b2Mul(transform, polygon->m_vertices[i]);
        const b2Vec2 to = b2Mul(transform, polygon->m_vertices[(i + 1) % polygon->m_count]);
        PhysicsObjectDraw_Line(from, to, k);
    }
}

void PhysicsObjectDraw_Joint(b2Body* body, b2Joint* joint, float k)
{
    switch (joint->GetType()) {
    case e_revoluteJoint: {
        // The cross is added after scaling, so it stays 4 pixels wide at any factor: a scaled
        // anchor at (100, 50) gives diagonals from 98 to 102 in x and 48 to 52 in y.
        const float ax = joint->GetAnchorA().x * k;
        const float ay = joint->GetAnchorA().y * k;
        GR_Draw_Line(ax - kCrossHalf, ay - kCrossHalf, ax + kCrossHalf, ay + kCrossHalf);
        GR_Draw_Line(ax - kCrossHalf, ay + kCrossHalf, ax + kCrossHalf, ay - kCrossHalf);
        break;
    }
    case e_prismaticJoint:
        PhysicsObjectDraw_Line(joint->GetAnchorA(), body->GetPosition(), k);
        break;
    case e_distanceJoint:
        // A rope is a distance joint to the library, but not drawn.
        if (!PhysicsJoint_IsRope(joint))
            PhysicsObjectDraw_Line(joint->GetAnchorA(), joint->GetAnchorB(), k);
        break;
    case e_pulleyJoint: {
        auto* pulley = static_cast<b2PulleyJoint*>(joint);
        // Each body draws the segment on its own side; the line between the ground anchors is
        // drawn from either body.
        if (body == pulley->GetBodyA())
            PhysicsObjectDraw_Line(pulley->GetAnchorA(), pulley->GetGroundAnchorA(), k);
        else
            PhysicsObjectDraw_Line(pulley->GetAnchorB(), pulley->GetGroundAnchorB(), k);
        PhysicsObjectDraw_Line(pulley->GetGroundAnchorA(), pulley->GetGroundAnchorB(), k);
        break;
    }
    default:
        break;
    }
}

}  // namespace

void CPhysicsObject_DrawDebug(const CPhysicsObject* object, float factor)
{
    b2Body* body = object->body;
    if (!body)
        return;
    const b2Vec2 position = body->GetPosition();
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        const b2Shape* shape = fixture->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            GR_Draw_Ellipse((position.x - r) * factor, (position.y - r) * factor, (position.x + r) * factor,
                            (position.y + r) * factor, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            PhysicsObjectDraw_Polygon(body, static_cast<const b2PolygonShape*>(shape), factor);
        }
    }
    CPhysicsObject_DrawJoints(object, factor);
}

void CPhysicsObject_DrawJoints(const CPhysicsObject* object, float factor)
{
    b2Body* body = object->body;
    if (!body)
        return;
    // The library lists a joint with both of its bodies, so drawing both objects visits it twice.
    for (b2JointEdge* edge = body->GetJointList(); edge; edge = edge->next)
        PhysicsObjectDraw_Joint(body, edge->joint, factor);
}
