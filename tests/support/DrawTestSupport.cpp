/*
 * Builds small games in memory, runs them on a device and reads the drawn pixels back to compare
 * with an expected picture. A test opens the device first and then starts a game, which turns
 * sprite and background descriptions into chunks, loads them and enters room 0. Sprites and
 * backgrounds share one collector of texture pages, so frame labels run on from the first kind to
 * the second. The engine's state is global, so the teardown puts it back before the base fixture's
 * own teardown runs.
 */
#include "tests/support/DrawTestSupport.h"

#include <cstring>
#include <sstream>

#include "Files/Background/Background_Table.h"
#include "Files/Font/Font_Table.h"
#include "Files/Font/Text.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Image/Bitmap.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/Surface/Graphics_Surface.h"
#include "Files/Graphics/Texture/Graphics_Texture.h"
#include "Files/Graphics_API/WinMetro/Graphics_DisplayM.h"
#include "Files/Graphics_API/WinMetro/PixelsM.h"
#include "Files/Room/DrawStage.h"
#include "Files/Room/GUI_View.h"
#include "Files/Room/WindowView.h"
#include "Files/Sprite/Sprite_Table.h"
#include "Platform/MemoryManager.h"

namespace drawtest {

// Sets the alpha as well as the colour, so a value left by an earlier draw does not tint the fill.
// Both stay set after the call.
void FillRect(float x1, float y1, float x2, float y2, uint32_t colour)
{
    GR_Draw_SetColour(colour);
    GR_Draw_SetAlpha(1.0f);
    GR_Draw_Rectangle(x1, y1, x2, y2, false);
}

// The last box holding the pixel wins, as later draws cover earlier ones. Edges are inclusive:
// with boxes spanning columns 0 to 3 and then 2 to 5 on the same rows, column 2 takes the second
// colour.
uint32_t Expected::At(int32_t x, int32_t y) const
{
    uint32_t colour = background;
    for (const Box& box : boxes)
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom)
            colour = box.colour;
    return colour;
}

std::string Differences(const Pixels& pixels, const Expected& expected)
{
    // The counter moves only on a differing pixel, because the comparison is tested first. After
    // eight lines further differences are dropped, which keeps a failure message short while the
    // text still is not empty.
    std::ostringstream out;
    int32_t shown = 0;
    for (int32_t y = 0; y < pixels.height; ++y)
        for (int32_t x = 0; x < pixels.width; ++x)
            if (pixels.At(x, y) != expected.At(x, y) && shown++ < 8)
                out << x << "," << y << ": " << std::hex << pixels.At(x, y) << " != " << expected.At(x, y) << std::dec
                    << "\n";
    // A picture of no size skips the loops, and an empty text would read as equal.
    if (pixels.data.empty())
        out << "no pixels\n";
    return out.str();
}

void DrawStageTest::TearDown()
{
    // Targets a test left set are taken off the stack before the frame ends. Surfaces and textures
    // are freed while the device still exists, and only then is it shut down.
    if (deviceOpen) {
        while (g_Surfaces.stackCount > 0)
            Surface_ResetTarget();
        End_Frame(false);
        Surface_FreeAll();
        GR_Texture_FreeAll();
        GR_D3D_Shutdown();
        // The render states and the draw alpha are globals that outlive the device, so they are
        // put back for the next test.
        g_RenderStateManager.SetDefaults();
        g_RenderStateManager.depth = 0;
        GR_Draw_SetAlpha(1.0f);
    } else {
        // Pages the loader made without a device point into the game image,
        // which the base fixture frees next.
        GR_Texture_FreeAll();
    }
    // Runs with or without a device, since a game may have been started without one.
    g_Surfaces = SurfaceState{};
    g_DrawStage = DrawStageState{};
    Draw_EventsEnabled = true;
    g_DrawingGUI = false;
    WindowView_ResetAll();
    GR_Text_Reset();
    Font_FreeAll();
    Sprite_FreeAll();
    Background_FreeAll();
    InstancesTest::TearDown();
}

bool DrawStageTest::OpenDevice(int32_t windowWidth, int32_t windowHeight, uint32_t flags)
{
    g_Surfaces = SurfaceState{};
    g_DrawStage = DrawStageState{};
    g_Display.maxWidth = g_Display.maxHeight = 0;
    GR_D3D_Init(nullptr, windowWidth, windowHeight, flags);
    if (!GR_D3D_HasDevice())
        return false;
    // Set before the frame starts, so the teardown shuts the device down even if starting the
    // frame fails.
    deviceOpen = true;
    return Start_Frame();
}

namespace {

// The texture page entries and textures of the sprites and backgrounds.
struct DrawTestPages {
    std::vector<lxdata::TexturePageEntryDesc> entries;
    std::vector<lxdata::TextureDesc> textures;

    std::string Add(int16_t width, int16_t height, std::vector<uint8_t> blob)
    {
        // The label and the texture index are both taken before anything is appended, so entry and
        // texture stay in step: the third call returns "frame2" and points at texture 2.
        const std::string label = "frame" + std::to_string(entries.size());
        entries.push_back({label, 0, 0, width, height, 0, 0, width, height, width, height, int16_t(textures.size())});
        textures.push_back({0, 0, std::move(blob)});
        return label;
    }
};

// SPRT for the sprites: one texture and one entry per frame.
void AddSprites(lxdata::GameDataFile& file, DrawTestPages& pages, const std::vector<SolidSprite>& sprites,
                bool version2)
{
    std::vector<std::optional<lxdata::SpriteDesc>> records;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const SolidSprite& solid = sprites[i];
        lxdata::SpriteDesc sprite;
        sprite.name = "sprite" + std::to_string(i);
        sprite.width = sprite.height = solid.size;
        // The box edges are inclusive, so a sprite of size 4 ends at 3.
        sprite.bboxRight = sprite.bboxBottom = solid.size - 1;
        sprite.xorigin = solid.xorigin;
        sprite.yorigin = solid.yorigin;
        sprite.speed = solid.speed;
        sprite.version2 = version2;
        sprite.newLayout = version2;
        sprite.speedType = 0;
        const auto size = int16_t(solid.size);
        // One-colour frames go in before the images. This order fixes the labels that fonts refer
        // to.
        for (const uint32_t colour : solid.frames)
            sprite.frames.push_back(pages.Add(size, size, lxdata::RawImage(uint32_t(size), uint32_t(size), colour)));
        for (const std::vector<uint32_t>& image : solid.images)
            sprite.frames.push_back(pages.Add(size, size, lxdata::RawPixels(uint32_t(size), uint32_t(size), image)));
        // The record version is raised only for sprites with a nine-slice; the others keep the
        // description's default.
        if (solid.nineSlice) {
            sprite.nineSlice = solid.nineSlice;
            sprite.recordVersion = 3;
        }
        records.push_back(sprite);
    }
    file.Add("SPRT", lxdata::BuildSprites(records));
}

// BGND for the backgrounds: one texture and one entry each.
void AddBackgrounds(lxdata::GameDataFile& file, DrawTestPages& pages, const std::vector<ImageBackground>& backgrounds)
{
    std::vector<std::optional<lxdata::BackgroundDesc>> records;
    for (const ImageBackground& image : backgrounds) {
        lxdata::BackgroundDesc record = image.record;
        const auto width = int16_t(image.width);
        const auto height = int16_t(image.height);
        record.entry = pages.Add(width, height, lxdata::RawPixels(uint32_t(width), uint32_t(height), image.pixels));
        // The reference is good only until the next Add, which may move the entries.
        lxdata::TexturePageEntryDesc& entry = pages.entries.back();
        entry.xOffset = image.xOffset;
        entry.yOffset = image.yOffset;
        // Add wrote an untrimmed entry, and the trim is laid over it here. Two pixels of width
        // with an offset of 1 and an original width of 4 leave one empty column on each side; an
        // original size of 0 falls back to the pixels' own.
        entry.originalWidth = image.originalWidth ? image.originalWidth : width;
        entry.originalHeight = image.originalHeight ? image.originalHeight : height;
        records.push_back(record);
    }
    file.Add("BGND", lxdata::BuildBackgrounds(records));
}

}  // namespace

void DrawStageTest::StartGame(lxdata::GameHeaderDesc header, std::vector<std::optional<lxdata::ObjectDesc>> objects,
                              std::vector<std::optional<lxdata::RoomDesc>> rooms,
                              const std::vector<SolidSprite>& sprites, const std::vector<ImageBackground>& backgrounds)
{
    // A test may start several games in turn, so a running one is ended before its image is
    // replaced below.
    if (Room_Current)
        EndGame();
    header.lastInstanceId = 100100;
    // Rooms run in the order given, whatever order the caller's header held, so room 0 is the
    // first of the list.
    header.roomOrder.clear();
    for (size_t i = 0; i < rooms.size(); ++i)
        header.roomOrder.push_back(int32_t(i));
    lxdata::GameDataFile file = GameWith(header);
    DrawTestPages pages;
    if (!sprites.empty())
        AddSprites(file, pages, sprites, header.majorVersion >= 2);
    if (!backgrounds.empty())
        AddBackgrounds(file, pages, backgrounds);
    // Written after both sprites and backgrounds have added their pages, as one chunk of each kind
    // holds them all.
    if (!pages.entries.empty()) {
        file.Add("TPAG", lxdata::BuildTexturePages(pages.entries));
        file.Add("TXTR", lxdata::BuildTextures(pages.textures));
    }
    if (!startFonts.empty())
        file.Add("FONT", lxdata::BuildFonts({17, startFonts}));
    if (!startPaths.empty())
        file.Add("PATH", lxdata::BuildPaths(startPaths));
    if (!startShaders.empty())
        file.Add("SHDR", lxdata::BuildShaders(startShaders));
    if (!startEffects.empty())
        file.Add("FEDS", lxdata::BuildEffects(startEffects));
    lxdata::ObjectsDesc desc;
    desc.objects = std::move(objects);
    file.Add("OBJT", lxdata::BuildObjects(desc));
    // Before the rooms, whose records place the sequences they list.
    if (!startSequences.empty())
        file.Add("SEQN", lxdata::BuildSequences(startSequences));
    file.Add("ROOM", lxdata::BuildRooms(rooms));
    auto* link = static_cast<GameLinkRecord*>(LX_ALLOC(sizeof(GameLinkRecord), true));
    FillTestRows(rows);
    link->codeCount = kTestRows;
    link->code = rows;
    g_pGameLink = link;
    // Kept in the fixture because the loader refers into the bytes in place, so they must outlive
    // this call.
    image = std::make_unique<LoadedImage>(file.Build());
    // A failed assertion returns from this method only. The room is then not started, but the
    // calling test goes on unless it checks for the failure.
    ASSERT_TRUE(LoadImage(*image));
    Object_CreateEventLists();
    Run_StartRoom(0, true);
}

Pixels DrawStageTest::ApplicationSurface()
{
    Pixels pixels;
    const int32_t id = g_Surfaces.applicationSurface;
    pixels.width = Surface_GetWidth(id);
    pixels.height = Surface_GetHeight(id);
    IBitmap* bitmap = Surface_GetPixels(id, 0, 0, pixels.width, pixels.height);
    if (!bitmap)
        return pixels;
    uint8_t* row;
    int32_t pitch;
    const uint8_t* bytes = bitmap->Lock(0, &row, &pitch);
    // One word for each pixel: a surface of 320 by 240 takes 76800 words, or 307200 bytes.
    pixels.data.resize(size_t(pixels.width) * size_t(pixels.height));
    memcpy(pixels.data.data(), bytes, pixels.data.size() * 4);
    // The caller owns the bitmap, which goes only after its pixels are copied.
    delete bitmap;
    return pixels;
}

Pixels DrawStageTest::BackBuffer()
{
    Pixels pixels;
    pixels.width = DrawStage_WindowWidth();
    pixels.height = DrawStage_WindowHeight();
    uint8_t* bytes = GR_D3D_ReadScreenPixels(0, 0, pixels.width, pixels.height);
    // Resizing fills the words with zero, so a failed read gives a picture of the full size in
    // zero pixels.
    pixels.data.resize(size_t(pixels.width) * size_t(pixels.height));
    if (bytes)
        memcpy(pixels.data.data(), bytes, pixels.data.size() * 4);
    MemoryManager_Free(bytes);
    return pixels;
}

// The major version also chooses the sprite record layout in StartGame, where 2 and above take the
// newer one.
lxdata::GameHeaderDesc HeaderOfSize(int32_t width, int32_t height, int32_t majorVersion)
{
    lxdata::GameHeaderDesc header;
    header.windowWidth = width;
    header.windowHeight = height;
    header.majorVersion = majorVersion;
    return header;
}

// Each layer made here has the same name, so a room with several tells them apart by id.
lxdata::LayerDesc InstanceLayer(int32_t id, int32_t depth, std::vector<int32_t> instances, bool visible)
{
    lxdata::LayerDesc layer;
    layer.name = "Instances";
    layer.id = id;
    layer.type = 2;
    layer.depth = depth;
    layer.visible = visible;
    layer.instances = std::move(instances);
    return layer;
}

}  // namespace drawtest
