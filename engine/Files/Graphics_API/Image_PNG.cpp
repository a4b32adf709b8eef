// PNG blobs through libpng, read from memory. One decoder slot holds the
// last image until PNG_FreeDecoder. Every colour type and bit depth comes
// out as 8-bit RGBA: palette and transparency chunks become alpha, grey
// becomes RGB, low bit depths are expanded and 16-bit channels scaled.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// The signature is taken off the input before libpng starts, so this number has to agree in the
// offset, the file read and png_set_sig_bytes.
constexpr uint32_t kSignatureSize = 8;

// All that one decode holds, kept outside the functions that libpng may leave by longjmp. The
// pointers must start null, because Slot_Free also runs on a slot whose signature check failed
// before libpng was set up.
struct PNGSlot {
    bool error;
    // Borrowed from the caller and not freed with the slot.
    const uint8_t* blob;
    uint32_t size;
    // Offset of the next unread byte of blob; it stays at or below size once the signature has
    // been checked.
    uint32_t at;
    int32_t width;
    int32_t height;
    png_structp png;
    png_infop info;
    png_infop endInfo;
    uint8_t* pixels;
    // One pointer per row into pixels, so it is of no use once pixels has been freed.
    png_bytep* rows;
    // Read past the signature when set; blob then holds the signature only.
    FILE* file;
    uint8_t signature[8];
};

PNGSlot* g_Slot = nullptr;

// Hands libpng exactly the bytes it asks for or ends the decode through png_error, which does not
// return here.
void ReadFromBlob(png_structp png, png_bytep out, png_size_t length)
{
    auto* slot = static_cast<PNGSlot*>(png_get_io_ptr(png));
    if (slot->file) {
        if (fread(out, 1, length, slot->file) != length)
            png_error(png, "read past the end of the image");
        return;
    }
    // Written as a subtraction so that a huge length cannot wrap the sum. With size 100 and at 90,
    // a request for 20 bytes is more than the 10 left and fails.
    if (length > slot->size - slot->at)
        png_error(png, "read past the end of the image");
    memcpy(out, slot->blob + slot->at, length);
    slot->at += uint32_t(length);
}

PNGSlot* Slot_Make(const uint8_t* blob, uint32_t size)
{
    auto* slot = static_cast<PNGSlot*>(LX_ALLOC(sizeof(PNGSlot), true));
    slot->blob = blob;
    slot->size = size;
    slot->width = -1;
    slot->height = -1;
    return slot;
}

// Takes a slot in any state, null or half set up included, and frees whatever pixels it still
// owns. Pixels handed to a caller must be set to null in the slot first.
void Slot_Free(PNGSlot* slot)
{
    if (!slot)
        return;
    if (slot->png)
        png_destroy_read_struct(&slot->png, &slot->info, &slot->endInfo);
    MemoryManager_Free(slot->pixels);
    MemoryManager_Free(slot->rows);
    MemoryManager_Free(slot);
}

bool HasSignature(const PNGSlot* slot)
{
    // The size is tested first, since png_sig_cmp would otherwise read past the end of a short
    // blob.
    if (slot->size < kSignatureSize || png_sig_cmp(slot->blob, 0, kSignatureSize) != 0) {
        g_pDebugConsole->Output("Not a PNG\n");
        return false;
    }
    return true;
}

// libpng set-up and the header; the caller has called setjmp.
bool Slot_Open(PNGSlot* slot)
{
    slot->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!slot->png)
        return false;
    slot->info = png_create_info_struct(slot->png);
    slot->endInfo = png_create_info_struct(slot->png);
    if (!slot->info || !slot->endInfo)
        return false;
    return true;
}

// Reads everything up to the image data, which is enough for the size. It needs a setjmp in place,
// as a damaged header ends in png_error.
void Slot_StartRead(PNGSlot* slot)
{
    // The offset and png_set_sig_bytes both say that the signature is already consumed. Changing
    // one alone would make libpng look for the first chunk in the wrong place. A file needs no
    // offset, as its position has moved past the signature.
    slot->at = kSignatureSize;
    png_set_read_fn(slot->png, slot, ReadFromBlob);
    png_set_sig_bytes(slot->png, int(kSignatureSize));
    png_read_info(slot->png, slot->info);
    slot->width = int32_t(png_get_image_width(slot->png, slot->info));
    slot->height = int32_t(png_get_image_height(slot->png, slot->info));
}

// Must run between png_read_info and the reading of rows, because libpng fixes its transformations
// at png_read_update_info.
void AskForRGBA(png_structp png, png_infop info)
{
    const int colourType = png_get_color_type(png, info);
    const bool transparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Opaque alpha is added only where the image has none of its own; with a transparency chunk,
    // png_set_expand already supplies the fourth channel.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !transparencyChunk)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Brings info up to date with the transformations, so png_get_rowbytes then gives the size of
    // an output row and not of a stored one.
    png_read_update_info(png, info);
}

void Slot_Fail(PNGSlot* slot)
{
    g_pDebugConsole->Output("ReadPNG :: a PNG error occured\n");
    slot->error = true;
}

// No C++ object with a destructor lives in these two: libpng leaves them by longjmp.
bool ReadPNGSize(PNGSlot* slot)
{
    if (!HasSignature(slot))
        return false;
    if (!Slot_Open(slot)) {
        Slot_Fail(slot);
        return false;
    }
    // The jump buffer lives inside the png struct, so this can only follow Slot_Open. A png_error
    // in the header comes back here with a nonzero value.
    if (setjmp(png_jmpbuf(slot->png))) {
        Slot_Fail(slot);
        return false;
    }
    Slot_StartRead(slot);
    return true;
}

bool ReadPNG(PNGSlot* slot)
{
    if (!HasSignature(slot))
        return false;
    if (!Slot_Open(slot)) {
        Slot_Fail(slot);
        return false;
    }
    // Errors in the rest of the function land here, the ones it raises itself included. Buffers
    // made by then are reachable through the slot, and the caller's Slot_Free releases them.
    if (setjmp(png_jmpbuf(slot->png))) {
        Slot_Fail(slot);
        return false;
    }
    Slot_StartRead(slot);
    // Checked before any buffer is sized from the header, which can claim huge dimensions in a few
    // bytes.
    if (!Image_SizeAllowed(uint32_t(slot->width), uint32_t(slot->height)))
        png_error(slot->png, "image too large");
    AskForRGBA(slot->png, slot->info);
    const size_t rowBytes = png_get_rowbytes(slot->png, slot->info);
    // The rest of the code takes rows to be packed at four bytes a pixel; a width of 100 must give
    // 400 bytes.
    if (rowBytes != size_t(slot->width) * 4)
        png_error(slot->png, "unexpected row size");
    slot->pixels = static_cast<uint8_t*>(LX_ALLOC(uint64_t(rowBytes) * uint64_t(slot->height), false));
    slot->rows = static_cast<png_bytep*>(LX_ALLOC(sizeof(png_bytep) * uint64_t(slot->height), false));
    if (!slot->pixels || !slot->rows)
        png_error(slot->png, "out of memory");
    for (int32_t row = 0; row < slot->height; ++row)
        slot->rows[row] = slot->pixels + size_t(row) * rowBytes;
    png_read_image(slot->png, slot->rows);
    return true;
}

// Halves the image in place until the scale is used up or a side falls below 2. A scale of 4 takes
// 100 x 60 to 50 x 30 and then 25 x 15; a scale of 3 halves once. Odd sizes round down, and the
// buffer keeps its first allocation.
void Downscale(PNGSlot* slot)
{
    for (int32_t scale = g_TextureGlobalScale; scale >= 2 && slot->width >= 2 && slot->height >= 2; scale /= 2) {
        const int32_t width = slot->width / 2;
        const int32_t height = slot->height / 2;
        Image_Downscale2x(width, height, slot->pixels, slot->width, slot->height, slot->pixels);
        slot->width = width;
        slot->height = height;
    }
}

}  // namespace

// Works on a slot of its own, so an image held by PNG_Load is left alone. No pixels are decoded.
bool PNG_GetSize(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height)
{
    PNGSlot* slot = Slot_Make(blob, size);
    const bool read = blob && ReadPNGSize(slot);
    *width = read ? slot->width : -1;
    *height = read ? slot->height : -1;
    Slot_Free(slot);
    return read;
}

// While a slot is held, the blob, size and downscale arguments are ignored and the held image is
// returned again. Call PNG_FreeDecoder before loading a different one. The pixels belong to the
// slot unless PNG_TakePixels takes them.
uint8_t* PNG_Load(const uint8_t* blob, uint32_t size, bool downscale, int32_t* width, int32_t* height)
{
    if (!g_Slot) {
        g_Slot = Slot_Make(blob, size);
        if (!blob || !ReadPNG(g_Slot)) {
            PNG_FreeDecoder();
            *width = -1;
            *height = -1;
            return nullptr;
        }
        if (downscale)
            Downscale(g_Slot);
    }
    *width = g_Slot->width;
    *height = g_Slot->height;
    return g_Slot->pixels;
}

// Decodes from the file's current position and leaves the file open. The pixels pass to the
// caller, and the shared slot is not touched.
uint8_t* PNG_ReadFile(FILE* file, int32_t* width, int32_t* height)
{
    PNGSlot* slot = Slot_Make(nullptr, 0);
    slot->file = file;
    // A file shorter than the signature gives a smaller size here, which HasSignature then
    // refuses.
    slot->size = uint32_t(fread(slot->signature, 1, kSignatureSize, file));
    slot->blob = slot->signature;
    uint8_t* pixels = nullptr;
    if (ReadPNG(slot)) {
        pixels = slot->pixels;
        // Cleared so that Slot_Free does not free what the caller is about to receive.
        slot->pixels = nullptr;
    }
    *width = pixels ? slot->width : -1;
    *height = pixels ? slot->height : -1;
    Slot_Free(slot);
    return pixels;
}

// Ownership of the pixels moves to the caller. The slot stays with its size but no pixels, so
// PNG_Load returns null until PNG_FreeDecoder is called.
uint8_t* PNG_TakePixels()
{
    if (!g_Slot)
        return nullptr;
    uint8_t* pixels = g_Slot->pixels;
    g_Slot->pixels = nullptr;
    return pixels;
}

void PNG_FreeDecoder()
{
    Slot_Free(g_Slot);
    g_Slot = nullptr;
}
