// The nearest-colour search of a learned NeuQuant palette through an inverse
// colour map: colour space cut into cells, each holding the few palette
// entries that can be nearest to a colour inside it, made when first asked
// for. Gives the same entry as NeuQuant_Find, ties included.
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Graphics/Image/Graphics_NeuQuant.h"

constexpr int32_t NEUQUANT_CELL_SHIFT = 3;
constexpr int32_t NEUQUANT_CELL_SIDE = 256 >> NEUQUANT_CELL_SHIFT;

struct NeuQuantMap {
    const NeuQuant* nq = nullptr;
    // The sorted palette, one channel each.
    int32_t blue[NEUQUANT_COLOURS], green[NEUQUANT_COLOURS], red[NEUQUANT_COLOURS];
    // Per cell: where its entries start in the pool, -1 until it is made.
    std::vector<int32_t> cellStart;
    std::vector<uint8_t> cellCount;
    // The entries of every made cell, one run per cell: blue, green and red
    // in the low three bytes, the sorted-palette position in the top one.
    std::vector<uint32_t> pool;
};

// A map over the palette, which must outlive it; no cell made yet.
void NeuQuantMap_Init(NeuQuantMap* map, const NeuQuant* nq);
// The position in the sorted palette nearest to the colour.
int32_t NeuQuantMap_Find(NeuQuantMap* map, int32_t blue, int32_t green, int32_t red);
