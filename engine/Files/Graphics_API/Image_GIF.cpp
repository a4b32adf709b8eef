// The first frame of a GIF through giflib, read from memory, painted over
// the logical screen; the frame's transparent index becomes alpha 0.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kGraphicsControl = 0xF9;

struct GIFSource {
    const uint8_t* at;
    const uint8_t* end;
};

// Reads nothing unless all the bytes asked for are there.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* source = static_cast<GIFSource*>(gif->UserData);
    if (length < 0 || source->end - source->at < length)
        return 0;
    memcpy(out, source->at, size_t(length));
    source->at += length;
    return length;
}

int TransparentIndex(const SavedImage& frame)
{
    for (int i = 0; i < frame.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = frame.ExtensionBlocks[i];
        if (block.Function == kGraphicsControl && block.ByteCount == 4 && (block.Bytes[0] & 1))
            return block.Bytes[3];
    }
    return -1;
}

// The frame's indexes, row by row, over the top-left of the screen.
void Paint(const GifFileType* gif, const SavedImage& frame, const ColorMapObject* colours, uint8_t* pixels)
{
    const int transparent = TransparentIndex(frame);
    const int64_t count = std::min(int64_t(gif->SWidth) * gif->SHeight,
                                   int64_t(frame.ImageDesc.Width) * int64_t(frame.ImageDesc.Height));
    for (int64_t k = 0; k < count; ++k) {
        const int index = frame.RasterBits[k];
        if (index >= colours->ColorCount)
            continue;
        const GifColorType& colour = colours->Colors[index];
        uint8_t* pixel = pixels + k * 4;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = index == transparent ? 0 : 255;
    }
}

}  // namespace

uint8_t* ReadGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    GIFSource source = {data, data + length};
    int error = 0;
    GifFileType* gif = data ? DGifOpen(&source, ReadFromMemory, &error) : nullptr;
    if (!gif || DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1 || gif->SWidth <= 0 || gif->SHeight <= 0 ||
        !gif->SavedImages[0].RasterBits) {
        if (gif)
            DGifCloseFile(gif, &error);
        g_pDebugConsole->Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(LX_ALLOC(uint64_t(gif->SWidth) * uint64_t(gif->SHeight) * 4, true));
    const SavedImage& frame = gif->SavedImages[0];
    const ColorMapObject* colours = gif->SColorMap ? gif->SColorMap : frame.ImageDesc.ColorMap;
    if (pixels && colours)
        Paint(gif, frame, colours, pixels);
    *width = gif->SWidth;
    *height = gif->SHeight;
    DGifCloseFile(gif, &error);
    return pixels;
}
