/*
 * Draws a range of characters from a font face into one page of alpha values with FreeType, and
 * encodes pages as PNG in memory with libpng. For each character Rasterize renders the glyph, lets
 * the Packer choose its place and copies the pixels there with Blit, clipped to that place.
 * EncodePNG turns the alpha page into white pixels and leaves the writing to EncodeRGBA. A face
 * that cannot be opened, a character that cannot be rendered and a page that is too small are
 * thrown as runtime errors.
 */
#include "tools/fontgen/FontRaster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <stdexcept>

namespace fontraster {

namespace {

constexpr int32_t kGap = 2;

// Turns FreeType's 26.6 fixed point, 64 units to a pixel, into whole pixels, rounding up: 640
// gives 10 and 641 gives 11. Rounding up keeps a fraction of a pixel from being cut off.
int32_t Round26(FT_Pos value)
{
    return int32_t((value + 63) >> 6);
}

struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Face(const std::string& path, float size)
    {
        if (FT_Init_FreeType(&library) || FT_New_Face(library, path.c_str(), 0, &face))
            throw std::runtime_error("cannot open font face " + path);
        // The size is in points, passed in 64ths, at 96 dots per inch: 12 is passed as 768 and
        // comes out 16 pixels high. The width 0 means the same as the height.
        if (FT_Set_Char_Size(face, 0, FT_F26Dot6(size * 64.0f), 96, 96))
            throw std::runtime_error("cannot size font face " + path);
    }
    ~Face()
    {
        // The face goes first, because closing the library frees the faces that still belong to
        // it.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // A copy would free the same handles a second time.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// Places regions left to right in rows, two texels from each other and from the page's edge.
struct Packer {
    int32_t width;
    int32_t height;
    int32_t x = kGap;
    int32_t y = kGap;
    int32_t rowHeight = 0;

    void Place(int32_t w, int32_t h, int32_t* outX, int32_t* outY)
    {
        // On a page 64 wide, a region 30 x 20 goes to 2,2 and moves x to 34. A second one of 30
        // would need 34 + 30 + 2 = 66, so it starts a new row at y = 2 + 20 + 2 = 24. Rows are as
        // high as their highest region.
        if (x + w + kGap > width) {
            x = kGap;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        if (y + h + kGap > height)
            throw std::runtime_error("the glyphs do not fit the page");
        *outX = x;
        *outY = y;
        x += w + kGap;
        rowHeight = std::max(rowHeight, h);
    }
};

void Blit(Page* page, const FT_Bitmap& bitmap, int32_t left, int32_t top, int32_t clipX, int32_t clipY, int32_t clipW,
          int32_t clipH)
{
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        for (int32_t column = 0; column < int32_t(bitmap.width); ++column) {
            const int32_t x = left + column;
            const int32_t y = top + row;
            // A glyph may reach past its cell; those pixels are dropped so that they cannot land
            // in a neighbor or outside the page.
            if (x < clipX || y < clipY || x >= clipX + clipW || y >= clipY + clipH)
                continue;
            // Rows in the bitmap are pitch bytes apart, which can be more than its width.
            page->alpha[size_t(y) * size_t(page->width) + size_t(x)] = bitmap.buffer[row * bitmap.pitch + column];
        }
    }
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer is the output vector that EncodeRGBA gave to png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but a function is still needed: libpng's default would treat the
// output pointer as a stdio file.
void FlushNothing(png_structp) { }

}  // namespace

Page Rasterize(const std::string& path, float size, uint32_t first, uint32_t last, int32_t pageWidth,
               int32_t pageHeight, bool fixedCells)
{
    Face face(path, size);
    const FT_Size_Metrics& metrics = face.face->size->metrics;
    const int32_t ascender = Round26(metrics.ascender);
    Page page;
    page.width = pageWidth;
    page.height = pageHeight;
    page.alpha.assign(size_t(pageWidth) * size_t(pageHeight), 0);
    Packer packer{pageWidth, pageHeight};
    const int32_t cellHeight = Round26(metrics.height);
    for (uint32_t c = first; c <= last; ++c) {
        // A character the face does not have is no error: FreeType loads the face's missing-glyph
        // shape for it.
        if (FT_Load_Char(face.face, c, FT_LOAD_DEFAULT) || FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_NORMAL))
            throw std::runtime_error("cannot render character " + std::to_string(c));
        const FT_GlyphSlot slot = face.face->glyph;
        // Empty rows between the top of the line and the glyph: with an ascender of 15 and a
        // bitmap top of 12 there are 3. A glyph that rises above the ascender starts at 0.
        const int32_t top = std::max(0, ascender - slot->bitmap_top);
        Glyph glyph;
        glyph.character = c;
        glyph.advance = Round26(slot->metrics.horiAdvance);
        // Fixed cells are as wide as the advance and all equally high, with the left bearing drawn
        // into the cell. Otherwise the region is as wide as the bitmap and the bearing is kept in
        // offset. Both kinds include the empty rows above, so every region starts at the top of
        // the line.
        if (fixedCells) {
            glyph.width = glyph.advance;
            glyph.height = cellHeight;
        } else {
            glyph.width = int32_t(slot->bitmap.width);
            glyph.height = top + int32_t(slot->bitmap.rows);
            glyph.offset = slot->bitmap_left;
        }
        packer.Place(glyph.width, glyph.height, &glyph.x, &glyph.y);
        const int32_t left = glyph.x + (fixedCells ? slot->bitmap_left : 0);
        Blit(&page, slot->bitmap, left, glyph.y + top, glyph.x, glyph.y, glyph.width, glyph.height);
        page.lineHeight = std::max(page.lineHeight, glyph.height);
        page.glyphs.push_back(glyph);
    }
    return page;
}

std::vector<uint8_t> EncodePNG(const Page& page)
{
    // Every channel starts at 255, so only the alpha byte, the fourth of each pixel, has to be
    // written; the glyphs are white.
    std::vector<uint8_t> rgba(size_t(page.width) * size_t(page.height) * 4, 255);
    for (size_t i = 0; i < page.alpha.size(); ++i)
        rgba[i * 4 + 3] = page.alpha[i];
    return EncodeRGBA(page.width, page.height, rgba);
}

std::vector<uint8_t> EncodeRGBA(int32_t width, int32_t height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendBytes, FlushNothing);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is width * 4 bytes without padding, so rgba must hold at least width * height * 4
    // bytes.
    for (int32_t row = 0; row < height; ++row)
        png_write_row(png, rgba.data() + size_t(row) * size_t(width) * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace fontraster
