#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Lanes = NeuQuantLanes;

constexpr int32_t kCellWidth = 1 << NEUQUANT_CELL_SHIFT;
constexpr int32_t kCells = NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE;
constexpr int32_t kRows = NEUQUANT_COLOURS / NEUQUANT_LANES;
constexpr uint32_t kUnmade = UINT32_MAX;

Lanes Splat(int32_t value)
{
    return Lanes{} + int16_t(value);
}

Lanes Load(const int16_t* at)
{
    Lanes v;
    memcpy(&v, at, sizeof v);
    return v;
}

Lanes Max(Lanes a, Lanes b)
{
    return a > b ? a : b;
}

Lanes Min(Lanes a, Lanes b)
{
    return a < b ? a : b;
}

Lanes Absolute(Lanes v)
{
    return v < 0 ? -v : v;
}

// The smallest lane, in every lane.
Lanes Smallest(Lanes v)
{
    v = Min(v, __builtin_shufflevector(v, v, 4, 5, 6, 7, 0, 1, 2, 3));
    v = Min(v, __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5));
    return Min(v, __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6));
}

// Bit i set where lane i of a comparison holds.
uint32_t LaneBits(Lanes holds)
{
#if defined(__SSE2__)
    const __m128i mask = __m128i(holds);
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(mask, mask))) & 0xFF;
#else
    uint32_t bits = 0;
    for (int32_t lane = 0; lane < NEUQUANT_LANES; ++lane)
        bits |= uint32_t(holds[lane] != 0) << lane;
    return bits;
#endif
}

// Nearest and farthest distance along one channel from the values to the
// span low .. low + cell width - 1.
Lanes SpanNearest(Lanes values, int32_t low)
{
    return Max(Max(Splat(low) - values, values - Splat(low + kCellWidth - 1)), Splat(0));
}

Lanes SpanFarthest(Lanes values, int32_t low)
{
    return Max(values - Splat(low), Splat(low + kCellWidth - 1) - values);
}

// The entries in groups of eight, the last group filled up with its last entry.
void AddGroups(NeuQuantMap* map, const uint8_t* positions, int32_t count)
{
    for (int32_t at = 0; at < count; at += NEUQUANT_LANES) {
        NeuQuantGroup& group = map->groups.emplace_back();
        for (int32_t lane = 0; lane < NEUQUANT_LANES; ++lane) {
            const uint8_t position = positions[std::min(at + lane, count - 1)];
            const int32_t* colour = map->nq->colourMap[position];
            group.blue[lane] = int16_t(colour[0]);
            group.green[lane] = int16_t(colour[1]);
            group.red[lane] = int16_t(colour[2]);
            group.position[lane] = position;
        }
    }
}

// An entry can be nearest to some colour of the cell only when its nearest
// distance to the cell is within the smallest farthest distance of any entry.
uint32_t MakeCell(NeuQuantMap* map, int32_t cell, int32_t blueLow, int32_t greenLow, int32_t redLow)
{
    Lanes nearest[kRows];
    Lanes bound = Splat(INT16_MAX);
    for (int32_t row = 0; row < kRows; ++row) {
        nearest[row] = SpanNearest(map->blue[row], blueLow) + SpanNearest(map->green[row], greenLow) +
            SpanNearest(map->red[row], redLow);
        bound = Min(bound,
                    SpanFarthest(map->blue[row], blueLow) + SpanFarthest(map->green[row], greenLow) +
                        SpanFarthest(map->red[row], redLow));
    }
    bound = Smallest(bound);
    uint8_t positions[NEUQUANT_COLOURS];
    int32_t count = 0;
    for (int32_t row = 0; row < kRows; ++row) {
        for (uint32_t bits = LaneBits(nearest[row] <= bound); bits != 0; bits &= bits - 1)
            positions[count++] = uint8_t(row * NEUQUANT_LANES + std::countr_zero(bits));
    }
    const uint32_t first = uint32_t(map->groups.size());
    AddGroups(map, positions, count);
    map->cells[size_t(cell)] = first << 8 | uint32_t(count - 1);
    return map->cells[size_t(cell)];
}

// The order in which the full search meets a position, walking out from the
// colour's green both ways, up first: it keeps the first of equal distances.
int32_t VisitRank(int32_t position, int32_t start)
{
    return position >= start ? 2 * (position - start) : 2 * (start - 1 - position) + 1;
}

Lanes Distances(const NeuQuantGroup& group, Lanes blue, Lanes green, Lanes red)
{
    return Absolute(Load(group.blue) - blue) + Absolute(Load(group.green) - green) + Absolute(Load(group.red) - red);
}

// Of the entries in the lanes set in ties (a lane for each of the groups'
// entries in turn), the one the full search meets first: visiting rank, then
// position, in one number whose smallest wins.
uint32_t FirstMet(const NeuQuantGroup* groups, uint32_t ties, int32_t start)
{
    uint32_t best = UINT32_MAX;
    for (; ties != 0; ties &= ties - 1) {
        const int32_t lane = std::countr_zero(ties);
        const int32_t position = groups[lane / NEUQUANT_LANES].position[lane % NEUQUANT_LANES];
        best = std::min(best, uint32_t(VisitRank(position, start)) << 8 | uint32_t(position));
    }
    return best;
}

// The entry nearest to the colour in a cell of more than two groups.
int32_t NearestInMany(const NeuQuantGroup* groups, int32_t count, int32_t start, Lanes blue, Lanes green, Lanes red)
{
    const int32_t groupCount = (count + NEUQUANT_LANES - 1) / NEUQUANT_LANES;
    Lanes distances[kRows];
    Lanes smallest = Splat(INT16_MAX);
    for (int32_t i = 0; i < groupCount; ++i) {
        distances[i] = Distances(groups[i], blue, green, red);
        smallest = Min(smallest, distances[i]);
    }
    smallest = Smallest(smallest);
    uint32_t best = UINT32_MAX;
    for (int32_t i = 0; i < groupCount; ++i) {
        const int32_t filled = std::min(count - i * NEUQUANT_LANES, NEUQUANT_LANES);
        best = std::min(best, FirstMet(groups + i, LaneBits(distances[i] == smallest) & ((1u << filled) - 1), start));
    }
    return int32_t(best & 0xFF);
}

int32_t Find(NeuQuantMap* map, int32_t blue, int32_t green, int32_t red)
{
    const int32_t cb = blue >> NEUQUANT_CELL_SHIFT, cg = green >> NEUQUANT_CELL_SHIFT, cr = red >> NEUQUANT_CELL_SHIFT;
    const int32_t cell = (cb * NEUQUANT_CELL_SIDE + cg) * NEUQUANT_CELL_SIDE + cr;
    uint32_t made = map->cells[size_t(cell)];
    if (made == kUnmade)
        made = MakeCell(map, cell, cb << NEUQUANT_CELL_SHIFT, cg << NEUQUANT_CELL_SHIFT, cr << NEUQUANT_CELL_SHIFT);
    const NeuQuantGroup* groups = map->groups.data() + (made >> 8);
    const int32_t count = int32_t(made & 0xFF) + 1;
    const Lanes b = Splat(blue), g = Splat(green), r = Splat(red);
    // Most cells fit one or two groups, and most colours have one nearest
    // entry; one lane or more always holds the smallest.
    uint32_t ties;
    if (count <= NEUQUANT_LANES) {
        const Lanes distances = Distances(*groups, b, g, r);
        ties = LaneBits(distances == Smallest(distances)) & ((1u << count) - 1);
    } else if (count <= 2 * NEUQUANT_LANES) {
        const Lanes low = Distances(groups[0], b, g, r), high = Distances(groups[1], b, g, r);
        const Lanes smallest = Smallest(Min(low, high));
        ties = (LaneBits(low == smallest) | LaneBits(high == smallest) << NEUQUANT_LANES) & ((1u << count) - 1);
    } else {
        return NearestInMany(groups, count, map->nq->greenIndex[green], b, g, r);
    }
    if ((ties & (ties - 1)) == 0) {
        const int32_t lane = std::countr_zero(ties);
        return groups[lane / NEUQUANT_LANES].position[lane % NEUQUANT_LANES];
    }
    return int32_t(FirstMet(groups, ties, map->nq->greenIndex[green]) & 0xFF);
}

}  // namespace

void NeuQuantMap_Init(NeuQuantMap* map, const NeuQuant* nq)
{
    map->nq = nq;
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const int32_t row = i / NEUQUANT_LANES, lane = i % NEUQUANT_LANES;
        map->blue[row][lane] = int16_t(nq->colourMap[i][0]);
        map->green[row][lane] = int16_t(nq->colourMap[i][1]);
        map->red[row][lane] = int16_t(nq->colourMap[i][2]);
    }
    map->cells.assign(size_t(kCells), kUnmade);
    map->groups.clear();
}

void NeuQuantMap_FindAll(NeuQuantMap* map, const uint32_t* pixels, int32_t count, uint8_t* positions)
{
    // Runs of one colour, common in drawn images, are searched once; the
    // first pixel never matches, as colours have 24 bits.
    uint32_t previous = UINT32_MAX;
    uint8_t previousPosition = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i] & 0xFFFFFF;
        if (p != previous) {
            previous = p;
            previousPosition = uint8_t(Find(map, int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF)));
        }
        positions[i] = previousPosition;
    }
}
