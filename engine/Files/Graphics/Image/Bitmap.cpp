/*
 * Builds, copies and frees pixel blocks, each a header followed by its pixels. BitmapLoader_Create
 * writes a full header and copies the pixels in; GetFrame copies that block and attaches it to a
 * new TBitmap, which takes its size from the header. A TBitmap that starts empty gets its block at
 * the first Lock, from the width, height and format set before. Each object owns its block and
 * frees it when destroyed.
 */
#include "Files/Graphics/Image/Bitmap.h"

#include <cstring>

#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kPixelOffsetAt = 8;
constexpr uint32_t kHeaderSizeAt = 12;
constexpr uint32_t kWidthAt = 16;
constexpr uint32_t kHeightAt = 20;
constexpr uint32_t kPlanesAt = 24;
constexpr uint32_t kBitsAt = 26;
constexpr uint32_t kInfoHeaderSize = 40;

// Copies bytes, so the offset need not be aligned for T.
template <typename T>
T Read(const uint8_t* block, uint32_t at)
{
    T value;
    memcpy(&value, block + at, sizeof(T));
    return value;
}

template <typename T>
void Write(uint8_t* block, uint32_t at, T value)
{
    memcpy(block + at, &value, sizeof(T));
}

int64_t PitchOfWide(int32_t format, int64_t width)
{
    switch (format) {
    case BITMAP_FORMAT_1:
        return width / 8;
    case BITMAP_FORMAT_4:
        return width / 2;
    case BITMAP_FORMAT_8:
        return width;
    case BITMAP_FORMAT_15:
    case BITMAP_FORMAT_16:
        return width * 2;
    case BITMAP_FORMAT_24:
        return width * 3;
    default:
        return width * 4;
    }
}

// -1 for a row too long for the 32-bit pitch; Lock then makes no block.
int32_t PitchOf(int32_t format, int32_t width)
{
    // Worked out in 64 bits, because a width of 600000000 at 4 bytes is 2400000000, more than an
    // int32_t holds.
    const int64_t pitch = PitchOfWide(format, width);
    return pitch > INT32_MAX ? -1 : int32_t(pitch);
}

int32_t FormatOfBits(int32_t bits)
{
    switch (bits) {
    case 1:
        return BITMAP_FORMAT_1;
    case 4:
        return BITMAP_FORMAT_4;
    case 8:
        return BITMAP_FORMAT_8;
    case 15:
        return BITMAP_FORMAT_15;
    case 16:
        return BITMAP_FORMAT_16;
    case 24:
        return BITMAP_FORMAT_24;
    default:
        return BITMAP_FORMAT_32;
    }
}

// Gives each owner a block of its own, since both destructors free theirs.
uint8_t* CopyBlock(const uint8_t* block, int32_t size)
{
    auto* copy = static_cast<uint8_t*>(LX_ALLOC(uint64_t(size), false));
    memcpy(copy, block, size_t(size));
    return copy;
}

}  // namespace

TBitmap::~TBitmap()
{
    MemoryManager_Free(block);
}

// Recomputes the pitch but leaves an existing block as it is. Set the size and format before the
// first Lock, or call FreePixels first.
void TBitmap::UpdatePitch()
{
    ++changes;
    pitch = PitchOf(format, width);
}

int32_t TBitmap::SetWidth(int32_t value)
{
    width = value;
    UpdatePitch();
    return pitch;
}

int32_t TBitmap::SetHeight(int32_t value)
{
    height = value;
    UpdatePitch();
    return pitch;
}

int32_t TBitmap::SetFormat(int32_t value)
{
    format = value;
    UpdatePitch();
    return pitch;
}

// A block whose bytes do not fit the 32-bit count is not made: the pointers are null.
uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowPointer, int32_t* rowPitch)
{
    *rowPitch = pitch;
    *rowPointer = nullptr;
    // Only the first call makes the block; later calls answer pointers into the same one.
    if (!block) {
        // A 100 x 50 image at 32 bits takes 52 + 400 * 50 = 20052 bytes.
        const int64_t bytes = int64_t(BITMAP_HEADER_SIZE) + int64_t(pitch) * height;
        if (pitch < 0 || height < 0 || bytes > INT32_MAX)
            return nullptr;
        block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(bytes), true));
        if (!block)
            return nullptr;
        blockSize = int32_t(bytes);
        Write<uint32_t>(block, kPixelOffsetAt, BITMAP_HEADER_SIZE);
        pixels = block + BITMAP_HEADER_SIZE;
    }
    *rowPitch = pitch;
    *rowPointer = pixels + int64_t(row) * pitch;
    return pixels;
}

// Width, height, format and pitch stay, so the next Lock makes a new block of the same shape.
void TBitmap::FreePixels()
{
    MemoryManager_Free(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
    ++changes;
}

// The old block is freed first, so newBlock must be a different one. Its header must already hold
// the pixel offset, width and height; the format is set to 32 bits without reading the header's
// bit count.
void TBitmap::Attach(uint8_t* newBlock, int32_t size)
{
    MemoryManager_Free(block);
    block = newBlock;
    blockSize = size;
    pixels = block + Read<uint32_t>(block, kPixelOffsetAt);
    width = Read<int32_t>(block, kWidthAt);
    height = Read<int32_t>(block, kHeightAt);
    format = BITMAP_FORMAT_32;
    pitch = width * 4;
}

void TBitmap::CopyFrom(IBitmap* image)
{
    FreePixels();
    width = image->GetWidth();
    height = image->GetHeight();
    const auto* source = dynamic_cast<TBitmap*>(image);
    // Without a block to copy only the size is taken over, and this image keeps its own format.
    if (!source || !source->block) {
        UpdatePitch();
        return;
    }
    block = CopyBlock(source->block, source->blockSize);
    blockSize = source->blockSize;
    pixels = block + Read<uint32_t>(block, kPixelOffsetAt);
    width = Read<int32_t>(block, kWidthAt);
    height = Read<int32_t>(block, kHeightAt);
    format = FormatOfBits(Read<uint16_t>(block, kBitsAt));
    UpdatePitch();
}

TBitmap* TBitmap_Create()
{
    return new TBitmap();
}

BitmapLoader::~BitmapLoader()
{
    MemoryManager_Free(block);
}

IBitmap* BitmapLoader::GetFrame(int32_t index)
{
    // With frameCount at its initial 1, only index 0 gives an image.
    if (index < 0 || index >= frameCount)
        return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    // The bitmap gets a copy, so it stays valid after the loader is deleted.
    bitmap->Attach(CopyBlock(block, blockSize), blockSize);
    return bitmap;
}

BitmapLoader* BitmapLoader_Create(const uint8_t* pixels, int32_t width, int32_t height)
{
    auto* loader = new BitmapLoader();
    // Four bytes per pixel: 10 x 10 gives 400 bytes, and a block of 452 with the header.
    const uint64_t pixelBytes = uint64_t(width) * uint64_t(height) * 4;
    loader->blockSize = int32_t(BITMAP_HEADER_SIZE + pixelBytes);
    loader->block = static_cast<uint8_t*>(LX_ALLOC(uint64_t(loader->blockSize), true));
    uint8_t* block = loader->block;
    Write<uint32_t>(block, kPixelOffsetAt, BITMAP_HEADER_SIZE);
    Write<uint32_t>(block, kHeaderSizeAt, kInfoHeaderSize);
    Write<int32_t>(block, kWidthAt, width);
    Write<int32_t>(block, kHeightAt, height);
    Write<uint16_t>(block, kPlanesAt, 1);
    Write<uint16_t>(block, kBitsAt, 32);
    // The pixels are copied, so the caller keeps its own buffer.
    memcpy(block + BITMAP_HEADER_SIZE, pixels, size_t(pixelBytes));
    return loader;
}
