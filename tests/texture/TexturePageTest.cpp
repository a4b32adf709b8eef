// Texture pages, page entries and their quad draws, checked on the
// vertices the batch receives; TPAG, TXTR, TGIN and EMBI from the writer.
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Load.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics/Texture/Graphics_TextureGroup.h"
#include "Files/Graphics_API/WinMetro/TexturesM.h"
#include "Files/Runner/Runner_Data.h"
#include "Files/Sprite/Sprite_Atlas.h"
#include "Lumbrix/GameData.h"
#include "Platform/MemoryManager.h"
#include "tests/support/GraphicsTestSupport.h"
#include "tests/support/ScriptTestSupport.h"
#include "tools/gamedata/Chunks.h"
#include "tools/gamedata/GameDataFile.h"

namespace {

using gfxtest::BatchTest;
using gfxtest::BatchVertices;
using gfxtest::MakeRGBAPNG;

// Makes a page of opaque white pixels and returns its number. The data is raw, four bytes for each
// pixel, so the size passed must be width * height * 4.
int32_t SolidPage(int32_t width, int32_t height)
{
    const std::vector<uint32_t> pixels(size_t(width) * height, gfxtest::Rgba(255, 255, 255));
    return GR_Texture_CreateFromData(width, height, reinterpret_cast<const uint8_t*>(pixels.data()),
                                     width * height * 4);
}

// The values fill the entry's fields in order: page position and size, trim offset, trimmed size,
// full frame size, page. The page is 16 bits wide here, so callers narrow the number they got.
TexturePageEntry Entry(int16_t page)
{
    // A 16 x 8 cut at (8, 16) of a 64 x 64 page, trimmed from a 20 x 12 frame at (2, 3).
    return {8, 16, 16, 8, 2, 3, 16, 8, 20, 12, page};
}

struct Corner {
    float x, y, u, v;
};

// Keeps just the position and the texture coordinates of a vertex, which are what the placement
// checks compare.
Corner At(const VertexTextured& v)
{
    return {v.x, v.y, v.u, v.v};
}

using TexturePages = BatchTest;

TEST_F(TexturePages, AFreedSlotIsReusedAndTheTableDoesNotGrow)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(SolidPage(4, 4), i);
    // Freeing empties the slot but keeps it in the table: the count below stays 5, and the next
    // page gets number 3 again.
    GR_Texture_Free(3);
    EXPECT_FALSE(GR_Texture_Exists(3));
    EXPECT_EQ(GR_Texture_Get(3), nullptr);
    EXPECT_EQ(SolidPage(4, 4), 3);
    EXPECT_EQ(g_TexturePageCount, 5);
    // The three numbers are below the table, just past its end at 5, and far past it.
    for (int32_t absent : {-1, 5, 1 << 20})
        EXPECT_FALSE(GR_Texture_Exists(absent));
}

// Whatever order slots are freed in, the lowest free one is taken first, and
// the table grows only once none is free; a texture freed anywhere in the
// list of all textures leaves it, and the list still holds every other one.
TEST_F(TexturePages, TheLowestFreedSlotComesFirstAndFreedTexturesLeaveTheList)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(SolidPage(2, 2), i);
    // Page 3 is in the list twice on purpose: freeing an empty slot must change nothing, and the
    // slot must not be handed out twice.
    for (const int32_t page : {7, 3, 10, 5, 3})
        GR_Texture_Free(page);
    // The four freed slots come back in rising order, whatever the order of freeing. After that
    // the table grows from 12 entries to 14.
    for (const int32_t expected : {3, 5, 7, 10, 12, 13})
        EXPECT_EQ(SolidPage(2, 2), expected);
    EXPECT_EQ(g_TexturePageCount, 14);
    // Page 0 is the oldest texture, 13 the newest and 6 lies between them, so removal is tried at
    // both ends and inside the list.
    for (const int32_t page : {0, 13, 6})
        GR_Texture_Free(page);
    int32_t listed = 0;
    for (const D3DTexture* texture = g_AllTextures; texture; texture = texture->next) {
        // Each neighbour has to point back, or a later removal would unlink the wrong texture.
        ASSERT_TRUE(!texture->next || texture->next->previous == texture);
        // A texture counts only if its page number leads back to it. With 14 pages made and three
        // freed, 11 must remain.
        listed += texture->pageIndex >= 0 && GR_Texture_Get(texture->pageIndex) == texture ? 1 : 0;
    }
    EXPECT_EQ(listed, 11);
    GR_Texture_FreeAll();
    EXPECT_EQ(SolidPage(2, 2), 0) << "the table starts again after all pages go";
}

// A whole-page entry the runtime makes keeps any page: in its 16-bit field
// up to 32767, past that only whole, with -1 in the field; an entry of the
// data's kind with a negative field has no page.
TEST_F(TexturePages, RuntimeEntriesKeepPagesPastSixteenBits)
{
    // The values lie on both sides of the limits of signed and unsigned 16-bit numbers, with -1
    // for no page.
    for (const int32_t page : {0, 32767, 32768, 65535, 65536, 70000, -1}) {
        TexturePageEntry* entry = GR_TPE_NewWholePage(page, 4, 2);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(GR_TPE_Page(entry), page);
        // 32768 does not fit the signed 16-bit field and would turn negative, so the field holds
        // -1 and the full number has to be read through GR_TPE_Page.
        EXPECT_EQ(entry->texture, page <= 32767 ? page : -1) << page;
        EXPECT_TRUE(GR_TPE_IsKnown(entry));
        EXPECT_EQ(entry->crop_width, 4);
        // Entries made by GR_TPE_NewWholePage are given back through this matching call; null is
        // accepted too, as the last line of the test shows.
        GR_TPE_FreeWholePage(entry);
    }
    const TexturePageEntry data = Entry(-1);
    EXPECT_EQ(GR_TPE_Page(&data), -1);
    GR_TPE_FreeWholePage(nullptr);
}

TEST_F(TexturePages, UVSizeIsTheImageOverTheTexture)
{
    const int32_t page = SolidPage(100, 60);
    // The texture's sides are rounded up to powers of two, so a 100 x 60 image sits in 128 x 64:
    // 100 / 128 = 0.78125.
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(page), 0.78125f);
    EXPECT_FLOAT_EQ(GR_Texture_GetUVHeight(page), 60.0f / 64.0f);
    // For a page that does not exist the answer is 1, as if the image filled its texture.
    EXPECT_FLOAT_EQ(GR_Texture_GetUVWidth(page + 1), 1.0f);
}

TEST_F(TexturePages, PagesFromBlobsTakeTheImageSizeAndUnknownBlobsMakeNone)
{
    const std::vector<uint8_t> png = MakeRGBAPNG(5, 3, std::vector<uint32_t>(15, gfxtest::Rgba(1, 2, 3)));
    const int32_t page = GR_Texture_CreateFromData(5, 3, png.data(), int32_t(png.size()));
    ASSERT_GE(page, 0);
    EXPECT_EQ(GR_Texture_GetPage(page)->width, 5);
    // Since the page copies the bytes, the caller may release its buffer after the call.
    EXPECT_NE(GR_Texture_Get(page)->blob, png.data()) << "the blob is the page's own copy";
    // Eight bytes are neither a known image format nor the four bytes of a raw 1 x 1 image, so no
    // page is made and the result is -1.
    const uint8_t junk[8] = {'j', 'u', 'n', 'k', 0, 0, 0, 0};
    EXPECT_EQ(GR_Texture_CreateFromData(1, 1, junk, 8), -1);
    // One byte for each pixel becomes the alpha of a white pixel, so the first one, 0, turns into
    // white with alpha 0.
    const uint8_t alpha[4] = {0, 64, 128, 255};
    const int32_t fromAlpha = GR_Texture_CreateFromAlpha(2, 2, alpha);
    ASSERT_GE(fromAlpha, 0);
    EXPECT_EQ(gfxtest::Pixels(GR_Texture_Get(fromAlpha)->pixels, 1, 1)[0], gfxtest::Rgba(255, 255, 255, 0));
}

TEST_F(TexturePages, EntryDrawsPlaceTheCropAndSampleThePageRectangle)
{
    const int32_t page = SolidPage(64, 64);
    TexturePageEntry entry = Entry(int16_t(page));
    // The trim offset (2, 3) is added to the position: the top left corner lands at (102, 53), and
    // the 16 x 8 crop ends at (118, 61). The page rectangle gives u from 8/64 and v down to (16 +
    // 8)/64.
    ASSERT_TRUE(GR_TPE_DrawExt(&entry, 0, 0, 100, 50, 1, 1, 0, 0xFFFFFF, 1));
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    const Corner tl = At(v[0]);
    const Corner br = At(v[2]);
    EXPECT_EQ(tl.x, 102.0f);
    EXPECT_EQ(tl.y, 53.0f);
    EXPECT_EQ(br.x, 118.0f);
    EXPECT_EQ(br.y, 61.0f);
    EXPECT_FLOAT_EQ(tl.u, 8.0f / 64.0f);
    EXPECT_FLOAT_EQ(br.v, 24.0f / 64.0f);
    EXPECT_EQ(v[3].x, v[2].x) << "TL TR BR BR BL TL";
    EXPECT_EQ(v[5].x, v[0].x);
    // The page after the last one does not exist, so the draw is refused with false, as it is for
    // a null entry.
    TexturePageEntry absent = Entry(int16_t(page + 1));
    EXPECT_FALSE(GR_TPE_DrawExt(&absent, 0, 0, 0, 0, 1, 1, 0, 0, 1));
    EXPECT_FALSE(GR_TPE_Draw(nullptr, 0, 0));
}

TEST_F(TexturePages, RotationTurnsCornersAboutTheAnchor)
{
    const int32_t page = SolidPage(8, 4);
    // The angle is in radians. A quarter turn is used because the expected corners are then whole
    // numbers.
    ASSERT_TRUE(GR_Texture_DrawExt(page, 0, 0, 10, 20, 1, 1, float(std::numbers::pi / 2), 0xFFFFFF, 1));
    const auto v = BatchVertices<VertexTextured>();
    // (dx, dy) goes to (x + dx cos + dy sin, y - dx sin + dy cos).
    EXPECT_NEAR(v[1].x, 10.0f, 1e-4) << "TR (8, 0)";
    // With cos 0 and sin 1 the top right corner (8, 0) goes to (10, 20 - 8). The check allows a
    // small error, as the float cosine of a quarter turn is not exactly 0.
    EXPECT_NEAR(v[1].y, 12.0f, 1e-4);
    EXPECT_NEAR(v[4].x, 14.0f, 1e-4) << "BL (0, 4)";
    // The bottom left corner (0, 4) goes to (10 + 4, 20), so a positive angle turns
    // counter-clockwise on a screen whose y runs down.
    EXPECT_NEAR(v[4].y, 20.0f, 1e-4);
}

TEST_F(TexturePages, AnEmptyCropDrawsAsOnePixelAndIsStored)
{
    const int32_t page = SolidPage(64, 64);
    TexturePageEntry entry = Entry(int16_t(page));
    // The draw writes the corrected width back into the entry, so a second draw would find 1 there
    // and not 0.
    entry.crop_width = 0;
    ASSERT_TRUE(GR_TPE_Draw(&entry, 0, 0));
    EXPECT_EQ(entry.crop_width, 1);
    const auto v = BatchVertices<VertexTextured>();
    EXPECT_EQ(v[1].x - v[0].x, 1.0f);
}

TEST_F(TexturePages, PartDrawsClipToTheCropRectangle)
{
    const int32_t page = SolidPage(64, 64);
    TexturePageEntry entry = Entry(int16_t(page));
    // The crop starts at frame column 2, and the part asked for covers columns 0 and 1. Nothing is
    // left to draw, yet the call returns true: an empty part is not a failure.
    EXPECT_TRUE(GR_TPE_DrawPart(&entry, 0, 0, 2, 5, 0, 0, 1, 1, 0, 0xFFFFFF, 1)) << "wholly left of the crop";
    EXPECT_EQ(g_VertexBatch.count, 0);
    // From frame column 0: the two columns left of the crop are cut and the anchor moves by them.
    ASSERT_TRUE(GR_TPE_DrawPart(&entry, 0, 3, 6, 4, 10, 10, 1, 1, 0, 0xFFFFFF, 1));
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 6u);
    // The part starts at x 10 and loses two columns, so it begins at 12. Row 3 is where the crop
    // starts, so y stays 10.
    EXPECT_EQ(v[0].x, 12.0f);
    EXPECT_EQ(v[0].y, 10.0f);
    EXPECT_EQ(v[1].x, 16.0f) << "width 6 - 2";
    EXPECT_EQ(v[2].y, 14.0f) << "TL TR BL: the third vertex is BL";
    EXPECT_FLOAT_EQ(v[0].u, 8.0f / 64.0f);
    // Four columns remain of the six, so the right edge samples page column 8 + 4 = 12.
    EXPECT_FLOAT_EQ(v[1].u, 12.0f / 64.0f);
}

TEST_F(TexturePages, TilingWithoutScaleDrawsNothingAndWithoutFlagsOnce)
{
    const int32_t page = SolidPage(64, 64);
    TexturePageEntry entry = Entry(int16_t(page));
    // A horizontal scale of 0 would leave tiles with no width to step by, so the call is refused
    // before any vertex is written.
    EXPECT_FALSE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 0, 1, true, true, 0xFFFFFF, 1));
    EXPECT_EQ(g_VertexBatch.count, 0);
    // With both tiling flags off this is a single quad: two triangles, six vertices.
    EXPECT_TRUE(GR_TPE_DrawTiled(&entry, 0, 0, 0, 0, 1, 1, false, false, 0xFFFFFF, 1));
    EXPECT_EQ(g_VertexBatch.count, 6);
    EXPECT_FALSE(GR_Texture_DrawTiled(page, 0, 0, 0, 0, 0, 1, true, true, 0, 0, 100, 100, 0, 1));
}

TEST_F(TexturePages, PageTilingCoversTheRegionFromTheTileBeforeIt)
{
    const int32_t page = SolidPage(10, 10);
    // Tiles are 10 wide and one is anchored at x 3, so the tile at -7 is needed to fill columns 0
    // to 2. The next one after 23 would start at 33, past the region's end at 25.
    ASSERT_TRUE(GR_Texture_DrawTiled(page, 0, 0, 3, 0, 1, 1, true, false, 0, 0, 25, 10, 0xFFFFFF, 1));
    // Columns at -7, 3, 13, 23: each its own fan of four vertices.
    EXPECT_EQ(g_VertexBatch.kind, PRIM_TRIANGLEFAN);
    // Separate fans cannot be joined in one batch, so starting a tile sends off the one before it.
    const auto v = BatchVertices<VertexTextured>();
    EXPECT_EQ(v[0].x, 23.0f) << "the last tile is the one still in the batch";
}

TEST_F(TexturePages, CornerIdsNumberTheCornersInRedAndBlue)
{
    g_CornerIdEnabled = true;
    // The lowest bit of red (0x1) and of blue (0x10000) carry the corner number: none for corner
    // 0, red for 1, blue for 2, both for 3. The other bits keep the colour.
    const uint32_t* c = GR_Draw_CornerColours(0x808080, 1.0f);
    EXPECT_EQ(c[0], 0xFF808080u & ~0x10001u);
    EXPECT_EQ(c[1] & 0x10001u, 0x1u);
    EXPECT_EQ(c[2] & 0x10001u, 0x10000u);
    EXPECT_EQ(c[3] & 0x10001u, 0x10001u);
    const uint32_t* white = GR_Draw_CornerColours(0xFFFFFF, 0.5f);
    // Alpha 0.5 * 255 is 127.5 and is cut down to 127.
    EXPECT_EQ(white[0] >> 24, 127u);
    // Corner 3 has both bits set, which in white they are anyway, so its colour is unchanged.
    EXPECT_EQ(white[3], 0x7FFFFFFFu);
    g_CornerIdEnabled = false;
    EXPECT_EQ(GR_Draw_CornerColours(0xFFFFFF, 0.5f)[0], 0x7FFFFFFFu) << "the cached white set follows the switch";
}

// --- the texture chunks from the writer ---

std::map<std::string, uint8_t*> ChunkBodies(uint8_t* file, uint32_t size)
{
    // The map holds pointers into the file's bytes, not copies, so it is valid only as long as
    // that buffer.
    std::map<std::string, uint8_t*> bodies;
    // The walk starts after the eight bytes of the outer header. A chunk is a four-letter name, a
    // 32-bit length and the body: one at 8 with length 20 has its body at 16, and the next chunk
    // starts at 36.
    for (uint32_t at = 8; at + 8 <= size;) {
        const uint32_t length = GameData_ReadU32(file + at + 4);
        bodies[std::string(reinterpret_cast<char*>(file + at), 4)] = file + at + 8;
        at += 8 + length;
    }
    return bodies;
}

// Runs the four chunk loaders directly, without starting a game. Tests look at the loaders'
// results, the console text and the file image, which the loaders change in place.
class TextureChunks : public BatchTest {
protected:
    void Load(uint32_t groupVersion = 1, uint32_t imageVersion = 1)
    {
        lxdata::GameDataFile file;
        // The last number is the TXTR record. "player" uses record 1 and "wall" record 0, so a
        // mix-up shows, and "lost" names record 7, which the file does not have.
        file.Add("TPAG",
                 lxdata::BuildTexturePages({{"player", 0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 1},
                                            {"wall", 4, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0},
                                            {"lost", 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 7}}));
        file.Add("TGIN",
                 lxdata::BuildTextureGroups({{"Default", {0}, {0, 1}, {}, {}, {}}, {"Level", {1}, {}, {}, {2}, {}}},
                                            groupVersion));
        // The second image has no entry name, which gives an image that can be found but has
        // nothing to draw.
        file.Add("EMBI", lxdata::BuildEmbeddedImages({{"spr_player_idle", "player"}, {"empty", ""}}, imageVersion));
        file.Add("TXTR",
                 lxdata::BuildTextures(
                     {{0, 0, lxdata::RawImage(8, 4, 0xFF00FF00)}, {0, 0, lxdata::RawImage(8, 8, 0xFFFF0000)}}));
        const std::vector<uint8_t> bytes = file.Build();
        size_ = uint32_t(bytes.size());
        // The image needs memory that can be written, since loading the textures replaces record
        // numbers in the entries by page numbers. It comes from the runtime's allocator, so
        // TearDown must free it with MemoryManager_Free.
        data_ = static_cast<uint8_t*>(LX_ALLOC(bytes.size(), false));
        memcpy(data_, bytes.data(), bytes.size());
        GameData_SetImage(data_, size_);
        bodies_ = ChunkBodies(data_, size_);
        // Entries and groups are loaded before TXTR, because the texture loader renumbers both and
        // needs them in place. The length of a body is read from the four bytes just before it.
        TexturePage_LoadChunk(bodies_["TPAG"], GameData_ReadU32(bodies_["TPAG"] - 4));
        groupsLoaded_ = TextureGroup_LoadChunk(bodies_["TGIN"], GameData_ReadU32(bodies_["TGIN"] - 4), data_,
                                               Sprite_GetSkeletonAtlasPages);
        imagesLoaded_ = EmbeddedImage_Load(bodies_["EMBI"], GameData_ReadU32(bodies_["EMBI"] - 4), data_);
        // The white page comes first, so page ids are not record numbers.
        SolidPage(1, 1);
        // The console is captured around the texture loader alone, so the log holds nothing from
        // the other chunks.
        TestConsole errors{g_pErrorConsole};
        Texture_LoadChunk(bodies_["TXTR"], GameData_ReadU32(bodies_["TXTR"] - 4), data_);
        log_ = errors.Text();
    }

    void TearDown() override
    {
        // Groups and the entry chunk are let go first, while the image they were loaded from still
        // exists; the image is freed last, after the runtime has forgotten it.
        TextureGroup_FreeAll();
        GR_TPE_SetChunk(nullptr);
        MemoryManager_Free(g_Chunks.texturePageIds);
        // The table of page numbers is a global, so it is set to null to keep the next test from
        // finding freed memory.
        g_Chunks.texturePageIds = nullptr;
        BatchTest::TearDown();
        GameData_SetImage(nullptr, 0);
        MemoryManager_Free(data_);
    }

    TexturePageEntry* EntryAt(int i)
    {
        // The chunk body starts with a count, followed by 32-bit offsets counted from the start of
        // the file. Entry 2 has its offset at byte 12 of the body.
        return reinterpret_cast<TexturePageEntry*>(data_ + GameData_ReadU32(bodies_["TPAG"] + 4 + 4 * i));
    }

    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    std::map<std::string, uint8_t*> bodies_;
    bool groupsLoaded_ = false;
    bool imagesLoaded_ = false;
    std::string log_;
};

TEST_F(TextureChunks, EntriesAndGroupsNameThePagesTheRecordsBecame)
{
    Load();
    ASSERT_TRUE(groupsLoaded_);
    ASSERT_TRUE(imagesLoaded_);
    // Page 0 is the white page made in Load, so record n becomes page n + 1.
    EXPECT_EQ(EntryAt(0)->texture, 2) << "record 1 is page 2";
    EXPECT_EQ(EntryAt(1)->texture, 1);
    EXPECT_EQ(EntryAt(2)->texture, 7) << "outside the records: left as it was";
    EXPECT_EQ(log_, "what!!!!\n");
    // Record 1 is the 8 x 8 image and record 0 the 8 x 4 one, so the height proves that the right
    // image ended up on page 2.
    EXPECT_EQ(GR_Texture_GetPage(2)->width, 8);
    EXPECT_EQ(GR_Texture_GetPage(2)->height, 8);
    TextureGroup* level = TextureGroup_FindByName("Level");
    ASSERT_NE(level, nullptr);
    // The group was written with record 1, so its list is renumbered together with the entries.
    EXPECT_EQ(level->textures[0], 2);
    EXPECT_EQ(level->fontCount, 1);
    EXPECT_EQ(TextureGroup_FindByPage(1), TextureGroup_FindByName("Default"));
    EXPECT_EQ(TextureGroup_FindByName(nullptr), nullptr);
    // Group names are compared with regard to case.
    EXPECT_EQ(TextureGroup_FindByName("level"), nullptr);
}

TEST_F(TextureChunks, EmbeddedImagesAreFoundByNameOrByPartOfIt)
{
    Load();
    // With true, a part of the name is enough: "player" occurs in "spr_player_idle". With false
    // the full name is required.
    EmbeddedImage* image = EmbeddedImage_FindByName("player", true);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->entry, EntryAt(0));
    EXPECT_EQ(EmbeddedImage_FindByName("player", false), nullptr);
    EXPECT_EQ(EmbeddedImage_FindByName("spr_player_idle", false), image);
    // The image itself is found here; a caller has to test its entry for null before using it.
    EXPECT_EQ(EmbeddedImage_FindByName("empty", false)->entry, nullptr);
    EXPECT_TRUE(GR_TPE_IsKnown(EntryAt(1)));
    // The copy has the same contents at another address, so entries are recognised by address and
    // not by what they hold.
    TexturePageEntry other = *EntryAt(1);
    EXPECT_FALSE(GR_TPE_IsKnown(&other));
}

TEST_F(TextureChunks, UnknownVersionsFailTheirChunks)
{
    // Group version 2 and image version 0 are both refused. Load records the results without
    // asserting them, so a test can expect the failure.
    Load(2, 0);
    EXPECT_FALSE(groupsLoaded_);
    EXPECT_FALSE(imagesLoaded_);
}

TEST_F(TextureChunks, UserPrimitivesTakeAKnownEntryAndReportAnythingElse)
{
    Load();
    ErrorCapture errors;
    // The texture is passed as a number holding the entry's address, the same form in which the
    // builtins hand out textures.
    GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, int64_t(reinterpret_cast<uintptr_t>(EntryAt(1))));
    GR_Draw_VertexTexture(0, 0, 0, 0);
    GR_Draw_VertexTexture(4, 0, 1, 0);
    GR_Draw_VertexTexture(4, 4, 1, 1);
    // The fourth vertex starts a second triangle that is never completed, so it must not reach the
    // batch.
    GR_Draw_Vertex(9, 9);
    GR_Draw_PrimitiveEnd();
    EXPECT_TRUE(errors.Messages().empty());
    const auto v = BatchVertices<VertexTextured>();
    ASSERT_EQ(v.size(), 3u) << "a list takes only whole triangles";
    // "wall" was written with record 0, which became page 1.
    EXPECT_EQ(g_VertexBatch.texture, GR_Texture_Get(1));
    // The entry starts at column 4 and is 4 wide on a texture 8 wide, so u 1 maps to (4 + 4) / 8
    // and u 0 to 4 / 8.
    EXPECT_FLOAT_EQ(v[1].u, 8.0f / 8.0f) << "(x + u * crop_width) / texture width";
    EXPECT_FLOAT_EQ(v[0].u, 4.0f / 8.0f);
    // Two plain numbers and the address of a local variable: none is a known entry, and each must
    // be reported.
    for (int64_t bad : {int64_t(500), int64_t(16385), int64_t(reinterpret_cast<uintptr_t>(&v))}) {
        errors.Clear();
        GR_Draw_PrimitiveBegin(PRIM_TRIANGLELIST, bad);
        EXPECT_EQ(errors.Last(), "Illegal texture supplied.") << bad;
    }
}

}  // namespace
