// The bounding box of an instance: the axis-aligned box of its mask in room
// space, recomputed lazily when a setter has marked it out of date.
#pragma once

#include "Files/Object/Instance_Resources.h"

class CInstance;

struct InstanceBox {
    float left, top, right, bottom;
};

// The box of a mask placed at (x, y) with the given scales and angle
// (degrees, counter-clockwise on screen). In integer mode the edges are
// rounded half to even and right and bottom are inclusive.
InstanceBox BoundingBox_FromMask(const InstanceMask& mask, float x, float y, float xscale, float yscale, float angle,
                                 bool integerMode);

// The box of a nine-slice mask from its stretched box relative to the
// origin (right and bottom exclusive, inclusive in integer mode): moved to
// (x, y) unrounded, or turned by the angle as a mask box is.
InstanceBox BoundingBox_FromNineSlice(const InstanceBox& local, float x, float y, float angle, bool integerMode);

// Recomputes the box and the precise flag; with updateTree the collision
// tree learns where the box was.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
