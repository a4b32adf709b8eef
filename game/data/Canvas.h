// RGBA images the writer draws the tool's sprites on: boxes, lines and text
// set from a FreeType glyph page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fontgen/FontRaster.h"

namespace zandrel {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

constexpr Colour kClear{0, 0, 0, 0};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // row by row, 4 bytes a pixel
};

Image Image_Make(int width, int height, Colour fill);
Colour Image_At(const Image& image, int x, int y);
// Replaces the pixels of the box (clipped to the image).
void Image_Fill(Image& image, int x, int y, int width, int height, Colour colour);
// A one-pixel frame just inside the box.
void Image_Frame(Image& image, int x, int y, int width, int height, Colour colour);
// Copies a whole image into another at (x, y).
void Image_Paste(Image& target, const Image& source, int x, int y);
// The image as an 8-bit RGBA PNG.
std::vector<uint8_t> Image_EncodePNG(const Image& image);

// Text on one line: the page's glyphs laid side by side by their advances,
// blended over the pixels below.
int Text_Width(const fontraster::Page& face, const std::string& text);
void Image_Text(Image& image, const fontraster::Page& face, int x, int top, const std::string& text, Colour colour);
// Text centred in a box, vertically by the face's line height.
void Image_TextCentred(Image& image, const fontraster::Page& face, int x, int y, int width, int height,
                       const std::string& text, Colour colour);

}  // namespace zandrel
