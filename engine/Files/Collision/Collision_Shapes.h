// Small geometric questions: points in shapes, and how a rectangle lies
// against another shape (0 apart, 1 wholly inside, 2 overlapping).
#pragma once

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
