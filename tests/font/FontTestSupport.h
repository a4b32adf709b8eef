// Shared fixtures of the font tests: fonts of writer-made games loaded as
// start-up loads them, fonts from the DejaVu files Debian installs, and the
// vertices a line of text leaves in the batch.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Files/Font/Font.h"
#include "Files/Font/Font_Table.h"
#include "tests/support/DataFileTestSupport.h"

namespace fonttest {

constexpr const char* kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Thrown where the loader would end the process.
struct LoadEnded { };

// A glyph of the test fonts: its image is a column of the 64 x 32 page.
lxdata::FontGlyphDesc Glyph(uint16_t character, int16_t advance, std::vector<lxdata::FontKerningDesc> kerning = {},
                            int16_t height = 12);

// A font of the glyphs a (10), b (12, kerned -2 after a) and c (8), on the entry "page".
lxdata::FontDesc SmallFont(const std::string& name);

class FontTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A game with one 64 x 32 page (entry "page") and these fonts; false when the load failed.
    bool LoadFonts(const lxdata::FontsDesc& fonts);

    ConsoleCapture consoles;
    std::unique_ptr<LoadedImage> image;
};

// The characters of a UTF-8 text as a zero-terminated UTF-32 array.
std::vector<uint32_t> U32(const std::string& text);

}  // namespace fonttest
