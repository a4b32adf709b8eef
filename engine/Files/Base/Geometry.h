// Distances, directions and dot products in room space (y grows downwards;
// directions in degrees, counter-clockwise on screen, 0 pointing right),
// computed in single precision as instance motion computes them.
#pragma once

float Geometry_PointDistance(float x1, float y1, float x2, float y2);
float Geometry_PointDistance3D(float x1, float y1, float z1, float x2, float y2, float z2);
// 0 to 360; 0 for the same point.
float Geometry_PointDirection(float x1, float y1, float x2, float y2);
// The components of a vector, snapped onto an integer lying just inside them.
float Geometry_LengthDirX(float length, float direction);
float Geometry_LengthDirY(float length, float direction);
float Geometry_DotNormalised(float x1, float y1, float x2, float y2);
float Geometry_DotNormalised3D(float x1, float y1, float z1, float x2, float y2, float z2);
// a - b wrapped to [-180, 180).
float Geometry_AngleDifference(float a, float b);
