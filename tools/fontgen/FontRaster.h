// Glyph images of a font face packed onto one page, as the runner's fonts
// keep them: each glyph's region starts at the top of the line, so its
// height counts from there, and regions lie two texels apart so that the
// border a glyph is drawn with never reaches a neighbour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontraster {

struct Glyph {
    uint32_t character = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t advance = 0;
    int32_t offset = 0;
};

struct Page {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> alpha;  // width x height coverage
    std::vector<Glyph> glyphs;
    int32_t lineHeight = 0;
};

// Glyphs of the characters first..last at a size in points (96 dpi). With
// fixed cells every region is the advance wide and the line high, with the
// glyph drawn inside it at its bearing. Throws std::runtime_error when the
// face cannot be used or the glyphs do not fit the page.
Page Rasterize(const std::string& path, float size, uint32_t first, uint32_t last, int32_t pageWidth,
               int32_t pageHeight, bool fixedCells);

// The page as an 8-bit RGBA PNG of white with the coverage as alpha.
std::vector<uint8_t> EncodePNG(const Page& page);
// Pixels of four bytes (red, green, blue, alpha), rows from the top, as an 8-bit RGBA PNG.
std::vector<uint8_t> EncodeRGBA(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

}  // namespace fontraster
