// Image objects that carry decoded pixels to sprites and surfaces: TBitmap,
// a general image with a format, a pitch and a lockable pixel block, and
// BitmapLoader, which wraps freshly decoded pixels as one frame.
#pragma once

#include <cstdint>

// Pixel formats and their bits per pixel.
constexpr int32_t BITMAP_FORMAT_1 = 1;  // 1 bit
constexpr int32_t BITMAP_FORMAT_4 = 2;  // 4 bits
constexpr int32_t BITMAP_FORMAT_8 = 3;  // 8 bits
constexpr int32_t BITMAP_FORMAT_15 = 4;  // 15 bits
constexpr int32_t BITMAP_FORMAT_16 = 5;  // 16 bits
constexpr int32_t BITMAP_FORMAT_24 = 6;  // red, green, blue
constexpr int32_t BITMAP_FORMAT_32 = 7;  // red, green, blue, alpha

// The pixel block: a 52-byte header (pixel offset at 8, header size at 12,
// width at 16, height at 20, planes at 24, bits per pixel at 26,
// compression at 28), then the pixels.
constexpr uint32_t BITMAP_HEADER_SIZE = 52;

// The largest side of a bitmap made from a size a game gives: the largest
// texture side, so that a frame fits one texture and its bytes a 32-bit count.
constexpr int64_t BITMAP_MAX_SIDE = 16384;

inline bool Bitmap_SizeAllowed(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= BITMAP_MAX_SIDE && height <= BITMAP_MAX_SIDE;
}

class IBitmap {
public:
    virtual ~IBitmap() = default;
    // The setters answer the new pitch.
    virtual int32_t SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    // The first pixel; *rowPointer the given row's, *pitch the row length in bytes.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) = 0;
    virtual void Unlock(uint8_t* token) = 0;
    virtual void CopyFrom(IBitmap* image) = 0;
    virtual void FreePixels() = 0;
    virtual uint64_t GetTag() = 0;
    // Takes ownership of a 32-bit pixel block.
    virtual void Attach(uint8_t* block, int32_t size) = 0;
};

class TBitmap : public IBitmap {
public:
    ~TBitmap() override;
    int32_t SetWidth(int32_t width) override;
    int32_t GetWidth() override { return width; }
    int32_t SetHeight(int32_t height) override;
    int32_t GetHeight() override { return height; }
    int32_t SetFormat(int32_t format) override;
    int32_t GetFormat() override { return format; }
    uint8_t* Lock(int32_t row, uint8_t** rowPointer, int32_t* pitch) override;
    void Unlock(uint8_t*) override { }
    void CopyFrom(IBitmap* image) override;
    void FreePixels() override;
    uint64_t GetTag() override { return tag; }
    void Attach(uint8_t* block, int32_t size) override;

    uint8_t* block = nullptr;
    uint64_t tag = 0;
    uint8_t* pixels = nullptr;
    int32_t blockSize = 0;
    int32_t format = BITMAP_FORMAT_32;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t changes = -1;

private:
    void UpdatePitch();
};

// An empty image: no block, 32 bits per pixel, 0 x 0.
TBitmap* TBitmap_Create();

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    virtual bool HasOwnFrames() = 0;
    virtual int32_t GetFrameCount() = 0;
    // A new image of the frame, or null past the last one.
    virtual IBitmap* GetFrame(int32_t index) = 0;
};

class BitmapLoader : public IBitmapLoader {
public:
    ~BitmapLoader() override;
    // A decoded image is one frame; sprites cut it into a strip themselves.
    bool HasOwnFrames() override { return false; }
    int32_t GetFrameCount() override { return frameCount; }
    IBitmap* GetFrame(int32_t index) override;

    uint8_t* block = nullptr;
    int32_t blockSize = 0;
    int32_t frameCount = 1;
    int32_t flag = 1;
};

// A loader over a copy of width x height RGBA pixels.
BitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height);
