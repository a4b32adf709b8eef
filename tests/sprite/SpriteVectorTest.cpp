// Vector payloads from the writer: headers and meshes by version, gradient
// textures, run-length masks, the size, box and origin a parse leaves for
// data-file and ".vxs" sprites, and every refusal of a malformed payload.
#include <fstream>

#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_VectorTextures.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TempGameFolder.h"
#include "tools/gamedata/VectorPayload.h"

using namespace spritetest;

namespace {

using lxdata::BuildVectorPayload;
using lxdata::VectorPayloadDesc;
using spritetest::SpriteGame;

// A payload of one 10-pixel square at (2, 3) in one frame; bounds in 1/20 pixel.
VectorPayloadDesc SquarePayload(int32_t version = 6)
{
    // The square spans x 2 to 12 and y 3 to 13, so in twentieths the bounds read left 40, right
    // 240, top 60, bottom 260. Tests below rely on these numbers, and on there being a single
    // item, frame and fill style.
    VectorPayloadDesc payload;
    payload.version = version;
    payload.items = {lxdata::VectorSquare(7, 2, 3, 10, 0xFF0000FFu)};
    payload.bounds = {40, 240, 60, 260};
    payload.frames = {lxdata::VectorFrameOf({0}, {40, 240, 60, 260})};
    return payload;
}

// The parser's reason starts as null and is copied out after success as well as failure, so a
// caller that passes why can tell a stated refusal from a silent one.
bool Parse(CSprite& sprite, const std::vector<uint8_t>& bytes, int32_t x0 = 0, int32_t y0 = 0,
           const char** why = nullptr)
{
    const char* error = nullptr;
    const bool parsed = sprite.ParseVectorData(bytes.data(), bytes.size(), x0, y0, &error);
    if (why)
        *why = error;
    return parsed;
}

class SpriteVector : public ::testing::Test {
protected:
    // Parsing can leave textures behind, so they are freed between tests to keep one test's
    // textures out of the next.
    void TearDown() override { GR_Texture_FreeAll(); }
};

TEST_F(SpriteVector, HeadersAndMeshLayoutsFollowTheVersion)
{
    // Version 4 is tried with and without a leading version word. Fill edges are expected from
    // version 5 on. The 3-byte shared block has a length that is not a multiple of four, so writer
    // and parser must agree on where the data after it begins.
    const struct {
        bool versionWord;
        int32_t version;
        size_t sharedBytes;
        size_t fillEdgeWords;
    } cases[] = {{false, 4, 0, 0}, {true, 4, 16, 0}, {true, 5, 0, 16}, {true, 6, 3, 16}, {true, 9, 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " shared " << c.sharedBytes);
        VectorPayloadDesc payload = SquarePayload(c.version);
        payload.versionWord = c.versionWord;
        payload.shared.assign(c.sharedBytes, 0xAB);
        const std::vector<uint8_t> bytes = BuildVectorPayload(payload);
        // With 16 shared bytes the first word is the length, 0x10, with the top bit set. The last
        // byte is widened to uint32_t before its shift because 0x80 << 24 does not fit in an int.
        if (c.versionWord && c.sharedBytes == 16) {
            EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24, 0x80000010u);
        }
        CSprite sprite;
        ASSERT_TRUE(Parse(sprite, bytes));
        ASSERT_EQ(sprite.vector_shapes.size(), 1u);
        const VectorMesh& mesh = sprite.vector_shapes[0].subshapes.at(0).meshes.at(0);
        EXPECT_EQ(mesh.points.size(), 4u);
        // Mesh points stay in twentieths of a pixel after the parse: the right edge is (2 + 10) *
        // 20 = 240.
        EXPECT_FLOAT_EQ(mesh.points[2].x, 240.0f);
        EXPECT_EQ(mesh.triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(mesh.fillEdges.size(), c.fillEdgeWords);
        EXPECT_EQ(sprite.num_subimages, 1);
    }
}

TEST_F(SpriteVector, GradientsAreSampledBetweenTheirEntries)
{
    const std::vector<VectorGradientEntry> ramp = {{0, 0x00000000u}, {255, 0xFFFFFFFFu}};
    // An exact blend at 128 of 255 would give 0x80 in each channel. The expected 0x7F pins the
    // sampler's rounding down, which the linear texture below must share.
    EXPECT_EQ(SpriteVector_SampleGradient(ramp, 128), 0x7F7F7F7Fu);
    EXPECT_EQ(SpriteVector_SampleGradient(ramp, -5), 0u);
    EXPECT_EQ(SpriteVector_SampleGradient(ramp, 400), 0xFFFFFFFFu);
    // Two entries at the same position make a hard step. Position 100 itself belongs to the first
    // entry, and anything later takes the second.
    const std::vector<VectorGradientEntry> late = {{100, 0xFF0000FFu}, {100, 0xFFFF0000u}};
    EXPECT_EQ(SpriteVector_SampleGradient(late, 20), 0xFF0000FFu) << "before the first entry";
    EXPECT_EQ(SpriteVector_SampleGradient(late, 100), 0xFF0000FFu) << "the first entry at p";
    EXPECT_EQ(SpriteVector_SampleGradient(late, 200), 0xFFFF0000u) << "after the last entry";

    VectorFillStyle radial;
    radial.gradientKind = VECTOR_GRADIENT_RADIAL;
    radial.entries = {{0, 0xFF0000FFu}, {255, 0xFF00FF00u}};
    // Both sizes are outputs, reused for the linear case. The corner lies 255 away along both
    // axes, so its distance is 255 * sqrt(2) = 360.6, past the last entry.
    int32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = VectorTextures_GradientPixels(radial, &w, &h);
    ASSERT_EQ(pixels.size(), 64u * 64u);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(pixels[31 * 64 + 31], gfxtest::Rgba(0, 0, 255)) << "the centre samples 0";
    EXPECT_EQ(pixels[0], gfxtest::Rgba(0, 255, 0)) << "the corner samples 360, clamped to 255";

    // The gradient kind keeps its default here, which has to mean linear: a single row of 256
    // texels, one for each position, so texel 128 equals the direct sample at 128.
    VectorFillStyle linear;
    linear.entries = ramp;
    const std::vector<uint32_t> line = VectorTextures_GradientPixels(linear, &w, &h);
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(line[128], 0x7F7F7F7Fu);
}

TEST_F(SpriteVector, RunLengthMasksFillRowsAndStopAtTheMasksEnd)
{
    // The top bit of a run byte is the pixel value and the low seven bits are the length less one.
    // 0x89 sets 10 pixels and 0x09 clears 10, filling both 10-pixel rows. Rows take two bytes with
    // the leftmost pixel in the high bit, so 10 set pixels are 0xFF, 0xC0.
    const uint8_t runs[] = {0x89, 0x09, 0xFF, 0xFF};
    const auto masks = VectorMask_Decode({{runs, 2}, {runs, 4}}, 10, 2);
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(masks[0], (std::vector<uint8_t>{0xFF, 0xC0, 0x00, 0x00}));
    EXPECT_EQ(masks[1], (std::vector<uint8_t>{0xFF, 0xC0, 0x00, 0x00})) << "runs past the end are dropped";
}

TEST_F(SpriteVector, FileSpritesTakeBoxOriginAndMasksFromThePayload)
{
    VectorPayloadDesc payload = SquarePayload();
    CSprite plain;
    // Set beforehand so that the check below proves the parser clears the flag when the payload
    // has no masks.
    plain.use_mask = true;
    ASSERT_TRUE(Parse(plain, BuildVectorPayload(payload), 5, 6));
    // Size is measured from 0 to the right and bottom bounds, 240 / 20 = 12 and 260 / 20 = 13, and
    // not across the square, which is 10 wide.
    EXPECT_EQ(plain.width, 12);
    EXPECT_EQ(plain.height, 13);
    EXPECT_FALSE(plain.use_mask);
    EXPECT_EQ(plain.bbox_left, 2.0f);
    EXPECT_EQ(plain.bbox_top, 3.0f);
    EXPECT_EQ(plain.bbox_right, 12.0f);
    EXPECT_EQ(plain.bbox_bottom, 13.0f);
    EXPECT_EQ(plain.xoffset, 5);
    EXPECT_EQ(plain.yoffset, 6);
    // Corners from (5, 6): the farthest is (12, 13) at sqrt(98) = 9.9.
    EXPECT_EQ(plain.cull_radius, 9);

    // Once masks are present, the sprite's size comes from the mask, 10 by 2, in place of the
    // bounds. Byte 2 of the mask is the start of its second row.
    payload.maskWidth = 10;
    payload.maskHeight = 2;
    payload.masks = {{0x89, 0x09}};
    CSprite masked;
    ASSERT_TRUE(Parse(masked, BuildVectorPayload(payload)));
    EXPECT_EQ(masked.width, 10);
    EXPECT_EQ(masked.height, 2);
    EXPECT_TRUE(masked.use_mask);
    EXPECT_TRUE(masked.masks_built);
    ASSERT_EQ(masked.masks.size(), 1u);
    EXPECT_EQ(masked.masks[0][0], 0xFF);
    EXPECT_EQ(masked.masks[0][2], 0x00);
}

// Each case breaks one thing the parser checks.
TEST_F(SpriteVector, MalformedPayloadsAreRefusedWhole)
{
    using Edit = void (*)(VectorPayloadDesc&);
    // Edits are plain function pointers, so the lambdas cannot capture anything. Indices are
    // mostly set just past the end: the square has points 0 to 3, so triangle point 4 is the first
    // bad one.
    const struct {
        const char* what;
        Edit edit;
    } cases[] = {
        {"triangle point index", [](VectorPayloadDesc& p) { p.items[0].subshapes[0].meshes[0].triangles[1][2] = 4; }},
        {"fill style index", [](VectorPayloadDesc& p) { p.items[0].subshapes[0].meshes[0].fillStyle = 1; }},
        {"line style index", [](VectorPayloadDesc& p) { p.items[0].subshapes[0].meshes[0].lineStyle = 0; }},
        {"fill edge offset index", [](VectorPayloadDesc& p) { p.items[0].subshapes[0].meshes[0].fillEdges[3][1] = 9; }},
        {"display entry item", [](VectorPayloadDesc& p) { p.frames[0].entries[0].item = 1; }},
        {"negative display entry item", [](VectorPayloadDesc& p) { p.frames[0].entries[0].item = -1; }},
        {"gradient entry index",
         [](VectorPayloadDesc& p) {
             // SquarePayload adds no gradient entries, so index 0 is already out of range.
             p.version = 8;
             p.items[0].subshapes[0].fills[0].kind = 2;
             p.items[0].subshapes[0].fills[0].entryIndex = 0;
         }},
        {"bitmap entry index",
         [](VectorPayloadDesc& p) {
             // The added bitmap item is not shown by the frame, which still lists item 0. The
             // refusal therefore has to come from checking the items themselves.
             p.version = 8;
             lxdata::VectorItemDesc bitmap;
             bitmap.kind = 2;
             bitmap.entryIndex = 3;
             p.items.push_back(bitmap);
         }},
        {"negative mask size",
         [](VectorPayloadDesc& p) {
             p.masks = {{0x89}};
             p.maskWidth = -4;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VectorPayloadDesc payload = SquarePayload();
        c.edit(payload);
        CSprite sprite;
        const char* why = nullptr;
        EXPECT_FALSE(Parse(sprite, BuildVectorPayload(payload), 0, 0, &why));
        EXPECT_NE(why, nullptr);
        // A refused parse must not leave shapes or frames from the part that was read before the
        // error.
        EXPECT_TRUE(sprite.vector_shapes.empty());
        EXPECT_EQ(sprite.vector_frames, nullptr);
    }

    const std::vector<uint8_t> whole = BuildVectorPayload(SquarePayload());
    // Cuts fall on word boundaries and stop short of the full length. Cut 0 passes an empty
    // payload, whose data pointer may be null.
    for (size_t cut = 0; cut < whole.size(); cut += 4) {
        CSprite sprite;
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(Parse(sprite, part)) << "cut at " << cut;
    }
    // Item, subshape and fill style counts beyond what the data can hold.
    for (size_t at : {size_t(8), size_t(36), size_t(40)}) {
        // Counts are little-endian, so a high byte of 0x7F makes the count at least 0x7F000000,
        // still positive as a signed value. The offsets fit this version 6 payload without shared
        // bytes and must move if the layout changes.
        std::vector<uint8_t> bytes = whole;
        bytes[at + 3] = 0x7F;
        CSprite sprite;
        EXPECT_FALSE(Parse(sprite, bytes)) << "count at " << at;
    }
}

TEST_F(SpriteVector, BitmapBlocksTooShortOrPastThePaletteMakeNoTexture)
{
    // The palette holds two four-byte entries, so index 2 is the first one past it. Paletted rows
    // are padded to four bytes: a 2 by 2 image needs eight index bytes, while the raw formats need
    // 2 * 2 * 4 = 16.
    const uint8_t palette[] = {1, 2, 3, 255, 9, 8, 7, 128};
    const VectorBlock none;
    const struct {
        const char* what;
        int32_t format;
        std::vector<uint8_t> indices;
        size_t paletteBytes;
        bool made;
    } cases[] = {{"palette", 5, {0, 1, 0, 0, 1, 0, 0, 0}, 8, true},
                 {"palette index past the palette", 8, {0, 2, 0, 0, 1, 0, 0, 0}, 8, false},
                 {"palette rows short", 5, {0, 1, 0, 0, 1}, 8, false},
                 {"raw", 6, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}, 0, true},
                 {"raw short", 9, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}, 0, false},
                 {"unknown format", 10, {1, 2, 3, 4}, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VectorBlock blocks[3] = {{c.indices.data(), c.indices.size()}, {}, {palette, c.paletteBytes}};
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> pixels = VectorTextures_DecodeBitmap(c.format, 2, 2, none, blocks, &w, &h);
        EXPECT_EQ(!pixels.empty(), c.made);
        // Pixel 1 uses palette entry 1, stored as 9, 8, 7, 128. The decoder swaps the first and
        // third bytes and keeps the fourth.
        if (c.made && c.format == 5) {
            EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4, pixels.begin() + 8),
                      (std::vector<uint8_t>{7, 8, 9, 128}));
        }
    }
}

class SpriteVectorGame : public spritetest::SpriteGameTest { };

TEST_F(SpriteVectorGame, DataFileSpritesKeepTheRecordsBoxUnlessTheyUseMasks)
{
    lxdata::SpriteDesc record;
    record.name = "spr_vector";
    record.kind = 1;
    record.vectorVersion = 6;
    record.bboxLeft = 1, record.bboxTop = 1, record.bboxRight = 4, record.bboxBottom = 4;
    record.xorigin = 3, record.yorigin = 3;
    record.kindData = BuildVectorPayload(SquarePayload());
    // Copied from the first record, so the box of 1 to 4 is still present. Collision kind 1
    // together with a payload mask is what should make the payload's box win.
    lxdata::SpriteDesc masked = record;
    masked.name = "spr_masked";
    VectorPayloadDesc payload = SquarePayload(8);
    payload.maskWidth = 10, payload.maskHeight = 2, payload.masks = {{0x89, 0x09}};
    masked.kindData = BuildVectorPayload(payload);
    masked.vectorVersion = 8;
    masked.collisionKind = 1;
    masked.frames = {"frame0"};
    ASSERT_TRUE(Load(SpriteGame({record, masked}))) << consoles.error.Text();

    const CSprite* kept = Sprite_Get(0);
    EXPECT_EQ(kept->type, SPRITE_TYPE_VECTOR);
    EXPECT_TRUE(kept->vector);
    EXPECT_EQ(kept->bbox_right, 4.0f);
    EXPECT_EQ(kept->xoffset, 3);
    EXPECT_EQ(kept->width, 12);
    // From origin (3, 3) the farthest corner of the record's box is (1, 1), at sqrt(8) = 2.8, cut
    // to 2. Width still comes from the payload.
    EXPECT_EQ(kept->cull_radius, 2);
    const CSprite* withMask = Sprite_Get(1);
    EXPECT_EQ(withMask->bbox_right, 12.0f);
    EXPECT_EQ(withMask->width, 10);
    EXPECT_EQ(withMask->frames.size(), 1u);
    EXPECT_TRUE(withMask->masks_built);
    const SpriteBox rect = withMask->GetFrameRect(0);
    EXPECT_EQ(rect.left, 2.0f);
    EXPECT_EQ(rect.bottom, 13.0f);
}

TEST_F(SpriteVectorGame, AMalformedPayloadFailsTheLoadNamingTheSprite)
{
    lxdata::SpriteDesc record;
    record.name = "spr_broken";
    record.kind = 1;
    record.vectorVersion = 6;
    VectorPayloadDesc payload = SquarePayload();
    // The payload has one item, so 5 is out of range. The load error must carry the chunk, the
    // sprite's name and the parser's own reason.
    payload.frames[0].entries[0].item = 5;
    record.kindData = BuildVectorPayload(payload);
    EXPECT_FALSE(Load(SpriteGame({record})));
    EXPECT_NE(consoles.error.Text().find("Corrupt game data (SPRT): sprite spr_broken: vector data: display entry item "
                                         "index out of range"),
              std::string::npos)
        << consoles.error.Text();
}

class SpriteVectorFile : public ::testing::Test {
protected:
    // Sprites are freed before the test too, because it expects the first added sprite to get
    // index 0 and the count to be exact.
    void SetUp() override { Sprite_FreeAll(); }
    void TearDown() override
    {
        Sprite_FreeAll();
        GR_Texture_FreeAll();
    }
    // Binary mode keeps payload bytes from being translated, and the stream closes on return, so
    // the file is complete before Sprite_Add reads it.
    void Save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(save.save / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    TempGameFolder save{"GraphicsTest"};
};

TEST_F(SpriteVectorFile, SpriteAddLoadsVxsFilesAndGivesBackTheSlotOfABrokenOne)
{
    // The upper-case extension checks that the file type is matched without regard to case.
    Save("shape.VXS", BuildVectorPayload(SquarePayload()));
    VectorPayloadDesc broken = SquarePayload();
    broken.items[0].subshapes[0].meshes[0].triangles[0][0] = 70;
    Save("broken.vxs", BuildVectorPayload(broken));

    const int32_t index = Sprite_Add("shape.VXS", 1, true, false, false, 4, 5);
    ASSERT_EQ(index, 0);
    const CSprite* sprite = Sprite_Get(index);
    EXPECT_EQ(sprite->type, SPRITE_TYPE_VECTOR);
    // A sprite loaded from a file has the vector type but leaves this flag clear, unlike one from
    // the data file.
    EXPECT_FALSE(sprite->vector);
    EXPECT_EQ(sprite->xoffset, 4);
    EXPECT_EQ(sprite->num_subimages, 1);
    EXPECT_TRUE(sprite->preload);

    // A count still at 1 shows that the failed add kept no slot.
    EXPECT_EQ(Sprite_Add("broken.vxs", 1, true, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 1);
    EXPECT_EQ(Sprite_Add("missing.vxs", 1, true, false, false, 0, 0), -1);
    EXPECT_EQ(Sprite_Count(), 1);
}

}  // namespace
