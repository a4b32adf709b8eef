/*
 * Builds animated GIFs in memory through giflib and delivers them as a buffer. Gif_Open makes the
 * buffer, the writer and a handle; each Gif_AddSurface turns a surface into palette indices and
 * appends a frame to giflib's list; Gif_Finish encodes everything at once through
 * Gif_WriteToBuffer, passes the buffer to the caller and frees the handle. Frames use either the
 * fixed 3-3-2 palette shared by the whole GIF or one quantised for them alone. A handle has to end
 * in Gif_Finish, or its frames stay in memory.
 */
#include "Files/Graphics/Image/Graphics_GifWriter.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Standard.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/Image/Graphics_NeuQuant.h"
#include "Files/Graphics/Image/Graphics_NeuQuantMap.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Platform/ErrorPrint.h"

namespace {

constexpr int32_t kBufferStart = 16384;
constexpr int32_t kTooSmall = 503;
// Body of the looping extension: sub-block number 1, then a 16-bit repeat count, low byte first,
// where 0 means without end.
constexpr GifByteType kLoopForever[3] = {1, 0, 0};

struct GifRecord {
    GifFileType* gif;
    int32_t buffer;
    // The game may delete the buffer, and make another in its slot.
    uint32_t bufferGeneration;
    // Once set it stays set, so one short write spoils the whole GIF even if later ones succeed.
    bool writeFailed;
    // Kept from frame to frame: its memory is made once per GIF.
    NeuQuantMap map;
};

// Indexed by handle; null marks a free slot. Pointers are stored because giflib keeps each
// record's address, which must not move when the vector grows.
std::vector<GifRecord*> g_Gifs;

GifRecord* Record(int32_t handle)
{
    return handle >= 0 && size_t(handle) < g_Gifs.size() ? g_Gifs[size_t(handle)] : nullptr;
}

// Reuses the lowest free handle, otherwise doubles the list: with 4 slots taken it grows to 8 and
// returns 4.
int32_t TakeSlot(GifRecord* record)
{
    for (size_t i = 0; i < g_Gifs.size(); ++i) {
        if (!g_Gifs[i]) {
            g_Gifs[i] = record;
            return int32_t(i);
        }
    }
    const size_t handle = g_Gifs.size();
    g_Gifs.resize(handle == 0 ? 1 : handle * 2, nullptr);
    g_Gifs[handle] = record;
    return int32_t(handle);
}

int Gif_WriteToBuffer(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* record = static_cast<GifRecord*>(gif->UserData);
    IBuffer* buffer = Buffer_GetIfGeneration(record->buffer, record->bufferGeneration);
    // A deleted buffer counts as zero bytes written, which sets the failure flag below.
    const int written = buffer ? buffer->WriteBytes(bytes, 1, length) : 0;
    record->writeFailed |= written != length;
    return written;
}

// Each entry is the middle of the range of colours that Gif_Index332 sends to it, so red runs from
// 15 to 239 and blue from 31 to 223. The index formula here must match that function's.
ColorMapObject* Map332()
{
    GifColorType colours[256];
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t g = 0; g < 8; ++g) {
            for (int32_t b = 0; b < 4; ++b)
                colours[r * 32 + g * 4 + b] = {GifByteType((2 * r + 1) * 255 / 16), GifByteType((2 * g + 1) * 255 / 16),
                                               GifByteType((2 * b + 1) * 255 / 8)};
        }
    }
    return GifMakeMapObject(256, colours);
}

// The surface's pixels, rows from the top, red in the low byte; empty when it cannot be read.
std::vector<uint32_t> ReadSurface(int32_t surface, int32_t* width, int32_t* height)
{
    *width = Surface_GetWidth(surface);
    *height = Surface_GetHeight(surface);
    std::unique_ptr<IBitmap> bitmap(Surface_GetPixels(surface, 0, 0, *width, *height));
    std::vector<uint32_t> pixels;
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    uint8_t* bits = bitmap ? bitmap->Lock(0, &row, &pitch) : nullptr;
    if (!bits)
        return pixels;
    pixels.resize(size_t(*width) * size_t(*height));
    // Copies row by row because the bitmap's pitch may differ from width x 4, while the result has
    // no gaps.
    for (int32_t y = 0; y < *height; ++y)
        memcpy(&pixels[size_t(y) * size_t(*width)], bits + int64_t(y) * pitch, size_t(*width) * 4);
    bitmap->Unlock(bits);
    return pixels;
}

// The frame's area of the surface; pixels outside the surface are absent (false).
struct FrameArea {
    // A reference, so the vector must outlive the area; in Gif_AddSurface both are locals of the
    // same call.
    const std::vector<uint32_t>& pixels;
    int32_t surfaceWidth, surfaceHeight, xoff, yoff;

    bool At(int32_t x, int32_t y, uint32_t* pixel) const
    {
        // Added in 64 bits so that extreme offsets cannot wrap back into range. With xoff 10,
        // frame column 0 reads surface column 10; with xoff -5, the first five columns are absent.
        const int64_t sx = int64_t(x) + xoff, sy = int64_t(y) + yoff;
        if (pixels.empty() || sx < 0 || sy < 0 || sx >= surfaceWidth || sy >= surfaceHeight)
            return false;
        *pixel = pixels[size_t(sy) * size_t(surfaceWidth) + size_t(sx)];
        return true;
    }
};

// Absent pixels are skipped and keep what the raster already holds, the background index from
// Gif_AddSurface.
void Raster332(const FrameArea& area, int32_t width, int32_t height, GifByteType* raster)
{
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel;
            if (area.At(x, y, &pixel))
                raster[int64_t(y) * width + x] = Gif_Index332(pixel);
        }
    }
}

// Quantises the frame; the new map, which the caller frees.
ColorMapObject* RasterQuantised(NeuQuantMap* map, const FrameArea& area, int32_t width, int32_t height,
                                GifByteType* raster)
{
    const int32_t count = width * height;
    // Pixels outside the surface stay 0 and are quantised as black, unlike in Raster332, where the
    // background shows.
    std::vector<uint32_t> words(size_t(count), 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            area.At(x, y, &words[size_t(y) * size_t(width) + size_t(x)]);
    }
    auto nq = std::make_unique<NeuQuant>();
    NeuQuant_Build(nq.get(), words.data(), count);
    GifColorType colours[NEUQUANT_COLOURS];
    for (int32_t i = 0; i < NEUQUANT_COLOURS; ++i) {
        const int32_t* entry = nq->colourMap[i];
        // The entry's order is reversed: its third value goes to red and its first to blue.
        colours[i] = {GifByteType(entry[2]), GifByteType(entry[1]), GifByteType(entry[0])};
    }
    NeuQuantMap_Init(map, nq.get());
    NeuQuantMap_FindAll(map, words.data(), count, raster);
    return GifMakeMapObject(NEUQUANT_COLOURS, colours);
}

// The looping block and the frame's delay, in this order.
bool AddBlocks(SavedImage* frame, int32_t delay)
{
    // The delay is in hundredths of a second, the unit of the GIF format.
    GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, delay, NO_TRANSPARENT_COLOR};
    GifByteType controlBytes[4];
    EGifGCBToExtension(&control, controlBytes);
    auto* loop = const_cast<GifByteType*>(kLoopForever);
    // The chain stops at the first block that cannot be added. The 11 bytes are the extension's
    // name, and the continuation block after it carries its data.
    return GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, APPLICATION_EXT_FUNC_CODE, 11,
                                reinterpret_cast<unsigned char*>(const_cast<char*>("NETSCAPE2.0"))) == GIF_OK &&
        GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, CONTINUE_EXT_FUNC_CODE, 3, loop) ==
        GIF_OK &&
        GifAddExtensionBlock(&frame->ExtensionBlockCount, &frame->ExtensionBlocks, GRAPHICS_EXT_FUNC_CODE, 4,
                             controlBytes) == GIF_OK;
}

// giflib's writer closes the file without freeing the frames it copied or
// the screen's colour map.
void FreeFrames(SavedImage* frames, int count)
{
    // A temporary owner lends the array to giflib's own release function, which frees each frame's
    // raster, map and extension blocks.
    GifFileType owner = {};
    owner.SavedImages = frames;
    owner.ImageCount = count;
    GifFreeSavedImages(&owner);
}

// Frees just the record and its slot and does not check the handle; the writer, frames and buffer
// must be dealt with before.
void Close(int32_t handle)
{
    delete g_Gifs[size_t(handle)];
    g_Gifs[size_t(handle)] = nullptr;
}

}  // namespace

uint8_t Gif_Index332(uint32_t colour)
{
    const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Keeps the top three bits of red and green and the top two of blue: red 64, green 128, blue
    // 255 give 2 * 32 + 4 * 4 + 3 = 83.
    return uint8_t((r * 8 / 256) * 32 + (g * 8 / 256) * 4 + b * 4 / 256);
}

int32_t Gif_Open(int32_t width, int32_t height, uint32_t background)
{
    if (width < 1 || height < 1 || width > GIF_MAX_SIZE || height > GIF_MAX_SIZE)
        return -1;
    const int32_t buffer = Buffer_Create(kBufferStart, BUFFER_GROW, 1);
    // Must exist before EGifOpen, which stores its address as the writer's user data for
    // Gif_WriteToBuffer.
    auto* record = new GifRecord{nullptr, buffer, Buffer_Generation(buffer), false, {}};
    int error = 0;
    record->gif = record->buffer >= 0 ? EGifOpen(record, Gif_WriteToBuffer, &error) : nullptr;
    if (!record->gif) {
        Buffer_Free(record->buffer);
        delete record;
        return -1;
    }
    GifFileType* gif = record->gif;
    gif->SWidth = width;
    gif->SHeight = height;
    gif->SColorResolution = 8;
    // An index into the 3-3-2 palette set below; it also fills the uncovered parts of unquantised
    // frames.
    gif->SBackGroundColor = Gif_Index332(background);
    gif->AspectByte = 0;
    gif->SColorMap = Map332();
    return TakeSlot(record);
}

int32_t Gif_AddSurface(int32_t handle, int32_t surface, int32_t delay, int32_t xoff, int32_t yoff, bool quantise)
{
    GifRecord* record = Record(handle);
    if (!record || !Surface_Exists(surface))
        return -1;
    GifFileType* gif = record->gif;
    const int32_t width = gif->SWidth, height = gif->SHeight;
    // 22 x 22 is 484 pixels and prints the message, 23 x 22 is 506 and does not.
    if (quantise && int64_t(width) * height < kTooSmall)
        Error_Print("Gif too small");
    int32_t surfaceWidth = 0, surfaceHeight = 0;
    const std::vector<uint32_t> pixels = ReadSurface(surface, &surfaceWidth, &surfaceHeight);
    const FrameArea area = {pixels, surfaceWidth, surfaceHeight, xoff, yoff};
    // Filled with the background first, so an unreadable surface gives a plain background frame
    // when not quantising.
    std::vector<GifByteType> raster(size_t(width) * size_t(height), GifByteType(gif->SBackGroundColor));
    SavedImage frame = {};
    frame.ImageDesc = {0, 0, width, height, false, nullptr};
    if (quantise) {
        frame.ImageDesc.ColorMap = RasterQuantised(&record->map, area, width, height, raster.data());
    } else {
        Raster332(area, width, height, raster.data());
        // Borrowed from the GIF, not owned by the frame, which is why the release further down is
        // limited to quantised maps.
        frame.ImageDesc.ColorMap = gif->SColorMap;
    }
    frame.RasterBits = raster.data();
    // giflib copies the map and the raster; the blocks go on its copy.
    SavedImage* added = GifMakeSavedImage(gif, &frame);
    if (quantise)
        GifFreeMapObject(frame.ImageDesc.ColorMap);
    return added && AddBlocks(added, delay) ? 0 : -1;
}

int32_t Gif_Finish(int32_t handle)
{
    GifRecord* record = Record(handle);
    if (!record)
        return -1;
    // Everything needed later is read out first, because a successful EGifSpew closes the writer
    // and frees the structure these come from.
    const int32_t buffer = record->buffer;
    const uint32_t generation = record->bufferGeneration;
    SavedImage* frames = record->gif->SavedImages;
    const int frameCount = record->gif->ImageCount;
    ColorMapObject* screenMap = record->gif->SColorMap;
    const bool written = EGifSpew(record->gif) == GIF_OK;
    // A failed spew stops before closing the writer.
    if (!written) {
        int error = 0;
        EGifCloseFile(record->gif, &error);
    }
    FreeFrames(frames, frameCount);
    GifFreeMapObject(screenMap);
    // Both are needed: giflib may report success after a short write. The flag is read before
    // Close deletes the record.
    const bool complete = written && !record->writeFailed;
    Close(handle);
    if (complete)
        return buffer;
    // The generation check keeps this from freeing a different buffer that has since taken the
    // same slot.
    if (Buffer_GetIfGeneration(buffer, generation))
        Buffer_Free(buffer);
    return -1;
}
