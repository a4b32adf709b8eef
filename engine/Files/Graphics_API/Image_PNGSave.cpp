// Saving pixels as a PNG: encoded in memory, then written whole by the file
// layer, which resolves the name and replaces the file only with every byte.
// A save that fails is reported, as every saver reports it.
#include "Files/Graphics_API/Image_Codec.h"
#include "Files/IO/Files/LoadSave.h"
#include "Files/IO/Files/MemoryStream.h"

bool write_png_file(const char* name, const uint8_t* pixels, int32_t width, int32_t height)
{
    MemoryStream png;
    MemoryStream_Init(&png, 0);
    const bool encoded = PNG_Encode(pixels, width, height, &png);
    const bool saved = encoded && LoadSave_WriteFile(name, png.data, int32_t(png.position));
    MemoryStream_Free(&png);
    if (!saved)
        LoadSave_ReportFailedSaveOf(name);
    return saved;
}
