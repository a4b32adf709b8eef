// Sprite drawing: frame choice, culling and the nine-slice geometry on the
// vertices the batch receives; pixels read back from a surface on a device.
#include <cmath>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Graphics_API/WinMetro/VertexBuilderM.h"
#include "Files/Sprite/NineSlice.h"
#include "Files/Sprite/Sprite_Add.h"
#include "Lumbrix/CommandLine.h"
#include "Platform/ErrorPrint.h"
#include "host/d3d11/gl/Texture.h"
#include "tests/sprite/SpriteTestSupport.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/TestConsole.h"

namespace {

using gfxtest::BatchVertices;

// The report function is a plain function pointer with no room for a context, so the messages are
// gathered in a global. They are appended one after the other, and SetUp empties the text for each
// test.
std::string g_DrawErrors;

void CollectDrawError(const char* message)
{
    g_DrawErrors += message;
}

// These tests read what a draw left in the vertex batch instead of pixels. The culling state is
// global, so the fixture fixes it at a known rectangle from 0 to 100 and puts it back afterwards.
class SpriteBatch : public gfxtest::BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        g_DrawErrors.clear();
        Error_SetReportFunction(CollectDrawError);
        savedNoCulling = g_NoCulling;
        g_NoCulling = false;
        // The flag goes down together with setting the rectangle by hand. TearDown marks the view
        // as changed again, since this rectangle belongs to no view.
        g_ViewChanged = false;
        g_CullRect = {0.0f, 0.0f, 100.0f, 100.0f};
    }
    void TearDown() override
    {
        g_NoCulling = savedNoCulling;
        Graphics_MarkViewChanged();
        Error_SetReportFunction(nullptr);
        BatchTest::TearDown();
    }

    // The texture of the batch: which frame was drawn.
    D3DTexture* BatchTexture() const { return g_VertexBatch.texture; }

    bool savedNoCulling = false;
};

TEST_F(SpriteBatch, FramesAreChosenByFloorOrTruncation)
{
    auto sprite = spritetest::StripSprite({"####"}, 4);
    ASSERT_EQ(sprite->num_subimages, 4);
    // The fraction goes first and the wrap second. Draw takes floor(-0.5) = -1, which wraps to 3
    // of 4 frames, where DrawSimple cuts -0.5 to 0. 5.7 becomes 5 and wraps to 1; -1 wraps to 3 in
    // DrawSimple too.
    const struct {
        const char* what;
        bool simple;
        float frame;
        size_t expected;
    } cases[] = {{"Draw floors -0.5 to -1", false, -0.5f, 3},
                 {"DrawSimple truncates -0.5 to 0", true, -0.5f, 0},
                 {"Draw wraps 5.7", false, 5.7f, 1},
                 {"DrawSimple wraps -1", true, -1.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the batch first keeps the previous case's vertices and texture from mixing with
        // this one.
        VertexBuilder_Flush();
        if (c.simple)
            sprite->DrawSimple(c.frame, 10, 10);
        else
            sprite->Draw(c.frame, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        // The frames have textures of their own, so the texture of the batch tells which frame was
        // drawn.
        EXPECT_EQ(BatchTexture(), GR_Texture_Get(sprite->textures[c.expected]));
    }
}

TEST_F(SpriteBatch, DrawsOutsideTheCullingRectangleByMoreThanTheRadiusAreSkipped)
{
    CSprite sprite;
    const std::vector<uint32_t> pixels(32 * 32, spritetest::kSolid);
    // 32 by 32 with the origin in the middle gives the radius 23 asserted below, on which the
    // positions in the table are based.
    sprite.LoadFromPixels(reinterpret_cast<const uint8_t*>(pixels.data()), 32, 32, 1, false, true, false, 16, 16, true);
    ASSERT_EQ(sprite.cull_radius, 23);
    // The radius grows with the size of the scale, whatever its sign: 23 at scale 1, 46 at -2. At
    // x -23 the circle just touches the edge at 0 and is drawn, at -24 it ends at -1 and is
    // skipped. At 124 it begins at 101, beyond the right edge of 100.
    const struct {
        float x;
        float xscale;
        bool drawn;
    } cases[] = {{-24, 1, false}, {-23, 1, true}, {-46, -2, true}, {-47, -2, false}, {124, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " at scale " << c.xscale);
        VertexBuilder_Flush();
        sprite.Draw(0, c.x, 50, c.xscale, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(g_VertexBatch.count > 0, c.drawn);
    }
    // The position is far outside the rectangle, so the draw can get through only because of this
    // flag. TearDown puts the flag back.
    g_NoCulling = true;
    VertexBuilder_Flush();
    sprite.DrawSimple(0, 1000, 1000);
    EXPECT_GT(g_VertexBatch.count, 0) << "with culling off everything reaches the drawer";
}

TEST_F(SpriteBatch, StretchedDrawsIgnoreTheOrigin)
{
    // The origin is set to the middle on purpose. Were it applied, the left edge would be 40 - 16
    // * 2 = 8 and not 40.
    auto sprite = spritetest::StripSprite(std::vector<std::string>(32, std::string(32, '#')), 1, 16, 16);
    sprite->DrawStretched(0, 40, 30, 64, 16, 0xFFFFFF, 1);
    const auto vertices = BatchVertices<VertexTextured>();
    ASSERT_EQ(vertices.size(), 6u);
    // The starting values lie beyond the coordinates drawn, so the first vertex replaces all four.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const VertexTextured& v : vertices) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
    }
    EXPECT_EQ((std::vector<float>{left, top, right, bottom}), (std::vector<float>{40, 30, 104, 46}));
}

// The distinct x and y of the batch's vertices, sorted.
std::pair<std::vector<float>, std::vector<float>> GridLines(const std::vector<VertexTextured>& vertices)
{
    // Values are compared exactly. Neighbouring slices must therefore compute a shared edge to the
    // same float; a tiny difference would add a line to the list and break the comparison with the
    // expected ones.
    std::vector<float> xs, ys;
    for (const VertexTextured& v : vertices) {
        if (std::find(xs.begin(), xs.end(), v.x) == xs.end())
            xs.push_back(v.x);
        if (std::find(ys.begin(), ys.end(), v.y) == ys.end())
            ys.push_back(v.y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    return {xs, ys};
}

// Gives the sprite equal margins on four sides. The data is handed over through SetNineSliceData,
// and the tests use the returned pointer to look at or change it without deleting it.
CNineSliceData* Margins(CSprite& sprite, int32_t margin)
{
    auto* slices = new CNineSliceData();
    slices->left = slices->top = slices->right = slices->bottom = margin;
    slices->enabled = true;
    sprite.SetNineSliceData(slices);
    return slices;
}

TEST_F(SpriteBatch, NineSliceCornersKeepTheirSize)
{
    auto sprite = spritetest::StripSprite(std::vector<std::string>(48, std::string(48, '#')));
    Margins(*sprite, 16);
    // At width 96 the middle takes 96 - 32 = 64. When the margins do not fit, the left one is
    // served first: at width 24 it keeps 16 and the right one gets the remaining 8; at width 10 it
    // is cut to 10 and nothing is left for the others. The last case is mirrored and runs from 0
    // to -96.
    const struct {
        float width, height;
        std::vector<float> xs, ys;
    } cases[] = {
        {96, 32, {0, 16, 80, 96}, {0, 16, 32}},
        {24, 48, {0, 16, 24}, {0, 16, 32, 48}},
        {10, 48, {0, 10}, {0, 16, 32, 48}},
        {-96, 32, {-96, -80, -16, 0}, {0, 16, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        VertexBuilder_Flush();
        sprite->DrawStretched(0, 0, 0, std::fabs(c.width), c.height, 0xFFFFFF, 1);
        // The stretched draw above was given the positive width. For the mirrored case its
        // vertices are thrown out of the batch and the sprite is drawn again with a negative
        // scale, here -96 / 48 = -2.
        if (c.width < 0) {
            VertexBuilder_Flush();
            sprite->Draw(0, 0, 0, c.width / 48.0f, c.height / 48.0f, 0, 0xFFFFFF, 1);
        }
        const auto vertices = BatchVertices<VertexTextured>();
        // Nine quads of six vertices. The number stays the same when slices have shrunk to
        // nothing: they are sent with no area and add no line to the grid.
        ASSERT_EQ(vertices.size(), 54u);
        const auto [xs, ys] = GridLines(vertices);
        EXPECT_EQ(xs, c.xs);
        EXPECT_EQ(ys, c.ys);
    }
}

TEST_F(SpriteBatch, MirroredNineSliceTilesAlternateAndTheLastIsCut)
{
    auto sprite = spritetest::StripSprite(std::vector<std::string>(30, std::string(30, '#')));
    CNineSliceData* slices = Margins(*sprite, 10);
    // The sprite is 30 wide with margins of 10, so a tile is 10 wide. At a width of 55 the top
    // edge has 55 - 20 = 35 to fill: three whole tiles and one of 5, which makes four quads in
    // place of one.
    slices->tilemode[1] = NINESLICE_MIRROR;
    sprite->DrawStretched(0, 0, 0, 55, 30, 0xFFFFFF, 1);
    ASSERT_EQ(slices->vertexCount, 12 * 6) << "eight stretched regions and four tiles";
    // The expected texture positions are written in pixels; this factor turns them into the 0 to 1
    // range of the uvs.
    const float texel = GR_Texture_GetPage(sprite->textures[0])->inverseWidth;
    // Odd tiles run backwards, from 20 to 10, so that neighbours meet at the same texture column.
    // The last tile is also a backward one and is cut after 5 pixels, so it ends at 15 and is not
    // squeezed to 10.
    const struct {
        float left, right, uLeft, uRight;
    } tiles[] = {{10, 20, 10, 20}, {20, 30, 20, 10}, {30, 40, 10, 20}, {40, 45, 20, 15}};
    for (size_t t = 0; t < std::size(tiles); ++t) {
        SCOPED_TRACE(t);
        // The top edge's tiles are quads 1 to 4; upright order TL, TR, BL, BL, TR, BR.
        const size_t first = (1 + t) * 6;
        // Positions and uvs hold two floats a vertex, so 2 * first is the x of the top left corner
        // and 2 * (first + 1) that of the top right.
        EXPECT_FLOAT_EQ(slices->positions[2 * first], tiles[t].left);
        EXPECT_FLOAT_EQ(slices->positions[2 * (first + 1)], tiles[t].right);
        EXPECT_FLOAT_EQ(slices->uvs[2 * first], tiles[t].uLeft * texel);
        EXPECT_FLOAT_EQ(slices->uvs[2 * (first + 1)], tiles[t].uRight * texel);
    }
    const int32_t built = slices->vertexCount;
    // The flag is written directly and ends as it began. With the size unchanged too, the second
    // draw must use the vertices already built, and dirty has to be false after it.
    slices->enabled = false;
    slices->enabled = true;
    sprite->DrawStretched(0, 0, 0, 55, 30, 0xFFFFFF, 1);
    EXPECT_EQ(slices->vertexCount, built);
    EXPECT_FALSE(slices->dirty) << "switching nine-slice off and on rebuilds nothing";
}

TEST_F(SpriteBatch, PartAndGeneralDrawsRefuseNineSliceSprites)
{
    auto sprite = spritetest::StripSprite({"##", "##"});
    Margins(*sprite, 1);
    // The refusal has two sides: the error is reported through CollectDrawError and nothing is
    // added to the batch.
    sprite->DrawPart(0, 0, 0, 1, 1, 0, 0, 1, 1, 0xFFFFFF, 1);
    EXPECT_NE(g_DrawErrors.find("This function can't be used to draw sprites that have nine-slice drawing enabled"),
              std::string::npos)
        << g_DrawErrors;
    EXPECT_EQ(g_VertexBatch.count, 0);
}

TEST(SpriteFrames, PositiveModuloWrapsIntoTheRange)
{
    // A negative value comes out positive: -1 mod 4 is 3, -0.5 mod 4 is 3.5. A divisor of zero or
    // less gives the first number back unchanged instead of a NaN. The values are exact in binary,
    // so plain equality will do.
    const struct {
        float a, b, expected;
    } cases[] = {{-1, 4, 3}, {5, 4, 1}, {3, 0, 3}, {3, -2, 3}, {-0.5f, 4, 3.5f}};
    for (const auto& c : cases)
        EXPECT_EQ(Math_FModPositive(c.a, c.b), c.expected) << c.a << " mod " << c.b;
}

class SpritePixels : public gfxtest::DeviceTest {
protected:
    // Makes a 16 by 16 surface the target and clears it to transparent black, so a pixel nobody
    // drew reads as 0. The caller has to reset the target before reading the pixels back.
    int32_t Target()
    {
        const int32_t id = Surface_Create(16, 16, -1);
        // An EXPECT and not an ASSERT: the latter returns without a value, which a function
        // returning an id cannot do.
        EXPECT_TRUE(Surface_SetTarget(0, id));
        GR_Draw_ClearAlpha(0, 0.0f);
        return id;
    }
};

TEST_F(SpritePixels, ASpriteDrawnOffscreenShowsItsPixelsAroundItsOrigin)
{
    const std::vector<uint32_t> colours = {gfxtest::Rgba(255, 0, 0), gfxtest::Rgba(0, 255, 0), gfxtest::Rgba(0, 0, 255),
                                           gfxtest::Rgba(255, 255, 255)};
    auto sprite = std::make_unique<CSprite>();
    // With the origin at (1, 1), a draw at (5, 5) covers pixels 4 to 5 both ways, and one at (10,
    // 3) covers columns 9 to 10 and rows 2 to 3. The table also looks at (3, 4) and (6, 6), just
    // outside the first, for stray pixels.
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(colours.data()), 2, 2, 1, false, false, false, 1, 1, true);
    const int32_t id = Target();
    sprite->Draw(0, 5, 5, 1, 1, 0, 0xFFFFFF, 1);
    sprite->DrawSimple(0, 10, 3);
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(id);
    ASSERT_EQ(pixels.size(), 256u);
    const struct {
        int32_t x, y;
        uint32_t colour;
    } expected[] = {{4, 4, colours[0]}, {5, 4, colours[1]}, {4, 5, colours[2]}, {5, 5, colours[3]},
                    {3, 4, 0},          {6, 6, 0},          {9, 2, colours[0]}, {10, 3, colours[3]}};
    for (const auto& e : expected)
        EXPECT_EQ(pixels[size_t(e.y) * 16 + e.x], e.colour) << e.x << "," << e.y;
}

// The device has no room for the sprite's texture when it is first drawn;
// once there is room, the next draw shows the sprite, not a white box. The
// failure is reported once, not at every draw that tries again.
TEST_F(SpritePixels, ASpriteTheDeviceHadNoRoomForIsMadeWhenThereIsRoom)
{
    const bool headless = g_CommandLine.headless;
    g_CommandLine.headless = true;  // the device's report goes to the error console
    TestConsole reports(g_pErrorConsole);
    const std::vector<uint32_t> colours(4, gfxtest::Rgba(255, 0, 0));
    auto sprite = std::make_unique<CSprite>();
    sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(colours.data()), 2, 2, 1, false, false, false, 0, 0, true);
    const int32_t id = Target();
    // From here on, requests for texture storage are made to fail. Three draws follow so that the
    // texture is asked for again after a first failure, which is what could repeat the report.
    host::d3d11::GLTexture_FailStorage = [] { return true; };
    for (int i = 0; i < 3; ++i)
        sprite->Draw(0, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
    // The flush comes before the hook is removed, so that what the three draws left waiting is
    // also handled while there is no room.
    VertexBuilder_Flush();
    host::d3d11::GLTexture_FailStorage = nullptr;
    const D3DTexture* texture = GR_Texture_Get(sprite->textures[0]);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->flags & TEXFLAG_SET_UP) << "what had no room is not set up";
    const std::string text = reports.Text();
    const std::string report = "Win32 function failed: HRESULT: 0x8007000e";
    // The report must stand at the very start of the text, and the second search begins right
    // behind it, so a second copy anywhere after it is found.
    EXPECT_EQ(text.find(report), 0u) << text;
    EXPECT_EQ(text.find(report, report.size()), std::string::npos) << "reported once: " << text;

    // Wipes whatever the failed draws left on the surface. The next draw also goes to another
    // place, so the pixels read at the end come from it alone.
    GR_Draw_ClearAlpha(0, 0.0f);
    sprite->Draw(0, 8, 8, 1, 1, 0, 0xFFFFFF, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    g_CommandLine.headless = headless;
    const std::vector<uint32_t> pixels = SurfacePixels(id);
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[8 * 16 + 8], gfxtest::Rgba(255, 0, 0)) << "drawn with its own pixels once there is room";
    EXPECT_EQ(pixels[9 * 16 + 9], gfxtest::Rgba(255, 0, 0));
    // The same texture object as before, now set up: the draw made it good in place.
    EXPECT_TRUE(texture->flags & TEXFLAG_SET_UP);
}

// Every frame of a run-time sprite has a page of its own, and a strip of
// 70,000 one-pixel frames has pages past 32,767 and 65,535: each frame drawn
// shows its own pixel, where a page kept in 16 bits drew nothing or another
// frame. The texture a script reads of such a frame names its page too.
TEST_F(SpritePixels, EveryFrameOfALongStripDrawsItsOwnPixel)
{
    // The frame number is spread over red, green and blue, so no two frames share a colour. Frame
    // 66000 is 65536 + 256 + 208 and becomes (208, 1, 1); a page number cut to 16 bits would show
    // up as another colour.
    constexpr int32_t kFrames = 70000;
    std::vector<uint32_t> colours(static_cast<size_t>(kFrames));
    for (int32_t i = 0; i < kFrames; ++i)
        colours[size_t(i)] = gfxtest::Rgba(uint32_t(i) & 0xFF, (uint32_t(i) >> 8) & 0xFF, uint32_t(i) >> 16);
    auto sprite = std::make_unique<CSprite>();
    ASSERT_TRUE(sprite->LoadFromPixels(reinterpret_cast<const uint8_t*>(colours.data()), kFrames, 1, kFrames, false,
                                       false, false, 0, 0, true));
    // The numbers sit on both sides of 32768 and 65536, where a signed and an unsigned 16-bit
    // number run out, with some further away and the last frame of the strip.
    const int32_t drawn[] = {0, 32767, 32768, 32800, 33000, 40000, 65000, 65535, 65536, 66000, 69999};
    const int32_t id = Target();
    // The frames are laid out 16 to a row, one pixel each, which is also how the surface is read
    // back: pixel k belongs to entry k of the list.
    for (size_t k = 0; k < std::size(drawn); ++k)
        sprite->DrawSimple(float(drawn[k]), float(k % 16), float(k / 16));
    ASSERT_TRUE(Surface_ResetTarget());
    const std::vector<uint32_t> pixels = SurfacePixels(id);
    ASSERT_EQ(pixels.size(), 256u);
    for (size_t k = 0; k < std::size(drawn); ++k)
        EXPECT_EQ(pixels[k], colours[size_t(drawn[k])]) << "frame " << drawn[k];
    const TexturePageEntry* entry = sprite->GetFrameEntry(66000);
    // Makes sure the page really is past 16 bits; otherwise the checks that follow would prove
    // nothing.
    ASSERT_GT(sprite->textures[66000], 65535);
    EXPECT_EQ(GR_TPE_Page(entry), sprite->textures[66000]);
    EXPECT_EQ(entry->texture, -1) << "the 16-bit field names no page rather than another";
    // Starts at -1 so that a call which succeeds without writing the page is noticed. The entry is
    // passed as its address in a 64-bit number, the form in which a script holds it.
    int32_t page = -1;
    EXPECT_TRUE(GR_Texture_PageFromValue(int64_t(reinterpret_cast<intptr_t>(entry)), &page));
    EXPECT_EQ(page, sprite->textures[66000]);
}

TEST_F(SpritePixels, ThePlaceholderIsADiscInTheDrawColour)
{
    // The sprite table is global, so it is emptied before the test and again at its end.
    Sprite_FreeAll();
    const int32_t index = Sprite_AddEmpty();
    // Green is the same in RGB and BGR order, so the check of the middle pixel does not depend on
    // which one the draw colour uses.
    GR_Draw_SetColour(0x00FF00);
    EXPECT_EQ(Sprite_MakePlaceholder(index), index);
    const CSprite* sprite = Sprite_Get(index);
    ASSERT_EQ(sprite->width, 64);
    ASSERT_EQ(sprite->bitmaps.size(), 1u);
    const uint32_t* pixels = sprite->bitmaps[0]->pixels;
    // Row 32 and column 32 of the 64 by 64 picture, well inside the disc. The check after it
    // shifts down to the top byte, the alpha, which is 0 in the corner.
    EXPECT_EQ(pixels[32 * 64 + 32], gfxtest::Rgba(0, 255, 0));
    EXPECT_EQ(pixels[0] >> 24, 0u) << "the corner lies outside the disc";
    EXPECT_TRUE(sprite->masks_built);
    Sprite_FreeAll();
}

}  // namespace
