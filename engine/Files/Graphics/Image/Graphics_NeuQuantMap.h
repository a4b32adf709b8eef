// The nearest-colour search of a learned NeuQuant palette through an inverse
// colour map: colour space cut into cells, each holding the few palette
// entries that can be nearest to a colour inside it, made when first asked
// for, and searched eight entries at once. Gives the same entry as
// NeuQuant_Find, ties included.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Graphics/Image/Graphics_NeuQuant.h"

constexpr int32_t NEUQUANT_CELL_SHIFT = 3;
constexpr int32_t NEUQUANT_CELL_SIDE = 256 >> NEUQUANT_CELL_SHIFT;
constexpr int32_t NEUQUANT_LANES = 8;

// Eight 16-bit lanes: a channel of eight palette entries, searched at once.
using NeuQuantLanes = int16_t __attribute__((vector_size(2 * NEUQUANT_LANES)));

// Up to eight entries of a cell: one channel a row and their positions in the
// sorted palette, all in 16-bit lanes. A cell's last group repeats its last
// entry in the lanes it does not fill.
struct alignas(16) NeuQuantGroup {
    int16_t blue[NEUQUANT_LANES], green[NEUQUANT_LANES], red[NEUQUANT_LANES];
    int16_t position[NEUQUANT_LANES];
};

struct NeuQuantMap {
    const NeuQuant* nq = nullptr;
    // The sorted palette, one channel each, eight entries a row.
    NeuQuantLanes blue[NEUQUANT_COLOURS / NEUQUANT_LANES];
    NeuQuantLanes green[NEUQUANT_COLOURS / NEUQUANT_LANES];
    NeuQuantLanes red[NEUQUANT_COLOURS / NEUQUANT_LANES];
    // Per cell: its first group above the low byte and its entry count less
    // one in the low byte; all ones until it is made.
    std::vector<uint32_t> cells;
    // The groups of every made cell, one run per cell.
    std::vector<NeuQuantGroup> groups;
};

// A map over the palette, which must outlive it; no cell made yet. A map
// made over an earlier palette keeps its memory.
void NeuQuantMap_Init(NeuQuantMap* map, const NeuQuant* nq);
// For each of count pixels (red in the low byte, then green and blue) the
// position in the sorted palette nearest to its colour.
void NeuQuantMap_FindAll(NeuQuantMap* map, const uint32_t* pixels, int32_t count, uint8_t* positions);
