// A colour of the skeletal runtime: four channels from 0 to 1.
#pragma once

struct SkeletonColour {
    float r;
    float g;
    float b;
    float a;
};

constexpr SkeletonColour kSkeletonWhite = {1.0f, 1.0f, 1.0f, 1.0f};
