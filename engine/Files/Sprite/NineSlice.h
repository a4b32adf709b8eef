// Nine-slice settings of a sprite: four margins cut a frame into a 3 x 3
// grid whose corners keep their size while the edges and the centre
// stretch, repeat, mirror, show once or hide. A script-visible "NineSlice"
// struct; tiled geometry within a bound is cached per size, sprite and frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Code/Value/VXObjectBase.h"

class CSprite;

constexpr int32_t NINESLICE_REGIONS = 5;  // left, top, right, bottom edges and the centre
constexpr int32_t NINESLICE_STRETCH = 0;
constexpr int32_t NINESLICE_REPEAT = 1;
constexpr int32_t NINESLICE_MIRROR = 2;
constexpr int32_t NINESLICE_ONCE = 3;
constexpr int32_t NINESLICE_HIDE = 4;
// A tiled draw of at most this many vertices is kept for the next draw of the
// same size; a larger one is made again at each draw, straight into the batch.
constexpr int32_t NINESLICE_CACHE_VERTICES = 65536;
// A repeated or mirrored region of more tiles than this is drawn stretched;
// the first such draw of an object writes a console line.
constexpr double NINESLICE_MAX_TILES = 16777216.0;

class CNineSliceData : public VXObjectBase {
public:
    CNineSliceData();
    ~CNineSliceData() override = default;
    void Free(bool recycle) override;
    void FreeOnCollectorThread(bool recycle, GCDeferredQueue* queue) override;

    // Width and height negative to mirror; angle in degrees.
    void Draw(float x, float y, float drawWidth, float drawHeight, float angle, uint32_t colour, float alpha,
              int32_t frame, const CSprite* sprite, bool originIgnored);
    void BuildGeometry(float drawWidth, float drawHeight, int32_t frame, const CSprite* sprite);
    void DrawGeometry(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite,
                      bool originIgnored);
    void MarkDirty() { dirty = true; }
    bool AnyTiled() const;

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = false;
    int32_t tilemode[NINESLICE_REGIONS] = {};

    // The geometry cache of the tiled path.
    bool dirty = true;
    float cachedWidth = 0.0f, cachedHeight = 0.0f;
    int32_t cachedSprite = -1, cachedFrame = -1;
    int32_t vertexCount = 0;
    std::vector<float> positions;  // x, y per vertex
    std::vector<float> uvs;  // u, v per vertex
    // The last build was too large to keep: each draw makes its tiles again.
    bool streamed = false;
    // A draw past the tile limit has been reported.
    bool tileLimitReported = false;
};

// Makes the object an instance of the script class "NineSlice".
void NineSlice_SetupPrototype(CNineSliceData* slice);

// The colour word of the nine-slice draws: alpha from 0..1, clamped.
uint32_t NineSlice_ColourWord(uint32_t colour, float alpha);
