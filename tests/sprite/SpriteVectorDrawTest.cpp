// Vector sprite drawing: the geometry and colours the batch receives, the
// anti-aliasing fringe and its switches, and pixels read back offscreen for
// placement, gradients, clipping and sprite fonts.
#include <fstream>

#include "Files/Font/Font.h"
#include "Files/Font/Font_SpriteDraw.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Files/Sprite/Sprite_DrawOptions.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tools/gamedata/VectorPayload.h"

namespace {

using gfxtest::BatchVertices;
using lxdata::BuildVectorPayload;
using lxdata::VectorPayloadDesc;

// Builds a payload and parses it straight into a sprite, without a data file. The type is set by
// hand because no loader has run. The check is an EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::unique_ptr<CSprite> VectorSprite(const VectorPayloadDesc& payload)
{
    auto sprite = std::make_unique<CSprite>();
    const std::vector<uint8_t> bytes = BuildVectorPayload(payload);
    const char* error = nullptr;
    EXPECT_TRUE(sprite->ParseVectorData(bytes.data(), bytes.size(), 0, 0, &error)) << error;
    sprite->type = SPRITE_TYPE_VECTOR;
    return sprite;
}

// One white square of `size` pixels at the origin in one frame.
VectorPayloadDesc SquareOfSize(float size = 4, uint32_t colour = 0xFFFFFFFFu)
{
    // Bounds are in twentieths of a pixel, so a square of 4 pixels has bounds of 80. The frame
    // names its item by position in the list, which is 0, and not by the id 1 given to the square.
    VectorPayloadDesc payload;
    payload.items = {lxdata::VectorSquare(1, 0, 0, size, colour)};
    payload.bounds = {0, size * 20, 0, size * 20};
    payload.frames = {lxdata::VectorFrameOf({0}, payload.bounds)};
    return payload;
}

// The draw options are global, so they are saved here and put back after each test. Otherwise a
// switch turned off in one test would change the geometry in the next.
class VectorBatch : public gfxtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        saved = g_SpriteDrawOptions;
    }
    void TearDown() override
    {
        g_SpriteDrawOptions = saved;
        GR_Texture_FreeAll();
        BatchTest::TearDown();
    }
    // Flushes first, so that the batch holds the vertices of this one drawing, and reads them back
    // before anything else is drawn. The sprite is drawn as frame 0 without scaling or turning, in
    // white at full alpha.
    std::vector<VertexTextured> Drawn(const CSprite& sprite, float x = 0, float y = 0)
    {
        VertexBuilder_Flush();
        sprite.DrawVector(0, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return BatchVertices<VertexTextured>();
    }
    SpriteDrawOptions saved;
};

TEST_F(VectorBatch, FringesFollowTheAntiAliasingSwitchAndLevel)
{
    auto sprite = VectorSprite(SquareOfSize());
    g_SpriteDrawOptions.vectorAntiAlias = false;
    EXPECT_EQ(Drawn(*sprite).size(), 6u) << "two fill triangles and no fringe";

    g_SpriteDrawOptions.vectorAntiAlias = true;
    // A level above 1 is cut to 1.
    Sprite_SetVectorAntiAliasLevel(2.0f);
    EXPECT_EQ(g_SpriteDrawOptions.vectorAntiAliasLevel, 1.0f);
    const std::vector<VertexTextured> withFringe = Drawn(*sprite);
    // Four edges with two triangles each make 24 vertices, and the fill adds its 6.
    ASSERT_EQ(withFringe.size(), 30u) << "four edge quads, then the fill";
    // The fringe colour has the draw alpha of 0.
    EXPECT_EQ(withFringe[2].colour >> 24, 0u);
    EXPECT_EQ(withFringe[0].colour >> 24, 254u);

    // Level 0 is not the same as the switch being off: the fringe is still built, so there are 30
    // vertices and not 6, but it has no width.
    Sprite_SetVectorAntiAliasLevel(0.0f);
    const std::vector<VertexTextured> flat = Drawn(*sprite);
    ASSERT_EQ(flat.size(), 30u);
    for (size_t quad = 0; quad < 4; ++quad) {
        // Each edge quad takes six vertices. Vertices 2 and 5 are the outer points belonging to
        // the inner points 0 and 1, so at zero width they fall together.
        const VertexTextured* v = &flat[quad * 6];
        EXPECT_EQ(v[2].x, v[0].x) << "a zero-width fringe sits on its inner point";
        EXPECT_EQ(v[2].y, v[0].y);
        EXPECT_EQ(v[5].x, v[1].x);
    }
}

TEST_F(VectorBatch, PointsArePlacedByOriginScaleAngleAndPosition)
{
    g_SpriteDrawOptions.vectorAntiAlias = false;
    auto sprite = VectorSprite(SquareOfSize());
    VertexBuilder_Flush();
    // Frame 0 with the origin at (1, 0), placed at (20, 30), scaled by 2 and turned by 90 degrees.
    sprite->DrawVector(0, 1, 0, 20, 30, 2, 2, 90, 0xFFFFFF, 1);
    const std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    // (4, 0) less the origin (1, 0), scaled by 2, turned 90 degrees: (0, -6).
    EXPECT_NEAR(v[1].x, 20.0f, 1e-4f);
    EXPECT_NEAR(v[1].y, 24.0f, 1e-4f);
    // The corner (0, 0) less the origin is (-1, 0), scaled (-2, 0) and turned (0, 2), which added
    // to (20, 30) gives (20, 32).
    EXPECT_NEAR(v[0].x, 20.0f, 1e-4f);
    EXPECT_NEAR(v[0].y, 32.0f, 1e-4f);
}

TEST_F(VectorBatch, TheColourTransformScalesAndOffsetsEachChannel)
{
    g_SpriteDrawOptions.vectorAntiAlias = false;
    // A multiplier of 256 leaves a channel as it is, so 128 turns 254 into 127. The addend comes
    // after the draw colour, which is why black still shows 10, 20, 30. In the last case blue is
    // 254 + 300 and stops at 255, green is 254 - 300 and stops at 0, and alpha is 0 + 5.
    const struct {
        const char* what;
        uint32_t drawColour;
        float alpha;
        std::array<int32_t, 4> multiplier, addend;  // blue, green, red, alpha
        uint32_t expected;
    } cases[] = {
        {"unchanged", 0xFFFFFF, 1.0f, {256, 256, 256, 256}, {0, 0, 0, 0}, gfxtest::Rgba(254, 254, 254, 254)},
        {"draw colour red", 0x0000FF, 1.0f, {256, 256, 256, 256}, {0, 0, 0, 0}, gfxtest::Rgba(254, 0, 0, 254)},
        {"half alpha multiplier",
         0xFFFFFF,
         1.0f,
         {256, 256, 256, 128},
         {0, 0, 0, 0},
         gfxtest::Rgba(254, 254, 254, 127)},
        {"addend on black", 0x000000, 1.0f, {256, 256, 256, 256}, {30, 20, 10, 0}, gfxtest::Rgba(10, 20, 30, 254)},
        {"clamped", 0xFFFFFF, 0.0f, {256, 256, 256, 256}, {300, -300, 0, 5}, gfxtest::Rgba(254, 0, 255, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VectorPayloadDesc payload = SquareOfSize();
        // The transform belongs to the frame's entry and not to the item, and it is set before the
        // payload is built, so each case needs a sprite of its own.
        payload.frames[0].entries[0].multiplier = c.multiplier;
        payload.frames[0].entries[0].addend = c.addend;
        auto sprite = VectorSprite(payload);
        VertexBuilder_Flush();
        sprite->DrawVector(0, 0, 0, 0, 0, 1, 1, 0, c.drawColour, c.alpha);
        const std::vector<VertexTextured> v = BatchVertices<VertexTextured>();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(v[0].colour, c.expected) << std::hex << v[0].colour;
    }
}

TEST_F(VectorBatch, InvisibleEntriesAndFramesWrapAsTheFrameTableSays)
{
    g_SpriteDrawOptions.vectorAntiAlias = false;
    // Frame 0 has one entry, frame 1 has two of which one is hidden, and frame 2 has two visible
    // ones. The differing counts tell which frame was drawn.
    VectorPayloadDesc payload = SquareOfSize();
    payload.frames.push_back(lxdata::VectorFrameOf({0, 0}, payload.bounds));
    payload.frames[1].entries[1].visible = 0;
    payload.frames.push_back(lxdata::VectorFrameOf({0, 0}, payload.bounds));
    auto sprite = VectorSprite(payload);
    // One allocation per entry drawn: the batch may flush as it grows.
    const struct {
        int32_t frame;
        int64_t entries;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {-1, 2}, {4, 1}};
    // With three frames, -1 wraps to frame 2 and draws two entries, while 4 wraps to frame 1 and
    // draws one.
    for (const auto& c : cases) {
        const int64_t before = g_VertexBatch.allocations;
        sprite->DrawVector(c.frame, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(g_VertexBatch.allocations - before, c.entries) << "frame " << c.frame;
    }
}

// Draws into a surface and reads it back. A test calls Target, draws, and then calls Finish once
// with the id it got. Anti-aliasing is off, so edges have no fringe and covered pixels can be
// counted exactly.
class VectorPixels : public gfxtest::DeviceTest {
protected:
    int32_t Target()
    {
        const int32_t id = Surface_Create(32, 32, -1);
        EXPECT_TRUE(Surface_SetTarget(0, id));
        // Cleared to alpha 0, so any pixel with a non-zero alpha later on was put there by the
        // drawing.
        GR_Draw_ClearAlpha(0, 0.0f);
        return id;
    }
    std::vector<uint32_t> Finish(int32_t id)
    {
        // The target is reset before the surface is read, which also leaves none set for the next
        // test.
        EXPECT_TRUE(Surface_ResetTarget());
        return SurfacePixels(id);
    }
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Saved before the switch below is changed, so that TearDown puts back the value from
        // before the test.
        saved = g_SpriteDrawOptions;
        g_SpriteDrawOptions.vectorAntiAlias = false;
    }
    void TearDown() override
    {
        g_SpriteDrawOptions = saved;
        DeviceTest::TearDown();
    }
    SpriteDrawOptions saved;
};

// Counts the pixels with a non-zero alpha inside the rectangle and returns that number, with the
// rest going to outside. The loops run over 32 x 32 pixels and must match the surface made by
// Target. The outside count starts again from 0 on each call.
size_t Covered(const std::vector<uint32_t>& pixels, int32_t left, int32_t top, int32_t right, int32_t bottom,
               size_t* outside)
{
    size_t inside = 0;
    *outside = 0;
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 32; ++x) {
            const bool set = (pixels[size_t(y) * 32 + size_t(x)] >> 24) != 0;
            // The right and bottom sides are exclusive, so 16 to 24 covers eight columns.
            const bool within = x >= left && x < right && y >= top && y < bottom;
            (within ? inside : *outside) += set ? 1 : 0;
        }
    }
    return inside;
}

TEST_F(VectorPixels, ASquareAtScaleTwoAndAngleNinetyCoversExactlyItsPixels)
{
    auto sprite = VectorSprite(SquareOfSize());
    const int32_t id = Target();
    // The square becomes 8 pixels wide. Turning by 90 degrees sends its right side upwards and its
    // lower side to the right, so from (16, 16) it covers columns 16 to 23 and rows 8 to 15.
    sprite->DrawVector(0, 0, 0, 16, 16, 2, 2, 90, 0xFFFFFF, 1);
    size_t outside = 0;
    EXPECT_EQ(Covered(Finish(id), 16, 8, 24, 16, &outside), 64u);
    EXPECT_EQ(outside, 0u);
}

TEST_F(VectorPixels, ALinearGradientRunsFromItsFirstToItsLastColour)
{
    // Sixteen pixels are 320 units. The matrix below takes x = 0 to -16384 and x = 320 to 102.4 *
    // 320 - 16384 = 16384, so the gradient fits the square exactly.
    VectorPayloadDesc payload = SquareOfSize(16);
    lxdata::VectorFillDesc& fill = payload.items[0].subshapes[0].fills[0];
    fill.kind = 2;
    fill.entries = {{0, 0xFFFF0000u}, {255, 0xFF0000FFu}};  // red, then blue
    // u = x / 320 across the 16-pixel square: 32768 / 320 = 102.4.
    fill.matrix = {102.4f, 0, -16384.0f, 0, 0, 0, 0, 0, 1};
    auto sprite = VectorSprite(payload);
    const int32_t id = Target();
    sprite->DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> pixels = Finish(id);
    // The first and last pixel of a middle row. Pixels read back have red in the low byte, unlike
    // the gradient entries above. A pixel centre lies half a pixel from the edge, about 3 percent
    // into the gradient, so the limits leave room for a slight mix.
    const uint32_t left = pixels[8 * 32 + 0], right = pixels[8 * 32 + 15];
    EXPECT_GT(left & 0xFF, 230u) << std::hex << left;
    EXPECT_LT((left >> 16) & 0xFF, 25u) << std::hex << left;
    EXPECT_GT((right >> 16) & 0xFF, 230u) << std::hex << right;
    EXPECT_LT(right & 0xFF, 25u) << std::hex << right;
}

TEST_F(VectorPixels, AClipLimitsTheEntriesUpToItsDepthOnly)
{
    // A 4-pixel clip square at (0, 0) with clip depth 5, then three 8-pixel
    // squares at depths 3, 4 and 6, placed apart by their matrices.
    VectorPayloadDesc payload;
    // Entries refer to these by position: 0 is the small clip square and 1 the larger one drawn
    // three times.
    payload.items = {lxdata::VectorSquare(1, 0, 0, 4, 0xFFFFFFFFu), lxdata::VectorSquare(2, 0, 0, 8, 0xFFFFFFFFu)};
    payload.bounds = {0, 640, 0, 640};
    lxdata::VectorFrameDesc frame;
    lxdata::VectorEntryDesc clip;
    // The clip depth makes this entry limit others instead of being drawn. It reaches depths up to
    // 5, so it covers 3 and 4 but not 6.
    clip.item = 0, clip.depth = 1, clip.clipDepth = 5;
    // Entries are added in rising depth, with the clip ahead of those it limits.
    frame.entries.push_back(clip);
    const float offsets[3] = {0, 200, 400};  // 0, 10 and 20 pixels across
    const int32_t depths[3] = {3, 4, 6};
    for (int i = 0; i < 3; ++i) {
        lxdata::VectorEntryDesc entry;
        entry.item = 1, entry.depth = depths[i];
        // The third value moves the square across in twentieths of a pixel, so 200 is 10 pixels.
        entry.matrix = {1, 0, offsets[i], 0, 1, 0, 0, 0, 1};
        frame.entries.push_back(entry);
    }
    payload.frames = {frame};
    auto sprite = VectorSprite(payload);
    const int32_t id = Target();
    sprite->DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> pixels = Finish(id);
    size_t outside = 0;
    // The 8 x 8 square is cut to the 4 x 4 clip, which leaves 16 pixels.
    EXPECT_EQ(Covered(pixels, 0, 0, 4, 4, &outside), 16u) << "depth 3 shows where the clip covered";
    EXPECT_EQ(Covered(pixels, 10, 0, 18, 8, &outside), 0u) << "depth 4 lies outside the clip";
    EXPECT_EQ(Covered(pixels, 20, 0, 28, 8, &outside), 64u) << "depth 6 is drawn unclipped";
    // This count comes from the last call, whose rectangle is the square at depth 6, so the 16
    // clipped pixels at the top left are what lies outside it.
    EXPECT_EQ(outside, 16u) << "nothing but the clipped square besides";
}

TEST_F(VectorPixels, ASpriteFontOverAVectorSpriteDrawsItsGlyph)
{
    // Sprite fonts need texture page entries: a data-file sprite of version 8.
    lxdata::SpriteDesc record;
    record.name = "spr_glyph";
    record.kind = 1;
    record.vectorVersion = 8;
    // Must be the name of a page entry that SpriteGame writes.
    record.frames = {"frame0"};
    VectorPayloadDesc payload = SquareOfSize(6);
    // The payload and its record have to state the same version.
    payload.version = 8;
    record.kindData = BuildVectorPayload(payload);
    // The table is emptied so that the loaded sprite gets index 0, which Font_AddSprite is given
    // below.
    Sprite_FreeAll();
    ResetLoaderState();
    LoadedImage image(spritetest::SpriteGame({record}).Build());
    ASSERT_TRUE(LoadImage(image));
    // The sprite's single frame becomes the glyph of 'A', the first character of the font.
    const int32_t font = Font_AddSprite(0, 'A', true, 0);
    ASSERT_GE(font, 0);
    const FontGlyph* glyph = Font_Get(font)->GetGlyph('A');
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->advance, 6) << "the advance is the vector frame's width";
    const int32_t id = Target();
    // The text is a list of 32-bit characters ended by a zero.
    const uint32_t text[] = {'A', 0};
    SpriteFont_DrawText(Font_Get(font), 3, 3, text, 0xFFFFFF, 1, 0, false);
    size_t outside = 0;
    // The glyph is 6 pixels square and starts at (3, 3), so it covers 36 pixels up to column and
    // row 8.
    EXPECT_EQ(Covered(Finish(id), 3, 3, 9, 9, &outside), 36u);
    EXPECT_EQ(outside, 0u);
    // Taken down here and not left to TearDown, because the loaded image is a local of this test
    // and is gone by the time TearDown runs.
    GR_Text_Shutdown();
    Sprite_FreeAll();
    // The data file's pages go before the data file does.
    Surface_FreeAll();
    GR_Texture_FreeAll();
    ResetLoaderState();
}

}  // namespace
