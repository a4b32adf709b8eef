// Skeleton clipping: while a clipping attachment is active, triangles are cut
// to its polygon. A concave polygon is split into convex parts first, and
// each triangle is clipped against every part.
#pragma once

#include <cstdint>

#include "Files/Animation/Skeleton_Memory.h"

struct ClippingAttachment;
struct Slot;

struct SkeletonClipping {
    ClippingAttachment* clip;
    // The convex parts in world space, counter-clockwise: x, y pairs, each
    // part ending at its entry of partEnds (a float index).
    SkeletonArray<float> parts;
    SkeletonArray<int32_t> partEnds;
    // What the last ClipTriangles made: x, y pairs, u, v pairs and indices.
    SkeletonArray<float> clippedVertices;
    SkeletonArray<float> clippedUVs;
    SkeletonArray<uint16_t> clippedTriangles;
    // Working space.
    SkeletonArray<float> polygon;
    SkeletonArray<float> scratch;
    SkeletonArray<int32_t> indices;
};

SkeletonClipping* SkeletonClipping_Create();
void SkeletonClipping_Dispose(SkeletonClipping* clipper);
// Starts clipping to the attachment's polygon as the slot's bone places it;
// the number of convex parts (a polygon without area has none and hides
// everything). Ignored, answering 0, while clipping.
int32_t SkeletonClipping_ClipStart(SkeletonClipping* clipper, const Slot* slot, ClippingAttachment* clip);
// Ends clipping when the slot is the clip's end slot.
void SkeletonClipping_ClipEnd(SkeletonClipping* clipper, const Slot* slot);
void SkeletonClipping_ClipEndAll(SkeletonClipping* clipper);
bool SkeletonClipping_IsClipping(const SkeletonClipping* clipper);
// Clips the triangles (indexCount indices into the x, y pairs and u, v pairs)
// into clippedVertices, clippedUVs and clippedTriangles. False when the
// result would pass 65536 points; it then holds the triangles before.
bool SkeletonClipping_ClipTriangles(SkeletonClipping* clipper, const float* vertices, const uint16_t* triangles,
                                    int32_t indexCount, const float* uvs);

// The polygon (x, y pairs, `points` of them) as counter-clockwise convex
// parts, appended to parts with their ends; `indices` is working space.
bool SkeletonClipping_ConvexParts(const float* polygon, int32_t points, SkeletonArray<float>* parts,
                                  SkeletonArray<int32_t>* partEnds, SkeletonArray<int32_t>* indices);
