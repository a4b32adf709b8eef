// Image blobs and files: PNG in every colour type and bit depth, the
// engine's "fioq" and "2zoq" blobs, GIF, JPEG and PNG writing.
#include <zlib.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "Files/Graphics_API/Image_Codec.h"
#include "Platform/ErrorPrint.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tests/support/TestConsole.h"

namespace {

using namespace gfxtest;

// Feeds image bytes, made in memory, to the PNG, QOI-style, GIF and JPEG decoders and compares
// what comes out with pixels worked out by hand. LoadPNG and Decode run a decoder, copy its result
// into a Decoded and free the decoder's memory, so a test never holds a raw pointer for long.
// Further helpers damage good files: they change sizes in headers, cut data off or repeat scans.
// Those files must be refused with a log line and no script error, and without a try at a huge
// allocation. PNG writing is tested last, by decoding what was written.
struct Decoded {
    std::vector<uint32_t> pixels;
    int32_t width = -1;
    int32_t height = -1;
    bool ok = false;
};

// PNG_Load keeps its image in one slot that belongs to the decoder. The pixels are therefore
// copied out before PNG_FreeDecoder, and that call is made on failure too, so that the next load
// starts with an empty slot.
Decoded LoadPNG(const std::vector<uint8_t>& blob, bool downscale = false)
{
    Decoded d;
    const uint8_t* pixels = PNG_Load(blob.data(), uint32_t(blob.size()), downscale, &d.width, &d.height);
    d.ok = pixels != nullptr;
    if (pixels)
        d.pixels = Pixels(pixels, d.width, d.height);
    PNG_FreeDecoder();
    return d;
}

using Decoder = uint8_t* (*)(const uint8_t*, uint32_t, int32_t*, int32_t*);

// For decoders that hand their pixels over to the caller, who frees them with Image_FreePixels. It
// is called after a failed decode as well, with null.
Decoded Decode(Decoder decoder, const std::vector<uint8_t>& blob)
{
    Decoded d;
    uint8_t* pixels = decoder(blob.data(), uint32_t(blob.size()), &d.width, &d.height);
    d.ok = pixels != nullptr;
    if (pixels)
        d.pixels = Pixels(pixels, d.width, d.height);
    Image_FreePixels(pixels);
    return d;
}

// --- PNG ---

std::vector<PNGCase> PNGCases()
{
    // Each case is one row of two pixels, given as the raw bytes of the file, so packed depths can
    // be written down directly.
    auto one = [](int type, int depth, std::vector<uint8_t> row) {
        PNGLayout layout;
        layout.width = 2;
        layout.colourType = type;
        layout.bitDepth = depth;
        layout.rows = {std::move(row)};
        return layout;
    };
    std::vector<PNGCase> cases;
    cases.push_back(
        {"rgba 8", one(6, 8, {10, 20, 30, 40, 50, 60, 70, 80}), {Rgba(10, 20, 30, 40), Rgba(50, 60, 70, 80)}});
    cases.push_back({"rgb 8", one(2, 8, {10, 20, 30, 40, 50, 60}), {Rgba(10, 20, 30), Rgba(40, 50, 60)}});
    cases.push_back({"grey 8", one(0, 8, {77, 200}), {Rgba(77, 77, 77), Rgba(200, 200, 200)}});
    cases.push_back({"grey alpha 8", one(4, 8, {77, 128, 9, 0}), {Rgba(77, 77, 77, 128), Rgba(9, 9, 9, 0)}});
    // 0x80 is binary 10000000: the first bit is 1 and gives 255, the second is 0. The other six
    // bits are padding.
    cases.push_back({"grey 1", one(0, 1, {0x80}), {Rgba(255, 255, 255), Rgba(0, 0, 0)}});
    // 0x90 starts with the bit pairs 10 and 01. Two bits scale by 255 / 3 = 85, so 2 gives 170 and
    // 1 gives 85.
    cases.push_back({"grey 2", one(0, 2, {0x90}), {Rgba(170, 170, 170), Rgba(85, 85, 85)}});
    // Four bits scale by 255 / 15 = 17: 5 gives 85 and 15 gives 255.
    cases.push_back({"grey 4", one(0, 4, {0x5F}), {Rgba(85, 85, 85), Rgba(255, 255, 255)}});
    // Both bytes of each sample are the same, so 0x8080 is 128 whether the low byte is dropped or
    // the value is scaled and rounded.
    cases.push_back({"rgba 16",
                     one(6, 16, {0xFF, 0xFF, 0, 0, 0x80, 0x80, 0x0A, 0x0A, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}),
                     {Rgba(255, 0, 128, 10), Rgba(0, 0, 0, 255)}});
    cases.push_back({"grey 16", one(0, 16, {0x40, 0x40, 0xC8, 0xC8}), {Rgba(64, 64, 64), Rgba(200, 200, 200)}});
    // The row names entry 1 before entry 0, so the colours come out in the reverse of the
    // palette's order.
    PNGLayout palette = one(3, 8, {1, 0});
    palette.palette = {1, 2, 3, 4, 5, 6};
    cases.push_back({"palette", palette, {Rgba(4, 5, 6), Rgba(1, 2, 3)}});
    // The alpha list may be shorter than the palette: entry 0 gets 50, and entry 1, which has
    // none, stays opaque.
    palette.paletteAlpha = {50};
    cases.push_back({"palette with transparency", palette, {Rgba(4, 5, 6), Rgba(1, 2, 3, 50)}});
    PNGLayout palette4 = one(3, 4, {0x10});
    palette4.palette = {1, 2, 3, 4, 5, 6};
    palette4.paletteAlpha = {0, 99};
    cases.push_back({"palette 4 with transparency", palette4, {Rgba(4, 5, 6, 99), Rgba(1, 2, 3, 0)}});
    // The second pixel differs from the key by one in blue and has to stay opaque: the match is
    // exact.
    PNGLayout rgbKey = one(2, 8, {10, 20, 30, 10, 20, 31});
    rgbKey.transparentColour = {10, 20, 30};
    cases.push_back({"rgb with transparency", rgbKey, {Rgba(10, 20, 30, 0), Rgba(10, 20, 31)}});
    PNGLayout greyKey = one(0, 8, {5, 6});
    greyKey.transparentColour = {5};
    cases.push_back({"grey with transparency", greyKey, {Rgba(5, 5, 5, 0), Rgba(6, 6, 6)}});
    // The key is a full 16-bit value, while the pixel comes out as 8 bits: 0x1234 becomes 0x12,
    // which is 18.
    PNGLayout grey16Key = one(0, 16, {0x12, 0x34, 0x40, 0x40});
    grey16Key.transparentColour = {0x1234};
    cases.push_back({"grey 16 with transparency", grey16Key, {Rgba(18, 18, 18, 0), Rgba(64, 64, 64)}});
    return cases;
}

TEST(PNGDecode, EveryColourTypeAndBitDepthComesOutAsRGBA)
{
    for (const PNGCase& c : PNGCases()) {
        SCOPED_TRACE(c.name);
        const Decoded d = LoadPNG(MakePNG(c.layout));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, 2);
        EXPECT_EQ(d.height, 1);
        EXPECT_EQ(d.pixels, c.expected);
    }
}

TEST(PNGDecode, InterlacedImageDecodesRowsInPlace)
{
    std::vector<uint32_t> pixels;
    // Red and alpha count up with the position, so a pixel that an interlace pass puts in the
    // wrong place differs from the one expected there.
    for (uint32_t i = 0; i < 9 * 7; ++i)
        pixels.push_back(Rgba(i, 255 - i, i * 3 % 256, 100 + i));
    PNGLayout layout;
    layout.width = 9;
    layout.height = 7;
    layout.interlaced = true;
    for (int32_t y = 0; y < 7; ++y) {
        // A row is 9 pixels of 4 bytes, 36 in all.
        const auto* row = reinterpret_cast<const uint8_t*>(pixels.data() + y * 9);
        layout.rows.emplace_back(row, row + 36);
    }
    const Decoded d = LoadPNG(MakePNG(layout));
    EXPECT_EQ(d.pixels, pixels);
}

TEST(PNGDecode, DownscalingHalvesByTheTextureScaleWhileBothSidesAreTwoOrMore)
{
    std::vector<uint32_t> pixels(15, Rgba(0, 0, 0));
    pixels[0] = Rgba(40, 80, 120, 200);  // (0, 0) joins (1, 0), (0, 1), (1, 1) in the first output pixel
    const std::vector<uint8_t> blob = MakeRGBAPNG(5, 3, pixels);
    // 5 x 3 halves to 2 x 1, dropping the odd column and row. A height of 1 allows no second
    // halving, so scales 4 and 3 end at the same size.
    for (int32_t scale : {4, 3}) {
        SCOPED_TRACE(scale);
        g_TextureGlobalScale = scale;
        const Decoded d = LoadPNG(blob, true);
        EXPECT_EQ(d.width, 2);
        EXPECT_EQ(d.height, 1);
        // Each output channel is the mean of four pixels. Red is 40 / 4 = 10, as the other three
        // are black, and alpha is (200 + 765) >> 2 = 241.
        EXPECT_EQ(d.pixels[0], Rgba(10, 20, 30, (200 + 3 * 255) >> 2));
        EXPECT_EQ(LoadPNG(blob, false).width, 5) << "no downscale without the flag";
    }
    // At a scale of 1 the flag changes nothing. This also leaves the global at 1 for the tests
    // that follow.
    g_TextureGlobalScale = 1;
    EXPECT_EQ(LoadPNG(blob, true).width, 5);
}

TEST(PNGDecode, BadFilesFailWithTheirMessages)
{
    const std::vector<uint8_t> good = MakeRGBAPNG(4, 4, std::vector<uint32_t>(16, Rgba(1, 2, 3)));
    struct Case {
        const char* name;
        std::vector<uint8_t> blob;
        const char* message;
    };
    // Twenty bytes are the signature, the chunk's length and type, and the width, so the header
    // ends in the middle. The end chunk takes 12 bytes, so cutting 20 from the back reaches 8
    // bytes into what stands before it.
    const Case cases[] = {
        {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "Not a PNG\n"},
        {"shorter than the signature", {0x89, 'P', 'N'}, "Not a PNG\n"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20),
         "ReadPNG :: a PNG error occured\n"},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20), "ReadPNG :: a PNG error occured\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConsole log{g_pDebugConsole};
        const Decoded d = LoadPNG(c.blob);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.width, -1);
        EXPECT_EQ(d.height, -1);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
}

TEST(PNGDecode, GetSizeReadsTheHeaderAndLeavesTheLoadedImageAlone)
{
    const std::vector<uint8_t> first = MakeRGBAPNG(3, 2, std::vector<uint32_t>(6, Rgba(9, 9, 9)));
    const std::vector<uint8_t> second = MakeRGBAPNG(7, 5, std::vector<uint32_t>(35, Rgba(1, 1, 1)));
    int32_t w;
    int32_t h;
    const uint8_t* pixels = PNG_Load(first.data(), uint32_t(first.size()), false, &w, &h);
    ASSERT_NE(pixels, nullptr);
    int32_t sw;
    int32_t sh;
    EXPECT_TRUE(PNG_GetSize(second.data(), uint32_t(second.size()), &sw, &sh));
    EXPECT_EQ(sw, 7);
    EXPECT_EQ(sh, 5);
    // A load into a full slot decodes nothing: it returns the pointer and size of the image
    // already there, whatever bytes it is given. PNG_FreeDecoder has to come first for a new
    // image.
    EXPECT_EQ(PNG_Load(second.data(), uint32_t(second.size()), false, &w, &h), pixels) << "the slot keeps its image";
    EXPECT_EQ(w, 3);
    PNG_FreeDecoder();
    TestConsole log{g_pDebugConsole};
    // Signature and header chunk take 33 bytes together, so 30 cuts into the header's checksum.
    // The sizes are set to -1, not left as they were.
    EXPECT_FALSE(PNG_GetSize(second.data(), 30, &sw, &sh));
    EXPECT_EQ(sw, -1);
    EXPECT_EQ(sh, -1);
}

// --- fioq and 2zoq ---

TEST(QOIFDecode, TheTwoPixelExampleLeavesTableEntryZeroEmpty)
{
    // 0xF8 0x10 sets red to 16 on the opaque black start pixel. 0x00 then fetches table entry 0,
    // which no pixel has been stored in, so it gives transparent black.
    const std::vector<uint8_t> blob = Fioq(2, 1, {0xF8, 0x10, 0x00});
    const std::vector<uint32_t> expected = {Rgba(16, 0, 0, 255), Rgba(0, 0, 0, 0)};
    EXPECT_EQ(Decode(QOIF_Decode, blob).pixels, expected);
    // The same decoder takes the packed form of the blob and has to give the same pixels.
    const Decoded packed = Decode(QOIF_Decode, Pack(blob));
    EXPECT_EQ(packed.pixels, expected);
    EXPECT_EQ(packed.width, 2);
}

TEST(QOIFDecode, OpsWriteAndRememberPixelsAsTheirTagsSay)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> ops;
        std::vector<uint32_t> expected;  // the first pixels
    };
    const uint32_t red16 = Rgba(16, 0, 0);
    // The small differences are signed and wrap at 8 bits. In 0xBF each two-bit field is 3,
    // meaning -1, so 16 becomes 15 and 0 becomes 255. In 0xE8 0x42 0x1F the last 20 bits are four
    // groups of five, 10000 three times and then 11111: -16 for each colour and -1 for alpha. 0x3F
    // fetches entry 63, where the pixel before it was stored.
    const Case cases[] = {
        {"0x40 writes once", {0xF8, 0x10, 0x40, 0x00}, {red16, red16, 0}},
        {"0xBF subtracts one from each colour", {0xF8, 0x10, 0xBF}, {red16, Rgba(15, 255, 255)}},
        {"0x80 changes nothing and is remembered", {0x80, 0x3F}, {Rgba(0, 0, 0), Rgba(0, 0, 0)}},
        {"0xC1 0x21: red +1, green +2, blue +1", {0xC1, 0x21}, {Rgba(1, 2, 1)}},
        {"0xD0 0x88: red -16, green -8, blue -8", {0xD0, 0x88}, {Rgba(240, 248, 248)}},
        {"0xE8 0x42 0x1F: -16 for each colour, -1 for alpha", {0xE8, 0x42, 0x1F}, {Rgba(240, 240, 240, 254)}},
        {"0xFF sets every channel", {0xFF, 1, 2, 3, 4}, {Rgba(1, 2, 3, 4)}},
        {"an op cut short ends the stream", {0xF8, 0x10, 0xFF, 1, 2}, {red16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = Decode(QOIF_Decode, Fioq(8, 1, c.ops));
        ASSERT_TRUE(d.ok);
        // The image is 8 pixels wide whatever the ops write, so just the pixels the case lists are
        // compared.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(d.pixels[i], c.expected[i]) << "pixel " << i;
    }
}

TEST(QOIFDecode, RunsWriteTheirCountAndStopAtTheImageEnd)
{
    struct Case {
        std::vector<uint8_t> run;
        int32_t count;
    };
    // The short form holds the count less one in five bits: 0x5F is 31 + 1 = 32. The form with a
    // second byte goes on from there, so 0x60 0x00 means 33 and not 1.
    const Case cases[] = {{{0x40}, 1}, {{0x5F}, 32}, {{0x60, 0x00}, 33}, {{0x60, 0x01}, 34}};
    for (const Case& c : cases) {
        std::vector<uint8_t> ops = {0xF8, 0x10};
        for (uint8_t op : c.run)
            ops.push_back(op);
        const Decoded d = Decode(QOIF_Decode, Fioq(64, 1, ops));
        int32_t red = 0;
        for (uint32_t pixel : d.pixels)
            red += pixel == Rgba(16, 0, 0);
        // The op that sets red writes one pixel itself, and the run adds its count. Pixels after
        // the run stay zero and are not counted.
        EXPECT_EQ(red, 1 + c.count) << int(c.run[0]);
    }
    // This run asks for far more than the two pixels there are, so writing has to stop at the end
    // of the image.
    const Decoded small = Decode(QOIF_Decode, Fioq(2, 1, {0x7F, 0xFF}));
    EXPECT_EQ(small.pixels, (std::vector<uint32_t>{Rgba(0, 0, 0), Rgba(0, 0, 0)})) << "a long run is cut at the end";
}

TEST(QOIFDecode, BadBlobsGiveNoImage)
{
    // 0x43 is a run of 3 + 1 = 4 pixels, which fills the 2 x 2 image.
    const std::vector<uint8_t> good = Fioq(2, 2, {0x43});
    std::vector<uint8_t> packed = Pack(good);
    std::vector<uint8_t> corrupt = packed;
    // Past the 12 bytes of the header, so the damage is in the packed data.
    corrupt[20] ^= 0xFF;
    std::vector<uint8_t> sizeTooSmall = packed;
    // The size in bytes 8 to 11 is stored low byte first. This makes it too small for the data,
    // and setting byte 11 below makes it enormous.
    sizeTooSmall[8] = 4;
    std::vector<uint8_t> sizeHuge = packed;
    sizeHuge[11] = 0x7F;
    std::vector<uint8_t> otherSize = Pack(Fioq(3, 2, {0x45}));
    // The outer header now says a width of 2 while the blob packed inside still says 3. The two
    // have to agree.
    otherSize[4] = 2;
    const std::vector<std::vector<uint8_t>> blobs = {
        {},
        std::vector<uint8_t>(good.begin(), good.begin() + 11),
        Fioq(0, 5, {0x40}),
        Fioq(5, 0, {0x40}),
        {'q', 'o', 'i', 'f', 1, 0, 1, 0, 0, 0, 0, 0, 0x40},
        corrupt,
        sizeTooSmall,
        sizeHuge,
        std::vector<uint8_t>(packed.begin(), packed.end() - 8),
        otherSize,
        Pack({'x', 'x', 'x', 'x', 2, 0, 2, 0, 0, 0, 0, 0, 0x43}),
    };
    for (size_t i = 0; i < blobs.size(); ++i) {
        const Decoded d = Decode(QOIF_Decode, blobs[i]);
        EXPECT_FALSE(d.ok) << "blob " << i;
        EXPECT_EQ(d.width, -1);
    }
    // The undamaged packed blob decodes, so the failures above come from what was changed in it
    // and not from the packing.
    EXPECT_TRUE(Decode(QOIF_Decode, packed).ok);
}

// --- GIF and JPEG ---

TEST(GIFDecode, TheTransparentIndexGivesAlphaZeroExactlyWhereItIsUsed)
{
    GIFLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.indexes = {0, 1, 2, 3, 0, 1};
    layout.colours = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    layout.transparentIndex = 0;
    const Decoded d = Decode(ReadGIF, MakeGIF(layout));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    // Index 0 is used at the first and fifth pixel. They keep the palette's colour and lose just
    // their alpha.
    const std::vector<uint32_t> expected = {Rgba(10, 20, 30, 0), Rgba(40, 50, 60),    Rgba(70, 80, 90),
                                            Rgba(100, 110, 120), Rgba(10, 20, 30, 0), Rgba(40, 50, 60)};
    EXPECT_EQ(d.pixels, expected);
    // With -1 no index is transparent, and the same pixel comes out opaque.
    layout.transparentIndex = -1;
    EXPECT_EQ(Decode(ReadGIF, MakeGIF(layout)).pixels[0], Rgba(10, 20, 30));
}

TEST(GIFDecode, AFrameSmallerThanTheScreenFillsOnlyWhatItHas)
{
    GIFLayout layout;
    layout.width = 2;
    layout.height = 2;
    layout.screenWidth = 4;
    layout.screenHeight = 4;
    layout.indexes = {1, 1, 1, 1};
    layout.colours = {0, 0, 0, 9, 9, 9};
    const Decoded d = Decode(ReadGIF, MakeGIF(layout));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 4);
    // Pixel 3 is the end of the screen's top row, outside a 2 x 2 block at the corner. The frame's
    // four pixels are laid one after another from the start, not placed row by row on the screen,
    // and the rest stays zero.
    EXPECT_EQ(d.pixels[3], Rgba(9, 9, 9));
    EXPECT_EQ(d.pixels[4], 0u);
    EXPECT_EQ(d.pixels[15], 0u);
}

TEST(GIFDecode, ACutFileFailsWithItsMessage)
{
    GIFLayout layout;
    layout.width = 8;
    layout.height = 8;
    layout.indexes.assign(64, 1);
    layout.colours = {0, 0, 0, 9, 9, 9};
    const std::vector<uint8_t> gif = MakeGIF(layout);
    TestConsole log{g_pDebugConsole};
    // Header, screen and the two colours take 19 bytes, so 20 leaves a single byte of what follows
    // them.
    EXPECT_FALSE(Decode(ReadGIF, std::vector<uint8_t>(gif.begin(), gif.begin() + 20)).ok);
    EXPECT_NE(log.Text().find("ReadGIF :: a GIF error occured\n"), std::string::npos);
}

TEST(JPEGDecode, AGreyImageComesOutAsOpaqueGrey)
{
    const Decoded d = Decode(ReadJPEG, MakeGreyJPEG(16, 8, 128));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    for (uint32_t pixel : d.pixels)
        ASSERT_EQ(pixel, Rgba(128, 128, 128));
}

TEST(JPEGDecode, ACutStreamEndsInsideTheDataAndGarbageIsReported)
{
    const std::vector<uint8_t> jpeg = MakeGreyJPEG(64, 64, 200);
    // Drops the end marker and the last of the coded data. The header is whole, so an image of
    // full size still comes out.
    const Decoded cut = Decode(ReadJPEG, std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 40));
    EXPECT_TRUE(cut.ok) << "the source ends a short stream with an end-of-image marker";
    EXPECT_EQ(cut.width, 64);
    ErrorCapture errors;
    TestConsole log{g_pDebugConsole};
    // A start marker and a frame header whose length field is 0, too short to count even itself.
    EXPECT_FALSE(Decode(ReadJPEG, {0xFF, 0xD8, 0xFF, 0xC0, 0, 0, 1, 2, 3}).ok);
    EXPECT_NE(log.Text().find("ReadJPEG :: "), std::string::npos) << "libjpeg's message goes to the log";
    EXPECT_FALSE(Decode(ReadJPEG, {1, 2, 3}).ok);
    EXPECT_TRUE(errors.Messages().empty()) << "a failed image is no script error";
}

// --- Images past the decoders' budget, or without image data ---

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

// Fills from the last byte backwards, taking the lowest 8 bits each time: 20000 is 0x4E20, so 0x20
// is written first, behind the place for 0x4E.
void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, int count, uint32_t value)
{
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[at + size_t(i)] = uint8_t(value);
}

// Where the first JPEG marker of this kind starts.
size_t FindMarker(const std::vector<uint8_t>& jpeg, uint8_t marker)
{
    for (size_t at = 0; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == marker)
            return at;
    }
    // The size stands for not found. The helpers below use the position without a check, so the
    // file they are given must contain the marker.
    return jpeg.size();
}

// The JPEG's frame header says width x height.
std::vector<uint8_t> WithJPEGSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // After the two marker bytes come a two-byte length and one byte of precision, so the height
    // is at 5 and the width at 7.
    const size_t frame = FindMarker(jpeg, 0xC0);
    PutBigEndian(jpeg, frame + 5, 2, height);
    PutBigEndian(jpeg, frame + 7, 2, width);
    return jpeg;
}

// The JPEG up to the end of its scan header: no scan data, no end marker.
std::vector<uint8_t> CutAfterScanHeader(std::vector<uint8_t> jpeg)
{
    const size_t scan = FindMarker(jpeg, 0xDA);
    // The length at offset 2 counts its own two bytes but not the marker, hence the extra 2.
    jpeg.resize(scan + 2 + BigEndian(jpeg, scan + 2, 2));
    return jpeg;
}

// The PNG's header says width x height, with its CRC made again.
std::vector<uint8_t> WithPNGSize(std::vector<uint8_t> png, uint32_t width, uint32_t height)
{
    PutBigEndian(png, 16, 4, width);
    PutBigEndian(png, 20, 4, height);
    // The checksum covers the four bytes of the chunk type and the 13 of the header's data, 17
    // from offset 12. Without a new one the file would fail on its checksum before its size
    // mattered.
    PutBigEndian(png, 29, 4, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

// Zeros in the fewest bytes: a 1-bit grey PNG.
std::vector<uint8_t> ZeroPNG(int32_t width, int32_t height)
{
    PNGLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = 0;
    layout.bitDepth = 1;
    // Rows are rounded up to whole bytes: a width of 20000 takes 2500. Zeros pack very well, so
    // the file stays small beside the pixels it stands for.
    layout.rows.assign(size_t(height), std::vector<uint8_t>(size_t(width + 7) / 8, 0));
    return MakePNG(layout);
}

// Just the screen claims the size; the frame holds a single pixel.
std::vector<uint8_t> GIFOnScreen(int32_t width, int32_t height)
{
    GIFLayout layout;
    layout.indexes = {1};
    layout.colours = {0, 0, 0, 9, 9, 9};
    layout.screenWidth = width;
    layout.screenHeight = height;
    return MakeGIF(layout);
}

// A GIF of a 1 x 1 screen whose one frame's descriptor says width x height.
std::vector<uint8_t> GIFFrameOfSize(uint16_t width, uint16_t height)
{
    std::vector<uint8_t> gif = GIFOnScreen(1, 1);
    size_t at = 13 + 6;  // past the header, the screen and its two colours
    // Skips extensions until the image separator 0x2C. An extension is its introducer, a label, a
    // length, that many bytes and a zero, so its size is the length plus 4.
    while (gif[at] != 0x2C)
        at += size_t(gif[at + 2]) + 4;  // an extension of one block and its terminator
    // GIF numbers have the low byte first. The separator and the frame's left and top take 5
    // bytes, so the width is at 5 and the height at 7.
    gif[at + 5] = uint8_t(width), gif[at + 6] = uint8_t(width >> 8);
    gif[at + 7] = uint8_t(height), gif[at + 8] = uint8_t(height >> 8);
    return gif;
}

// Gives PNG the same shape as the other decoders. PNG_TakePixels takes the pixels out of the slot,
// so they outlive PNG_FreeDecoder and Decode can free them like the rest.
uint8_t* ReadPNGPixels(const uint8_t* blob, uint32_t size, int32_t* width, int32_t* height)
{
    uint8_t* pixels = PNG_Load(blob, size, false, width, height) ? PNG_TakePixels() : nullptr;
    PNG_FreeDecoder();
    return pixels;
}

// The failure callback captures nothing, so its count has to be a global.
int g_AllocationFailures = 0;

TEST(ImageBombs, AreRefusedBeforeTheirPixelsAreAllocated)
{
    // At four bytes a pixel, 20000 x 20000 needs 1.6 billion bytes and 65535 x 65535 about 17
    // billion. The files themselves are tiny, so the decoder has to weigh the claimed size against
    // a limit or against the data it has.
    const struct {
        const char* name;
        Decoder decoder;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a JPEG of 20000 x 20000 without scan data", ReadJPEG,
         CutAfterScanHeader(WithJPEGSize(MakeGreyJPEG(8, 8, 0), 20000, 20000))},
        {"a JPEG without scan data", ReadJPEG, CutAfterScanHeader(MakeGreyJPEG(64, 64, 200))},
        {"a JPEG with only its end after the scan header", ReadJPEG,
         [] {
             std::vector<uint8_t> jpeg = CutAfterScanHeader(MakeGreyJPEG(64, 64, 200));
             jpeg.insert(jpeg.end(), {0xFF, 0xD9});
             return jpeg;
         }()},
        {"a PNG of 20000 x 20000 zeros", ReadPNGPixels, ZeroPNG(20000, 20000)},
        {"a PNG header of 100000 x 100000", ReadPNGPixels, WithPNGSize(MakeRGBAPNG(1, 1, {0}), 100000, 100000)},
        {"a GIF screen of 65535 x 65535", ReadGIF, GIFOnScreen(65535, 65535)},
        {"a GIF frame of 65535 x 65535", ReadGIF, GIFFrameOfSize(65535, 65535)},
    };
    MemoryManager_SetFailureCallback([](const char*, bool) { ++g_AllocationFailures; });
    ErrorCapture errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at zero for each file, so that a failed allocation is charged to the file that
        // caused it.
        g_AllocationFailures = 0;
        const Decoded d = Decode(c.decoder, c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.width, -1);
        EXPECT_EQ(g_AllocationFailures, 0) << "no allocation was tried for the pixels";
    }
    // Removes the callback so that failures in later tests do not reach this counter.
    MemoryManager_SetFailureCallback(nullptr);
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// The JPEG with its last scan, header and data, given count times more
// before its end marker.
std::vector<uint8_t> WithLastScanRepeated(std::vector<uint8_t> jpeg, int count)
{
    // Keeps the last scan marker found. Coded data cannot be mistaken for one, as JPEG follows an
    // 0xFF inside it with a zero or a restart marker.
    size_t last = 0;
    for (size_t at = 0; at + 1 < jpeg.size(); ++at) {
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA)
            last = at;
    }
    // The scan runs up to the end marker, which is the file's last two bytes. It is taken off, and
    // put back after the copies.
    const std::vector<uint8_t> scan(jpeg.begin() + std::ptrdiff_t(last), jpeg.end() - 2);
    jpeg.resize(jpeg.size() - 2);
    for (int i = 0; i < count; ++i)
        jpeg.insert(jpeg.end(), scan.begin(), scan.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

TEST(JPEGDecode, ProgressiveScansAreBoundedInNumberAndByTheFilesSize)
{
    const std::vector<uint8_t> small = MakeGreyJPEG(16, 16, 90, true);
    const std::vector<uint8_t> large = MakeGreyJPEG(1024, 1024, 90, true);
    // Repeated scans are legal as such. 50 more on a small image and 2 more on a large one stay
    // within both bounds and must still decode.
    for (const auto& fine : {small, large, WithLastScanRepeated(small, 50), WithLastScanRepeated(large, 2)}) {
        const Decoded d = Decode(ReadJPEG, fine);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.pixels[0], Rgba(90, 90, 90));
    }
    // Two separate bounds: 5000 repeats go past the limit of 500 scans, while 200 stay below it
    // and are caught by the work they ask for, measured against the file's size.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
    } cases[] = {
        {"5000 scans of a small image", WithLastScanRepeated(small, 5000),
         "ReadJPEG :: more than 500 scans, refused\n"},
        {"200 scans of a large image in a few bytes each", WithLastScanRepeated(large, 200),
         " walks more blocks than the file's size allows\n"},
    };
    ErrorCapture errors;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestConsole log{g_pDebugConsole};
        const Decoded d = Decode(ReadJPEG, c.bytes);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.width, -1);
        const std::string text = log.Text();
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        // The refusal is a single line, however many scans are left in the file.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// A solid image of the colour's first components, coded as asked.
struct JPEGMaking {
    J_COLOR_SPACE space;
    int components;
    bool progressive;
    bool arithmetic;
};

// Codes one row over and over with libjpeg, into memory that libjpeg allocates and the caller has
// to free. The pixel's bytes are the first m.components values of the colour.
std::vector<uint8_t> MakeSolidJPEG(const JPEGMaking& m, int32_t width, int32_t height, const uint8_t (&colour)[4])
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
    cinfo.input_components = m.components;
    cinfo.in_color_space = m.space;
    jpeg_set_defaults(&cinfo);
    // Top quality keeps the quantisation loss small enough for the narrow tolerance in the test.
    jpeg_set_quality(&cinfo, 100, TRUE);
    // Has to follow jpeg_set_defaults, which would reset it; the same goes for the progressive
    // scan script.
    cinfo.arith_code = m.arithmetic ? TRUE : FALSE;
    if (m.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * size_t(m.components));
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = colour[i % size_t(m.components)];
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied after jpeg_finish_compress: until then the buffer may still move as it grows, and the
    // size is not final.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return out;
}

// Each coding and colour space the decoder meets, in a size that takes
// every scan of a progressive file (odd, so that blocks are padded).
TEST(JPEGDecode, EveryCodingAndColourSpaceDecodesWithinTheScanBound)
{
    const uint8_t colour[4] = {200, 40, 90, 30};
    const struct {
        const char* name;
        JPEGMaking making;
    } cases[] = {
        {"baseline colour", {JCS_RGB, 3, false, false}},
        {"progressive colour", {JCS_RGB, 3, true, false}},
        {"arithmetic colour", {JCS_RGB, 3, false, true}},
        {"arithmetic progressive colour", {JCS_RGB, 3, true, true}},
        {"progressive grey", {JCS_GRAYSCALE, 1, true, false}},
        {"progressive CMYK", {JCS_CMYK, 4, true, false}},
    };
    ErrorCapture errors;
    TestConsole log{g_pDebugConsole};
    for (const auto& c : cases) {
        // None is a multiple of 8, so the last blocks are part padding: 1501 needs 188 blocks,
        // which cover 1504 pixels.
        for (const int32_t size : {1, 77, 1501}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size));
            const Decoded d = Decode(ReadJPEG, MakeSolidJPEG(c.making, size, size, colour));
            ASSERT_TRUE(d.ok);
            ASSERT_EQ(d.width, size);
            // For an odd side this is the pixel in the exact middle, away from the padded edges.
            const uint32_t pixel = d.pixels[d.pixels.size() / 2];
            // Colour is turned to luma and chroma and back: a step or two off.
            const auto near = [](uint32_t value, uint8_t want) { return std::abs(int(value & 255) - int(want)) <= 3; };
            if (c.making.components == 1) {
                EXPECT_EQ(pixel, Rgba(200, 200, 200));
            } else if (c.making.components == 3) {
                EXPECT_TRUE(near(pixel, 200) && near(pixel >> 8, 40) && near(pixel >> 16, 90) && pixel >> 24 == 255)
                    << std::hex << pixel;
            } else {
                // CMYK is not converted to RGB. The fourth component, 30, comes out in the byte
                // that holds alpha for the others.
                EXPECT_TRUE(near(pixel, 200) && near(pixel >> 8, 40) && near(pixel >> 16, 90) && near(pixel >> 24, 30))
                    << "the four components as they come " << std::hex << pixel;
            }
        }
    }
    // One console listens through all the cases, so a line logged by any good file shows up here.
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// Refused in the scans, in the header, or cut short: each decode starts its
// own count, so the good file after decodes whole.
TEST(JPEGDecode, ARefusedFileLeavesNothingForTheNextDecode)
{
    const uint8_t colour[4] = {90, 90, 90, 0};
    const std::vector<uint8_t> good = MakeSolidJPEG({JCS_GRAYSCALE, 1, true, false}, 640, 480, colour);
    // The frame header: its sample precision, then its height and width.
    const auto withFrame = [](std::vector<uint8_t> jpeg, size_t offset, uint8_t value) {
        // Changes one byte at an offset from the first 0xFF 0xC2, the frame header of a
        // progressive file. The baseline marker 0xC0 is not looked for.
        for (size_t at = 0; at + 8 < jpeg.size(); ++at) {
            if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC2) {
                jpeg[at + offset] = value;
                break;
            }
        }
        return jpeg;
    };
    // Offset 4 is the sample precision, which becomes 9 bits.
    const std::vector<uint8_t> garbledHeader = withFrame(good, 4, 9);
    // Offsets 5 and 7 are the high bytes of height and width, so 16, or 0x0010, turns into 0xFF10,
    // which is 65296 on both sides.
    const std::vector<uint8_t> tooLarge = withFrame(withFrame(MakeGreyJPEG(16, 16, 90, true), 5, 0xFF), 7, 0xFF);
    const std::vector<std::vector<uint8_t>> refused = {
        WithLastScanRepeated(MakeGreyJPEG(16, 16, 90, true), 600),
        WithLastScanRepeated(MakeGreyJPEG(1024, 1024, 90, true), 200),
        garbledHeader,
        tooLarge,
    };
    ErrorCapture errors;
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        TestConsole log{g_pDebugConsole};
        EXPECT_FALSE(Decode(ReadJPEG, refused[i]).ok);
        // Searching backwards from position 0 can match just at the start, so this asks that the
        // log begins with the decoder's name.
        EXPECT_EQ(log.Text().rfind("ReadJPEG :: ", 0), 0u) << log.Text();
        const Decoded after = Decode(ReadJPEG, good);
        ASSERT_TRUE(after.ok);
        // The last pixel is looked at because a decode stopped early by a count left over from the
        // refused file would not have reached it.
        EXPECT_EQ(after.pixels.back(), Rgba(90, 90, 90));
    }
    // A progressive file cut anywhere in its scans ends as an image or none, never past its bytes.
    for (size_t cut = good.size() / 8; cut < good.size(); cut += good.size() / 8) {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> part(good.begin(), good.begin() + std::ptrdiff_t(cut));
        const Decoded d = Decode(ReadJPEG, part);
        // A cut file may give an image, but then with the full width from its header, not a
        // narrower one.
        EXPECT_TRUE(!d.ok || d.width == 640);
    }
    EXPECT_TRUE(errors.Messages().empty()) << errors.Last();
}

// --- PNG writing ---

TEST(WritePNG, AWrittenFileDecodesToTheSamePixels)
{
    TempGameFolder area{"GraphicsTest"};
    const std::vector<uint32_t> pixels = {Rgba(1, 2, 3, 4),   Rgba(250, 0, 7, 255), Rgba(0, 0, 0, 0),
                                          Rgba(9, 8, 7, 128), Rgba(100, 100, 100),  Rgba(5, 6, 7, 8)};
    // The test does not make the folder "shots", so the writer has to create it. Colours under low
    // or zero alpha must come back unchanged, as with (5, 6, 7, 8).
    ASSERT_TRUE(write_png_file("shots/out.png", reinterpret_cast<const uint8_t*>(pixels.data()), 3, 2));
    const Decoded d = LoadPNG(ReadBytes(area.save / "shots/out.png"));
    EXPECT_EQ(d.width, 3);
    EXPECT_EQ(d.height, 2);
    EXPECT_EQ(d.pixels, pixels);
}

TEST(WritePNG, AFailedWriteLeavesNoFileAndTheOldOneAsItWas)
{
    TempGameFolder area{"GraphicsTest"};
    const uint32_t pixel = Rgba(1, 2, 3);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&pixel);
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the writer runs into it.
    std::ofstream(area.save / "blocker") << "a file where a folder is wanted";
    EXPECT_FALSE(write_png_file("blocker/out.png", bytes, 1, 1));
    EXPECT_FALSE(write_png_file("/etc/lx_graphics_test.png", bytes, 1, 1)) << "outside the sandbox";
    EXPECT_FALSE(fs::exists("/etc/lx_graphics_test.png"));
    // A folder already has the target's name, so the file cannot be put in place. The folder must
    // survive the attempt.
    fs::create_directories(area.save / "taken.png");
    EXPECT_FALSE(write_png_file("taken.png", bytes, 1, 1));
    EXPECT_TRUE(fs::is_directory(area.save / "taken.png"));
    size_t files = 0;
    // Searches the folders below as well and counts files alone, so the folder taken.png does not
    // add to the number.
    for (const auto& entry : fs::recursive_directory_iterator(area.save))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "only the blocker: no partial or temporary file";
}

}  // namespace
