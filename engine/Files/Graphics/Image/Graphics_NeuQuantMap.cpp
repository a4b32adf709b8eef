#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kCellWidth = 1 << NEUQUANT_CELL_SHIFT;
constexpr int32_t kCells = NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE;

// Nearest and farthest distance along one channel from a value to the span
// low .. low + cell width - 1.
int32_t SpanNearest(int32_t value, int32_t low)
{
    return std::max(std::max(low - value, value - (low + kCellWidth - 1)), 0);
}

int32_t SpanFarthest(int32_t value, int32_t low)
{
    return std::max(value - low, low + kCellWidth - 1 - value);
}

// An entry can be nearest to some colour of the cell only when its nearest
// distance to the cell is within the smallest farthest distance of any entry.
void MakeCell(NeuQuantMap* map, int32_t cell, int32_t blueLow, int32_t greenLow, int32_t redLow)
{
    int32_t nearest[NEUQUANT_COLOURS];
    int32_t bound = 1 << 30;
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        nearest[i] = SpanNearest(map->blue[i], blueLow) + SpanNearest(map->green[i], greenLow) +
            SpanNearest(map->red[i], redLow);
        bound = std::min(bound,
                         SpanFarthest(map->blue[i], blueLow) + SpanFarthest(map->green[i], greenLow) +
                             SpanFarthest(map->red[i], redLow));
    }
    const int32_t start = int32_t(map->pool.size());
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        if (nearest[i] <= bound)
            map->pool.push_back(uint32_t(map->blue[i]) | uint32_t(map->green[i]) << 8 | uint32_t(map->red[i]) << 16 |
                                uint32_t(i) << 24);
    }
    map->cellStart[size_t(cell)] = start;
    map->cellCount[size_t(cell)] = uint8_t(int32_t(map->pool.size()) - start - 1);
}

// The order in which the full search meets a position, walking out from the
// colour's green both ways, up first: it keeps the first of equal distances.
int32_t VisitRank(int32_t position, int32_t start)
{
    return position >= start ? 2 * (position - start) : 2 * (start - 1 - position) + 1;
}

}  // namespace

void NeuQuantMap_Init(NeuQuantMap* map, const NeuQuant* nq)
{
    map->nq = nq;
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        map->blue[i] = nq->colourMap[i][0];
        map->green[i] = nq->colourMap[i][1];
        map->red[i] = nq->colourMap[i][2];
    }
    map->cellStart.assign(size_t(kCells), -1);
    map->cellCount.assign(size_t(kCells), 0);
    map->pool.clear();
}

int32_t NeuQuantMap_Find(NeuQuantMap* map, int32_t blue, int32_t green, int32_t red)
{
    blue = std::clamp(blue, 0, 255);
    green = std::clamp(green, 0, 255);
    red = std::clamp(red, 0, 255);
    const int32_t cb = blue >> NEUQUANT_CELL_SHIFT, cg = green >> NEUQUANT_CELL_SHIFT, cr = red >> NEUQUANT_CELL_SHIFT;
    const int32_t cell = (cb * NEUQUANT_CELL_SIDE + cg) * NEUQUANT_CELL_SIDE + cr;
    if (map->cellStart[size_t(cell)] < 0)
        MakeCell(map, cell, cb << NEUQUANT_CELL_SHIFT, cg << NEUQUANT_CELL_SHIFT, cr << NEUQUANT_CELL_SHIFT);
    const uint32_t* candidates = map->pool.data() + map->cellStart[size_t(cell)];
    const int32_t count = int32_t(map->cellCount[size_t(cell)]) + 1;
    const int32_t start = map->nq->greenIndex[green];
    // Distance, then visiting rank, then position, in one number whose smallest wins.
    uint32_t best = UINT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = candidates[i];
        const int32_t position = int32_t(entry >> 24);
        const int32_t distance = std::abs(int32_t(entry & 0xFF) - blue) +
            std::abs(int32_t((entry >> 8) & 0xFF) - green) + std::abs(int32_t((entry >> 16) & 0xFF) - red);
        const uint32_t key = uint32_t(distance) << 18 | uint32_t(VisitRank(position, start)) << 8 | uint32_t(position);
        best = std::min(best, key);
    }
    return int32_t(best & 0xFF);
}
