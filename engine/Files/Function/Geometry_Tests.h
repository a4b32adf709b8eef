// Small geometric questions: points in shapes, how a rectangle lies against
// another shape (0 apart, 1 wholly inside, 2 overlapping), and distances
// between an instance's box and a point or another instance's box.
#pragma once

class CInstance;

bool Point_InRectangle(float px, float py, float x1, float y1, float x2, float y2);
bool Point_InCircle(float px, float py, float cx, float cy, float r);
// The edge from the second to the third vertex is outside.
bool Point_InTriangle(float px, float py, float x1, float y1, float x2, float y2, float x3, float y3);
int Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float r);
int Rectangle_InTriangle(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2, float x3,
                         float y3);
// The minimum and maximum projection of the points onto the axis.
void Polygon_ProjectOnAxis(const float* xs, const float* ys, int count, float ax, float ay, float* min, float* max);

double Instance_PointDistance(CInstance* self, double x, double y);
// 1000000 when the other is missing, is self or is not alive; the gaps are
// truncated to integers.
float Instance_BBoxDistance(CInstance* other, CInstance* self);
