// The transform between the world matrix and the node being drawn. While it
// is a plain 2-D one it stays off the device: graphic tracks place their
// quads through it themselves, so the sprites of many elements fill one
// vertex batch. One that is not, and every track that draws through the
// world, has it moved onto the world matrix first.
#pragma once

#include <cstdint>

#include "Files/Graphics/Matrix.h"

class CSprite;

// The placement transform := transform x placement for the life of the scope.
class SequencePlacementScope {
public:
    explicit SequencePlacementScope(const Matrix& transform);
    ~SequencePlacementScope();
    SequencePlacementScope(const SequencePlacementScope&) = delete;
    SequencePlacementScope& operator=(const SequencePlacementScope&) = delete;

private:
    Matrix savedPlacement;
    Matrix savedWorld;
    bool worldSet = false;
};

// The placement moved onto the world matrix for the life of the scope.
class SequenceWorldScope {
public:
    SequenceWorldScope();
    ~SequenceWorldScope();
    SequenceWorldScope(const SequenceWorldScope&) = delete;
    SequenceWorldScope& operator=(const SequenceWorldScope&) = delete;

private:
    Matrix savedPlacement;
    Matrix savedWorld;
    bool worldSet = false;
};

// The sprite's frame with its top-left at (x, y) through the placement.
// False, drawing nothing, for a sprite that draws through the world matrix:
// vector, skeleton and nine-slice sprites and those without page entries.
bool SequenceDraw_PlacedSprite(const CSprite& sprite, float frame, float x, float y, uint32_t colour, float alpha);
