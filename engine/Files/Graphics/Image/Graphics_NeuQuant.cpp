#include "Files/Graphics/Image/Graphics_NeuQuant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The smallest value each lane has met and the first neuron of the vectors
// that held it: a vector of doubles too, so that it moves with the value.
template <typename T>
struct Least {
    T value = Splat<T>(kNone);
    T at = Splat<T>(0.0);
};

template <typename T>
[[gnu::always_inline]] inline void Keep(Least<T>* least, T value, T at)
{
    const auto smaller = value < least->value;
    least->value = smaller ? value : least->value;
    least->at = smaller ? at : least->at;
}

// One step of the contest for the neurons from i (at, in each lane), one or
// a vector: their frequencies and biases move, and their distances and
// biased distances are kept where they are the smallest so far.
template <typename T>
[[gnu::always_inline]] inline void ContestStep(NeuQuant* nq, int32_t i, T at, const T (&colour)[3], Least<T>* nearest,
                                               Least<T>* nearestBiased)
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
    Keep(nearest, distance, at);
    Keep(nearestBiased, biased, at);
}

// The first neuron holding the smallest value: the first learnable neuron
// when it does, otherwise the first of the lanes' neurons that do.
template <typename T>
[[gnu::always_inline]] inline int32_t FirstOfLeast(const Least<double>& first, const Least<T>& lanes)
{
    double smallest = first.value;
    int32_t position = kSpecials;
    for (int32_t lane = 0; lane < kLanes<T>; ++lane) {
        const double value = lanes.value[lane];
        const int32_t at = int32_t(lanes.at[lane]) + lane;
        if (value < smallest || (value == smallest && at < position)) {
            smallest = value;
            position = at;
        }
    }
    return position;
}

// Takes by from values[i] in a whole vector, as the next contest loads it,
// so that the load finds the stored vector; x - 0 is x in the other lanes.
template <typename T>
[[gnu::always_inline]] inline void Nudge(double* values, int32_t i, double by)
{
    const int32_t first = i & ~(kLanes<T> - 1);
    T lanes{};
    lanes[i - first] = by;
    Store(&values[first], Load<T>(&values[first]) - lanes);
}

// The learnable neuron nearest once each neuron's bias is taken off; the
// frequencies and biases move towards the nearest.
template <typename T>
[[gnu::always_inline]] inline int32_t ContestIn(NeuQuant* nq, const Colour& c)
{
    const double colour[3] = {c.b, c.g, c.r};
    Least<double> firstNearest, firstBiased;
    ContestStep(nq, kSpecials, double(kSpecials), colour, &firstNearest, &firstBiased);
    const T colourLanes[3] = {Splat<T>(c.b), Splat<T>(c.g), Splat<T>(c.r)};
    Least<T> nearest, nearestBiased;
    T at = Splat<T>(double(kSpecials + 1));
    for (int32_t i = kSpecials + 1; i < NEUQUANT_COLOURS; i += kLanes<T>, at += double(kLanes<T>))
        ContestStep(nq, i, at, colourLanes, &nearest, &nearestBiased);
    const int32_t bestPos = FirstOfLeast(firstNearest, nearest);
    Nudge<T>(nq->frequency, bestPos, -kBeta);
    Nudge<T>(nq->bias, bestPos, kBetaGamma);
    return FirstOfLeast(firstBiased, nearestBiased);
}

// What the winner and its neighbours move by, indexed by the distance from the
// winner plus kWeightCentre: alpha at the winner, a * (radius² - q²) / radius²
// q + 1 away on either side, 0 from the radius on; made once per radius and
// alpha, not once per sample.
constexpr int32_t kMaxReach = (kInitialBiasRadius >> kRadiusBiasShift) - 1;
constexpr int32_t kWeightCentre = kMaxReach + 8;
using Weights = double[2 * kWeightCentre];

void SetWeights(Weights& weights, double a, int32_t radius)
{
    std::fill(std::begin(weights), std::end(weights), 0.0);
    weights[kWeightCentre] = a;
    const double r2 = double(radius) * double(radius);
    for (int32_t q = 0; q + 1 < radius; ++q) {
        const double share = a * (r2 - double(q) * double(q)) / r2;
        weights[kWeightCentre + q + 1] = weights[kWeightCentre - q - 1] = share;
    }
}

// The winner and every learnable neuron within the radius move towards the
// colour by their weights, whole vectors from a multiple of their width: a
// lane beyond the radius moves by 0, which leaves its neuron as it was, and
// the fixed neurons are left out.
template <typename T>
[[gnu::always_inline]] inline void Move(NeuQuant* nq, const Weights& weights, int32_t radius, int32_t winner,
                                        const T (&colour)[3])
{
    const int32_t reach = std::max(radius - 1, 0);
    const int32_t low = std::max(winner - reach, kSpecials);
    const int32_t high = std::min(winner + reach, NEUQUANT_COLOURS - 1);
    double* channels[3] = {nq->blue, nq->green, nq->red};
    for (int32_t i = low & ~(kLanes<T> - 1); i <= high; i += kLanes<T>) {
        T weight = Load<T>(&weights[kWeightCentre + i - winner]);
        for (int32_t lane = 0; lane < kLanes<T> && i + lane < kSpecials; ++lane)
            weight[lane] = 0.0;
        for (int32_t c = 0; c < 3; ++c) {
            T values = Load<T>(&channels[c][i]);
            values -= weight * (values - colour[c]);
            Store(&channels[c][i], values);
        }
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

template <typename T>
[[gnu::always_inline]] inline void Learn(NeuQuant* nq, const uint32_t* pixels, int32_t count)
{
    const int32_t samples = count / kSampling;
    // Fewer than 3000 pixels give fewer samples than cycles: every sample is a cycle then.
    const int32_t delta = std::max(samples / kCycles, 1);
    const int32_t step = Step(count);
    int32_t alpha = kAlphaBias;
    int32_t biasedRadius = kInitialBiasRadius;
    int32_t radius = Radius(biasedRadius);
    Weights weights;
    SetWeights(weights, double(alpha) / double(kAlphaBias), radius);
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
        const int32_t winner = special >= 0 ? special : ContestIn<T>(nq, c);
        if (winner >= kSpecials)
            Move(nq, weights, radius, winner, {Splat<T>(c.b), Splat<T>(c.g), Splat<T>(c.r)});
        position = (position + step) % count;
        if ((i + 1) % delta == 0) {
            alpha -= alpha / kAlphaDecrement;
            biasedRadius -= biasedRadius / kRadiusDecrement;
            radius = Radius(biasedRadius);
            SetWeights(weights, double(alpha) / double(kAlphaBias), radius);
        }
    }
}

#if defined(__x86_64__)
[[gnu::target("avx")]] void LearnInQuads(NeuQuant* nq, const uint32_t* pixels, int32_t count)
{
    Learn<Quad>(nq, pixels, count);
}
#endif

void LearnIn(NeuQuant* nq, const uint32_t* pixels, int32_t count)
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx")) {
        LearnInQuads(nq, pixels, count);
        return;
    }
#endif
    Learn<Pair>(nq, pixels, count);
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
        LearnIn(nq, pixels, count);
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
