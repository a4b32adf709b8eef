// A sprite: frames of one size with one origin, a bounding box and optional
// collision masks. Its frames are texture page entries of the game data, or
// bitmaps of its own with a texture page and an entry per frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "Files/Graphics/Image/Bitmap32.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Sprite/Sprite_FramesTrack.h"
#include "Files/Sprite/Sprite_Vector.h"

class CInstance;
class CNineSliceData;
class CSequence;
class Sprite_GCProxy;
class IBitmap;
struct Matrix;
struct SkeletonSprite;
struct VectorDrawState;

constexpr int32_t SPRITE_TYPE_BITMAP = 0;
constexpr int32_t SPRITE_TYPE_VECTOR = 1;
constexpr int32_t SPRITE_TYPE_SKELETON = 2;
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

constexpr int32_t SPRITE_BBOX_AUTOMATIC = 0;
constexpr int32_t SPRITE_BBOX_FULL = 1;
constexpr int32_t SPRITE_BBOX_MANUAL = 2;

constexpr int32_t SPRITE_MASK_PRECISE = 0;
constexpr int32_t SPRITE_MASK_RECTANGLE = 1;
constexpr int32_t SPRITE_MASK_ELLIPSE = 2;
constexpr int32_t SPRITE_MASK_DIAMOND = 3;

// A box in room space or in frame pixels; right and bottom inclusive.
struct SpriteBox {
    float left, top, right, bottom;
};

// A mask: `height` rows of (width + 7) / 8 bytes, leftmost pixel in the
// most significant bit.
inline int32_t Sprite_MaskStride(int32_t width)
{
    return (width + 7) / 8;
}

class CSprite {
public:
    CSprite() = default;
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Filling. Each but the chunk reader ends with the finishing steps.
    bool LoadFromChunk(const uint8_t* record, void* loaderContext);
    bool LoadFromFile(const char* path, int32_t frames, bool useMask, bool transparent, bool smooth, int32_t xorigin,
                      int32_t yorigin, bool direct);
    bool LoadFromPixels(const uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frames, bool useMask,
                        bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool direct);
    // As LoadFromPixels, taking ownership of a decoder's pixels (memory
    // manager) so that a large image is not copied on its way in.
    bool LoadFromOwnedPixels(uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t frames, bool useMask,
                             bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool direct);
    bool LoadFromPNGFile(FILE* file, int32_t frames, bool useMask, bool transparent, bool smooth, int32_t xorigin,
                         int32_t yorigin, bool direct);
    bool LoadFromPNGData(const uint8_t* data, uint32_t size, int32_t frames, bool useMask, bool transparent,
                         bool smooth, int32_t xorigin, int32_t yorigin, bool direct);
    bool LoadFromJPEGData(const uint8_t* data, uint32_t size, int32_t frames, bool useMask, bool transparent,
                          bool smooth, int32_t xorigin, int32_t yorigin, bool direct);
    bool LoadFromGIFData(const uint8_t* data, uint32_t size, int32_t frames, bool useMask, bool transparent,
                         bool smooth, int32_t xorigin, int32_t yorigin, bool direct);
    // A ".json" skeleton with its ".atlas" beside it; type becomes skeleton on success.
    bool LoadSkeletonFile(const char* path);
    // A ".vxs" file parsed as vector data; type becomes vector on success.
    bool LoadVectorFile(const char* path, int32_t xorigin, int32_t yorigin);
    // Parses a vector payload of `size` bytes. A payload that fails a check
    // is refused whole: *error says why and the sprite keeps its old data.
    bool ParseVectorData(const uint8_t* data, size_t size, int32_t xorigin, int32_t yorigin, const char** error);
    void FreeVectorData();
    // False, the sprite left empty, for no image and for more frames than the
    // image has columns.
    bool LoadStrip(std::unique_ptr<CBitmap32> image, bool transparent, bool smooth, int32_t frames, bool direct);
    void CreateFromBitmap(IBitmap* image, bool useMask, bool transparent, bool smooth, bool preloadTextures,
                          int32_t xorigin, int32_t yorigin, bool direct);
    void AddFrameFromBitmap(IBitmap* image, bool transparent, bool smooth, bool direct);
    void Merge(const CSprite* source);
    void Assign(const CSprite* source);
    void SetAlphaFromSprite(const CSprite* source);
    bool ReadBitmapsFromTextures();
    void SetBBox(float left, float top, float right, float bottom);
    void SetBBoxMode(int32_t mode);
    void SetNineSliceData(CNineSliceData* data);
    void Free();

    // Finishing steps.
    void CreateTextures();
    // Frees the pages and leaves them to be made on first use.
    void DeferTextures();
    void BuildOwnEntries();
    // The pages Finish left to be made on first use; nothing once made.
    void MakePendingTextures();
    void ComputeBoundingBox();
    void BuildPreciseMasks();
    void FreeTextures();
    void ComputeCullRadius();

    // Queries.
    // A texture page entry (as an integer) or page index; -1 for none.
    int64_t GetFrameTexture(int32_t frame) const;
    TexturePageEntry* GetFrameEntry(int32_t frame) const;
    int32_t GetFramePage(int32_t frame) const;
    // A new image of the frame's bitmap, or null.
    IBitmap* GetFrameBitmap(int32_t frame) const;
    // left, top, right, bottom of the frame's visible part.
    SpriteBox GetFrameRect(int32_t frame) const;
    bool HasEntries() const { return !frames.empty(); }
    int32_t WrapFrame(int32_t frame) const;

    // Collision masks and precise tests.
    const uint8_t* GetMaskBits(int32_t frame) const;
    void SetCollisionMask(bool separate, int32_t mode, SpriteBox manual, int32_t kind, uint32_t alphaThreshold);
    void BuildMask(const uint8_t* combine, uint8_t* target, int32_t targetSize, const CBitmap32* bitmap,
                   int32_t kind) const;
    bool TestMaskBit(int32_t x, int32_t y, const uint8_t* bits) const;
    bool CollisionPoint(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, int32_t px, int32_t py) const;
    bool CollisionRectangle(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, const SpriteBox& rect) const;
    bool CollisionEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const SpriteBox& ellipse) const;
    bool CollisionLine(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                       float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollisionSprite(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale, float angle,
                         const CSprite* other, int32_t otherFrame, const SpriteBox& otherBox, float otherX,
                         float otherY, float otherXscale, float otherYscale, float otherAngle) const;
    bool CollisionSpriteInclusive(int32_t frame, const SpriteBox& box, float x, float y, float xscale, float yscale,
                                  float angle, const CSprite* other, int32_t otherFrame, const SpriteBox& otherBox,
                                  float otherX, float otherY, float otherXscale, float otherYscale,
                                  float otherAngle) const;
    void GetScaledBBox(SpriteBox* out, float xscale, float yscale) const;

    // Drawing; angles in degrees, colours 24-bit.
    void Draw(float frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
              float alpha) const;
    // The default draw of an instance, and that of an instance whose
    // transform is the identity.
    void DrawInstance(CInstance* instance) const;
    void DrawInstanceSimple(CInstance* instance) const;
    void DrawSimple(float frame, float x, float y) const;
    // skeleton_find_slot: the slots of a skeleton sprite at the point with the
    // skeleton posed for the instance, into the list; false for other kinds,
    // without instance or without list.
    bool FindSkeletonSlot(CInstance* instance, float x, float y, int32_t list) const;
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, uint32_t colour, float alpha) const;
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha) const;
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha) const;
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                   float alpha) const;

    void DrawVector(int32_t frame, float xorigin, float yorigin, float x, float y, float xscale, float yscale,
                    float angle, uint32_t colour, float alpha) const;
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                         float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                         float alpha) const;

    // Vector data: the item table and the frames; null frames when none.
    std::vector<VectorItem> vector_shapes;
    std::unique_ptr<VectorFrameTable> vector_frames;
    // Run-time masks, one per frame when built.
    std::vector<std::vector<uint8_t>> masks;
    // One bitmap per frame for sprites built at run time.
    std::vector<std::unique_ptr<CBitmap32>> bitmaps;
    // Texture page per frame, made from the bitmaps; -1 = none.
    std::vector<int32_t> textures;
    // Per frame: entries in the game data, or in ownEntries when ownsFrames.
    std::vector<TexturePageEntry*> frames;
    std::vector<RuntimePageEntry> ownEntries;
    const uint8_t* mask_data = nullptr;
    const char* name = nullptr;
    // The sprite's own sequence, from the data file; null for none.
    CSequence* sequence = nullptr;
    // The keyframes of its sprite-frames track, as the layers last asked for them.
    mutable std::vector<SpriteFrameKey> sequenceFrameKeys;
    CNineSliceData* nineslice = nullptr;
    // The skeletal animation of a skeleton sprite; null for the other kinds.
    SkeletonSprite* skeleton = nullptr;
    Sprite_GCProxy* gc_proxy = nullptr;
    int32_t bbox_mode = SPRITE_BBOX_AUTOMATIC;
    float bbox_left = 0.0f, bbox_top = 0.0f, bbox_right = 0.0f, bbox_bottom = 0.0f;
    int32_t num_subimages = 0;
    int32_t width = 1, height = 1;
    int32_t xoffset = 0, yoffset = 0;
    int32_t cull_radius = 0;
    int32_t index = 0;
    int32_t mask_data_count = 0;
    float speed = 30.0f;
    int32_t speed_type = 0;
    int32_t type = SPRITE_TYPE_BITMAP;
    bool vector = false;
    bool use_mask = true;
    bool rotated_rect = false;
    bool masks_built = false;
    bool transparent = true, smooth = false, preload = true;
    bool per_frame_masks = true;
    bool owns_frames = false;
    // Frames whose pages are not made yet; their entries name no page.
    bool textures_pending = false;

private:
    void FreeOwnEntries();
    void FreeRunTimeMasks();
    // Lets go of the own sequence: un-rooted for the collector, or deleted
    // when the collector is off.
    void DropSequence();
    void Finish();
    void ReadKindBitmap(const uint8_t* data, int32_t frameCount);
    // The own sequence, read from the word after the offset; its origin
    // becomes the sprite's.
    void ReadSequence(uint32_t offset, const char* recordName);
    void ReadKindSkeleton(const uint8_t* data, const char* recordName);
    void ReadKindVector(const uint8_t* data, const char* recordName);
    void FinishVectorData(bool hasMasks, int32_t xorigin, int32_t yorigin);
    void DrawVectorEntry(const VectorDisplayEntry& entry, const Matrix& transform, bool fringe,
                         const VectorDrawState& state) const;
    void DrawVectorShape(const VectorItem& item, const Matrix& combined, float fringeScale, bool fringe,
                         const VectorDrawState& state) const;
};

// Frame wrapping of sprites, layers and sequences: a when b <= 0.
float Math_FModPositive(float a, float b);
