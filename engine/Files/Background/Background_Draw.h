// Drawing the legacy backgrounds of a room without layers, and the legacy tiles.
#pragma once

#include <cstdint>

struct GR_Area;

class CBackground {
public:
    // Nothing until backgrounds are loaded.
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, const GR_Area& clip,
                   uint32_t blend, float alpha);
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  uint32_t blend, float alpha);
};

// Null when the table has no background at that index.
CBackground* Background_Get(int32_t index);
