// The sprites' frames packed onto a texture page, the plotting pixel and
// font 0 on pages of their own, and the records that point into them.
#include <algorithm>

#include "game/data/Art.h"
#include "game/data/GameDataParts.h"
#include "game/data/Layout.h"

namespace zandrel {

namespace {

constexpr int kPageWidth = 512;
constexpr int kGap = 2;  // texels between frames, so filtering never mixes two of them
constexpr float kFontSize = 9.0f;
constexpr int kFontPageSize = 256;

struct Placed {
    int x, y;
};

// Shelves left to right, top to bottom.
std::vector<Placed> Pack(const std::vector<const Image*>& frames, int* pageHeight)
{
    std::vector<Placed> placed;
    int x = 0, y = 0, shelf = 0;
    for (const Image* frame : frames) {
        // A frame that does not fit in the rest of the shelf opens a new one below the tallest
        // frame of the current shelf. After a frame 360 wide, x is 362; one 160 wide would end at
        // 522, past 512, so it starts again at x = 0. No frame may be wider than the page.
        if (x + frame->width > kPageWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        placed.push_back({x, y});
        x += frame->width + kGap;
        shelf = std::max(shelf, frame->height);
    }
    // The height is the smallest power of two that holds the last shelf: 300 used rows give 512.
    // Starting from 1 leaves a page of one row when there are no frames.
    int height = 1;
    while (height < y + shelf)
        height *= 2;
    *pageHeight = height;
    return placed;
}

// One bit a pixel, set where the pixel is not clear.
std::vector<uint8_t> OpaqueMask(const Image& frame)
{
    std::vector<std::string> rows;
    for (int y = 0; y < frame.height; ++y) {
        std::string row;
        // Any alpha above zero counts as solid, so the faint edge pixels of blended text do too.
        for (int x = 0; x < frame.width; ++x)
            row += Image_At(frame, x, y).a ? '#' : '.';
        rows.push_back(row);
    }
    return lxdata::SpriteMask(rows);
}

lxdata::SpriteDesc SpriteRecord(const SpriteArt& art)
{
    // The first frame sets the size for the whole sprite, so the art needs at least one frame and
    // its frames should share one size.
    const Image& first = art.frames.front();
    lxdata::SpriteDesc sprite;
    sprite.name = art.name;
    sprite.width = first.width;
    sprite.height = first.height;
    // The right and bottom edges are the last column and row inside the frame: a width of 44 gives
    // 43.
    sprite.bboxRight = first.width - 1;
    sprite.bboxBottom = first.height - 1;
    sprite.transparent = true;
    sprite.bboxMode = 1;
    sprite.speed = 0.0f;
    sprite.speedType = 1;
    // Masks are added one a frame, in frame order, and just for precise art.
    if (art.precise) {
        sprite.collisionKind = 1;
        for (const Image& frame : art.frames)
            sprite.masks.push_back(OpaqueMask(frame));
    }
    return sprite;
}

lxdata::TexturePageEntryDesc Entry(const std::string& label, int x, int y, int width, int height, int texture)
{
    // Frames are packed whole, so one size serves all three width and height pairs and the offsets
    // stay zero. Positions and sizes are narrowed to 16 bits and must stay below 32768.
    const auto w = int16_t(width), h = int16_t(height);
    return {label, int16_t(x), int16_t(y), w, h, 0, 0, w, h, w, h, int16_t(texture)};
}

lxdata::FontDesc FontRecord(const fontraster::Page& face, const std::string& entry)
{
    lxdata::FontDesc font;
    font.name = "fnt_ui";
    font.face = "DejaVu Sans";
    font.size = kFontSize;
    // Taking the range from the two ends relies on the page listing its glyphs in ascending
    // character order, with at least one present.
    font.first = uint16_t(face.glyphs.front().character);
    font.last = face.glyphs.back().character;
    font.entry = entry;
    for (const fontraster::Glyph& g : face.glyphs)
        font.glyphs.push_back(lxdata::FontGlyphDesc{uint16_t(g.character),
                                                    int16_t(g.x),
                                                    int16_t(g.y),
                                                    int16_t(g.width),
                                                    int16_t(g.height),
                                                    int16_t(g.advance),
                                                    int16_t(g.offset),
                                                    {}});
    return font;
}

}  // namespace

Graphics Zandrel_Graphics(const std::string& fontPath)
{
    // One rasterized page both letters the sprites and becomes font 0's texture. A label with a
    // character that is not on it makes the build throw.
    const fontraster::Page face = fontraster::Rasterize(fontPath, kFontSize, 32, 126, kFontPageSize, kFontPageSize,
                                                        false);
    const std::vector<std::optional<SpriteArt>> art = Art_Sprites(face);

    // Every frame but the pixel's goes on page 0.
    std::vector<const Image*> frames;
    // The pointers refer to images owned by art, which stays unchanged until the function returns.
    // The loop that writes the records must visit the frames in this same order.
    for (size_t i = 0; i < art.size(); ++i) {
        if (art[i] && int(i) != kSprPixel)
            for (const Image& frame : art[i]->frames)
                frames.push_back(&frame);
    }
    int pageHeight = 0;
    const std::vector<Placed> placed = Pack(frames, &pageHeight);
    Image page = Image_Make(kPageWidth, pageHeight, kClear);
    for (size_t i = 0; i < frames.size(); ++i)
        Image_Paste(page, *frames[i], placed[i].x, placed[i].y);

    Graphics graphics;
    // The position in this list is the texture number the entries use: 0 for the packed sprites, 1
    // for the pixel, 2 for the font page.
    graphics.textures.push_back({0, 0, Image_EncodePNG(page)});
    graphics.textures.push_back({0, 0, lxdata::RawImage(1, 1, 0xFFFFFFFFu)});
    graphics.textures.push_back({0, 0, fontraster::EncodePNG(face)});
    // Walks placed in step with the frames as they were packed. It moves on only for packed
    // frames; one step too many or too few would shift every later frame onto a neighbour's
    // picture.
    size_t next = 0;
    for (size_t i = 0; i < art.size(); ++i) {
        if (!art[i]) {
            // An empty slot is still stored, so that the later sprites keep their indexes.
            graphics.sprites.push_back(std::nullopt);
            continue;
        }
        lxdata::SpriteDesc sprite = SpriteRecord(*art[i]);
        for (size_t k = 0; k < art[i]->frames.size(); ++k) {
            const Image& frame = art[i]->frames[k];
            // The label ties the sprite's frame to its page entry, so both must use the same text:
            // frame 2 of sprite 5 is "sprite5_2".
            const std::string label = "sprite" + std::to_string(i) + "_" + std::to_string(k);
            if (int(i) == kSprPixel) {
                // The pixel was never packed and has no place of its own in placed. Its entry
                // covers the single white texel of texture 1, whatever size its art has.
                graphics.entries.push_back(Entry(label, 0, 0, 1, 1, 1));
            } else {
                graphics.entries.push_back(Entry(label, placed[next].x, placed[next].y, frame.width, frame.height, 0));
                ++next;
            }
            sprite.frames.push_back(label);
        }
        graphics.sprites.push_back(sprite);
    }
    // This label must match the entry name handed to FontRecord below.
    graphics.entries.push_back(Entry("font0", 0, 0, face.width, face.height, 2));
    graphics.fonts.fonts.push_back(FontRecord(face, "font0"));
    return graphics;
}

}  // namespace zandrel
