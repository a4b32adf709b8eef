/*
 * Draws on RGBA images held in memory. Boxes, frames and pastes go through Put, which overwrites a
 * pixel, while text goes through Blend, which mixes a glyph's coverage into the pixel already
 * there. Both drop positions outside the image, so drawing that runs over an edge is clipped.
 * Measuring and drawing text look up the same glyphs and advances, so a centred label takes
 * exactly the width it was measured at.
 */
#include "game/data/Canvas.h"

#include <algorithm>
#include <stdexcept>

namespace zandrel {

namespace {

// Checks no bounds: Put and Blend test the position first. In an image 10 pixels wide, pixel (3,
// 2) starts at byte (2 * 10 + 3) * 4 = 92.
uint8_t* Pixel(Image& image, int x, int y)
{
    return image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
}

void Put(Image& image, int x, int y, Colour c)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    uint8_t* p = Pixel(image, x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

// Source over destination, with the source's alpha scaled by a coverage.
void Blend(Image& image, int x, int y, Colour c, uint8_t coverage)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || coverage == 0)
        return;
    uint8_t* p = Pixel(image, x, y);
    // Colours are stored without their alpha multiplied in, hence the division by the resulting
    // alpha below. Opaque white at coverage 128 over opaque black gives sa = 128/255 and oa = 1,
    // so each channel becomes 128.
    const float sa = float(c.a) * float(coverage) / (255.0f * 255.0f);
    const float da = float(p[3]) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    const uint8_t src[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        const float mixed = (float(src[i]) * sa + float(p[i]) * da * (1.0f - sa)) / oa;
        p[i] = uint8_t(std::clamp(mixed + 0.5f, 0.0f, 255.0f));
    }
    p[3] = uint8_t(std::clamp(oa * 255.0f + 0.5f, 0.0f, 255.0f));
}

const fontraster::Glyph* FindGlyph(const fontraster::Page& face, char c)
{
    for (const fontraster::Glyph& glyph : face.glyphs) {
        // Going through uint8_t keeps a negative char from widening to a huge code. Text is
        // matched byte by byte, so a multi-byte character would be looked up as several.
        if (glyph.character == uint32_t(uint8_t(c)))
            return &glyph;
    }
    throw std::runtime_error(std::string("no glyph for the character '") + c + "'");
}

}  // namespace

Image Image_Make(int width, int height, Colour fill)
{
    Image image{width, height, {}};
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    Image_Fill(image, 0, 0, width, height, fill);
    return image;
}

Colour Image_At(const Image& image, int x, int y)
{
    // Unlike the writers, this does not clip: the position must lie inside the image.
    const uint8_t* p = image.rgba.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Image_Fill(Image& image, int x, int y, int width, int height, Colour colour)
{
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            Put(image, column, row, colour);
}

void Image_Frame(Image& image, int x, int y, int width, int height, Colour colour)
{
    // The corners are written twice, which changes nothing because Put replaces and does not
    // blend.
    Image_Fill(image, x, y, width, 1, colour);
    Image_Fill(image, x, y + height - 1, width, 1, colour);
    Image_Fill(image, x, y, 1, height, colour);
    Image_Fill(image, x + width - 1, y, 1, height, colour);
}

void Image_Paste(Image& target, const Image& source, int x, int y)
{
    // Clear source pixels are copied too, alpha included, and erase what was there.
    for (int row = 0; row < source.height; ++row)
        for (int column = 0; column < source.width; ++column)
            Put(target, x + column, y + row, Image_At(source, column, row));
}

std::vector<uint8_t> Image_EncodePNG(const Image& image)
{
    return fontraster::EncodeRGBA(image.width, image.height, image.rgba);
}

int Text_Width(const fontraster::Page& face, const std::string& text)
{
    int width = 0;
    for (char c : text)
        width += FindGlyph(face, c)->advance;
    return width;
}

void Image_Text(Image& image, const fontraster::Page& face, int x, int top, const std::string& text, Colour colour)
{
    int pen = x;
    for (char c : text) {
        const fontraster::Glyph& glyph = *FindGlyph(face, c);
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                const uint8_t coverage =
                    face.alpha[size_t(glyph.y + row) * size_t(face.width) + size_t(glyph.x + column)];
                Blend(image, pen + glyph.offset + column, top + row, colour, coverage);
            }
        }
        pen += glyph.advance;
    }
}

void Image_TextCentred(Image& image, const fontraster::Page& face, int x, int y, int width, int height,
                       const std::string& text, Colour colour)
{
    const int left = x + (width - Text_Width(face, text)) / 2;
    // The added 1 rounds an odd remainder down the box: height 21 with line height 12 gives an
    // offset of 5, not 4.
    const int top = y + (height - face.lineHeight + 1) / 2;
    Image_Text(image, face, left, top, text, colour);
}

}  // namespace zandrel
