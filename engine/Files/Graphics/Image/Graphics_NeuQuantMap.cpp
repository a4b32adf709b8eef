#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using Lanes = NeuQuantLanes;

constexpr int32_t kCellWidth = 1 << NEUQUANT_CELL_SHIFT;
constexpr int32_t kCells = NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE * NEUQUANT_CELL_SIDE;
constexpr int32_t kRows = NEUQUANT_COLOURS / NEUQUANT_LANES;
constexpr uint32_t kUnmade = UINT32_MAX;

#if defined(__x86_64__)
// Sixteen 16-bit lanes, where the processor has 256-bit integer vectors.
using WideLanes = int16_t __attribute__((vector_size(32)));
#endif

template <typename V = Lanes>
[[gnu::always_inline]] inline V Splat(int32_t value)
{
    return V{} + int16_t(value);
}

template <typename V = Lanes>
[[gnu::always_inline]] inline V Load(const void* at)
{
    V v;
    memcpy(&v, at, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline V Max(V a, V b)
{
    return a > b ? a : b;
}

template <typename V>
[[gnu::always_inline]] inline V Min(V a, V b)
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

#if defined(__x86_64__)
// Smallest and LaneBits of sixteen lanes, built for AVX2 where their callers are.
[[gnu::always_inline]] inline WideLanes Smallest(WideLanes v)
{
    const Lanes half = Smallest(Min(__builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7),
                                    __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15)));
    return __builtin_shufflevector(half, half, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
}

[[gnu::always_inline]] inline uint32_t LaneBits(WideLanes holds)
{
    const __m128i low = __m128i(Lanes(__builtin_shufflevector(holds, holds, 0, 1, 2, 3, 4, 5, 6, 7)));
    const __m128i high = __m128i(Lanes(__builtin_shufflevector(holds, holds, 8, 9, 10, 11, 12, 13, 14, 15)));
    return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}
#endif

// Nearest and farthest distance along one channel from the values to the
// span low .. low + cell width - 1.
template <typename V>
[[gnu::always_inline]] inline V SpanNearest(V values, int32_t low)
{
    return Max(Max(Splat<V>(low) - values, values - Splat<V>(low + kCellWidth - 1)), Splat<V>(0));
}

template <typename V>
[[gnu::always_inline]] inline V SpanFarthest(V values, int32_t low)
{
    return Max(values - Splat<V>(low), Splat<V>(low + kCellWidth - 1) - values);
}

// The positions of the entries that can be nearest to some colour of the
// cell: those whose nearest distance to the cell is within the smallest
// farthest distance of any entry. Returns how many.
template <typename V>
[[gnu::always_inline]] inline int32_t CellCandidates(const NeuQuantMap& map, int32_t blueLow, int32_t greenLow,
                                                     int32_t redLow, uint8_t* positions)
{
    constexpr int32_t lanes = int32_t(sizeof(V) / sizeof(int16_t));
    constexpr int32_t rows = NEUQUANT_COLOURS / lanes;
    V nearest[rows];
    V bound = Splat<V>(INT16_MAX);
    for (int32_t row = 0; row < rows; ++row) {
        const V blue = Load<V>(&map.blue[row * lanes / NEUQUANT_LANES]);
        const V green = Load<V>(&map.green[row * lanes / NEUQUANT_LANES]);
        const V red = Load<V>(&map.red[row * lanes / NEUQUANT_LANES]);
        nearest[row] = SpanNearest(blue, blueLow) + SpanNearest(green, greenLow) + SpanNearest(red, redLow);
        bound = Min(bound, SpanFarthest(blue, blueLow) + SpanFarthest(green, greenLow) + SpanFarthest(red, redLow));
    }
    bound = Smallest(bound);
    int32_t count = 0;
    for (int32_t row = 0; row < rows; ++row) {
        for (uint32_t bits = LaneBits(nearest[row] <= bound); bits != 0; bits &= bits - 1)
            positions[count++] = uint8_t(row * lanes + std::countr_zero(bits));
    }
    return count;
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

template <typename Width>
[[gnu::noinline]] uint32_t MakeCell(NeuQuantMap* map, int32_t cell, int32_t blueLow, int32_t greenLow, int32_t redLow)
{
    uint8_t positions[NEUQUANT_COLOURS];
    const int32_t count = Width::Candidates(*map, blueLow, greenLow, redLow, positions);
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
[[gnu::noinline]] uint32_t FirstMet(const NeuQuantGroup* groups, uint32_t ties, int32_t start)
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
[[gnu::noinline]] int32_t NearestInMany(const NeuQuantGroup* groups, int32_t count, int32_t start, Lanes blue,
                                        Lanes green, Lanes red)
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

// A cell's candidates, and the nearest entry of a cell of up to sixteen,
// found eight lanes at a time: most cells fit one or two groups.
struct EightLanes {
    static int32_t Candidates(const NeuQuantMap& map, int32_t blueLow, int32_t greenLow, int32_t redLow,
                              uint8_t* positions)
    {
        return CellCandidates<Lanes>(map, blueLow, greenLow, redLow, positions);
    }

    static int32_t Nearest(const NeuQuantGroup* groups, int32_t count, int32_t blue, int32_t green, int32_t red,
                           int32_t start)
    {
        const Lanes b = Splat(blue), g = Splat(green), r = Splat(red);
        const Lanes low = Distances(groups[0], b, g, r);
        uint32_t ties;
        if (count <= NEUQUANT_LANES) {
            ties = LaneBits(low == Smallest(low));
        } else {
            const Lanes high = Distances(groups[1], b, g, r);
            const Lanes smallest = Smallest(Min(low, high));
            ties = LaneBits(low == smallest) | LaneBits(high == smallest) << NEUQUANT_LANES;
        }
        // One lane or more always holds the smallest; most colours have one nearest entry.
        ties &= (1u << count) - 1;
        if ((ties & (ties - 1)) == 0) {
            const int32_t lane = std::countr_zero(ties);
            return groups[lane / NEUQUANT_LANES].position[lane % NEUQUANT_LANES];
        }
        return int32_t(FirstMet(groups, ties, start) & 0xFF);
    }
};

#if defined(__x86_64__)
// The same sixteen lanes at a time: a cell's first two groups side by side in
// one vector, with no branch on how many it has; a cell of one group takes it
// twice.
struct SixteenLanes {
    [[gnu::target("avx2")]] static int32_t Candidates(const NeuQuantMap& map, int32_t blueLow, int32_t greenLow,
                                                      int32_t redLow, uint8_t* positions)
    {
        return CellCandidates<WideLanes>(map, blueLow, greenLow, redLow, positions);
    }

    [[gnu::target("avx2")]] static __m256i Both(const int16_t* first, const int16_t* second)
    {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
    }

    [[gnu::target("avx2")]] static __m256i Distances(const int16_t* first, const int16_t* second, int32_t value)
    {
        return _mm256_abs_epi16(_mm256_sub_epi16(Both(first, second), _mm256_set1_epi16(int16_t(value))));
    }

    // The smallest of sixteen lanes that are never negative, in the low lane.
    [[gnu::target("avx2")]] static __m128i Smallest(__m256i lanes)
    {
        return _mm_minpos_epu16(_mm_min_epu16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1)));
    }

    // Of the nearest entries, the one of smallest visiting rank, with no
    // branch: a rank names its position, and lanes beyond the count repeat
    // an entry of the cell. Inlined where the pixels are walked, which is
    // built for AVX2 as well.
    [[gnu::target("avx2")]] static int32_t Nearest(const NeuQuantGroup* groups, int32_t count, int32_t blue,
                                                   int32_t green, int32_t red, int32_t start)
    {
        const NeuQuantGroup& first = groups[0];
        const NeuQuantGroup& second = groups[count > NEUQUANT_LANES];
        const __m256i distances = _mm256_add_epi16(
            _mm256_add_epi16(Distances(first.blue, second.blue, blue), Distances(first.green, second.green, green)),
            Distances(first.red, second.red, red));
        const __m256i farther = _mm256_xor_si256(
            _mm256_cmpeq_epi16(distances, _mm256_broadcastw_epi16(Smallest(distances))), _mm256_set1_epi16(-1));
        // The position d from the start has rank 2d up from it and -2d - 1
        // below it; farther lanes take the largest.
        const __m256i offsets = _mm256_sub_epi16(Both(first.position, second.position),
                                                 _mm256_set1_epi16(int16_t(start)));
        const __m256i ranks = _mm256_xor_si256(_mm256_slli_epi16(offsets, 1), _mm256_srai_epi16(offsets, 15));
        const int32_t rank = _mm_cvtsi128_si32(Smallest(_mm256_or_si256(ranks, farther))) & 0xFFFF;
        return start + ((rank >> 1) ^ -(rank & 1));
    }
};
#endif

template <typename Width>
inline int32_t Find(NeuQuantMap* map, int32_t blue, int32_t green, int32_t red)
{
    const int32_t cb = blue >> NEUQUANT_CELL_SHIFT, cg = green >> NEUQUANT_CELL_SHIFT, cr = red >> NEUQUANT_CELL_SHIFT;
    const int32_t cell = (cb * NEUQUANT_CELL_SIDE + cg) * NEUQUANT_CELL_SIDE + cr;
    uint32_t made = map->cells[size_t(cell)];
    if (made == kUnmade)
        made = MakeCell<Width>(map, cell, cb << NEUQUANT_CELL_SHIFT, cg << NEUQUANT_CELL_SHIFT,
                               cr << NEUQUANT_CELL_SHIFT);
    const NeuQuantGroup* groups = map->groups.data() + (made >> 8);
    const int32_t count = int32_t(made & 0xFF) + 1;
    const int32_t start = map->nq->greenIndex[green];
    if (count > 2 * NEUQUANT_LANES)
        return NearestInMany(groups, count, start, Splat(blue), Splat(green), Splat(red));
    return Width::Nearest(groups, count, blue, green, red, start);
}

// Runs of one colour, common in drawn images, are searched once; the first
// pixel never matches, as colours have 24 bits.
template <typename Width>
inline void FindAll(NeuQuantMap* map, const uint32_t* pixels, int32_t count, uint8_t* positions)
{
    uint32_t previous = UINT32_MAX;
    uint8_t previousPosition = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i] & 0xFFFFFF;
        if (p != previous) {
            previous = p;
            previousPosition = uint8_t(Find<Width>(map, int32_t(p >> 16), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF)));
        }
        positions[i] = previousPosition;
    }
}

#if defined(__x86_64__)
// Flattened, so that the pixel walk and the search inline into one AVX2 loop.
[[gnu::target("avx2")]] [[gnu::flatten]] void FindAllSixteens(NeuQuantMap* map, const uint32_t* pixels, int32_t count,
                                                              uint8_t* positions)
{
    FindAll<SixteenLanes>(map, pixels, count, positions);
}
#endif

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
#if defined(__x86_64__)
    static const bool sixteens = __builtin_cpu_supports("avx2");
    if (sixteens) {
        FindAllSixteens(map, pixels, count, positions);
        return;
    }
#endif
    FindAll<EightLanes>(map, pixels, count, positions);
}
