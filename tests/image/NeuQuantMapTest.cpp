// The palette learned from a fixed image stays as it was, and its inverse
// colour map gives the entry the full palette search gives, ties included.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

namespace {

// Gradients with noise, learned into a full palette with many near ties.
std::unique_ptr<NeuQuant> LearnedPalette()
{
    std::vector<uint32_t> pixels;
    uint32_t seed = 7;
    for (uint32_t y = 0; y < 96; ++y) {
        for (uint32_t x = 0; x < 128; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t noise = (seed >> 28) & 7;
            pixels.push_back(((x * 2 + noise) & 0xFF) | ((y * 2 + noise) & 0xFF) << 8 | ((x + y) & 0xFF) << 16);
        }
    }
    auto nq = std::make_unique<NeuQuant>();
    NeuQuant_Build(nq.get(), pixels.data(), int32_t(pixels.size()));
    return nq;
}

// The learned palette and its green index, folded into one number.
uint32_t PaletteDigest(const NeuQuant& nq)
{
    uint32_t digest = 2166136261u;
    for (const auto& entry : nq.colourMap) {
        for (const int32_t channel : entry)
            digest = (digest ^ uint32_t(channel)) * 16777619u;
    }
    for (const int32_t start : nq.greenIndex)
        digest = (digest ^ uint32_t(start)) * 16777619u;
    return digest;
}

TEST(NeuQuantMap, LearningGivesTheSamePaletteAsEver)
{
    EXPECT_EQ(PaletteDigest(*LearnedPalette()), 0xfd5e17deu);
}

TEST(NeuQuantMap, GivesTheFullSearchsEntryForEveryColourOfAGrid)
{
    const std::unique_ptr<NeuQuant> nq = LearnedPalette();
    NeuQuantMap map;
    NeuQuantMap_Init(&map, nq.get());
    int32_t differences = 0;
    for (int32_t blue = 0; blue < 256; blue += 5) {
        for (int32_t green = 0; green < 256; green += 3) {
            for (int32_t red = 0; red < 256; red += 5)
                differences += NeuQuantMap_Find(&map, blue, green, red) != NeuQuant_Find(*nq, blue, green, red);
        }
    }
    EXPECT_EQ(differences, 0);
}

TEST(NeuQuantMap, PaletteColoursAndTheCornersFindTheirEntries)
{
    const std::unique_ptr<NeuQuant> nq = LearnedPalette();
    NeuQuantMap map;
    NeuQuantMap_Init(&map, nq.get());
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const int32_t* entry = nq->colourMap[i];
        EXPECT_EQ(NeuQuantMap_Find(&map, entry[0], entry[1], entry[2]),
                  NeuQuant_Find(*nq, entry[0], entry[1], entry[2]))
            << "entry " << i;
    }
    for (int32_t corner = 0; corner < 8; ++corner) {
        const int32_t b = corner & 1 ? 255 : 0, g = corner & 2 ? 255 : 0, r = corner & 4 ? 255 : 0;
        EXPECT_EQ(NeuQuantMap_Find(&map, b, g, r), NeuQuant_Find(*nq, b, g, r)) << "corner " << corner;
    }
}

}  // namespace
