// A background: an image of the game data (one texture page entry) drawn
// whole, in part or tiled, and in games of the second format version also
// a tile set: the image cut into a grid of equal tiles with an animation
// table that tilemaps and tile drawing read.
#pragma once

#include <cstdint>

class CBitmap32;
struct TexturePageEntry;

// Tile k of a tile set lies in the image at
//   x = (k mod columns) x (tile width + 2 x border x) + border x,
//   y = (k div columns) x (tile height + 2 x border y) + border y.
struct TileSetLayout {
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;  // tile indexes at or above it are refused
    int64_t frameTime = 0;  // microseconds per animation frame
    // In place in the game data: tileCount x framesPerTile words, unaligned.
    const uint8_t* frameTable = nullptr;
};

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads a BGND record whose words lie inside the file; the tile-set
    // fields are the caller's (they need the game's version and the checks
    // of the frame table).
    void LoadFromRecord(const uint8_t* record, TexturePageEntry* pageEntry);
    void SetTileSet(const TileSetLayout& layout);
    // The texture page made from the bitmap; none without one.
    void CreateTexture();
    // An entry of its own over that texture, for a background with a bitmap
    // and no entry of the game data.
    void MakeOwnEntry();
    void FreeTexture();
    void Clear();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The entry's address when there is one, else the texture page: the
    // form the texture builtins take.
    intptr_t GetTexture() const;
    // The frame-table word of a tile and animation frame; both must be in range.
    uint32_t GetTileFrame(int32_t tile, int32_t frame) const;

    // Through the entry when there is one, else through the texture page.
    // Colours are 24-bit, alpha 0..1; the general draw's angle is in degrees.
    bool DrawPart(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    bool DrawGeneral(float left, float top, float partWidth, float partHeight, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    bool DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float regionX, float regionY,
                   float regionWidth, float regionHeight, uint32_t colour, float alpha) const;

    int32_t width = 0;
    int32_t height = 0;
    bool transparent = false;
    bool smooth = false;
    bool preload = false;
    int32_t textureId = -1;
    CBitmap32* bitmap = nullptr;  // owned; none for the game data's backgrounds
    TexturePageEntry* entry = nullptr;
    bool ownsEntry = false;
    TileSetLayout tiles;
};
