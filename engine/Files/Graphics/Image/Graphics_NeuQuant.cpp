#include "Files/Graphics/Image/Graphics_NeuQuant.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
constexpr int32_t kPrimes[] = {499, 491, 487};
constexpr int32_t kLastPrime = 503;

struct Colour {
    double b, g, r;
};

void Setup(NeuQuant* nq)
{
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const double grey = i < kSpecials ? 0.0 : double(i - kSpecials) * 255.0 / double(kLearnable);
        nq->network[i][0] = nq->network[i][1] = nq->network[i][2] = grey;
        nq->frequency[i] = 1.0 / NEUQUANT_COLOURS;
        nq->bias[i] = 0.0;
    }
    nq->network[1][0] = nq->network[1][1] = nq->network[1][2] = 255.0;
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

// The learnable neuron nearest once each neuron's bias is taken off; the
// frequencies and biases move towards the nearest.
int32_t Contest(NeuQuant* nq, const Colour& c)
{
    double best = 1e30, bestBiased = 1e30;
    int32_t bestPos = -1, bestBiasedPos = -1;
    for (int32_t i = kSpecials; i < NEUQUANT_COLOURS; ++i) {
        const double* n = nq->network[i];
        const double distance = std::fabs(n[0] - c.b) + std::fabs(n[1] - c.g) + std::fabs(n[2] - c.r);
        if (distance < best) {
            best = distance;
            bestPos = i;
        }
        const double biased = distance - nq->bias[i];
        if (biased < bestBiased) {
            bestBiased = biased;
            bestBiasedPos = i;
        }
        const double share = kBeta * nq->frequency[i];
        nq->frequency[i] -= share;
        nq->bias[i] += kGamma * share;
    }
    nq->frequency[bestPos] += kBeta;
    nq->bias[bestPos] -= kBetaGamma;
    return bestBiasedPos;
}

void Move(double* n, double a, const Colour& c)
{
    n[0] -= a * (n[0] - c.b);
    n[1] -= a * (n[1] - c.g);
    n[2] -= a * (n[2] - c.r);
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
            Move(nq->network[up++], share, c);
        if (down > low)
            Move(nq->network[down--], share, c);
    }
}

int32_t SpecialOf(const NeuQuant& nq, const Colour& c)
{
    for (int32_t i = 0; i < kSpecials; ++i) {
        const double* n = nq.network[i];
        if (n[0] == c.b && n[1] == c.g && n[2] == c.r)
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
            nq->network[kBackground][0] = c.b;
            nq->network[kBackground][1] = c.g;
            nq->network[kBackground][2] = c.r;
        }
        const int32_t special = SpecialOf(*nq, c);
        const int32_t winner = special >= 0 ? special : Contest(nq, c);
        if (winner >= kSpecials) {
            const double a = double(alpha) / double(kAlphaBias);
            Move(nq->network[winner], a, c);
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
        for (int32_t c = 0; c < 3; ++c)
            nq->colourMap[i][c] = std::clamp(int32_t(nq->network[i][c] + 0.5), 0, 255);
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
