// Encoding 8-bit RGBA pixels as a PNG into a memory stream; saving the bytes
// is the file layer's work.
#include <png.h>

#include <csetjmp>

#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/MemoryStream.h"
#include "Platform/Console.h"
#include "Platform/MemoryManager.h"

namespace {

// Lives in PNG_Encode and not in WriteImage, so the row table and the libpng structs can still be
// freed after a longjmp.
struct PNGWriter {
    png_structp png;
    png_infop info;
    png_bytep* rows;
    const char* stage;  // what a libpng error interrupted
};

// A short write becomes a libpng error, which jumps back to the setjmp in WriteImage.
void WriteToStream(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* stream = static_cast<MemoryStream*>(png_get_io_ptr(png));
    if (MemoryStream_Write(stream, bytes, int(length)) != int(length))
        png_error(png, "out of memory");
}

// Given to libpng because a null flush function would select its default one, which treats the
// stream pointer as a FILE.
void FlushNothing(png_structp) { }

// No C++ object with a destructor lives here: libpng leaves it by longjmp.
bool WriteImage(PNGWriter* writer, MemoryStream* out, const uint8_t* pixels, int32_t width, int32_t height)
{
    // Each stage is set before the calls it describes, since the setjmp branch prints whichever
    // was set last.
    writer->stage = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(writer->png))) {
        g_pDebugConsole->Output("%s", writer->stage);
        return false;
    }
    png_set_write_fn(writer->png, out, WriteToStream, FlushNothing);
    writer->stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(writer->png, writer->info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer->png, writer->info);
    writer->stage = "[write_png_file] Error during writing bytes";
    writer->rows = static_cast<png_bytep*>(LX_ALLOC(sizeof(png_bytep) * uint64_t(height), false));
    // Rows are packed at four bytes a pixel: with a width of 100, row 2 starts at byte 800. The
    // cast only suits libpng's row type; the pixels are not written.
    for (int32_t row = 0; row < height; ++row)
        writer->rows[row] = const_cast<png_bytep>(pixels + size_t(row) * size_t(width) * 4);
    png_write_image(writer->png, writer->rows);
    writer->stage = "[write_png_file] Error during end of write";
    png_write_end(writer->png, nullptr);
    return true;
}

}  // namespace

// On failure the stream may already hold part of a PNG, so its bytes count only when this returns
// true.
bool PNG_Encode(const uint8_t* pixels, int32_t width, int32_t height, MemoryStream* out)
{
    if (!pixels || width <= 0 || height <= 0)
        return false;
    PNGWriter writer = {};
    writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!writer.png)
        g_pDebugConsole->Output("[write_png_file] png_create_write_struct failed\n");
    else if (!(writer.info = png_create_info_struct(writer.png)))
        g_pDebugConsole->Output("[write_png_file] png_create_info_struct failed\n");
    // info is null if either struct could not be created, so WriteImage runs only with both. The
    // clean-up below serves every outcome, because the writer started zeroed.
    const bool written = writer.info && WriteImage(&writer, out, pixels, width, height);
    MemoryManager_Free(writer.rows);
    png_destroy_write_struct(&writer.png, &writer.info);
    return written;
}
