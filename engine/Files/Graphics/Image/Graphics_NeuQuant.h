// The NeuQuant neural-net colour quantiser in double precision, with three
// fixed neurons (black, white and the background taken from the first
// sample): learns a 256-colour palette from an image and finds the nearest
// palette entry of a colour.
#pragma once

#include <cstdint>

constexpr int32_t NEUQUANT_COLOURS = 256;

struct NeuQuant {
    // The neurons, one channel each.
    double blue[NEUQUANT_COLOURS];
    double green[NEUQUANT_COLOURS];
    double red[NEUQUANT_COLOURS];
    double bias[NEUQUANT_COLOURS];
    double frequency[NEUQUANT_COLOURS];
    // The palette sorted by green: blue, green, red and the neuron's index.
    int32_t colourMap[NEUQUANT_COLOURS][4];
    int32_t greenIndex[256];
};

// Learns from count pixels (red in the low byte, then green and blue) and
// builds the sorted palette and its index.
void NeuQuant_Build(NeuQuant* nq, const uint32_t* pixels, int32_t count);
// The position in the sorted palette nearest to the colour.
int32_t NeuQuant_Find(const NeuQuant& nq, int32_t blue, int32_t green, int32_t red);
