// The image and shader fuzz harnesses' seeds are what the writers make now:
// PNG files from write_png_file and libpng, "fioq" and "2zoq" blobs, GIF and
// JPEG files, and a game file of shaders. With LX_WRITE_FUZZ_SEEDS=1 this
// test writes them into tests/fuzz/corpus/.
#include <cstdlib>
#include <fstream>
#include <map>

#include "Files/Graphics_API/Image_Codec.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ShaderTestSupport.h"
#include "tests/support/TempGameFolder.h"

namespace {

using namespace gfxtest;

using Seeds = std::map<std::string, std::map<std::string, std::vector<uint8_t>>>;

// The PNG goes through the real writer and is read back from disk, so the seed holds what the game
// code would save. The file is named relative to the save folder of area, which has to stay alive
// until ReadBytes returns.
std::vector<uint8_t> WrittenPNG()
{
    TempGameFolder area{"GraphicsTest"};
    const std::vector<uint32_t> pixels = {Rgba(1, 2, 3, 4),   Rgba(200, 100, 50, 255), Rgba(0, 0, 0, 0),
                                          Rgba(9, 9, 9, 128), Rgba(255, 255, 255),     Rgba(7, 77, 177, 17)};
    EXPECT_TRUE(write_png_file("seed.png", reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2));
    return ReadBytes(area.save / "seed.png");
}

// Shaders of every form the SHDR reader meets.
std::vector<uint8_t> ShaderSeed()
{
    using namespace shadertest;
    lxdata::ShaderDesc textured = Shader("textured", PassVertexStage(true), BaseTexturePixelStage(1), 1);
    lxdata::ShaderExtensionDesc extension;
    extension.version = 2;
    extension.programs[0] = {1, 2, 3};
    extension.more[1] = {4};
    textured.extension = extension;
    textured.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    lxdata::ShaderDesc direct3D = ShaderWithPixelMembers("direct3D", {Member("pair", 2, 1, 2), Member("m", 4, 4)});
    direct3D.vertex->bytecode = lxdata::ShaderDirect3DBytecode();
    lxdata::ShaderDesc text;
    text.name = "text";
    text.pixelText = "compiled for another target";
    // A default description, with no stage and no text, is the barest entry the reader can meet.
    // In the list below, the nullopt stands for an empty place between two shaders that are there.
    const lxdata::ShaderDesc neither;
    return ShaderFileBytes({textured, std::nullopt, direct3D, text, neither});
}

Seeds MakeSeeds()
{
    PNGLayout palette;
    palette.width = 4;
    palette.height = 2;
    palette.colourType = 3;
    palette.bitDepth = 2;
    // Four 2-bit pixels fill one byte, leftmost in the high bits: 0x1B is indexes 0, 1, 2, 3 and
    // 0xE4 is 3, 2, 1, 0.
    palette.rows = {{0x1B}, {0xE4}};
    palette.palette = {1, 2, 3, 40, 50, 60, 70, 80, 90, 200, 210, 220};
    // PNG lets the alpha list be shorter than the palette. Entries 0 and 1 get alpha 0 and 128,
    // and entries 2 and 3 stay opaque.
    palette.paletteAlpha = {0, 128};
    PNGLayout grey16;
    grey16.width = 3;
    grey16.height = 3;
    grey16.colourType = 0;
    grey16.bitDepth = 16;
    grey16.interlaced = true;
    // Samples are two bytes, high byte first, so the leading {1, 2} of each row below is 0x0102
    // and the whole first column is transparent.
    grey16.transparentColour = {0x0102};
    for (int y = 0; y < 3; ++y)
        grey16.rows.push_back({1, 2, uint8_t(y), 4, 5, 6});
    const std::vector<uint8_t> ops = {0xF8, 0x10, 0x40, 0x5F, 0x60, 0x01, 0x80, 0xBF, 0xC1, 0x21,
                                      0xE8, 0x42, 0x1F, 0xFF, 1,    2,    3,    4,    0x2F, 0x00};
    GIFLayout gif;
    gif.width = 3;
    gif.height = 2;
    gif.indexes = {0, 1, 2, 3, 0, 1};
    gif.colours = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    gif.transparentIndex = 0;
    // The same 3 by 2 frame now sits on a larger 5 by 4 screen, and -1 matches no colour index.
    GIFLayout small = gif;
    small.screenWidth = 5;
    small.screenHeight = 4;
    small.transparentIndex = -1;
    return {
        {"image_png",
         {{"written.png", WrittenPNG()},
          {"palette.png", MakePNG(palette)},
          {"grey16_interlaced.png", MakePNG(grey16)}}},
        {"image_qoif",
         {{"example.fioq", Fioq(2, 1, {0xF8, 0x10, 0x00})},
          {"ops.fioq", Fioq(64, 2, ops)},
          {"ops.2zoq", Pack(Fioq(64, 2, ops))}}},
        {"image_gif", {{"transparent.gif", MakeGIF(gif)}, {"small_frame.gif", MakeGIF(small)}}},
        {"image_jpeg", {{"grey.jpg", MakeGreyJPEG(16, 8, 128)}}},
        {"shader_load", {{"shaders.win", ShaderSeed()}}},
    };
}

// A run either writes or compares, not both, so after a refresh the test has to run again without
// the variable to check the files.
TEST(FuzzSeeds, CommittedCorporaMatchTheWriters)
{
    const fs::path corpus = fs::path(LX_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    // getenv gives null when the variable is unset, so the pointer is tested before a std::string
    // is made from it.
    const char* write = getenv("LX_WRITE_FUZZ_SEEDS");
    for (const auto& [harness, files] : MakeSeeds()) {
        for (const auto& [name, bytes] : files) {
            const fs::path path = corpus / harness / name;
            if (write && std::string(write) == "1") {
                // An ofstream makes no folders, so a new harness needs its folder made first.
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
                continue;
            }
            EXPECT_EQ(ReadBytes(path), bytes) << path << ": run with LX_WRITE_FUZZ_SEEDS=1 to refresh";
        }
    }
}

}  // namespace
