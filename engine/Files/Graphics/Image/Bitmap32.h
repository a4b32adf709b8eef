// A sprite frame's own image: always 32-bit RGBA (red in the low byte),
// made from an image object with optional background removal, and cut,
// resized, combined and turned back into an image object.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

class CBitmap32 {
public:
    CBitmap32() = default;
    virtual ~CBitmap32();
    CBitmap32(const CBitmap32&) = delete;
    CBitmap32& operator=(const CBitmap32&) = delete;

    // Each Construct call starts from an empty bitmap. Sides below 1 become 1;
    // the colour's red, green and blue go to the blue, green and red bytes.
    void ConstructFilled(int32_t width, int32_t height, uint32_t colour);
    // Formats 24 and 32 bits, alpha 255.
    void ConstructFromRGB(IBitmap* image, bool transparent, bool smooth);
    // Format 32 bits, alpha kept.
    void ConstructFromBitmap(IBitmap* image, bool transparent, bool smooth);
    void ConstructConverted(IBitmap* image, bool transparent, bool smooth);
    void ConstructFromImage(IBitmap* image, bool transparent, bool smooth, bool direct);
    void ConstructCopy(const CBitmap32& other);
    void ConstructSubRect(const CBitmap32& source, int32_t x, int32_t y, int32_t width, int32_t height);
    // Takes ownership of width x height pixels of the memory manager (null
    // only when there are none) instead of copying them.
    void ConstructAdopting(uint32_t* pixels, int32_t width, int32_t height);
    // What ConstructFromRGB makes of an image of these pixels, done in place.
    void ConvertInPlace(bool transparent, bool smooth);
    void Assign(const CBitmap32& other);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    const uint32_t* GetData(int32_t* byteSize) const
    {
        *byteSize = size;
        return pixels;
    }
    // left, top, right, bottom in a new block the caller frees.
    float* GetOpaqueBounds() const;
    void SetAlphaFromGrey(const CBitmap32* other);
    void Resize(int32_t newWidth, int32_t newHeight);
    // A new 32-bit image, or null when not valid.
    TBitmap* ToBitmap() const;

    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 0;
    uint32_t* pixels = nullptr;

private:
    void Reset();
    void Allocate(int32_t newWidth, int32_t newHeight);
    // The bottom-left pixel's colour becomes transparent and takes its
    // neighbours' colours; smooth softens the edges around it.
    void RemoveBackground(bool smooth);
};
