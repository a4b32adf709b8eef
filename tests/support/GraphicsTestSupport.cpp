/*
 * Builds small image files in memory and puts the draw state in order around graphics tests. The
 * makers run libpng, giflib, bzip2 and libjpeg over a layout or a pixel list and return the
 * encoded bytes, so a test can hand a decoder input whose pixels it already knows. Pixels turns
 * raw bytes back into one 32-bit value per pixel, and DeviceTest uses it to read surfaces. The two
 * fixtures share the engine's global batch, texture, surface and render state, so each resets what
 * it uses both before and after a test.
 */
#include "tests/support/GraphicsTestSupport.h"

#include <bzlib.h>
#include <gif_lib.h>
#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Platform/MemoryManager.h"

namespace gfxtest {

namespace {

// libpng hands over the file in pieces; the io pointer is the vector MakePNG gave to
// png_set_write_fn, which must outlive the write struct.
void AppendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) { }

// giflib takes a count other than the requested length as a write error, so the full length is
// returned.
int AppendGIF(GifFileType* gif, const GifByteType* data, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

}  // namespace

// The layout must hold one row per line of height, because png_write_image reads that many row
// pointers. It also runs the seven Adam7 passes itself when the layout is interlaced.
std::vector<uint8_t> MakePNG(const PNGLayout& layout)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendToVector, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Colours come as flat triples, and the i + 2 bound drops an incomplete last one: 7 bytes give
    // two entries.
    for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
        palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    // tRNS has two forms: one alpha per palette entry here, or below a single colour that counts
    // as transparent in grey and RGB images.
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), int(layout.paletteAlpha.size()), nullptr);
    if (!layout.transparentColour.empty()) {
        png_color_16 colour = {};
        // One value means a grey level; otherwise three values are read, so a list of two is not
        // allowed.
        if (layout.transparentColour.size() == 1)
            colour.gray = layout.transparentColour[0];
        else
            colour.red = layout.transparentColour[0], colour.green = layout.transparentColour[1],
            colour.blue = layout.transparentColour[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    // libpng's row type is not const, though writing only reads the rows.
    for (const auto& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> MakeRGBAPNG(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
{
    PNGLayout layout;
    layout.width = width;
    layout.height = height;
    for (int32_t y = 0; y < height; ++y) {
        // On a little-endian host the low byte comes first in memory, which is PNG's RGBA order:
        // Rgba(1, 2, 3) is 0xFF030201 and is stored as 01 02 03 FF.
        const auto* row = reinterpret_cast<const uint8_t*>(pixels.data() + size_t(y) * width);
        layout.rows.emplace_back(row, row + size_t(width) * 4);
    }
    return MakePNG(layout);
}

std::vector<uint8_t> MakeGIF(const GIFLayout& layout)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGIF, &error);
    std::vector<GifColorType> colours;
    for (size_t i = 0; i + 2 < layout.colours.size(); i += 3)
        colours.push_back({layout.colours[i], layout.colours[i + 1], layout.colours[i + 2]});
    // GifMakeMapObject returns null unless the count is a power of two, hence the rule on the
    // layout's colours.
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    // Selects GIF89a, the version that defines the graphic control extension written below.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, layout.screenWidth ? layout.screenWidth : layout.width,
                      layout.screenHeight ? layout.screenHeight : layout.height, 8, 0, map);
    if (layout.transparentIndex >= 0) {
        // The packed byte 1 sets only the transparency flag, the next two bytes are a zero delay,
        // and the last is the transparent index. The extension applies to the image that follows,
        // so it has to come before the image descriptor.
        const GifByteType control[4] = {1, 0, 0, GifByteType(layout.transparentIndex)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    // Without a local map the frame uses the screen's colours. It sits at 0, 0, so a larger screen
    // leaves an uncovered area to the right and below.
    EGifPutImageDesc(gif, 0, 0, layout.width, layout.height, false, nullptr);
    std::vector<GifPixelType> row(size_t(layout.width));
    for (int32_t y = 0; y < layout.height; ++y) {
        // EGifPutLine wants a writable line, so each row is copied out of the const layout.
        memcpy(row.data(), layout.indexes.data() + size_t(y) * layout.width, size_t(layout.width));
        EGifPutLine(gif, row.data(), layout.width);
    }
    // Closing writes the trailer through AppendGIF, so the bytes are complete only after this
    // call. The screen descriptor took its own copy of the map, which is why ours is freed
    // separately.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> Fioq(uint16_t width, uint16_t height, const std::vector<uint8_t>& ops)
{
    // The header is 12 bytes: the tag, width at 4, height at 6 in host byte order, and bytes 8 to
    // 11 left at zero. The ops follow unchanged.
    std::vector<uint8_t> blob(12 + ops.size(), 0);
    memcpy(blob.data(), "fioq", 4);
    memcpy(blob.data() + 4, &width, 2);
    memcpy(blob.data() + 6, &height, 2);
    for (size_t i = 0; i < ops.size(); ++i)
        blob[12 + i] = ops[i];
    return blob;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& fioq)
{
    // bzip2 asks for room of the input plus 1% plus 600 bytes, which twice the size plus 600
    // covers. length goes in as the capacity and comes back as the packed size.
    std::vector<char> packed(fioq.size() * 2 + 600);
    unsigned int length = unsigned(packed.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(packed.data(), &length,
                                       const_cast<char*>(reinterpret_cast<const char*>(fioq.data())),
                                       unsigned(fioq.size()), 9, 0, 0),
              BZ_OK);
    // Width and height are copied from the inner header, and the size at 8 is that of the unpacked
    // blob. The packed part holds the whole inner blob, its own header included.
    std::vector<uint8_t> blob(12 + length, 0);
    memcpy(blob.data(), "2zoq", 4);
    memcpy(blob.data() + 4, fioq.data() + 4, 4);
    const uint32_t size = uint32_t(fioq.size());
    memcpy(blob.data() + 8, &size, 4);
    memcpy(blob.data() + 12, packed.data(), length);
    return blob;
}

std::vector<uint8_t> MakeGreyJPEG(int32_t width, int32_t height, uint8_t level, bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first; quality and progression
    // change the defaults and must come after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // One row serves for every scanline, as the whole image has a single level.
    std::vector<uint8_t> row(size_t(width), level);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest allocated the buffer with malloc and leaves it to the caller, so it is freed
    // here once its bytes are copied.
    free(buffer);
    return out;
}

std::vector<uint32_t> Pixels(const uint8_t* bytes, int32_t width, int32_t height)
{
    // The vector starts zeroed, so null bytes give a picture of the right size with every pixel 0.
    // Otherwise the rows must follow each other without padding.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (bytes)
        memcpy(pixels.data(), bytes, pixels.size() * 4);
    return pixels;
}

void BatchTest::SetUp()
{
    VertexBuilder_Flush();
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0);
    GR_Draw_ResetCirclePrecision();
    g_CornerIdEnabled = false;
}

void BatchTest::TearDown()
{
    // The batch is flushed before the textures are freed, so that no vertices wait for a texture
    // that is gone.
    VertexBuilder_Flush();
    GR_Texture_FreeAll();
    GR_Draw_SetAlpha(1.0f);
}

void DeviceTest::SetUp()
{
    g_Surfaces = SurfaceState{};
    GR_D3D_Init(nullptr, 32, 32, 0);
    // The skip returns from SetUp before a frame starts, but GoogleTest still calls TearDown,
    // which therefore asks for the device again before it ends the frame.
    if (!GR_D3D_HasDevice())
        GTEST_SKIP() << "no software OpenGL 4.5 core device (EGL with Mesa's llvmpipe)";
    ASSERT_TRUE(Start_Frame());
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_SetColour(0);
}

void DeviceTest::TearDown()
{
    if (GR_D3D_HasDevice())
        End_Frame(false);
    Surface_FreeAll();
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
    g_RenderStateManager.SetDefaults();
    g_RenderStateManager.depth = 0;
    g_Surfaces = SurfaceState{};
    GR_Draw_SetAlpha(1.0f);
}

std::vector<uint32_t> DeviceTest::SurfacePixels(int32_t id)
{
    const int32_t width = Surface_GetWidth(id);
    const int32_t height = Surface_GetHeight(id);
    IBitmap* bitmap = Surface_GetPixels(id, 0, 0, width, height);
    std::vector<uint32_t> pixels;
    // No bitmap gives an empty vector, which a test can tell from a surface of zero pixels.
    if (!bitmap)
        return pixels;
    uint8_t* row;
    int32_t pitch;
    pixels = Pixels(bitmap->Lock(0, &row, &pitch), width, height);
    // Surface_GetPixels leaves the bitmap to its caller; the pixels are copied out before it is
    // deleted.
    delete bitmap;
    return pixels;
}

// A file that cannot be opened reads as empty.
std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace gfxtest
