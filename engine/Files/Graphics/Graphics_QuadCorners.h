// The corners of a textured quad in the order of its corner colours, and the
// two triangles a quad is drawn as.
#pragma once

enum QuadCorner { TL = 0, TR = 1, BR = 2, BL = 3 };
constexpr int kQuadOrder[6] = {TL, TR, BR, BR, BL, TL};
