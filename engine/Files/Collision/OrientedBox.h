// Separating-axis tests on oriented boxes: four corners in the order
// (left, top), (right, top), (right, bottom), (left, bottom) of a local box.
#pragma once

struct CollisionPointF {
    float x, y;
};

struct OrientedBox {
    CollisionPointF corners[4];
};

// A point on the outline is outside.
bool OrientedBox_ContainsPoint(const OrientedBox& box, CollisionPointF point);
// Touching intervals are separated.
bool OrientedBox_OverlapsSegment(const OrientedBox& box, CollisionPointF a, CollisionPointF b);
// Only the box's two axes are tried (on the box scaled so the ellipse is a
// circle), so a circle near a corner but outside it still overlaps.
bool OrientedBox_OverlapsEllipse(const OrientedBox& box, CollisionPointF centre, float rx, float ry);
bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b);
