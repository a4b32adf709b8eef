// The palette learned from a fixed image stays as it was, and its inverse
// colour map gives the entry the full palette search gives, ties included.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"

namespace {

// Gradients with noise, learned into a full palette with many near ties.
std::unique_ptr<NeuQuant> LearnedPalette(uint32_t seed = 7)
{
    std::vector<uint32_t> pixels;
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

// How many colours the map gives another position than the full search.
int32_t Differences(NeuQuantMap* map, const NeuQuant& nq, const std::vector<uint32_t>& colours)
{
    std::vector<uint8_t> positions(colours.size());
    NeuQuantMap_FindAll(map, colours.data(), int32_t(colours.size()), positions.data());
    int32_t differences = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        const uint32_t c = colours[i];
        differences += positions[i] !=
            NeuQuant_Find(nq, int32_t((c >> 16) & 0xFF), int32_t((c >> 8) & 0xFF), int32_t(c & 0xFF));
    }
    return differences;
}

uint32_t Colour(int32_t blue, int32_t green, int32_t red)
{
    return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16;
}

TEST(NeuQuantMap, GivesTheFullSearchsEntryForEveryColourOfAGrid)
{
    const std::unique_ptr<NeuQuant> nq = LearnedPalette();
    std::vector<uint32_t> colours;
    for (int32_t blue = 0; blue < 256; blue += 5) {
        for (int32_t green = 0; green < 256; green += 3) {
            for (int32_t red = 0; red < 256; red += 5)
                colours.push_back(Colour(blue, green, red));
        }
    }
    NeuQuantMap map;
    NeuQuantMap_Init(&map, nq.get());
    EXPECT_EQ(Differences(&map, *nq, colours), 0);
}

TEST(NeuQuantMap, PaletteColoursAndTheCornersFindTheirEntries)
{
    const std::unique_ptr<NeuQuant> nq = LearnedPalette();
    std::vector<uint32_t> colours;
    for (const auto& entry : nq->colourMap)
        colours.push_back(Colour(entry[0], entry[1], entry[2]));
    for (int32_t corner = 0; corner < 8; ++corner)
        colours.push_back(Colour(corner & 1 ? 255 : 0, corner & 2 ? 255 : 0, corner & 4 ? 255 : 0));
    NeuQuantMap map;
    NeuQuantMap_Init(&map, nq.get());
    EXPECT_EQ(Differences(&map, *nq, colours), 0);
}

// Black at position 0 and (28, 7, 7) at position 1 are both 21 from the cell
// corner (7, 7, 7), the second as near as the cell from 0 to 7 lets it be and
// met first from there; every other entry sits far off at white.
TEST(NeuQuantMap, AnEntryExactlyOnACellsBoundStaysACandidate)
{
    auto nq = std::make_unique<NeuQuant>();
    const int32_t near[2][3] = {{0, 0, 0}, {28, 7, 7}};
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        for (int32_t c = 0; c < 3; ++c)
            nq->colourMap[i][c] = i < 2 ? near[i][c] : 255;
        nq->colourMap[i][3] = i;
    }
    for (int32_t green = 0; green < 256; ++green)
        nq->greenIndex[green] = green == 0 ? 0 : green <= 7 ? 1 : 2;
    NeuQuantMap map;
    NeuQuantMap_Init(&map, nq.get());
    const std::vector<uint32_t> corner = {Colour(7, 7, 7)};
    ASSERT_EQ(NeuQuant_Find(*nq, 7, 7, 7), 1);
    EXPECT_EQ(Differences(&map, *nq, corner), 0);
}

TEST(NeuQuantMap, AMapMadeAgainAndRunsOfAColourGiveTheFullSearchsEntries)
{
    // Spread colours, each three times in a row, the last time with alpha.
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 4096; ++i) {
        const uint32_t c = (i * 2654435761u) >> 8;
        colours.insert(colours.end(), {c, c, c | 0xFF000000u});
    }
    const std::unique_ptr<NeuQuant> first = LearnedPalette();
    const std::unique_ptr<NeuQuant> second = LearnedPalette(12345);
    NeuQuantMap map;
    NeuQuantMap_Init(&map, first.get());
    EXPECT_EQ(Differences(&map, *first, colours), 0);
    NeuQuantMap_Init(&map, second.get());
    EXPECT_EQ(Differences(&map, *second, colours), 0);
}

}  // namespace
