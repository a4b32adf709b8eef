// Skeleton bounds: the world polygons of the bounding-box attachments that
// a posed skeleton's slots show, with their common box, for hit tests.
#pragma once

#include <cstdint>

struct BoundingBoxAttachment;
struct Skeleton;

// x, y pairs: count floats.
struct BoundsPolygon {
    float* vertices;
    int32_t count;
    int32_t capacity;
};

struct SkeletonBounds {
    int32_t count;
    int32_t capacity;
    BoundsPolygon* polygons;
    BoundingBoxAttachment** attachments;
    // The box of every polygon; all 0 without polygons.
    float minX;
    float minY;
    float maxX;
    float maxY;
};

SkeletonBounds* SkeletonBounds_Create();
void SkeletonBounds_Dispose(SkeletonBounds* bounds);
// From the slots' current attachments and the bones' world transforms.
void SkeletonBounds_Update(SkeletonBounds* bounds, const Skeleton* skeleton);
// The first polygon's attachment that holds the point (even-odd rule), or null.
BoundingBoxAttachment* SkeletonBounds_ContainsPoint(const SkeletonBounds* bounds, float x, float y);
// The first polygon's attachment with an edge that meets the segment, or null.
BoundingBoxAttachment* SkeletonBounds_IntersectsSegment(const SkeletonBounds* bounds, float x1, float y1, float x2,
                                                        float y2);
bool BoundsPolygon_ContainsPoint(const BoundsPolygon* polygon, float x, float y);
bool BoundsPolygon_IntersectsSegment(const BoundsPolygon* polygon, float x1, float y1, float x2, float y2);
