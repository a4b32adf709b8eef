// The first frame of a GIF through giflib, read from memory, painted over
// the logical screen; the frame's transparent index becomes alpha 0. Only
// the records up to the first frame are read, and the screen and the frame
// are measured before their pixels are allocated.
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

// The first frame: its colour indexes row by row, and the transparent index
// of the first graphics-control extension before it that sets one (-1 without).
struct GIFFrame {
    uint8_t* indexes;
    int width;
    int height;
    int transparent;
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

// One extension with its sub-blocks; a graphics-control block of 4 bytes whose
// first byte has bit 0 set names the transparent index in its fourth byte.
bool ReadExtension(GifFileType* gif, GIFFrame* frame)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == kGraphicsControl && block && block[0] == 4 && (block[1] & 1) && frame->transparent < 0)
        frame->transparent = block[4];
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The frame's indexes in row order; interlaced rows come in four passes.
bool ReadIndexes(GifFileType* gif, GIFFrame* frame)
{
    frame->indexes = static_cast<uint8_t*>(LX_ALLOC(uint64_t(frame->width) * uint64_t(frame->height), false));
    if (!frame->indexes)
        return false;
    if (!gif->Image.Interlace)
        return DGifGetLine(gif, frame->indexes, frame->width * frame->height) == GIF_OK;
    const int offsets[] = {0, 4, 2, 1};
    const int jumps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = offsets[pass]; row < frame->height; row += jumps[pass]) {
            if (DGifGetLine(gif, frame->indexes + int64_t(row) * frame->width, frame->width) == GIF_ERROR)
                return false;
        }
    }
    return true;
}

bool ReadImage(GifFileType* gif, GIFFrame* frame)
{
    if (DGifGetImageDesc(gif) == GIF_ERROR)
        return false;
    frame->width = gif->Image.Width;
    frame->height = gif->Image.Height;
    if (frame->width <= 0 || frame->height <= 0 || !Image_SizeAllowed(uint32_t(frame->width), uint32_t(frame->height)))
        return false;
    return ReadIndexes(gif, frame);
}

// The records up to and with the first image.
bool ReadFirstFrame(GifFileType* gif, GIFFrame* frame)
{
    while (true) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == IMAGE_DESC_RECORD_TYPE)
            return ReadImage(gif, frame);
        if (type != EXTENSION_RECORD_TYPE || !ReadExtension(gif, frame))
            return false;
    }
}

// The frame's indexes, one after another, over the top-left of the screen.
void Paint(const GifFileType* gif, const GIFFrame& frame, const ColorMapObject* colours, uint8_t* pixels)
{
    const int64_t count = std::min(int64_t(gif->SWidth) * gif->SHeight, int64_t(frame.width) * int64_t(frame.height));
    for (int64_t k = 0; k < count; ++k) {
        const int index = frame.indexes[k];
        if (index >= colours->ColorCount)
            continue;
        const GifColorType& colour = colours->Colors[index];
        uint8_t* pixel = pixels + k * 4;
        pixel[0] = colour.Red;
        pixel[1] = colour.Green;
        pixel[2] = colour.Blue;
        pixel[3] = index == frame.transparent ? 0 : 255;
    }
}

bool ScreenAllowed(const GifFileType* gif)
{
    return gif->SWidth > 0 && gif->SHeight > 0 && Image_SizeAllowed(uint32_t(gif->SWidth), uint32_t(gif->SHeight));
}

}  // namespace

uint8_t* ReadGIF(const uint8_t* data, uint32_t length, int32_t* width, int32_t* height)
{
    *width = -1;
    *height = -1;
    GIFSource source = {data, data + length};
    int error = 0;
    GifFileType* gif = data ? DGifOpen(&source, ReadFromMemory, &error) : nullptr;
    GIFFrame frame = {nullptr, 0, 0, -1};
    if (!gif || !ScreenAllowed(gif) || !ReadFirstFrame(gif, &frame)) {
        MemoryManager_Free(frame.indexes);
        if (gif)
            DGifCloseFile(gif, &error);
        g_pDebugConsole->Output("ReadGIF :: a GIF error occured\n");
        return nullptr;
    }
    auto* pixels = static_cast<uint8_t*>(LX_ALLOC(uint64_t(gif->SWidth) * uint64_t(gif->SHeight) * 4, true));
    const ColorMapObject* colours = gif->SColorMap ? gif->SColorMap : gif->Image.ColorMap;
    if (pixels && colours)
        Paint(gif, frame, colours, pixels);
    *width = gif->SWidth;
    *height = gif->SHeight;
    MemoryManager_Free(frame.indexes);
    DGifCloseFile(gif, &error);
    return pixels;
}
