#include "Files/Graphics/Image/Graphics_NeuQuant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

constexpr int32_t kSpecials = 3;
constexpr int32_t kBackground = 2;
constexpr int32_t kLearnable = NEUQUANT_COLOURS - kSpecials;
constexpr int32_t kCycles = 100;
constexpr int32_t kSampling = 30;
constexpr int32_t kRadiusBiasShift = 6;
constexpr int32_t kInitialBiasRadius = 32 << kRadiusBiasShift;
constexpr int32_t kRadiusDecrement = 30;
constexpr int32_t kAlphaBias = 1 << 10;
constexpr int32_t kAlphaDecrement = 39;
constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
// Above every distance: where the search for the smallest starts.
constexpr double kNone = 1e30;
constexpr int32_t kPrimes[] = {499, 491, 487};
constexpr int32_t kLastPrime = 503;

struct Colour {
    double b, g, r;
};

// Two neurons in the lanes of one vector, or four where the processor has
// the wider registers: after the first learnable neuron the rest go in whole
// vectors. Each lane does the arithmetic a neuron has alone, so the width
// never changes the palette.
static_assert((NEUQUANT_COLOURS - kSpecials - 1) % 4 == 0);
using Pair = double __attribute__((vector_size(16)));
using PairBits = int64_t __attribute__((vector_size(16)));
#if defined(__x86_64__)
using Quad = double __attribute__((vector_size(32)));
using QuadBits = int64_t __attribute__((vector_size(32)));
#endif

template <typename T>
constexpr int32_t kLanes = int32_t(sizeof(T) / sizeof(double));

// The helpers are always inlined, so that a caller built for the wider
// registers runs them in those registers.
template <typename T>
[[gnu::always_inline]] inline T Splat(double v)
{
    return T{} + v;
}

template <typename T>
[[gnu::always_inline]] inline T Load(const double* at)
{
    T v;
    memcpy(&v, at, sizeof v);
    return v;
}

template <typename T>
[[gnu::always_inline]] inline void Store(double* at, T v)
{
    memcpy(at, &v, sizeof v);
}

[[gnu::always_inline]] inline double Absolute(double v)
{
    return std::fabs(v);
}

[[gnu::always_inline]] inline Pair Absolute(Pair v)
{
    return Pair(PairBits(v) & INT64_MAX);
}

#if defined(__x86_64__)
[[gnu::always_inline]] inline Quad Absolute(Quad v)
{
    return Quad(QuadBits(v) & INT64_MAX);
}
#endif

[[gnu::always_inline]] inline bool AnyLane(PairBits lanes)
{
    return (lanes[0] | lanes[1]) != 0;
}

#if defined(__x86_64__)
[[gnu::always_inline]] inline bool AnyLane(QuadBits lanes)
{
    return AnyLane(__builtin_shufflevector(lanes, lanes, 0, 1) | __builtin_shufflevector(lanes, lanes, 2, 3));
}
#endif

template <typename T>
[[gnu::always_inline]] inline T Smaller(T a, T b)
{
    return a < b ? a : b;
}

void Setup(NeuQuant* nq)
{
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const double grey = i < kSpecials ? 0.0 : double(i - kSpecials) * 255.0 / double(kLearnable);
        nq->blue[i] = nq->green[i] = nq->red[i] = grey;
        nq->frequency[i] = 1.0 / NEUQUANT_COLOURS;
        nq->bias[i] = 0.0;
    }
    nq->blue[1] = nq->green[1] = nq->red[1] = 255.0;
}

int32_t Radius(int32_t biasedRadius)
{
    const int32_t radius = biasedRadius >> kRadiusBiasShift;
    return radius <= 1 ? 0 : radius;
}

int32_t Step(int32_t count)
{
    for (int32_t prime : kPrimes) {
        if (count % prime != 0)
            return prime;
    }
    return kLastPrime;
}

// One step of the contest for the neurons from i, one or a vector: their
// distances and biased distances are kept, their frequencies and biases
// move, and the smallest distances so far take theirs in.
template <typename T>
[[gnu::always_inline]] inline void ContestStep(NeuQuant* nq, int32_t i, const T (&colour)[3], double* distances,
                                               double* biasedDistances, T* nearest, T* nearestBiased)
{
    const T distance = Absolute(Load<T>(&nq->blue[i]) - colour[0]) + Absolute(Load<T>(&nq->green[i]) - colour[1]) +
        Absolute(Load<T>(&nq->red[i]) - colour[2]);
    T bias = Load<T>(&nq->bias[i]);
    T frequency = Load<T>(&nq->frequency[i]);
    const T biased = distance - bias;
    const T share = kBeta * frequency;
    frequency -= share;
    bias += kGamma * share;
    Store(&nq->frequency[i], frequency);
    Store(&nq->bias[i], bias);
    Store(&distances[i], distance);
    Store(&biasedDistances[i], biased);
    *nearest = Smaller(distance, *nearest);
    *nearestBiased = Smaller(biased, *nearestBiased);
}

template <typename T>
[[gnu::always_inline]] inline double SmallestLane(T lanes, double other)
{
    for (int32_t lane = 0; lane < kLanes<T>; ++lane)
        other = Smaller(double(lanes[lane]), other);
    return other;
}

// The first learnable neuron whose value is the smallest: the first vector
// holding it, then the lane.
template <typename T>
[[gnu::always_inline]] inline int32_t FirstAt(const double* values, double smallest)
{
    if (values[kSpecials] == smallest)
        return kSpecials;
    const T wanted = Splat<T>(smallest);
    for (int32_t i = kSpecials + 1; i < NEUQUANT_COLOURS; i += kLanes<T>) {
        if (!AnyLane(Load<T>(&values[i]) == wanted))
            continue;
        while (values[i] != smallest)
            ++i;
        return i;
    }
    return kSpecials;
}

// The learnable neuron nearest once each neuron's bias is taken off; the
// frequencies and biases move towards the nearest.
template <typename T>
[[gnu::always_inline]] inline int32_t ContestIn(NeuQuant* nq, const Colour& c)
{
    alignas(32) double distances[NEUQUANT_COLOURS];
    alignas(32) double biasedDistances[NEUQUANT_COLOURS];
    const double colour[3] = {c.b, c.g, c.r};
    double nearest = kNone, nearestBiased = kNone;
    ContestStep(nq, kSpecials, colour, distances, biasedDistances, &nearest, &nearestBiased);
    const T colourLanes[3] = {Splat<T>(c.b), Splat<T>(c.g), Splat<T>(c.r)};
    T nearestLanes = Splat<T>(kNone), nearestBiasedLanes = Splat<T>(kNone);
    for (int32_t i = kSpecials + 1; i < NEUQUANT_COLOURS; i += kLanes<T>)
        ContestStep(nq, i, colourLanes, distances, biasedDistances, &nearestLanes, &nearestBiasedLanes);
    const int32_t bestPos = FirstAt<T>(distances, SmallestLane(nearestLanes, nearest));
    nq->frequency[bestPos] += kBeta;
    nq->bias[bestPos] -= kBetaGamma;
    return FirstAt<T>(biasedDistances, SmallestLane(nearestBiasedLanes, nearestBiased));
}

#if defined(__x86_64__)
[[gnu::target("avx")]] int32_t ContestInQuads(NeuQuant* nq, const Colour& c)
{
    return ContestIn<Quad>(nq, c);
}
#endif

int32_t Contest(NeuQuant* nq, const Colour& c)
{
#if defined(__x86_64__)
    static const bool quads = __builtin_cpu_supports("avx");
    if (quads)
        return ContestInQuads(nq, c);
#endif
    return ContestIn<Pair>(nq, c);
}

[[gnu::always_inline]] inline void Move(NeuQuant* nq, int32_t i, double a, const Colour& c)
{
    nq->blue[i] -= a * (nq->blue[i] - c.b);
    nq->green[i] -= a * (nq->green[i] - c.g);
    nq->red[i] -= a * (nq->red[i] - c.r);
}

void MoveNeighbours(NeuQuant* nq, double a, int32_t radius, int32_t winner, const Colour& c)
{
    const int32_t low = std::max(winner - radius, kSpecials - 1);
    const int32_t high = std::min(winner + radius, NEUQUANT_COLOURS);
    const double r2 = double(radius) * double(radius);
    int32_t up = winner + 1, down = winner - 1;
    for (int32_t q = 0; up < high || down > low; ++q) {
        const double share = a * (r2 - double(q) * double(q)) / r2;
        if (up < high)
            Move(nq, up++, share, c);
        if (down > low)
            Move(nq, down--, share, c);
    }
}

int32_t SpecialOf(const NeuQuant& nq, const Colour& c)
{
    for (int32_t i = 0; i < kSpecials; ++i) {
        if (nq.blue[i] == c.b && nq.green[i] == c.g && nq.red[i] == c.r)
            return i;
    }
    return -1;
}

void Learn(NeuQuant* nq, const uint32_t* pixels, int32_t count)
{
    const int32_t samples = count / kSampling;
    // Fewer than 3000 pixels give fewer samples than cycles: every sample is a cycle then.
    const int32_t delta = std::max(samples / kCycles, 1);
    const int32_t step = Step(count);
    int32_t alpha = kAlphaBias;
    int32_t biasedRadius = kInitialBiasRadius;
    int32_t radius = Radius(biasedRadius);
    int64_t position = 0;
    for (int32_t i = 0; i < samples; ++i) {
        const uint32_t p = pixels[position];
        const Colour c = {double((p >> 16) & 0xFF), double((p >> 8) & 0xFF), double(p & 0xFF)};
        if (i == 0) {
            nq->blue[kBackground] = c.b;
            nq->green[kBackground] = c.g;
            nq->red[kBackground] = c.r;
        }
        const int32_t special = SpecialOf(*nq, c);
        const int32_t winner = special >= 0 ? special : Contest(nq, c);
        if (winner >= kSpecials) {
            const double a = double(alpha) / double(kAlphaBias);
            Move(nq, winner, a, c);
            if (radius > 0)
                MoveNeighbours(nq, a, radius, winner, c);
        }
        position = (position + step) % count;
        if ((i + 1) % delta == 0) {
            alpha -= alpha / kAlphaDecrement;
            biasedRadius -= biasedRadius / kRadiusDecrement;
            radius = Radius(biasedRadius);
        }
    }
}

void BuildPalette(NeuQuant* nq)
{
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const double channels[3] = {nq->blue[i], nq->green[i], nq->red[i]};
        for (int32_t c = 0; c < 3; ++c)
            nq->colourMap[i][c] = std::clamp(int32_t(channels[c] + 0.5), 0, 255);
        nq->colourMap[i][3] = i;
    }
}

// Sorts the palette by green and indexes where each green starts.
void BuildIndex(NeuQuant* nq)
{
    int32_t previous = 0, start = 0;
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < NEUQUANT_COLOURS; ++j) {
            if (nq->colourMap[j][1] < nq->colourMap[smallest][1])
                smallest = j;
        }
        if (smallest != i)
            std::swap(nq->colourMap[i], nq->colourMap[smallest]);
        const int32_t green = nq->colourMap[i][1];
        if (green == previous)
            continue;
        nq->greenIndex[previous] = (start + i) >> 1;
        for (int32_t g = previous + 1; g < green; ++g)
            nq->greenIndex[g] = i;
        previous = green;
        start = i;
    }
    nq->greenIndex[previous] = (start + NEUQUANT_COLOURS - 1) >> 1;
    for (int32_t g = previous + 1; g < 256; ++g)
        nq->greenIndex[g] = NEUQUANT_COLOURS - 1;
}

// Adds the entry's distance when it beats the best; false once the green distance alone does not.
bool Consider(const int32_t* entry, int32_t greenDistance, int32_t blue, int32_t red, int32_t position, int32_t* best,
              int32_t* bestPosition)
{
    if (greenDistance >= *best)
        return false;
    int32_t distance = greenDistance + std::abs(entry[0] - blue);
    if (distance < *best) {
        distance += std::abs(entry[2] - red);
        if (distance < *best) {
            *best = distance;
            *bestPosition = position;
        }
    }
    return true;
}

}  // namespace

void NeuQuant_Build(NeuQuant* nq, const uint32_t* pixels, int32_t count)
{
    Setup(nq);
    if (count > 0)
        Learn(nq, pixels, count);
    BuildPalette(nq);
    BuildIndex(nq);
}

int32_t NeuQuant_Find(const NeuQuant& nq, int32_t blue, int32_t green, int32_t red)
{
    int32_t best = 1000, bestPosition = -1;
    int32_t up = nq.greenIndex[std::clamp(green, 0, 255)];
    int32_t down = up - 1;
    while (up < NEUQUANT_COLOURS || down >= 0) {
        if (up < NEUQUANT_COLOURS) {
            const int32_t* entry = nq.colourMap[up];
            up = Consider(entry, std::abs(entry[1] - green), blue, red, up, &best, &bestPosition) ? up + 1
                                                                                                  : NEUQUANT_COLOURS;
        }
        if (down >= 0) {
            const int32_t* entry = nq.colourMap[down];
            down = Consider(entry, std::abs(green - entry[1]), blue, red, down, &best, &bestPosition) ? down - 1 : -1;
        }
    }
    return bestPosition;
}
